// A bench's last 10 minutes as small lines, one per input, in the inputs' colours.

import { SparkSpanMs } from './lab_state.js';

export const InputColours = Object.freeze({
  A0: '#1565c0',
  A1: '#c62828',
  A2: '#2e7d32',
  A3: '#6a1b9a',
  reading: '#1565c0',
});

export function inputColour(input) {
  return InputColours[input] || '#37474f';
}

// The sparkline: an SVG of one path per input, set again when the sparkline moves on, broken
// where a null in the points marks a hole in the readings. (A canvas would be one more layer
// for the browser to copy to the screen each time.)
const SvgNs = 'http://www.w3.org/2000/svg';

export class SparkLines {
  constructor(box) {
    this.svg = document.createElementNS(SvgNs, 'svg');
    this.svg.setAttribute('class', 'spark');
    this.svg.setAttribute('aria-hidden', 'true');
    this.svg.setAttribute('preserveAspectRatio', 'none');
    box.append(this.svg);
    this.lines = new Map();
    this.size = null;
  }

  resize(w, h) {
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    this.size = { w, h };
    this.svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
    this.svg.setAttribute('width', w);
    this.svg.setAttribute('height', h);
  }

  // spark: {input: [[ms, volts] or null, ...]}; nowMs: the server's time now.
  draw(inputs, spark, nowMs) {
    if (!this.size) return;
    const { w, h } = this.size;
    if ([...this.lines.keys()].join() !== inputs.join()) {
      this.svg.replaceChildren();
      this.lines.clear();
      for (const input of inputs) {
        const line = document.createElementNS(SvgNs, 'path');
        line.setAttribute('fill', 'none');
        line.setAttribute('stroke', inputColour(input));
        line.setAttribute('stroke-linejoin', 'round');
        this.svg.append(line);
        this.lines.set(input, line);
      }
    }
    const from = sparkEnd(inputs, spark, nowMs) - SparkSpanMs;
    // 0 to 12 V like the gauges' scale, higher when a value went past it.
    let top = 12;
    for (const input of inputs)
      for (const p of spark[input] || []) if (p && p[0] >= from && p[1] > top) top = p[1];
    top = Math.ceil(top);
    const x = (ms) => (((ms - from) / SparkSpanMs) * w).toFixed(1);
    const y = (v) => (1 + (1 - Math.max(0, v) / top) * (h - 2)).toFixed(1);
    const width = Math.max(1.25, h / 24).toFixed(2);
    for (const [input, line] of this.lines) {
      line.setAttribute('d', sparkPath(spark[input] || [], from, x, y));
      line.setAttribute('stroke-width', width);
    }
  }
}

// The sparkline's right end: now on the server's clock, or a bench's latest reading when its
// clock runs ahead of the server's, so that its last minutes stay in sight.
export function sparkEnd(inputs, spark, nowMs) {
  let end = nowMs;
  for (const input of inputs) {
    const points = spark[input] || [];
    const last = points[points.length - 1];
    if (last && last[0] > end) end = last[0];
  }
  return end;
}

// An SVG path through the points from `from` on, a new stroke after each hole (null).
export function sparkPath(points, from, x, y) {
  const strokes = [];
  let stroke = [];
  for (const p of points) {
    if (p === null) {
      if (stroke.length) strokes.push(stroke);
      stroke = [];
    } else if (p[0] >= from) {
      stroke.push(`${x(p[0])},${y(p[1])}`);
    }
  }
  if (stroke.length) strokes.push(stroke);
  return strokes.map((s) => `M${s.join(' ')}`).join(' ');
}
