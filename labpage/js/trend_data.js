// The bench view's chart data: the trend's series per input joined on one time axis (seconds,
// as the chart takes them), with the live readings appended. No DOM here.
// An input without a reading at a time holds undefined there, which the chart's line passes
// over; a hole in its readings holds null, where its line breaks.

// series: {input: [[ms, volts or null (a hole)], ...]}; inputs: their order. Returns
// [xs, ys per input].
export function joinSeries(inputs, series) {
  const points = [];
  inputs.forEach((input, i) => {
    for (const p of (series && series[input]) || []) points.push([p[0], i, p[1]]);
  });
  points.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const data = [[], ...inputs.map(() => [])];
  for (const [ms, i, volts] of points) {
    const n = data[0].length;
    // Readings of several inputs at the same millisecond share a row.
    if (!n || data[0][n - 1] !== ms / 1000 || data[i + 1][n - 1] !== undefined) {
      data[0].push(ms / 1000);
      for (const ys of data.slice(1)) ys.push(undefined);
    }
    data[i + 1][data[0].length - 1] = volts === null ? null : volts;
  }
  return data;
}

// The last time (ms) of each input in joined data.
export function lastTimes(data, inputs) {
  const last = {};
  inputs.forEach((input, i) => {
    const ys = data[i + 1];
    for (let r = ys.length - 1; r >= 0; --r) {
      if (ys[r] != null) {
        last[input] = Math.round(data[0][r] * 1000);
        break;
      }
    }
  });
  return last;
}

function insertRow(data, x, i, y) {
  const xs = data[0];
  let at = xs.length;
  while (at > 0 && xs[at - 1] > x) --at;
  xs.splice(at, 0, x);
  data.slice(1).forEach((ys, j) => ys.splice(at, 0, j === i ? y : undefined));
}

// Appends a reading in time order; a reading not later than the input's last is left out. One
// that comes after a hole in its input's readings (reading.afterHole) breaks the line before it.
// Returns whether it was taken.
export function appendReading(data, inputs, last, reading) {
  const i = inputs.indexOf(reading.input);
  const previous = last[reading.input];
  if (i < 0 || (previous !== undefined && reading.ms <= previous)) return false;
  last[reading.input] = reading.ms;
  if (reading.afterHole && previous !== undefined && reading.ms - previous >= 2)
    insertRow(data, Math.floor((previous + reading.ms) / 2) / 1000, i, null);
  insertRow(data, reading.ms / 1000, i, reading.volts);
  return true;
}
