// The lab page in headless Chromium at a projector's size, watched while the load runs: every
// meter's new value as it is drawn, every reading the page's stream brought, the frames it drew
// and its main thread's busy time. Started by bench_lab_page:
//
//   node page_probe.mjs URL METERS SECONDS OUTDIR
//
// Waits until the page shows METERS meters, prints "measuring <UTC ms>", watches for SECONDS,
// then writes OUTDIR/summary.json and prints "done". Throughout, OUTDIR/painted.tsv and
// OUTDIR/received.tsv grow (their lines: see page_check.h). METERS_LABPAGE_TRACE=FILE also
// records Chrome's trace of 5 s after the measured window; METERS_LABPAGE_SCREENSHOT=FILE saves
// the page as it ends.
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, metersText, secondsText, outDir] = process.argv.slice(2);
const meters = Number(metersText);
const seconds = Number(secondsText);
if (!url || !(meters > 0) || !(seconds > 0) || !outDir) {
  console.error('usage: node page_probe.mjs URL METERS SECONDS OUTDIR');
  process.exit(2);
}

// Runs in the page before its own scripts. The page sets aria-valuenow in its animation frame;
// the observer sees that at the end of the frame's script, and a task posted then runs once the
// frame's style, layout and paint are done: that moment is taken as the value's drawing.
function probe() {
  const p = { frame: 0, painted: [], received: [] };
  window.__labProbe = p;
  const tick = () => {
    p.frame++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);

  // The stream's readings as they come, with the frame they came in (the page draws them in
  // the next one): one more listener on the page's own EventSource.
  const Native = window.EventSource;
  if (Native) {
    window.EventSource = class extends Native {
      constructor(...args) {
        super(...args);
        this.addEventListener('batch', (event) => {
          const now = Date.now();
          let data;
          try {
            data = JSON.parse(event.data);
          } catch {
            return;
          }
          for (const r of data.readings || [])
            p.received.push(`${r.bench}\t${r.input}\t${r.reading}\t${r.ms}\t${now}\t${p.frame}`);
        });
      }
    };
  }

  const nameOf = (meter) => {
    const label = meter.getAttribute('aria-label');
    if (label) return label.replace(/\s+/g, ' ').trim();
    const ids = meter.getAttribute('aria-labelledby') || '';
    return ids
      .split(/\s+/)
      .map((id) => document.getElementById(id)?.textContent ?? '')
      .join(' ')
      .replace(/\s+/g, ' ')
      .trim();
  };
  const last = new WeakMap();
  let pending = [];
  const drawn = () => {
    const now = Date.now();
    for (const [name, value] of pending) p.painted.push(`${name}\t${value}\t${now}`);
    pending = [];
  };
  const note = (meter) => {
    const value = meter.getAttribute('aria-valuenow');
    if (value === null || last.get(meter) === value) return;
    last.set(meter, value);
    if (pending.length === 0) setTimeout(drawn, 0);
    pending.push([nameOf(meter), value]);
  };
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes') {
        note(record.target);
        continue;
      }
      for (const node of record.addedNodes) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        if (node.getAttribute('role') === 'meter') note(node);
        for (const meter of node.querySelectorAll('[role="meter"]')) note(meter);
      }
    }
  });
  const watch = () =>
    observer.observe(document, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['aria-valuenow'],
    });
  watch();
}

const painted = fs.openSync(path.join(outDir, 'painted.tsv'), 'w');
const received = fs.openSync(path.join(outDir, 'received.tsv'), 'w');
const drain = async (page) => {
  const [p, r] = await page.evaluate(() => {
    const probe = window.__labProbe;
    const taken = [probe.painted.join('\n'), probe.received.join('\n')];
    probe.painted = [];
    probe.received = [];
    return taken;
  });
  if (p) fs.writeSync(painted, p + '\n');
  if (r) fs.writeSync(received, r + '\n');
};

const browser = await puppeteer.launch({
  executablePath: process.env.METERS_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  defaultViewport: { width: 1920, height: 1080 },
  args: [
    '--no-sandbox',
    '--window-size=1920,1080',
    // A page nobody looks at is still drawn at full rate.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(probe);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metrics = async () => {
    const { metrics: list } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(
    (n) => document.querySelectorAll('[role="meter"][aria-valuenow]').length >= n,
    { timeout: 120_000, polling: 500 },
    meters,
  );
  await drain(page);

  // The meters on screen: a page may leave the others undrawn until they are scrolled to.
  const onScreen = await page.evaluate(() =>
    [...document.querySelectorAll('[role="meter"]')]
      .filter((meter) => {
        const r = meter.getBoundingClientRect();
        return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
      })
      .map((meter) => (meter.getAttribute('aria-label') || '').replace(/\s+/g, ' ').trim()),
  );
  const before = await metrics();
  const framesBefore = await page.evaluate(() => window.__labProbe.frame);
  const from = Date.now();
  console.log(`measuring ${from}`);
  const end = from + seconds * 1000;
  while (Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, Math.min(1000, end - Date.now())));
    await drain(page);
  }
  const framesAfter = await page.evaluate(() => window.__labProbe.frame);
  const after = await metrics();
  const to = Date.now();
  // Readings still on their way at the end are recorded as they come: one published just
  // before the end counts as never brought only if it has not come a few seconds later.
  for (let i = 0; i < 3; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await drain(page);
  }
  // After the measured window, so that tracing weighs on none of its figures.
  if (process.env.METERS_LABPAGE_TRACE) {
    await page.tracing.start({ path: process.env.METERS_LABPAGE_TRACE, screenshots: false });
    await new Promise((resolve) => setTimeout(resolve, 5000));
    await page.tracing.stop();
  }
  if (process.env.METERS_LABPAGE_SCREENSHOT)
    await page.screenshot({ path: process.env.METERS_LABPAGE_SCREENSHOT });
  const delta = (name) => (after[name] ?? 0) - (before[name] ?? 0);
  const summary = {
    from,
    to,
    frames: framesAfter - framesBefore,
    taskSeconds: delta('TaskDuration'),
    scriptSeconds: delta('ScriptDuration'),
    layoutSeconds: delta('LayoutDuration'),
    styleSeconds: delta('RecalcStyleDuration'),
    heapUsedBytes: after.JSHeapUsedSize ?? 0,
    nodes: after.Nodes ?? 0,
    meters: await page.evaluate(() => document.querySelectorAll('[role="meter"]').length),
    onScreen,
  };
  fs.writeFileSync(path.join(outDir, 'summary.json'), JSON.stringify(summary) + '\n');
  console.log('done');
} finally {
  fs.closeSync(painted);
  fs.closeSync(received);
  await browser.close();
}
