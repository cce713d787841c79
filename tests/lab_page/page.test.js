// The lab page in Debian's chromium against the real meterlab, a Mosquitto of the test's own
// and benches played by boardsim with meterlog --publish. Each test has its own ports and
// folders, and waits for what it looks for on the page.

import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { axeViolations, launch, meters, openPage } from './browser.js';
import { Child, Lab, lastRecorded } from './lab_rig.js';
import { promisify } from 'node:util';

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
      Object.values(tile.tile.bench.spark).map((points) => points.filter(Boolean).map((p) => p[0])),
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
    const times = trend[0].filter((_, i) => ys[i] != null);
    assert.equal(new Set(times).size, times.length, 'a reading twice on the trend');
  }
  assert.deepEqual(page.errors, []);
});

// The session's files refused by the disk (a file size limit put on the running meterlab makes
// its writes fail for real): a banner while it lasts, gone once they are written again. And the
// CSVs offered say which is the whole session and which one a spreadsheet opens.
test('a disk that refuses the session files shows a banner until it takes them again', async (t) => {
  const lab = new Lab(t, 'files');
  await lab.startBroker();
  await lab.startMeterlab();
  await lab.startBench('bench1');
  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await waitForStatus(page, 'bench1', 'en línea', 30000);
  assert.equal(await page.$eval('#files-banner', (b) => b.hidden), true);
  assert.deepEqual(
    await page.$$eval('nav a[download]', (all) => all.map((a) => [a.getAttribute('href'), a.textContent])),
    [
      ['/lab.csv', 'Descargar todo (lab.csv)'],
      ['/lab.csv?every=1s', 'Una lectura por segundo (para hoja de cálculo)'],
    ],
  );

  const pid = String(lab.meterlab.process.pid);
  execFileSync('prlimit', ['--pid', pid, '--fsize=1:']);
  await page.waitForFunction(() => !document.getElementById('files-banner').hidden, { timeout: 30000 });
  assert.match(await page.$eval('#files-banner', (b) => b.textContent), /^No se pueden guardar las lecturas/);
  execFileSync('prlimit', ['--pid', pid, '--fsize=unlimited:']);
  await page.waitForFunction(() => document.getElementById('files-banner').hidden, { timeout: 30000 });
  await lab.meterlab.waitFor(/the session's files are written again/);

  await page.goto(`${lab.url}#/bench/bench1`);
  await page.waitForSelector('.bench-csv-thin');
  assert.deepEqual(
    await page.$$eval('.bench-links a', (all) => all.map((a) => a.getAttribute('href'))),
    ['/benches/bench1.csv', '/benches/bench1.csv?every=1s', '/lab.csv'],
  );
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

// A reading's payload as a meter publishes it, at `ms` in UTC.
function readingPayload(ms, raw, input) {
  const time = new Date(ms).toISOString().replace('Z', '+00:00');
  return JSON.stringify({ time, input, reading: raw, volts: (raw * 55) / 1024 });
}

// Readings of one input from `from` to `to` (both included) every 100 ms, sent at QoS 1 by
// mosquitto_pub, which ends once the broker has them all.
async function publishReadings(lab, topic, from, to, raw) {
  const lines = [];
  const input = topic.split('/').pop();
  for (let ms = from; ms <= to; ms += 100) lines.push(readingPayload(ms, raw, input));
  const args = ['-h', '127.0.0.1', '-p', String(lab.brokerPort), '-q', '1', '-t', topic, '-l'];
  const pub = lab.track(new Child('mosquitto_pub', args));
  pub.process.stdin.end(`${lines.join('\n')}\n`);
  await pub.exited;
  assert.equal(pub.exitCode, 0, pub.output);
}

// How many pixels of the input's blue (A0's #1565c0) the trend's canvas holds in the column of
// each moment (seconds), within the plot.
function trendBlueAt(page, moments) {
  return page.evaluate((seconds) => {
    const u = document.querySelector('.trend-chart').chart;
    return seconds.map((s) => {
      const x = Math.round(u.valToPos(s, 'x', true));
      const pixels = u.ctx.getImageData(x - 1, u.bbox.top, 3, u.bbox.height).data;
      let blue = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i + 3] > 0 && pixels[i + 2] - pixels[i] > 60) ++blue;
      return blue;
    });
  }, moments);
}

// Whether the tile's sparkline of input A0 has a stroke in the column of each moment (ms), drawn
// again by the tile's own SparkLines with its right end at the bench's latest reading.
function sparkStrokeAt(page, name, moments) {
  return page.evaluate(
    (n, times) => {
      const tile = [...document.querySelectorAll('.tile')].find((t) => t.dataset.bench === n).tile;
      const points = tile.bench.spark.A0.filter(Boolean);
      const end = points[points.length - 1][0];
      tile.spark.draw(tile.bench.inputs, tile.bench.spark, end);
      const line = tile.spark.lines.get('A0');
      const { w, h } = tile.spark.size;
      const span = 10 * 60 * 1000;
      return times.map((ms) => {
        const x = ((ms - (end - span)) / span) * w;
        for (let y = 0; y <= h; y += 0.25) if (line.isPointInStroke(new DOMPoint(x, y))) return true;
        return false;
      });
    },
    name,
    moments,
  );
}

// A logger away for 97 s whose readings never came: the bench's trend and its tile's sparkline
// break there, whether the readings after the hole come live or with the page opened later.
// And a bench whose clock is a minute fast: its sparkline ends at the tile's right edge, its
// last minute in sight.
test('a hole in the readings breaks the trend and the sparkline; a fast clock keeps its last minute', async (t) => {
  const lab = new Lab(t, 'hole');
  await lab.startBroker();
  await lab.startMeterlab();
  const now = Date.now();
  const base = now - 170000;
  const lastBefore = base + 39900;
  const firstAfter = lastBefore + 97000;
  await publishReadings(lab, 'lab/gap/A0', base, lastBefore, 128);
  await publishReadings(lab, 'lab/fast/A0', now + 30000, now + 60000, 128);

  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await page.waitForFunction(() => document.querySelectorAll('.tile').length === 2);
  // The fast bench's line, as the grid draws it, ends at the box's right edge, not beyond.
  const fast = await page.waitForFunction(
    () => {
      const tile = [...document.querySelectorAll('.tile')].find((e) => e.dataset.bench === 'fast').tile;
      const line = tile.spark.lines.get('A0');
      const box = line && line.getBBox();
      return box && box.width > 0.04 * tile.spark.size.w && { right: box.x + box.width, w: tile.spark.size.w };
    },
    { timeout: 30000 },
  );
  const { right, w } = await fast.jsonValue();
  assert.ok(right <= w + 1 && right >= 0.97 * w, `the fast bench's line ends at ${right} of ${w}`);

  // The readings after the hole come live while the bench's trend is open.
  await page.goto(`${lab.url}#/bench/gap`);
  await page.waitForSelector('.trend-chart .u-over');
  await publishReadings(lab, 'lab/gap/A0', firstAfter, now, 128);
  await page.waitForFunction(
    (last) => {
      const xs = document.querySelector('.trend-chart').chart.data[0];
      return xs[xs.length - 1] === last;
    },
    { timeout: 30000 },
    now / 1000,
  );
  const moments = [base + 20000, (lastBefore + firstAfter) / 2, firstAfter + 15000];
  const seconds = moments.map((ms) => ms / 1000);
  const live = await trendBlueAt(page, seconds);
  assert.ok(live[0] > 0 && live[2] > 0, `the line is drawn around the hole: ${live}`);
  assert.equal(live[1], 0, 'no line across the hole in the live trend');
  await page.goto(`${lab.url}#/`);
  await page.waitForSelector('.tile[data-bench="gap"]');
  assert.deepEqual(await sparkStrokeAt(page, 'gap', moments), [true, false, true], 'live sparkline');

  // Opened afresh: the snapshot's sparkline and the fetched trend.
  const fresh = await openPage(browser, lab.url);
  await fresh.waitForFunction(() => document.querySelectorAll('.tile').length === 2);
  assert.deepEqual(await sparkStrokeAt(fresh, 'gap', moments), [true, false, true], 'sparkline of the snapshot');
  await fresh.goto(`${lab.url}#/bench/gap`);
  await fresh.waitForSelector('.trend-chart .u-over');
  const fetched = await trendBlueAt(fresh, seconds);
  assert.ok(fetched[0] > 0 && fetched[2] > 0, `the line is drawn around the hole: ${fetched}`);
  assert.equal(fetched[1], 0, 'no line across the hole in the fetched trend');
  assert.deepEqual(page.errors, []);
  assert.deepEqual(fresh.errors, []);
});

// Names anyone on the network may choose that would look like another bench's: a zero-width
// space inside, and a right-to-left override that turns "7hcneb" into "bench7". Each is shown so
// that it looks like itself, on the grid, in the table and on its own page.
test('benches whose names differ only by hidden or direction characters look different', async (t) => {
  const lab = new Lab(t, 'names');
  await lab.startBroker();
  await lab.startMeterlab();
  const names = ['bench7', 'bench\u200B7', '\u202E7hcneb'];
  for (const name of names) {
    const payload = JSON.stringify({ time: new Date().toISOString(), input: 'A0', reading: 512, volts: 27.5 });
    await promisify(execFile)('mosquitto_pub', ['-h', '127.0.0.1', '-p', String(lab.brokerPort), '-q', '1',
      '-t', `lab/${name}/A0`, '-m', payload]);
  }
  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await page.waitForFunction((n) => document.querySelectorAll('.tile').length === n, { timeout: 30000 }, names.length);

  // What the eye sees of each name: its element's pixels.
  const looks = async (selector, name) => {
    const handle = await page.evaluateHandle(
      (s, n) => [...document.querySelectorAll(s)].find((e) => e.closest('[data-bench]').dataset.bench === n),
      selector,
      name,
    );
    return (await handle.asElement().screenshot({ encoding: 'base64' }));
  };
  const differ = async (selector) => {
    const shots = [];
    for (const name of names) shots.push(await looks(selector, name));
    assert.equal(new Set(shots).size, names.length, `${selector}: two names look the same`);
  };
  await differ('.tile-name');
  const labels = (await page.$$eval('[role="meter"]', (all) => all.map((m) => m.getAttribute('aria-label'))));
  assert.equal(new Set(labels).size, names.length, 'accessible names alike');
  assert.ok(labels.includes('bench\u27E8U+200B\u27E97 A0'), labels.join(' | '));
  // The override reaches no further than its own name.
  assert.equal(await page.$$eval('.tile-name bdi', (all) => all.length), names.length);

  await page.goto(`${lab.url}#/table`);
  await page.waitForFunction((n) => document.querySelectorAll('tbody th').length === n, {}, names.length);
  const rowNames = await page.$$eval('tbody th', (all) => all.map((th) => th.textContent));
  const shots = [];
  for (const th of await page.$$('tbody th')) shots.push(await th.screenshot({ encoding: 'base64' }));
  assert.equal(new Set(shots).size, names.length, `table: two of ${JSON.stringify(rowNames)} look the same`);

  const headings = [];
  for (const name of names) {
    await page.goto(`${lab.url}#/bench/${encodeURIComponent(name)}`);
    await page.waitForSelector('.bench-name bdi');
    headings.push(await page.$eval('.bench-name', (h) => h.textContent));
    const label = await page.$eval('figure.trend', (f) => f.getAttribute('aria-label'));
    assert.ok(!/[\u200B\u202E]/.test(label), label);
  }
  assert.equal(new Set(headings).size, names.length);
  assert.ok(headings.every((h) => !/[\u200B\u202E]/.test(h)), headings.join(' | '));
  assert.deepEqual(page.errors, []);
});

// The tile's digits, time and meter value of a bench's A0 (run in the page); given `want`,
// whether it reads that (each of its fields).
function tileReads(name, want) {
  const tile = [...document.querySelectorAll('.tile')].find((e) => e.dataset.bench === name);
  const meter = tile?.querySelector('[role="meter"][data-input="A0"]');
  const shown = meter && {
    digits: meter.querySelector('.gauge-volts').textContent,
    time: tile.querySelector('.tile-time').textContent,
    now: meter.getAttribute('aria-valuenow'),
  };
  return want ? Boolean(shown) && Object.entries(want).every(([k, v]) => shown[k] === v) : shown;
}

async function waitForTile(page, name, want) {
  await page.waitForFunction(tileReads, { timeout: 30000 }, name, want).catch(async (error) => {
    const shown = await page.evaluate(tileReads, name, null);
    throw new Error(`${error.message}\nwanted ${JSON.stringify(want)}, shown ${JSON.stringify(shown)}`);
  });
}

// A bench whose clock is set back 10 minutes: its tile shows what the board reads now, live and
// on a page opened afterwards; its sparkline keeps time order (its later readings stay its end).
// Its A1 stopped before: the tile's time is A0's, that came last, not A1's later one (a page
// opened afterwards knows no order between inputs: it shows the latest time).
test('a bench clock set back 10 minutes: the tile shows what the board reads now', async (t) => {
  const lab = new Lab(t, 'setback');
  await lab.startBroker();
  await lab.startMeterlab();
  const now = Date.now();
  await publishReadings(lab, 'lab/back/A1', now - 20000, now, 256);
  await publishReadings(lab, 'lab/back/A0', now - 20000, now, 128);

  const browser = await launch(t);
  const page = await openPage(browser, lab.url);
  await waitForTile(page, 'back', { digits: '6,9 V' });

  const back = now - 10 * 60 * 1000;
  await publishReadings(lab, 'lab/back/A0', back, back + 5000, 512);
  const clock = new Date(back + 5000).toISOString().slice(11, 19);
  const fresh = await openPage(browser, lab.url);
  for (const [shown, want] of [
    [page, { digits: '27,5 V', time: clock, now: '27.5' }],
    [fresh, { digits: '27,5 V', now: '27.5' }],
  ]) {
    await waitForTile(shown, 'back', want);
    const sparkEnd = await shown.evaluate(() => {
      const points = [...document.querySelectorAll('.tile')].find((e) => e.dataset.bench === 'back').tile.bench.spark.A0;
      return points[points.length - 1];
    });
    assert.deepEqual(sparkEnd, [now, 6.875], 'the sparkline ends at the latest reading in time');
    assert.deepEqual(shown.errors, []);
  }
});
