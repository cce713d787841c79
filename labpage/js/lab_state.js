// What the page knows of the lab, kept from the stream's messages: every bench's status, inputs,
// last readings and sparkline points, and which benches changed since the page last drew.
// No DOM here: the views read it once per frame.

import { compareInputs, compareNames } from './format.js';

export const SparkSpanMs = 10 * 60 * 1000;
export const SparkSlotMs = 2000;

// What changed of a bench since it was last drawn.
export const Dirty = Object.freeze({
  Status: 1,
  Values: 2,
  Spark: 4,
  Inputs: 8,
});

const NoCounts = Object.freeze({
  badTopics: 0,
  badPayloads: 0,
  oversized: 0,
  duplicates: 0,
  ignoredBenches: 0,
  ahead: 0,
  outOfOrder: 0,
});

// last: each input's newest reading received; newest: the input whose reading came last (none
// before a reading came live: the tile then shows the latest time).
function newBench(name) {
  return { name, status: 'stale', inputs: [], last: {}, newest: null, spark: {}, dirty: 0 };
}

export class LabState {
  constructor() {
    this.server = null;
    this.seq = 0;
    this.benches = new Map();
    this.ignored = { ...NoCounts };
    // The session's files: whether the disk refuses them now, and readings never to be in them.
    this.files = { failing: false, unsaved: 0 };
    this.filesDirty = true;
    // Server time minus this page's clock, from the last message.
    this.clockOffsetMs = 0;
    // Benches whose drawing is out of date, and whether the set of benches or the counts changed.
    this.dirtyBenches = new Set();
    this.orderDirty = true;
    this.countsDirty = true;
    // Status changes to be told, oldest first: {name, status}.
    this.statusChanges = [];
    // Readings as they came, for views that keep more than the last value (the bench view).
    this.readingListeners = new Set();
    this.ordered = [];
  }

  // Whether a message with this sequence number follows the last one taken without a gap.
  follows(seq) {
    return this.server !== null && seq === this.seq + 1;
  }

  // A snapshot replaces everything the page knew.
  applySnapshot(message, localNowMs) {
    const before = this.benches;
    const known = this.server !== null;
    this.server = String(message.server);
    this.seq = message.seq;
    this.clockOffsetMs = message.now - localNowMs;
    this.benches = new Map();
    for (const entry of message.benches || []) {
      const bench = newBench(entry.name);
      this.benches.set(bench.name, bench);
      this.takeBenchEntry(bench, entry);
      bench.spark = {};
      for (const input of bench.inputs) {
        const points = (entry.spark && entry.spark[input]) || [];
        // null between two points: a hole in the readings, where the line breaks.
        bench.spark[input] = points.filter((p) => p === null || (Array.isArray(p) && p.length === 2));
      }
      // Changes while the page was away are told as well, once it knew the lab.
      const old = before.get(bench.name);
      if (known && (!old || old.status !== bench.status))
        this.statusChanges.push({ name: bench.name, status: bench.status });
      this.markDirty(bench, Dirty.Status | Dirty.Values | Dirty.Spark | Dirty.Inputs);
    }
    this.ignored = { ...NoCounts, ...(message.ignored || {}) };
    this.countsDirty = true;
    this.takeFiles(message.files || { failing: false, unsaved: 0 });
    this.orderDirty = true;
    for (const listener of this.readingListeners) listener.reset();
  }

  // A batch that follows the last message (the caller checked follows()).
  applyBatch(message, localNowMs) {
    this.seq = message.seq;
    this.clockOffsetMs = message.now - localNowMs;
    // The readings before the benches' entries: an entry's last reading is one of the batch's
    // readings, which taken first would look like that reading again and miss the sparkline.
    for (const reading of message.readings || []) this.takeReading(reading);
    for (const entry of message.benches || []) {
      let bench = this.benches.get(entry.name);
      if (bench && bench.fromReading) {
        delete bench.fromReading;
        this.statusChanges.push({ name: bench.name, status: entry.status });
      } else if (!bench) {
        bench = newBench(entry.name);
        this.benches.set(bench.name, bench);
        this.orderDirty = true;
        this.statusChanges.push({ name: bench.name, status: entry.status });
        this.markDirty(bench, Dirty.Status | Dirty.Values | Dirty.Spark | Dirty.Inputs);
      } else if (entry.status !== bench.status) {
        this.statusChanges.push({ name: bench.name, status: entry.status });
      }
      this.takeBenchEntry(bench, entry);
    }
    if (message.ignored) {
      this.ignored = { ...NoCounts, ...message.ignored };
      this.countsDirty = true;
    }
    if (message.files) this.takeFiles(message.files);
  }

  takeFiles(files) {
    this.files = { failing: files.failing === true, unsaved: Number(files.unsaved) || 0 };
    this.filesDirty = true;
  }

  serverNow(localNowMs) {
    return localNowMs + this.clockOffsetMs;
  }

  // The benches in the order they are shown.
  orderedBenches() {
    if (this.orderDirty) {
      this.ordered = [...this.benches.values()].sort((a, b) => compareNames(a.name, b.name));
      this.orderDirty = false;
    }
    return this.ordered;
  }

  takeDirty() {
    const dirty = this.dirtyBenches;
    this.dirtyBenches = new Set();
    return dirty;
  }

  takeStatusChanges() {
    const changes = this.statusChanges;
    this.statusChanges = [];
    return changes;
  }

  markDirty(bench, flags) {
    bench.dirty |= flags;
    this.dirtyBenches.add(bench);
  }

  markAllDirty() {
    for (const bench of this.benches.values())
      this.markDirty(bench, Dirty.Status | Dirty.Values | Dirty.Spark | Dirty.Inputs);
    this.orderDirty = true;
    this.countsDirty = true;
  }

  takeBenchEntry(bench, entry) {
    let flags = 0;
    if (entry.status !== bench.status) {
      bench.status = entry.status;
      flags |= Dirty.Status;
    }
    const inputs = [...new Set(entry.inputs || [])].sort(compareInputs);
    if (inputs.join() !== bench.inputs.join()) {
      bench.inputs = inputs;
      for (const input of inputs) if (!bench.spark[input]) bench.spark[input] = [];
      flags |= Dirty.Inputs | Dirty.Values | Dirty.Spark;
    }
    for (const [input, last] of Object.entries(entry.last || {})) {
      const held = bench.last[input];
      if (!held || last.ms > held.ms) {
        bench.last[input] = last;
        flags |= Dirty.Values;
      }
    }
    if (flags) this.markDirty(bench, flags);
  }

  takeReading(reading) {
    let bench = this.benches.get(reading.bench);
    if (!bench) {
      bench = newBench(reading.bench);
      // Its status comes with its entry, later in the same batch.
      bench.fromReading = true;
      this.benches.set(bench.name, bench);
      this.orderDirty = true;
    }
    let flags = 0;
    if (!bench.inputs.includes(reading.input)) {
      bench.inputs = [...bench.inputs, reading.input].sort(compareInputs);
      bench.spark[reading.input] = [];
      flags |= Dirty.Inputs | Dirty.Spark;
    }
    const held = bench.last[reading.input];
    // One the lab marks late (its bench's clock set back) is what the board reads now: the tile
    // shows it, the sparkline and the trend keep time order without it.
    const late = reading.late === true;
    // Else never the same reading twice, nor an older one over a newer.
    if (!late && held && reading.ms <= held.ms) {
      if (flags) this.markDirty(bench, flags);
      return;
    }
    bench.last[reading.input] = {
      ms: reading.ms,
      time: reading.time,
      reading: reading.reading,
      volts: reading.volts,
    };
    bench.newest = reading.input;
    flags |= Dirty.Values;
    if (late) {
      this.markDirty(bench, flags);
      return;
    }
    if (addSparkPoint(bench.spark[reading.input], reading.ms, reading.volts, reading.afterHole === true))
      flags |= Dirty.Spark;
    this.markDirty(bench, flags);
    for (const listener of this.readingListeners) listener.reading(reading);
  }
}

// The last reading of each 2 s slot, the last 10 minutes, a null before a point that follows a
// hole in the readings (afterHole; within a slot a hole is too short to show). Returns whether
// the points changed.
export function addSparkPoint(points, ms, volts, afterHole = false) {
  const last = points[points.length - 1];
  if (last && ms <= last[0]) return false;
  if (last && Math.floor(last[0] / SparkSlotMs) === Math.floor(ms / SparkSlotMs)) {
    points[points.length - 1] = [ms, volts];
  } else {
    if (afterHole && last) points.push(null);
    points.push([ms, volts]);
  }
  let old = 0;
  while (old < points.length && (points[old] === null || points[old][0] < ms - SparkSpanMs)) ++old;
  if (old) points.splice(0, old);
  return true;
}
