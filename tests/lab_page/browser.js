// Debian's chromium, headless, driven by puppeteer-core, in the language a test asks for. Every
// dialog the page opens is recorded (and dismissed) so that a test can say none was.

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const Here = path.dirname(fileURLToPath(import.meta.url));
const Chromium = process.env.CHROMIUM || '/usr/bin/chromium';
export const AxeFile = path.join(Here, 'node_modules', 'axe-core', 'axe.min.js');

export async function launch(t) {
  const browser = await puppeteer.launch({
    executablePath: Chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  t.after(() => browser.close());
  return browser;
}

// A page whose browser prefers `language` ('es', 'en-GB'...), at width x height.
export async function openPage(browser, url, { language = 'es', width = 1920, height = 1080 } = {}) {
  const page = await browser.newPage();
  page.dialogs = [];
  page.errors = [];
  page.on('dialog', (dialog) => {
    page.dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setExtraHTTPHeaders({ 'Accept-Language': language });
  await page.evaluateOnNewDocument((languages) => {
    Object.defineProperty(navigator, 'languages', { get: () => languages });
    Object.defineProperty(navigator, 'language', { get: () => languages[0] });
  }, [language]);
  await page.setViewport({ width, height });
  await page.goto(url);
  return page;
}

// axe-core's violations on the page as it is now.
export async function axeViolations(page) {
  if (!(await page.evaluate(() => Boolean(window.axe))))
    await page.addScriptTag({ path: AxeFile });
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => ({
      id: v.id,
      help: v.help,
      nodes: v.nodes.map((n) => n.html),
    }));
  });
}

// Each meter on the grid: {bench, input, now}.
export function meters(page) {
  return page.$$eval('[role="meter"]', (all) =>
    all.map((m) => ({
      label: m.getAttribute('aria-label'),
      bench: m.closest('.tile').dataset.bench,
      input: m.dataset.input,
      now: m.getAttribute('aria-valuenow'),
      text: m.getAttribute('aria-valuetext'),
    })),
  );
}
