// A needle gauge drawn the windows' way. Often a gauge is updated many times a second, so its
// still part (face, frame, margin, caption, ticks, numbers) is painted once on a canvas and kept
// as an image, shared by every gauge of the same look, size and caption; a reading only moves
// the needle, a line in an SVG over that image (and past a stop shows the range sign and the
// value). Moving a line costs the browser a small repaint, where a canvas drawn again per
// reading would be copied whole to the screen's compositor each time.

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
const SvgNs = 'http://www.w3.org/2000/svg';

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

// The kept dial (its image as a URL) and what placing the needle on it takes, for an input's
// gauge of w x h CSS pixels.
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
  // Measured once: the value's box beside a range sign.
  ctx.font = font(s);
  dial = {
    url: image.toDataURL('image/png'),
    s,
    g,
    w,
    h,
    signs: { over: rangeSign(g, s, w, h, 'over'), under: rangeSign(g, s, w, h, 'under') },
    measure: (text) => ctx.measureText(text).width,
  };
  dials.set(key, dial);
  return dial;
}

function svg(tag, attributes) {
  const e = document.createElementNS(SvgNs, tag);
  for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, String(value));
  return e;
}

// One gauge: the dial's image and the needle's SVG inside `box` (an element of the gauge's size).
export class GaugeView {
  constructor(box, input, caption) {
    this.box = box;
    this.input = input;
    this.caption = caption;
    this.face = document.createElement('img');
    this.face.className = 'gauge-face';
    this.face.alt = '';
    this.svg = svg('svg', { class: 'gauge-needle', 'aria-hidden': 'true' });
    this.sign = svg('polygon', { visibility: 'hidden' });
    this.valueBox = svg('rect', { visibility: 'hidden' });
    this.valueText = svg('text', { visibility: 'hidden', 'text-anchor': 'middle', 'dominant-baseline': 'central' });
    this.needle = svg('line', { 'stroke-linecap': 'round' });
    this.hub = svg('circle', {});
    this.svg.append(this.sign, this.valueBox, this.valueText, this.needle, this.hub);
    box.append(this.face, this.svg);
    this.dial = null;
    this.range = 'within';
  }

  resize(w, h, dpr) {
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    const dial = dialFor(this.input, this.caption, w, h, dpr);
    if (dial === this.dial) return;
    this.dial = dial;
    const { s, g, url } = dial;
    this.face.src = url;
    this.face.width = w;
    this.face.height = h;
    this.svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
    this.svg.setAttribute('width', w);
    this.svg.setAttribute('height', h);
    this.pivot = { x: Math.trunc(g.px), y: Math.round(g.py) };
    for (const [name, value] of Object.entries({
      x1: this.pivot.x,
      y1: this.pivot.y,
      stroke: s.arrowColor,
      'stroke-width': s.arrowWidth,
    }))
      this.needle.setAttribute(name, value);
    for (const [name, value] of Object.entries({ cx: this.pivot.x, cy: this.pivot.y, r: s.centerRadius, fill: s.centerColor }))
      this.hub.setAttribute(name, value);
    for (const e of [this.sign, this.valueBox]) {
      e.setAttribute('fill', s.signColor);
      e.setAttribute('stroke', s.ticksColor);
      e.setAttribute('stroke-width', 1);
    }
    this.valueText.setAttribute('style', `font: ${font(s)}`);
    this.range = null;
  }

  show(volts, decimal) {
    if (!this.dial) return;
    const { s, g, w, h, signs } = this.dial;
    const placement = placeNeedle(g, volts);
    const end = needleEnd(g, placement.angle);
    this.needle.setAttribute('x2', end.x.toFixed(2));
    this.needle.setAttribute('y2', end.y.toFixed(2));
    this.needle.setAttribute('visibility', Number.isFinite(volts) ? 'visible' : 'hidden');
    const sign = signs[placement.range];
    if (placement.range !== this.range) {
      this.range = placement.range;
      this.sign.setAttribute('visibility', sign ? 'visible' : 'hidden');
      if (sign) this.sign.setAttribute('points', sign.map((p) => `${p.x.toFixed(2)},${p.y.toFixed(2)}`).join(' '));
    }
    // A needle on its stop says nothing of the value (13 V and 55 V rest alike): the digits.
    let box = null;
    const text = voltsText(volts, decimal);
    if (sign) {
      const boxW = Math.ceil(this.dial.measure(text)) + 6;
      const boxH = Math.ceil(s.fontPx * 1.15) + 2;
      box = rangeValueBox(g, s, w, h, placement.range, sign, boxW, boxH);
      if (box) {
        this.valueBox.setAttribute('x', box.left + 0.5);
        this.valueBox.setAttribute('y', box.top + 0.5);
        this.valueBox.setAttribute('width', boxW - 1);
        this.valueBox.setAttribute('height', boxH - 1);
        this.valueText.setAttribute('x', box.left + boxW / 2);
        this.valueText.setAttribute('y', box.top + boxH / 2 + 1);
        if (this.valueText.textContent !== text) this.valueText.textContent = text;
      }
    }
    const boxShown = box ? 'visible' : 'hidden';
    if (this.valueBox.getAttribute('visibility') !== boxShown) {
      this.valueBox.setAttribute('visibility', boxShown);
      this.valueText.setAttribute('visibility', boxShown);
    }
  }
}
