// The grid: one tile per bench with its name, status, a gauge and the volts per input, the time
// of its last reading and its sparkline. Each tile is brought up to date from its bench's dirty
// flags, only while it is on screen.

import { clockText, nameElement, shownName, voltsText } from './format.js';
import { GaugeView } from './gauge_view.js';
import { Gap, fitGrid } from './grid_layout.js';
import { Dirty, SparkSlotMs } from './lab_state.js';
import { SparkLines } from './spark_lines.js';

export const VoltsMax = 55;
// A tile's flag beside the bench's own: its gauges and sparkline must be sized again.
const Relayout = 16;

export function benchHash(name) {
  return `#/bench/${encodeURIComponent(name)}`;
}

function element(tag, className) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  return e;
}

// The meter's value for assistive technology: the volts as they came, in words with the unit.
export function setMeterValue(meter, volts, texts) {
  if (Number.isFinite(volts)) {
    meter.setAttribute('aria-valuenow', String(volts));
    meter.setAttribute('aria-valuetext', voltsText(volts, texts.decimal, texts.unit));
  } else {
    meter.setAttribute('aria-valuenow', '0');
    meter.setAttribute('aria-valuetext', texts.noReading);
  }
}

class Tile {
  constructor(bench, texts) {
    this.name = bench.name;
    this.texts = texts;
    this.root = element('li', 'tile');
    this.root.dataset.bench = bench.name;
    const head = element('div', 'tile-head');
    this.link = element('a', 'tile-name');
    this.link.href = benchHash(bench.name);
    this.link.append(nameElement(bench.name));
    this.link.title = shownName(bench.name);
    this.status = element('span', 'tile-status');
    head.append(this.link, this.status);
    this.gauges = element('div', 'tile-gauges');
    const foot = element('div', 'tile-foot');
    this.time = element('span', 'tile-time');
    this.sparkBox = element('div', 'tile-spark');
    this.spark = new SparkLines(this.sparkBox);
    foot.append(this.time, this.sparkBox);
    this.root.append(head, this.gauges, foot);
    this.meters = new Map();
    this.visible = false;
    this.sparkSlot = -1;
  }

  buildGauges(bench) {
    this.gauges.replaceChildren();
    this.meters.clear();
    for (const input of bench.inputs) {
      const meter = element('div', 'gauge');
      meter.setAttribute('role', 'meter');
      meter.setAttribute('aria-label', `${shownName(bench.name)} ${input}`);
      meter.setAttribute('aria-valuemin', '0');
      meter.setAttribute('aria-valuemax', String(VoltsMax));
      meter.dataset.input = input;
      const dial = element('div', 'gauge-dial');
      const digits = element('div', 'gauge-volts');
      meter.append(dial, digits);
      this.gauges.append(meter);
      const caption = input === 'reading' ? this.texts.readingCaption : input;
      this.meters.set(input, { meter, digits, gauge: new GaugeView(dial, input, caption), shown: undefined, text: '' });
    }
  }

  // The sparkline's box as laid out: read for all tiles together before any is drawn.
  measure() {
    return { w: this.sparkBox.clientWidth, h: this.sparkBox.clientHeight - 4 };
  }

  place(layout, spark, dpr) {
    for (const m of this.meters.values()) {
      m.gauge.resize(layout.gaugeW, layout.gaugeH, dpr);
      m.shown = undefined;
    }
    this.spark.resize(spark.w, spark.h);
    this.sparkSlot = -1;
  }

  update(bench, flags, nowMs) {
    const texts = this.texts;
    // Kept for whoever inspects the page (its tests): the bench this tile shows.
    this.bench = bench;
    if (flags & Dirty.Status) {
      this.root.dataset.status = bench.status;
      this.status.textContent = texts.status[bench.status] || bench.status;
    }
    let latest = null;
    for (const [input, m] of this.meters) {
      const last = bench.last[input];
      if (last && (!latest || last.ms > latest.ms)) latest = last;
      const volts = last ? last.volts : NaN;
      if (Object.is(m.shown, volts)) continue;
      m.shown = volts;
      m.gauge.show(volts, texts.decimal);
      // Texts are touched only when they read differently.
      const text = voltsText(volts, texts.decimal);
      if (text !== m.text) {
        m.text = text;
        m.digits.textContent = text;
        m.meter.classList.toggle('over', Number.isFinite(volts) && (volts > 12.3 || volts < -0.3));
      }
      setMeterValue(m.meter, volts, texts);
    }
    // The time of the reading that came last: after a bench's clock was set back, an input whose
    // readings stopped keeps a later time than what the board reads now.
    const newest = (bench.newest && bench.last[bench.newest]) || latest;
    const time = newest ? clockText(newest.time) : '';
    if (time !== this.time.textContent) this.time.textContent = time;
    // The sparkline moves on once per 2 s slot (its points are one per slot): drawing it for
    // every reading would only move its last point within the slot.
    const slot = Math.floor(nowMs / SparkSlotMs);
    if (slot !== this.sparkSlot || flags & (Dirty.Inputs | Relayout)) {
      this.sparkSlot = slot;
      this.spark.draw(bench.inputs, bench.spark, nowMs);
    }
  }
}

export class GridView {
  constructor(root, texts, openBench) {
    this.root = root;
    this.texts = texts;
    this.list = element('ul', 'grid');
    this.list.setAttribute('aria-label', texts.benchesLabel);
    this.empty = element('p', 'grid-empty');
    this.empty.textContent = texts.noBenches;
    root.append(this.empty, this.list);
    this.tiles = new Map();
    this.layout = null;
    this.layoutKey = '';
    this.pending = new Map(); // tiles' flags kept while off screen
    // Tiles off screen are not drawn; they catch up when they come into view.
    this.observer = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        const tile = entry.target.tile;
        if (tile) tile.visible = entry.isIntersecting;
      }
      this.onVisible();
    });
    this.onVisible = () => {};
    this.list.addEventListener('click', (event) => {
      if (event.target.closest('a')) return;
      const tile = event.target.closest('.tile');
      if (tile) openBench(tile.dataset.bench);
    });
    // A link opens with Enter; Space opens the bench as well, as on a button.
    this.list.addEventListener('keydown', (event) => {
      if (event.key !== ' ' || !event.target.classList.contains('tile-name')) return;
      event.preventDefault();
      openBench(event.target.closest('.tile').dataset.bench);
    });
  }

  // The whole grid must be drawn again (the view came back, the window was resized).
  invalidate() {
    this.layoutKey = '';
    this.all = true;
  }

  render(state, dirty, nowMs) {
    const benches = state.orderedBenches();
    this.empty.hidden = benches.length > 0;
    const dpr = window.devicePixelRatio || 1;
    // Tiles for new benches, none for gone ones, in the grid's order.
    let structure = false;
    for (const bench of benches) {
      if (!this.tiles.has(bench.name)) {
        const tile = new Tile(bench, this.texts);
        tile.root.tile = tile;
        this.tiles.set(bench.name, tile);
        this.pending.set(bench.name, Dirty.Status | Dirty.Values | Dirty.Spark | Dirty.Inputs | Relayout);
        this.observer.observe(tile.root);
        structure = true;
      }
    }
    for (const [name, tile] of this.tiles) {
      if (!state.benches.has(name)) {
        this.observer.unobserve(tile.root);
        tile.root.remove();
        this.tiles.delete(name);
        this.pending.delete(name);
        structure = true;
      }
    }
    if (structure || this.list.children.length !== benches.length)
      this.list.replaceChildren(...benches.map((b) => this.tiles.get(b.name).root));

    const inputs = Math.max(1, ...benches.map((b) => b.inputs.length));
    const height = window.innerHeight - this.root.getBoundingClientRect().top - this.reserveBelow();
    const key = `${benches.length}|${inputs}|${window.innerWidth}x${height}@${dpr}`;
    const changed = key !== this.layoutKey;
    const everything = Dirty.Status | Dirty.Values | Dirty.Spark | Dirty.Inputs;
    if (this.all) {
      this.all = false;
      for (const name of this.tiles.keys()) this.pending.set(name, everything);
    }
    if (changed) {
      this.layoutKey = key;
      this.layout = fitGrid(benches.length, this.list.clientWidth || window.innerWidth, height, inputs);
      this.applyLayout(this.layout);
      for (const name of this.tiles.keys())
        this.pending.set(name, (this.pending.get(name) || 0) | Dirty.Values | Dirty.Spark | Relayout);
    }
    for (const bench of dirty) {
      if (this.tiles.has(bench.name))
        this.pending.set(bench.name, (this.pending.get(bench.name) || 0) | bench.dirty);
    }
    // Tiles to draw: those on screen with something new or a sliding sparkline.
    const slot = Math.floor(nowMs / SparkSlotMs);
    const due = [];
    for (const bench of benches) {
      const tile = this.tiles.get(bench.name);
      const flags = this.pending.get(bench.name) || 0;
      if (!tile.visible && !structure && !changed) continue;
      if (!flags && slot === tile.sparkSlot) continue;
      due.push({ tile, bench, flags });
    }
    // First every change of the tiles' structure, then their measures, then the drawing, so
    // that the page is laid out once a frame.
    for (const { tile, bench, flags } of due) if (flags & Dirty.Inputs) tile.buildGauges(bench);
    const moved = due.filter(({ flags }) => flags & (Dirty.Inputs | Relayout));
    const measures = moved.map(({ tile }) => tile.measure());
    moved.forEach(({ tile }, i) => tile.place(this.layout, measures[i], dpr));
    for (const { tile, bench, flags } of due) {
      tile.update(bench, flags, nowMs);
      this.pending.delete(bench.name);
    }
  }

  reserveBelow() {
    const footer = document.querySelector('footer');
    return footer ? footer.offsetHeight : 0;
  }

  applyLayout(layout) {
    const style = this.list.style;
    style.setProperty('--cols', layout.cols);
    style.setProperty('--gap', `${Gap}px`);
    style.setProperty('--tile-h', `${layout.tileH}px`);
    style.setProperty('--gauge-w', `${layout.gaugeW}px`);
    style.setProperty('--gauge-h', `${layout.gaugeH}px`);
    style.setProperty('--gauge-cols', layout.gaugeCols);
    style.setProperty('--head-h', `${layout.rows.head}px`);
    style.setProperty('--digits-h', `${layout.rows.digits}px`);
    style.setProperty('--foot-h', `${layout.rows.foot}px`);
    this.list.classList.toggle('scrolling', layout.scroll);
    // The time's width beside the sparkline: eight digits of the foot's font.
    style.setProperty('--time-w', `${Math.ceil(layout.rows.foot * 0.55 * 0.6 * 8) + 8}px`);
  }
}
