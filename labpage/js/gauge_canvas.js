// Draws a needle gauge on a canvas the windows' way. Often a gauge is updated many times a
// second, so its still part (face, frame, margin, caption, ticks, numbers) is drawn once into a
// kept image shared by every gauge of the same size and caption; a reading only copies that
// image and draws the needle (and, past a stop, the range sign and the value) over it.

import { voltsText } from './format.js';
import {
  computeGeometry,
  gaugeSettings,
  mainTicks,
  needleEnd,
  numberAnchors,
  placeNeedle,
  rangeSign,
  rangeValueBox,
  subTicks,
} from './gauge_geometry.js';

const FontFamily = '"Liberation Sans", Arial, Helvetica, sans-serif';
const FrameDark = '#a0a0a0';
const FrameLight = '#ffffff';

// Kept dials by input look, caption, size and pixel ratio; emptied when the layout changes.
const dials = new Map();

export function forgetDials() {
  dials.clear();
}

function font(s) {
  return `bold ${s.fontPx}px ${FontFamily}`;
}

function line(ctx, a, b) {
  ctx.beginPath();
  ctx.moveTo(a.x, a.y);
  ctx.lineTo(b.x, b.y);
  ctx.stroke();
}

function paintDial(ctx, w, h, s, g) {
  ctx.fillStyle = s.faceColor;
  ctx.fillRect(0, 0, w, h);
  // The sunken frame.
  for (let i = 0; i < s.frameWidth; ++i) {
    ctx.fillStyle = FrameDark;
    ctx.fillRect(i, i, w - 2 * i, 1);
    ctx.fillRect(i, i, 1, h - 2 * i);
    ctx.fillStyle = FrameLight;
    ctx.fillRect(w - 1 - i, i, 1, h - 2 * i);
    ctx.fillRect(i, h - 1 - i, w - 2 * i, 1);
  }
  ctx.strokeStyle = s.marginColor;
  ctx.lineWidth = 1;
  ctx.strokeRect(s.margin + 0.5, s.margin + 0.5, w - 2 * s.margin - 1, h - 2 * s.margin - 1);

  ctx.font = font(s);
  ctx.textBaseline = 'top';
  if (s.caption) {
    ctx.fillStyle = s.captionColor;
    const tw = ctx.measureText(s.caption).width;
    ctx.fillText(s.caption, Math.round(g.px - tw / 2), Math.round(g.py - g.R / 2));
  }
  ctx.strokeStyle = s.ticksColor;
  ctx.lineWidth = Math.max(1, s.k);
  ctx.lineCap = 'square';
  for (const t of subTicks(g, s)) line(ctx, t.inner, t.outer);
  for (const t of mainTicks(g, s)) line(ctx, t.inner, t.outer);
  for (const a of numberAnchors(g, s)) {
    const tw = ctx.measureText(a.text).width;
    const x = Math.round(a.centreX - tw / 2);
    ctx.fillStyle = s.faceColor;
    ctx.fillRect(x, a.top, tw, s.fontPx * 1.15);
    ctx.fillStyle = s.valueColor;
    ctx.fillText(a.text, x, a.top);
  }
}

// The kept dial and what drawing the needle on it takes, for an input's gauge of w x h.
function dialFor(input, caption, w, h, dpr) {
  const key = `${input === 'reading' ? 1 : 4}|${caption}|${w}x${h}@${dpr}`;
  let dial = dials.get(key);
  if (dial) return dial;
  const s = gaugeSettings(input, caption, w, h);
  const g = computeGeometry(w, h, s);
  const image = document.createElement('canvas');
  image.width = Math.round(w * dpr);
  image.height = Math.round(h * dpr);
  const ctx = image.getContext('2d');
  ctx.scale(dpr, dpr);
  paintDial(ctx, w, h, s, g);
  dial = {
    image,
    s,
    g,
    w,
    h,
    signs: { over: rangeSign(g, s, w, h, 'over'), under: rangeSign(g, s, w, h, 'under') },
  };
  dials.set(key, dial);
  return dial;
}

// One gauge: its canvas and the value it shows.
export class GaugeCanvas {
  constructor(canvas, input, caption) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.input = input;
    this.caption = caption;
    this.dial = null;
  }

  // Size in CSS pixels; returns whether the gauge must be drawn again.
  resize(w, h, dpr) {
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    if (this.dial && this.dial.w === w && this.dial.h === h && this.dpr === dpr) return false;
    this.dpr = dpr;
    this.canvas.width = Math.round(w * dpr);
    this.canvas.height = Math.round(h * dpr);
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
    this.dial = null;
    this.size = { w, h };
    return true;
  }

  draw(volts, decimal) {
    if (!this.size) return;
    if (!this.dial) this.dial = dialFor(this.input, this.caption, this.size.w, this.size.h, this.dpr);
    const { image, s, g, w, h, signs } = this.dial;
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(image, 0, 0);
    ctx.setTransform(this.dpr, 0, 0, this.dpr, 0, 0);
    const placement = placeNeedle(g, volts);
    const sign = signs[placement.range];
    if (sign) {
      ctx.strokeStyle = s.ticksColor;
      ctx.lineWidth = 1;
      ctx.fillStyle = s.signColor;
      ctx.beginPath();
      ctx.moveTo(sign[0].x, sign[0].y);
      ctx.lineTo(sign[1].x, sign[1].y);
      ctx.lineTo(sign[2].x, sign[2].y);
      ctx.closePath();
      ctx.fill();
      ctx.stroke();
      // A needle on its stop says nothing of the value (13 V and 55 V rest alike): the digits.
      ctx.font = font(s);
      const text = voltsText(volts, decimal);
      const boxW = Math.ceil(ctx.measureText(text).width) + 6;
      const boxH = Math.ceil(s.fontPx * 1.15) + 2;
      const box = rangeValueBox(g, s, w, h, placement.range, sign, boxW, boxH);
      if (box) {
        ctx.fillRect(box.left, box.top, boxW, boxH);
        ctx.strokeRect(box.left + 0.5, box.top + 0.5, boxW - 1, boxH - 1);
        ctx.fillStyle = s.ticksColor;
        ctx.textBaseline = 'middle';
        ctx.textAlign = 'center';
        ctx.fillText(text, box.left + boxW / 2, box.top + boxH / 2 + 1);
        ctx.textAlign = 'start';
      }
    }
    const pivot = { x: Math.trunc(g.px), y: Math.round(g.py) };
    if (Number.isFinite(volts)) {
      ctx.strokeStyle = s.arrowColor;
      ctx.lineWidth = s.arrowWidth;
      ctx.lineCap = 'round';
      line(ctx, pivot, needleEnd(g, placement.angle));
    }
    ctx.fillStyle = s.centerColor;
    ctx.beginPath();
    ctx.arc(pivot.x, pivot.y, s.centerRadius, 0, 2 * Math.PI);
    ctx.fill();
  }
}
