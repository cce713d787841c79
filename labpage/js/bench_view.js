// One bench: its session's trend with zoom (drag over the chart; a button shows the whole
// session again), the live readings appended as they come, and its readings as CSV.

import { nameElement, shownName, voltsText } from './format.js';
import { Dirty } from './lab_state.js';
import { inputColour } from './spark_lines.js';
import { appendReading, joinSeries, lastTimes } from './trend_data.js';

const TrendPoints = 2000;
// Live points kept beyond the fetched trend before it is fetched again, decimated.
const MaxLivePoints = 20000;

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// The time axis in 24-hour time and day/month, for both languages: [tick step (s), label, on a
// new year, -, on a new day, -, on a new hour, -, mode].
const TimeAxis = [
  [3600 * 24 * 365, '{YYYY}', null, null, null, null, null, null, 1],
  [3600 * 24 * 28, '{MM}', '\n{YYYY}', null, null, null, null, null, 1],
  [3600 * 24, '{D}/{M}', '\n{YYYY}', null, null, null, null, null, 1],
  [3600, '{HH}', '\n{D}/{M}/{YYYY}', null, '\n{D}/{M}', null, null, null, 1],
  [60, '{HH}:{mm}', '\n{D}/{M}/{YYYY}', null, '\n{D}/{M}', null, null, null, 1],
  [1, ':{ss}', '\n{D}/{M}/{YYYY} {HH}:{mm}', null, '\n{D}/{M} {HH}:{mm}', null, '\n{HH}:{mm}', null, 1],
  [0.001, ':{ss}.{fff}', '\n{D}/{M}/{YYYY} {HH}:{mm}', null, '\n{D}/{M} {HH}:{mm}', null, '\n{HH}:{mm}', null, 1],
];

function trendUrl(name, range) {
  let url = `/api/benches/${encodeURIComponent(name)}/trend?points=${TrendPoints}`;
  if (range) url += `&from=${Math.floor(range.from)}&to=${Math.ceil(range.to)}`;
  return url;
}

export class BenchView {
  constructor(root, texts, onBack) {
    this.root = root;
    this.texts = texts;
    this.onBack = onBack;
    this.name = null;
    this.chart = null;
    this.listener = {
      reading: (reading) => {
        if (reading.bench === this.name) this.live.push(reading);
      },
      reset: () => this.reload(),
    };
    this.onResize = () => this.fitChart();
  }

  show(name, state) {
    this.hide();
    this.name = name;
    this.state = state;
    this.live = [];
    const texts = this.texts;
    const head = element('div', 'bench-head');
    const back = element('button', 'back', texts.back);
    back.type = 'button';
    back.addEventListener('click', () => this.onBack());
    this.title = element('h2', 'bench-name');
    this.title.append(nameElement(name));
    this.title.tabIndex = -1;
    this.status = element('span', 'bench-status');
    head.append(back, this.title, this.status);

    const links = element('div', 'bench-links');
    const csv = element('a', 'bench-csv', texts.benchCsv);
    csv.href = `/benches/${encodeURIComponent(name)}.csv`;
    csv.title = texts.benchCsvHint;
    csv.setAttribute('download', '');
    const thin = element('a', 'bench-csv-thin', texts.benchCsvThin);
    thin.href = `/benches/${encodeURIComponent(name)}.csv?every=1s`;
    thin.title = texts.benchCsvThinHint;
    thin.setAttribute('download', '');
    const lab = element('a', 'lab-csv', texts.labCsv);
    lab.href = '/lab.csv';
    lab.title = texts.labCsvHint;
    lab.setAttribute('download', 'lab.csv');
    const reset = element('button', 'reset-zoom', texts.resetZoom);
    reset.type = 'button';
    reset.addEventListener('click', () => this.resetZoom());
    links.append(reset, csv, thin, lab);

    this.figure = element('figure', 'trend');
    this.figure.setAttribute('aria-label', texts.trendLabel(shownName(name)));
    this.chartBox = element('div', 'trend-chart');
    this.note = element('p', 'trend-note', texts.loading);
    this.note.setAttribute('role', 'status');
    const hint = element('figcaption', 'trend-hint', texts.trendHint);
    this.figure.append(this.chartBox, hint);
    this.root.replaceChildren(head, links, this.note, this.figure);
    state.readingListeners.add(this.listener);
    window.addEventListener('resize', this.onResize);
    this.showStatus();
    this.title.focus();
    this.reload();
  }

  hide() {
    if (!this.name) return;
    this.state.readingListeners.delete(this.listener);
    window.removeEventListener('resize', this.onResize);
    if (this.chart) this.chart.destroy();
    this.chart = null;
    this.name = null;
    this.root.replaceChildren();
  }

  showStatus() {
    const bench = this.state.benches.get(this.name);
    const status = bench ? bench.status : '';
    this.status.textContent = bench ? this.texts.status[status] || status : '';
    this.status.dataset.status = status;
  }

  // The whole session's trend, fetched again (a snapshot, or too many live points).
  async reload() {
    const name = this.name;
    const token = (this.fetching = {});
    this.live = [];
    let trend;
    try {
      const response = await fetch(trendUrl(name));
      if (!response.ok) throw new Error(String(response.status));
      trend = await response.json();
    } catch {
      if (this.name === name && this.fetching === token) {
        const unknown = !this.state.benches.has(name);
        this.note.textContent = unknown ? this.texts.unknownBench : this.texts.trendFailed;
        this.note.hidden = false;
      }
      return;
    }
    if (this.name !== name || this.fetching !== token) return;
    this.note.hidden = true;
    const inputs = trend.inputs || [];
    this.inputs = inputs;
    this.full = joinSeries(inputs, trend.series);
    this.last = lastTimes(this.full, inputs);
    this.livePoints = 0;
    this.zoomed = false;
    this.takeLive();
    this.makeChart();
  }

  makeChart() {
    if (this.chart) this.chart.destroy();
    const texts = this.texts;
    const uPlot = globalThis.uPlot;
    const size = this.chartSize();
    const value = (u, v) => (v == null ? '--' : voltsText(v, texts.decimal));
    this.chart = new uPlot(
      {
        ...size,
        cursor: { drag: { x: true, y: false, setScale: false } },
        scales: { x: { time: true } },
        series: [
          { label: texts.columns.time, value: '{D}/{M}/{YYYY} {HH}:{mm}:{ss}' },
          ...this.inputs.map((input) => ({
            label: input === 'reading' ? texts.readingCaption : input,
            stroke: inputColour(input),
            width: 2,
            // Its line passes over other inputs' times (undefined) and breaks at a hole (null).
            spanGaps: false,
            points: { show: false },
            value,
          })),
        ],
        axes: [{ values: TimeAxis }, { label: 'V', values: (u, ticks) => ticks.map((t) => voltsText(t, texts.decimal, '')) }],
        hooks: {
          setSelect: [(u) => this.selected(u)],
        },
      },
      this.full,
      this.chartBox,
    );
    // Kept on its box for whoever inspects the page (its tests).
    this.chartBox.chart = this.chart;
  }

  chartSize() {
    const width = Math.max(240, this.chartBox.clientWidth || this.root.clientWidth || 600);
    const height = Math.max(200, Math.min(window.innerHeight * 0.6, width * 0.6));
    return { width, height: Math.round(height) };
  }

  fitChart() {
    if (this.chart) this.chart.setSize(this.chartSize());
  }

  // A drag over the chart: that stretch, in full detail from the server.
  async selected(u) {
    if (u.select.width < 2) return;
    const from = u.posToVal(u.select.left, 'x');
    const to = u.posToVal(u.select.left + u.select.width, 'x');
    u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
    this.zoomed = true;
    u.setScale('x', { min: from, max: to });
    const name = this.name;
    const token = (this.fetching = {});
    try {
      const response = await fetch(trendUrl(name, { from: from * 1000, to: to * 1000 }));
      if (!response.ok) return;
      const trend = await response.json();
      if (this.name !== name || this.fetching !== token || !this.zoomed) return;
      const detail = joinSeries(this.inputs, trend.series);
      this.chart.setData(detail, false);
      this.chart.setScale('x', { min: from, max: to });
    } catch {
      // The coarse points stay; the next drag tries again.
    }
  }

  resetZoom() {
    if (!this.chart) return;
    this.zoomed = false;
    this.fetching = null;
    this.chart.setData(this.full, true);
  }

  takeLive() {
    let taken = 0;
    for (const reading of this.live)
      if (appendReading(this.full, this.inputs, this.last, reading)) ++taken;
    this.live = [];
    this.livePoints += taken;
    return taken;
  }

  // Once per frame: the status, and the readings that came since.
  render(state, dirty) {
    if (!this.name) return;
    const bench = state.benches.get(this.name);
    if (bench && dirty.has(bench) && bench.dirty & Dirty.Status) this.showStatus();
    if (!this.chart || !this.live.length) return;
    if (bench && bench.inputs.join() !== this.inputs.join()) {
      this.reload();
      return;
    }
    if (!this.takeLive()) return;
    if (this.livePoints > MaxLivePoints) {
      this.reload();
      return;
    }
    if (!this.zoomed) this.chart.setData(this.full, true);
  }
}
