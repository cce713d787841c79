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

// The sparkline: an SVG of one line per input, its points set again when the sparkline moves on.
// (A canvas would be one more layer for the browser to copy to the screen each time.)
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

  // spark: {input: [[ms, volts], ...]}; nowMs: the server's time now.
  draw(inputs, spark, nowMs) {
    if (!this.size) return;
    const { w, h } = this.size;
    if ([...this.lines.keys()].join() !== inputs.join()) {
      this.svg.replaceChildren();
      this.lines.clear();
      for (const input of inputs) {
        const line = document.createElementNS(SvgNs, 'polyline');
        line.setAttribute('fill', 'none');
        line.setAttribute('stroke', inputColour(input));
        line.setAttribute('stroke-linejoin', 'round');
        this.svg.append(line);
        this.lines.set(input, line);
      }
    }
    const from = nowMs - SparkSpanMs;
    // 0 to 12 V like the gauges' scale, higher when a value went past it.
    let top = 12;
    for (const input of inputs)
      for (const [ms, v] of spark[input] || []) if (ms >= from && v > top) top = v;
    top = Math.ceil(top);
    const x = (ms) => (((ms - from) / SparkSpanMs) * w).toFixed(1);
    const y = (v) => (1 + (1 - Math.max(0, v) / top) * (h - 2)).toFixed(1);
    const width = Math.max(1.25, h / 24).toFixed(2);
    for (const [input, line] of this.lines) {
      const points = [];
      for (const [ms, v] of spark[input] || []) if (ms >= from) points.push(`${x(ms)},${y(v)}`);
      line.setAttribute('points', points.join(' '));
      line.setAttribute('stroke-width', width);
    }
  }
}
