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

export class SparkCanvas {
  constructor(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.size = null;
  }

  resize(w, h, dpr) {
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    if (this.size && this.size.w === w && this.size.h === h && this.size.dpr === dpr) return false;
    this.size = { w, h, dpr };
    this.canvas.width = Math.round(w * dpr);
    this.canvas.height = Math.round(h * dpr);
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
    return true;
  }

  // spark: {input: [[ms, volts], ...]}; nowMs: the server's time now.
  draw(inputs, spark, nowMs) {
    if (!this.size) return;
    const { w, h, dpr } = this.size;
    const ctx = this.ctx;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const from = nowMs - SparkSpanMs;
    // 0 to 12 V like the gauges' scale, higher when a value went past it.
    let top = 12;
    for (const input of inputs)
      for (const [ms, v] of spark[input] || []) if (ms >= from && v > top) top = v;
    top = Math.ceil(top);
    ctx.strokeStyle = '#b0bec5';
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(0, h - 0.5);
    ctx.lineTo(w, h - 0.5);
    ctx.stroke();
    const x = (ms) => ((ms - from) / SparkSpanMs) * w;
    const y = (v) => 1 + (1 - Math.max(0, v) / top) * (h - 2);
    ctx.lineWidth = Math.max(1.25, h / 24);
    ctx.lineJoin = 'round';
    for (const input of inputs) {
      const points = spark[input] || [];
      ctx.strokeStyle = inputColour(input);
      ctx.beginPath();
      let started = false;
      for (const [ms, v] of points) {
        if (ms < from) continue;
        if (started) ctx.lineTo(x(ms), y(v));
        else ctx.moveTo(x(ms), y(v));
        started = true;
      }
      if (started) ctx.stroke();
    }
  }
}
