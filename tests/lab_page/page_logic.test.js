// The page's logic without a browser: what the stream's messages make of the lab's state, where
// the needle stands, how the grid is sized, the trend's data and the page's words.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chooseTexts } from '../../labpage/js/texts.js';
import { shownName, voltsText } from '../../labpage/js/format.js';
import { computeGeometry, gaugeSettings, placeNeedle } from '../../labpage/js/gauge_geometry.js';
import { fitGrid } from '../../labpage/js/grid_layout.js';
import { Dirty, LabState, addSparkPoint } from '../../labpage/js/lab_state.js';
import { sparkEnd, sparkPath } from '../../labpage/js/spark_lines.js';
import { appendReading, joinSeries, lastTimes } from '../../labpage/js/trend_data.js';

const T0 = Date.UTC(2026, 11, 18, 9, 0, 0);

function reading(bench, input, ms, volts) {
  return { bench, input, ms, time: new Date(ms).toISOString(), reading: Math.round((volts * 1024) / 55), volts };
}

function snapshot(seq, benches) {
  return { server: 'a1', seq, now: T0, benches, ignored: { duplicates: 2 } };
}

test('the stream: a snapshot replaces everything, batches follow it, a gap is seen', () => {
  const state = new LabState();
  assert.equal(state.follows(1), false, 'nothing follows before a snapshot');
  state.applySnapshot(
    snapshot(10, [
      { name: 'old', status: 'online', inputs: ['A0'], last: {}, spark: { A0: [] } },
      { name: 'b1', status: 'online', inputs: ['A1', 'A0'], last: { A0: reading('b1', 'A0', T0, 5) }, spark: { A0: [[T0, 5]] } },
    ]),
    T0,
  );
  assert.deepEqual(state.benches.get('b1').inputs, ['A0', 'A1']);
  assert.equal(state.ignored.duplicates, 2);
  assert.deepEqual(state.takeStatusChanges(), [], 'the first snapshot tells nothing');
  assert.equal(state.follows(11), true);
  assert.equal(state.follows(12), false);
  assert.equal(state.follows(10), false);

  state.applyBatch(
    {
      seq: 11,
      now: T0 + 100,
      readings: [reading('b1', 'A0', T0 + 50, 6), reading('b1', 'A0', T0 + 50, 7), reading('b1', 'A0', T0 - 10, 8)],
      benches: [{ name: 'b1', status: 'offline', inputs: ['A0', 'A1'], last: {} }],
    },
    T0,
  );
  const b1 = state.benches.get('b1');
  assert.equal(b1.last.A0.volts, 6, 'a reading again or an older one is left out');
  assert.deepEqual(b1.spark.A0, [[T0 + 50, 6]], 'one point per 2 s slot, its last reading');
  assert.deepEqual(state.takeStatusChanges(), [{ name: 'b1', status: 'offline' }]);

  // Another snapshot (a restarted server): what it does not hold is gone, changes are told.
  state.applySnapshot(
    snapshot(3, [{ name: 'b1', status: 'online', inputs: ['A0'], last: {}, spark: { A0: [[T0, 1]] } }]),
    T0,
  );
  assert.deepEqual([...state.benches.keys()], ['b1']);
  assert.deepEqual(state.benches.get('b1').spark.A0, [[T0, 1]]);
  assert.deepEqual(state.takeStatusChanges(), [{ name: 'b1', status: 'online' }]);
  assert.equal(state.follows(4), true);
});

test('a new bench: its first reading is on its sparkline although its entry in the batch holds it too', () => {
  const state = new LabState();
  state.applySnapshot(snapshot(1, []), T0);
  const first = reading('new', 'A0', T0 + 10, 3);
  const { bench, ...short } = first;
  void bench;
  state.applyBatch(
    { seq: 2, now: T0, readings: [first], benches: [{ name: 'new', status: 'online', inputs: ['A0'], last: { A0: short } }] },
    T0,
  );
  assert.deepEqual(state.benches.get('new').spark.A0, [[T0 + 10, 3]]);
  assert.equal(state.benches.get('new').last.A0.volts, 3);
  assert.deepEqual(state.takeStatusChanges(), [{ name: 'new', status: 'online' }]);
});

test('a bench clock set back: its late readings are the live value, not on the sparkline nor the trend', () => {
  const state = new LabState();
  const heard = [];
  state.readingListeners.add({ reading: (r) => heard.push(r.volts), reset() {} });
  state.applySnapshot(
    snapshot(1, [
      {
        name: 'b',
        status: 'online',
        inputs: ['A0', 'A1'],
        last: { A0: reading('b', 'A0', T0, 5), A1: reading('b', 'A1', T0, 1) },
        spark: { A0: [[T0, 5]], A1: [[T0, 1]] },
      },
    ]),
    T0,
  );
  const b = state.benches.get('b');
  state.takeDirty();
  b.dirty = 0;
  const back = T0 - 10 * 60 * 1000;
  state.applyBatch({ seq: 2, now: T0 + 100, readings: [{ ...reading('b', 'A0', back + 100, 9), late: true }], benches: [] }, T0);
  assert.equal(b.last.A0.volts, 9, 'the live value: what the board reads now');
  assert.equal(b.last.A0.ms, back + 100);
  assert.equal(b.newest, 'A0', "the tile's time: the reading that came last, not A1's later one");
  assert.deepEqual(b.spark.A0, [[T0, 5]], 'the sparkline keeps time order');
  assert.equal(b.dirty, Dirty.Values);
  assert.deepEqual([...state.takeDirty()], [b]);
  // The next late one too, although the page holds later readings of that input.
  state.applyBatch({ seq: 3, now: T0 + 200, readings: [{ ...reading('b', 'A0', back + 200, 8), late: true }], benches: [] }, T0);
  assert.equal(b.last.A0.volts, 8);
  assert.deepEqual(heard, [], "the trend's live buffer has none of them");
  // Once the clock passes the old time, its readings are drawn again.
  state.applyBatch({ seq: 4, now: T0 + 10 * 60 * 1000, readings: [reading('b', 'A0', T0 + 2500, 7)], benches: [] }, T0);
  assert.equal(b.last.A0.volts, 7);
  assert.deepEqual(b.spark.A0, [[T0, 5], [T0 + 2500, 7]]);
  assert.deepEqual(heard, [7]);
});

test("the session's files: a snapshot says how they stand, a batch only when that changed", () => {
  const state = new LabState();
  state.applySnapshot({ ...snapshot(1, []), files: { failing: true, unsaved: 0 } }, T0);
  assert.deepEqual(state.files, { failing: true, unsaved: 0 });
  assert.equal(state.filesDirty, true);
  state.filesDirty = false;
  state.applyBatch({ seq: 2, now: T0, readings: [], benches: [] }, T0);
  assert.deepEqual(state.files, { failing: true, unsaved: 0 }, 'a batch without them changes nothing');
  assert.equal(state.filesDirty, false);
  state.applyBatch({ seq: 3, now: T0, readings: [], benches: [], files: { failing: false, unsaved: 12 } }, T0);
  assert.deepEqual(state.files, { failing: false, unsaved: 12 });
  assert.equal(state.filesDirty, true);
  // A server that says nothing of them (an older meterlab): nothing to show.
  state.applySnapshot(snapshot(1, []), T0);
  assert.deepEqual(state.files, { failing: false, unsaved: 0 });
  for (const languages of [['es'], ['en']]) {
    const texts = chooseTexts(languages);
    assert.ok(texts.filesFailing.length > 0);
    assert.match(texts.filesUnsaved(12), /^12 /);
  }
});

test('sparkline points: the last of each 2 s slot, 10 minutes kept, never back in time', () => {
  const points = [];
  for (let ms = 0; ms <= 11 * 60 * 1000; ms += 500) addSparkPoint(points, T0 + ms, ms);
  assert.equal(points.length, 301);
  assert.deepEqual(points[points.length - 1], [T0 + 660000, 660000]);
  assert.deepEqual(points[0], [T0 + 61500, 61500], 'each slot holds its last reading, 10 minutes');
  assert.equal(addSparkPoint(points, T0 + 1000, 1), false);
});

test('sparkline holes: a null before the point after a hole, a new stroke there, none left first', () => {
  const points = [[T0, 1]];
  addSparkPoint(points, T0 + 500, 2, true);
  assert.deepEqual(points, [[T0 + 500, 2]], 'within a slot a hole is too short to show');
  addSparkPoint(points, T0 + 97000, 3, true);
  addSparkPoint(points, T0 + 99000, 4);
  assert.deepEqual(points, [[T0 + 500, 2], null, [T0 + 97000, 3], [T0 + 99000, 4]]);
  const path = sparkPath(points, T0, (ms) => (ms - T0) / 1000, (v) => v);
  assert.equal(path, 'M0.5,2 M97,3 99,4');
  addSparkPoint(points, T0 + 97000 + 10 * 60 * 1000, 5);
  assert.deepEqual(points[0], [T0 + 97000, 3], 'the null before the oldest point goes with it');
  assert.equal(sparkEnd(['A0'], { A0: [[T0 + 60000, 1]] }, T0), T0 + 60000, 'a clock ahead: its last reading');
  assert.equal(sparkEnd(['A0'], { A0: [[T0 - 60000, 1]] }, T0), T0);
});

test('the needle rests on its stops past 0 and 12 V, as on the windows', () => {
  const s = gaugeSettings('A0', 'A0', 297, 209);
  const g = computeGeometry(297, 209, s);
  assert.equal(g.R, 160);
  assert.equal(g.py, 184);
  const cases = [
    { volts: 0, angle: 30, range: 'within' },
    { volts: 6, angle: 90, range: 'within' },
    { volts: 12, angle: 150, range: 'within' },
    { volts: 12.3, angle: 153, range: 'within' },
    { volts: 12.31, angle: 153, range: 'over' },
    { volts: 54.9, angle: 153, range: 'over' },
    { volts: -0.31, angle: 27, range: 'under' },
    { volts: NaN, angle: 30, range: 'within' },
  ];
  for (const c of cases) {
    const p = placeNeedle(g, c.volts);
    assert.equal(p.range, c.range, `${c.volts} V`);
    assert.ok(Math.abs(p.angle - c.angle) < 1e-9, `${c.volts} V at ${p.angle}`);
  }
});

test('the grid: 30 benches on one projector screen, a phone scrolls through readable tiles', () => {
  const projector = fitGrid(30, 1920, 1080 - 40);
  assert.equal(projector.scroll, false);
  const rows = Math.ceil(30 / projector.cols);
  assert.ok(rows * projector.tileH + (rows + 1) * 8 <= 1040);
  assert.ok(projector.gaugeW >= 80, `gauges ${projector.gaugeW} px wide`);
  const phone = fitGrid(30, 390, 844 - 80);
  assert.equal(phone.scroll, true);
  assert.equal(phone.cols, 1);
  assert.equal(phone.gaugeCols, 2);
  assert.ok(phone.tileW <= 390 - 16);
  const few = fitGrid(2, 1920, 1040);
  assert.ok(few.gaugeW > 2 * projector.gaugeW, 'few benches get large gauges');
});

test('the trend: inputs joined on one time axis, live readings appended once and in order', () => {
  const inputs = ['A0', 'A1'];
  const data = joinSeries(inputs, { A0: [[1000, 1], [3000, 3]], A1: [[2000, 2], [3000, 4]] });
  // undefined: no reading of that input then, its line passes over; null: a hole, it breaks.
  assert.deepEqual(data, [[1, 2, 3], [1, undefined, 3], [undefined, 2, 4]]);
  const last = lastTimes(data, inputs);
  assert.deepEqual(last, { A0: 3000, A1: 3000 });
  assert.equal(appendReading(data, inputs, last, { input: 'A0', ms: 3000, volts: 9 }), false);
  assert.equal(appendReading(data, inputs, last, { input: 'A1', ms: 5000, volts: 5 }), true);
  assert.equal(appendReading(data, inputs, last, { input: 'A0', ms: 4000, volts: 6 }), true);
  assert.deepEqual(data[0], [1, 2, 3, 4, 5]);
  assert.deepEqual(data[1], [1, undefined, 3, 6, undefined]);
  // A hole: in the fetched series, and before a live reading that follows one.
  const holed = joinSeries(inputs, { A0: [[1000, 1], [50000, null], [99000, 2]] });
  assert.deepEqual(holed, [[1, 50, 99], [1, null, 2], [undefined, undefined, undefined]]);
  const holedLast = lastTimes(holed, inputs);
  assert.deepEqual(holedLast, { A0: 99000 });
  assert.equal(appendReading(holed, inputs, holedLast, { input: 'A0', ms: 199000, volts: 3, afterHole: true }), true);
  assert.deepEqual(holed[0], [1, 50, 99, 149, 199]);
  assert.deepEqual(holed[1], [1, null, 2, null, 3]);
});

test('the language: English when the first preferred language is English, else Spanish', () => {
  const cases = [
    [['en-US', 'es'], 'en'],
    [['en'], 'en'],
    [['es-AR', 'en'], 'es'],
    [['fr'], 'es'],
    [[], 'es'],
  ];
  for (const [languages, lang] of cases) assert.equal(chooseTexts(languages).lang, lang, languages.join());
  assert.equal(voltsText(36, ','), '36,0 V');
  assert.equal(voltsText(-0.04, '.'), '0.0 V');
  assert.equal(voltsText(NaN, ','), '-- V');
});

test('bench names: hidden and direction-changing characters are shown, so no two names look alike', () => {
  const cases = [
    ['plain name', 'bench7', 'bench7'],
    ['accents and other scripts stay', 'ñandú 測試 שלום', 'ñandú 測試 שלום'],
    ['right-to-left override', 'bench\u202E7tsil', 'bench\u27E8U+202E\u27E97tsil'],
    ['embedding and pop', '\u202Ba\u202C', '\u27E8U+202B\u27E9a\u27E8U+202C\u27E9'],
    ['isolates', '\u2066x\u2067y\u2068z\u2069', '\u27E8U+2066\u27E9x\u27E8U+2067\u27E9y\u27E8U+2068\u27E9z\u27E8U+2069\u27E9'],
    ['marks', 'a\u200Eb\u200Fc\u061Cd', 'a\u27E8U+200E\u27E9b\u27E8U+200F\u27E9c\u27E8U+061C\u27E9d'],
    ['zero-width space, joiners, word joiner, BOM', '\u200Ba\u200Cb\u200Dc\u2060d\uFEFF', '\u27E8U+200B\u27E9a\u27E8U+200C\u27E9b\u27E8U+200D\u27E9c\u27E8U+2060\u27E9d\u27E8U+FEFF\u27E9'],
    ['soft hyphen', 'ben\u00ADch', 'ben\u27E8U+00AD\u27E9ch'],
  ];
  for (const [name, given, shown] of cases) assert.equal(shownName(given), shown, name);

  // Names the lab keeps apart are shown apart, however alike they would look.
  const lookAlikes = ['bench7', 'bench\u200B7', 'bench7\u200D', '\u2066bench7\u2069', 'bench\u202E7', 'bench\uFEFF7'];
  assert.equal(new Set(lookAlikes.map(shownName)).size, lookAlikes.length);
});
