// Where a gauge's scale, needle and range sign lie, the same rules as the windows' needle gauge
// (display/gauge_geometry.cpp) so that a bench looks the same on the page as on its screen.
// Angles are degrees from the left horizontal, growing clockwise over the top. No DOM here.

// How far past either end mark the needle can turn; beyond that it rests on a stop, as a
// moving-coil pointer rests on its peg, and never turns on round the pivot.
export const NeedleOvertravel = 3.0;
const SubTicksPerMain = 5;

// The windows' gauge is 297x209 at these sizes; a smaller one takes them in proportion.
export const DesignSize = Object.freeze({ width: 297, height: 209 });

// The four-channel window's look (A0..A3) and the one-channel window's (a bench's "reading").
const FourChannelLook = {
  angle: 120,
  scale: 12,
  mainTicks: 12,
  faceColor: '#efefef',
  marginColor: '#008080',
  captionColor: '#000080',
  ticksColor: '#000000',
  valueColor: '#000000',
  arrowColor: '#ff0000',
  centerColor: '#ff0000',
  signColor: '#ffa000',
};
const OneChannelLook = {
  ...FourChannelLook,
  angle: 90,
  faceColor: '#ffffdc',
  marginColor: '#000000',
  captionColor: '#000000',
};

// The settings of a gauge of w x h CSS pixels for an input; caption: the text on the dial.
export function gaugeSettings(input, caption, w, h) {
  const look = input === 'reading' ? OneChannelLook : FourChannelLook;
  const k = Math.min(w / DesignSize.width, h / DesignSize.height);
  return {
    ...look,
    caption,
    k,
    margin: Math.max(3, Math.round(10 * k)),
    lengthMainTicks: Math.max(4, Math.round(15 * k)),
    lengthSubTicks: Math.max(2, Math.round(8 * k)),
    centerRadius: Math.max(3, Math.round(8 * k)),
    arrowWidth: Math.max(1.5, 1.5 * k),
    fontPx: Math.max(9, Math.round(11 * k)),
    frameWidth: k < 0.5 ? 1 : 2,
  };
}

export function cosDeg(degrees) {
  return sinDeg(degrees + 90);
}

export function sinDeg(degrees) {
  let d = degrees % 360;
  if (d < 0) d += 360;
  // Exact where the result is rational, so half-pixel positions round the same way every time.
  switch (d) {
    case 0:
    case 180:
      return 0;
    case 30:
    case 150:
      return 0.5;
    case 90:
      return 1;
    case 210:
    case 330:
      return -0.5;
    case 270:
      return -1;
    default:
      return Math.sin((d * Math.PI) / 180);
  }
}

export function computeGeometry(w, h, s) {
  const m = s.margin;
  const g = { s: (180 - s.angle) / 2, angle: s.angle, scale: s.scale, px: w / 2, py: 0, R: 0 };
  if (s.angle >= 180) {
    g.R = Math.floor((w - 2 * m) / 2);
    g.py = Math.floor(h / 2);
  } else {
    g.R = Math.round((w - 2 * m) / 2 / cosDeg(g.s));
    if (g.R > h - 2 * m) g.R = h - 2 * m;
    g.py = g.R + Math.trunc((h - g.R) / 2);
  }
  if (g.R < 0) g.R = 0;
  // What the needle may reach: inside the margin's line.
  g.face = { left: m, top: m, right: w - m - 1, bottom: h - m - 1 };
  return g;
}

export function pointAt(g, angle, radius) {
  return { x: g.px - radius * cosDeg(angle), y: g.py - radius * sinDeg(angle) };
}

// The needle's angle for a value, resting on a stop NeedleOvertravel degrees past an end mark
// when the value lies beyond it: range 'over', 'under' or 'within'.
export function placeNeedle(g, value) {
  if (g.scale <= 0 || g.angle <= 0 || !Number.isFinite(value)) return { angle: g.s, range: 'within' };
  const perUnit = g.angle / g.scale;
  const lowStop = g.s - NeedleOvertravel;
  const highStop = g.s + g.angle + NeedleOvertravel;
  const v = Math.fround(value);
  if (v > Math.fround(g.scale + NeedleOvertravel / perUnit)) return { angle: highStop, range: 'over' };
  if (v < Math.fround(-NeedleOvertravel / perUnit)) return { angle: lowStop, range: 'under' };
  return {
    angle: Math.min(highStop, Math.max(lowStop, g.s + perUnit * value)),
    range: 'within',
  };
}

function contains(rect, p) {
  return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}

// Where the needle ends: on the rim over the scale; past an end mark, where the rim would take
// it over the margin's line, on that line, so a needle on a stop never runs out of the dial.
export function needleEnd(g, angle) {
  const rim = pointAt(g, angle, g.R);
  const overScale = angle >= g.s && angle <= g.s + g.angle;
  if (overScale || contains(g.face, rim)) return rim;
  const dx = -cosDeg(angle);
  const dy = -sinDeg(angle);
  let r = g.R;
  if (dx > 0) r = Math.min(r, (g.face.right - g.px) / dx);
  else if (dx < 0) r = Math.min(r, (g.face.left - g.px) / dx);
  if (dy > 0) r = Math.min(r, (g.face.bottom - g.py) / dy);
  else if (dy < 0) r = Math.min(r, (g.face.top - g.py) / dy);
  return pointAt(g, angle, Math.max(0, r));
}

function evenTicks(g, intervals, length) {
  const ticks = [];
  for (let i = 0; i <= intervals; ++i) {
    const t = g.s + (i * g.angle) / intervals;
    ticks.push({ inner: pointAt(g, t, g.R - length), outer: pointAt(g, t, g.R) });
  }
  return ticks;
}

export function mainTicks(g, s) {
  return evenTicks(g, s.mainTicks, s.lengthMainTicks);
}

// Sub ticks where there is room to tell them apart; none on a gauge too small for them.
export function subTicks(g, s) {
  const intervals = SubTicksPerMain * s.mainTicks;
  const spacing = (g.R * g.angle * Math.PI) / 180 / intervals;
  return spacing >= 2.5 ? evenTicks(g, intervals, s.lengthSubTicks) : [];
}

// The scale's numbers: their text, the x their text is centred on and the y of its top. A small
// gauge writes every second, third or sixth number so that they never run into each other.
export function numberAnchors(g, s) {
  const n = s.mainTicks;
  const r = g.R - s.lengthMainTicks - 5 * s.k;
  const spacing = (r * g.angle * Math.PI) / 180 / n;
  const step = [1, 2, 3, 6, 12].find((each) => spacing * each >= 1.6 * s.fontPx) || n;
  const anchors = [];
  for (let i = 0; i <= n; i += step) {
    const t = g.s + (i * g.angle) / n;
    anchors.push({
      text: String((i * s.scale) / n),
      top: Math.round(pointAt(g, t, r).y),
      // Each further mark sits a little further in, keeping wide numbers off the ticks.
      centreX: pointAt(g, t, r - i * s.k).x,
    });
  }
  return anchors;
}

// The sign that the needle rests on a stop: a small triangle just beyond that stop, pointing the
// way the value went off the scale, inside the margin and clear of the resting needle. Null
// within the stops or where the gauge cannot hold it.
export function rangeSign(g, s, w, h, range) {
  if (range === 'within' || g.scale <= 0 || g.angle <= 0) return null;
  const length = Math.max(7, 16 * s.k);
  const width = Math.max(5, 12 * s.k);
  const gap = Math.max(1.5, 3 * s.k);
  const turn = range === 'over' ? 1 : -1;
  const stop = range === 'over' ? g.s + g.angle + NeedleOvertravel : g.s - NeedleOvertravel;
  const inset = s.margin + 2;
  const room = { left: inset, top: inset, right: w - inset, bottom: h - inset };
  const hub = s.centerRadius + length;
  for (let r = g.R - s.lengthMainTicks / 2; r > hub + width; r -= 1) {
    // The angle past the stop at which the base's inner corner keeps the gap from the needle.
    const a = r - width / 2;
    const b = length / 2;
    const d = Math.atan2(b, a) + Math.asin(Math.min(1, gap / Math.hypot(a, b)));
    const centre = stop + (turn * d * 180) / Math.PI;
    const c = pointAt(g, centre, r);
    const along = { x: sinDeg(centre) * turn, y: -cosDeg(centre) * turn };
    const out = { x: -cosDeg(centre), y: -sinDeg(centre) };
    const corners = [
      { x: c.x + (along.x * length) / 2, y: c.y + (along.y * length) / 2 },
      {
        x: c.x - (along.x * length) / 2 + (out.x * width) / 2,
        y: c.y - (along.y * length) / 2 + (out.y * width) / 2,
      },
      {
        x: c.x - (along.x * length) / 2 - (out.x * width) / 2,
        y: c.y - (along.y * length) / 2 - (out.y * width) / 2,
      },
    ];
    if (corners.every((p) => contains(room, p))) return corners;
  }
  return null;
}

// Where the value is written in digits while the needle rests on a stop: a box of boxW x boxH
// below the range sign, against the margin on the stop's side, clear of the resting needle and
// the hub. Null where there is no room for it.
export function rangeValueBox(g, s, w, h, range, sign, boxW, boxH) {
  if (range === 'within' || !sign) return null;
  const gap = 3;
  const over = range === 'over';
  const stop = over ? g.s + g.angle + NeedleOvertravel : g.s - NeedleOvertravel;
  const inset = s.margin + 2;
  const room = { left: inset, top: inset, right: w - inset, bottom: h - inset };
  const toStop = pointAt(g, stop, g.R);
  const sx = toStop.x - g.px;
  const sy = toStop.y - g.py;
  const length = Math.hypot(sx, sy);
  if (length <= 0) return null;
  const beyondNeedle = (x, y) => {
    const across = (sx * (y - g.py) - sy * (x - g.px)) / length;
    return over ? across : -across;
  };
  const left = over ? room.right - boxW : room.left;
  const signBottom = Math.max(...sign.map((p) => p.y));
  for (let top = Math.ceil(signBottom) + gap; top + boxH <= room.bottom; ++top) {
    const box = { left, top, right: left + boxW, bottom: top + boxH };
    const clear = [
      [box.left, box.top],
      [box.right, box.top],
      [box.left, box.bottom],
      [box.right, box.bottom],
    ].every(([x, y]) => beyondNeedle(x, y) >= gap);
    const nx = Math.min(box.right, Math.max(box.left, g.px));
    const ny = Math.min(box.bottom, Math.max(box.top, g.py));
    if (clear && Math.hypot(nx - g.px, ny - g.py) >= s.centerRadius + gap) return box;
  }
  return null;
}
