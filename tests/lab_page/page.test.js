// The lab page in Debian's chromium against the real meterlab, a Mosquitto of the test's own
// and benches played by boardsim with meterlog --publish. Each test has its own ports and
// folders, and waits for what it looks for on the page.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { axeViolations, launch, meters, openPage } from './browser.js';
import { Lab, lastRecorded } from './lab_rig.js';

const Hostile = '<img src=x onerror=alert(1)>';
// The broker says a bench that vanished is offline after 1.5 keep-alives of 10 s.
const WillTimeoutMs = 45000;

// Waits until every meter of the benches shows the last reading of its bench's own record.
async function valuesMatchRecords(page, benches) {
  const expected = {};
  for (const b of benches) expected[b.name] = lastRecorded(b.record);
  await page
    .waitForFunction(
      (wanted) => {
        const shown = {};
        for (const m of document.querySelectorAll('[role="meter"]')) {
          const bench = m.closest('.tile').dataset.bench;
          (shown[bench] ||= {})[m.dataset.input] = Number(m.getAttribute('aria-valuenow'));
        }
        return Object.entries(wanted).every(
          ([bench, inputs]) =>
            shown[bench] &&
            Object.keys(shown[bench]).length === Object.keys(inputs).length &&
            Object.entries(inputs).every(([input, volts]) => shown[bench][input] === volts),
        );
      },
      { timeout: 30000 },
      expected,
    )
    .catch(async (error) => {
      const shown = await meters(page);
      throw new Error(`${error.message}\nwanted ${JSON.stringify(expected)}\nshown ${JSON.stringify(shown)}`);
    });
}

function tileStatus(page, name) {
  return page.evaluate(
    (n) => [...document.querySelectorAll('.tile')].find((t) => t.dataset.bench === n)?.querySelector('.tile-status')
      .textContent,
    name,
  );
}

async function waitForStatus(page, name, text, timeout) {
  await page.waitForFunction(
    (n, want) =>
      [...document.querySelectorAll('.tile')].find((t) => t.dataset.bench === n)?.querySelector('.tile-status')
        ?.textContent === want,
    { timeout },
    name,
    text,
  );
}

test('one tile per bench, each meter at the last reading of its record, names shown as text', async (t) => {
  const lab = new Lab(t, 'grid');
  await lab.startBroker();
  await lab.startMeterlab();
  const benches = [
    await lab.startBench('bench1'),
    await lab.startBench('bench2', { single: true }),
    await lab.startBench(Hostile),
  ];
  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await page.waitForFunction((n) => document.querySelectorAll('.tile').length === n, {}, benches.length);
  // The loggers end as on Ctrl-C, each after its last reading went out.
  for (const b of benches) await b.logger.stop();
  await valuesMatchRecords(page, benches);

  const tiles = await page.$$eval('.tile', (all) => all.map((t) => t.querySelector('.tile-name').textContent));
  assert.deepEqual(tiles.sort(), benches.map((b) => b.name).sort());
  const shown = await meters(page);
  assert.deepEqual(
    shown.filter((m) => m.bench === 'bench1').map((m) => m.label),
    ['bench1 A0', 'bench1 A1', 'bench1 A2', 'bench1 A3'],
  );
  assert.deepEqual(shown.filter((m) => m.bench === 'bench2').map((m) => m.label), ['bench2 reading']);
  for (const m of shown) assert.match(m.text, /^\d+,\d V$|^\d+,\d voltios$/);

  // The hostile name is those characters, on the grid and in the table; nothing of it ran.
  await page.goto(`${lab.url}#/table`);
  await page.waitForFunction((n) => [...document.querySelectorAll('tbody th')].some((th) => th.textContent === n), {}, Hostile);
  // No element made of it: the only images are the gauges' dials, and nothing has a handler.
  assert.equal(await page.$$eval('img:not(.gauge-face), [onerror]', (all) => all.length), 0);
  await page.goto(lab.url);
  await page.waitForSelector('.tile');
  assert.equal(await page.$$eval('img:not(.gauge-face), [onerror]', (all) => all.length), 0);
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(page.errors, []);
});

test('a logger killed with SIGKILL: its tile says "desconectado", and it is told', async (t) => {
  const lab = new Lab(t, 'kill');
  await lab.startBroker();
  await lab.startMeterlab();
  const kept = await lab.startBench('kept');
  const killed = await lab.startBench('killed');
  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await waitForStatus(page, 'killed', 'en línea', 30000);
  await waitForStatus(page, 'kept', 'en línea', 30000);
  await killed.logger.stop('SIGKILL');
  await waitForStatus(page, 'killed', 'desconectado', WillTimeoutMs);
  assert.equal(await tileStatus(page, 'kept'), 'en línea');
  await page.waitForFunction(() => document.getElementById('announcer').textContent.includes('killed: desconectado'));
  void kept;
});

test('the page recovers by itself after meterlab restarts, complete and without a point twice', async (t) => {
  const lab = new Lab(t, 'restart');
  await lab.startBroker();
  await lab.startMeterlab();
  const benches = [await lab.startBench('bench1'), await lab.startBench('bench2')];
  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await page.waitForFunction(() => document.querySelectorAll('.tile[data-status="online"]').length === 2);

  await lab.meterlab.stop();
  await page.waitForFunction(() => !document.getElementById('banner').hidden);
  assert.equal(await page.$eval('#banner', (b) => b.textContent), 'Reconectando...');
  await lab.startMeterlab();
  await page.waitForFunction(() => document.getElementById('banner').hidden, { timeout: 30000 });

  for (const b of benches) await b.logger.stop();
  await valuesMatchRecords(page, benches);
  // Every input's sparkline and the bench's trend hold each time once, in order.
  // In the page's own world, where its objects hang on their elements.
  const sparks = await page.evaluate(() =>
    [...document.querySelectorAll('.tile')].map((tile) =>
      Object.values(tile.tile.bench.spark).map((points) => points.map((p) => p[0])),
    ),
  );
  for (const times of sparks.flat()) {
    assert.ok(times.length > 0);
    for (let i = 1; i < times.length; ++i) assert.ok(times[i] > times[i - 1], `spark ${times}`);
  }
  await page.click('.tile');
  await page.waitForSelector('.trend-chart .u-over');
  const trend = await page.evaluate(() => document.querySelector('.trend-chart').chart.data);
  assert.ok(trend[0].length > 0);
  for (let i = 1; i < trend[0].length; ++i) assert.ok(trend[0][i] >= trend[0][i - 1]);
  for (const ys of trend.slice(1)) {
    const times = trend[0].filter((_, i) => ys[i] !== null);
    assert.equal(new Set(times).size, times.length, 'a reading twice on the trend');
  }
  assert.deepEqual(page.errors, []);
});

test('a stream that stays open but falls silent: the page says so and comes back by itself', async (t) => {
  const lab = new Lab(t, 'silent');
  await lab.startBroker();
  // Pings twice a second, so that the page judges silence in about a second.
  await lab.startMeterlab({ METERLAB_PING_MS: '500' });
  const bench = await lab.startBench('bench1');
  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await page.waitForFunction(() => document.querySelectorAll('.tile[data-status="online"]').length === 1, {
    timeout: 30000,
  });
  assert.equal(await page.$eval('#banner', (b) => b.hidden), true);

  // Frozen, meterlab keeps its connections open and says nothing on them.
  const meterlab = lab.meterlab.process;
  meterlab.kill('SIGSTOP');
  t.after(() => meterlab.signalCode === null && meterlab.exitCode === null && meterlab.kill('SIGCONT'));
  await page.waitForFunction(() => !document.getElementById('banner').hidden, { timeout: 30000 });
  assert.equal(await page.$eval('#banner', (b) => b.textContent), 'Reconectando...');
  meterlab.kill('SIGCONT');
  await page.waitForFunction(() => document.getElementById('banner').hidden, { timeout: 30000 });

  // Live again, and complete: the last reading of the record on the meters.
  await bench.logger.stop();
  await valuesMatchRecords(page, [bench]);
  assert.deepEqual(page.errors, []);
});

test('axe-core finds no violation on the grid, a bench and the table, in Spanish and English', async (t) => {
  const lab = new Lab(t, 'axe');
  await lab.startBroker();
  await lab.startMeterlab();
  await lab.startBench('bench1');
  await lab.startBench('bench2', { single: true });
  await lab.startBench(Hostile);
  const browser = await launch(t);
  const cases = [
    { language: 'es', lang: 'es', online: 'en línea' },
    { language: 'en-GB', lang: 'en', online: 'online' },
  ];
  for (const c of cases) {
    const page = await openPage(browser, lab.url, { language: c.language });
    await page.waitForFunction(() => document.querySelectorAll('.tile[data-status="online"]').length === 3, {
      timeout: 30000,
    });
    assert.equal(await page.$eval('html', (h) => h.lang), c.lang);
    assert.equal(await tileStatus(page, 'bench1'), c.online);
    const views = {
      grid: async () => {},
      bench: async () => {
        await page.focus('.tile-name');
        await page.keyboard.press('Enter');
        await page.waitForSelector('.trend-chart .u-over');
      },
      table: async () => {
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !document.getElementById('grid-view').hidden);
        // The keyboard is back on the tile it left from.
        assert.equal(await page.evaluate(() => document.activeElement.className), 'tile-name');
        await page.click('#nav-table');
        await page.waitForSelector('tbody tr');
        await page.click('thead th:nth-child(4) button');
        await page.waitForSelector('thead th:nth-child(4)[aria-sort="ascending"]');
      },
    };
    for (const [view, open] of Object.entries(views)) {
      await open();
      assert.deepEqual(await axeViolations(page), [], `${c.language} ${view}`);
    }
    assert.deepEqual(page.dialogs, []);
    await page.close();
  }
});
