// The grid's sizes for a number of benches on a screen: tiles as large as the screen allows so
// that a projector shows every bench at once, readable from the back of the room; when they
// would be too small to read (a phone, hundreds of benches), tiles of a readable size that scroll.
// No DOM here.

import { DesignSize } from './gauge_geometry.js';

export const Gap = 8; // between tiles and round the grid
const Pad = 6; // inside a tile
const CellGap = 6; // between gauges
const SmallestScale = 0.28; // the smallest gauge worth fitting on one screen
const LargestScale = 1.6;

// Heights of a tile's text rows for a gauge scale k.
function clamp(low, value, high) {
  return Math.min(high, Math.max(low, value));
}
export function rowSizes(k) {
  return {
    head: Math.round(clamp(24, 20 + 36 * k, 64)),
    digits: Math.round(clamp(18, 10 + 36 * k, 56)),
    foot: Math.round(clamp(24, 14 + 46 * k, 90)),
  };
}

function gaugeSize(k) {
  return { w: Math.floor(DesignSize.width * k), h: Math.floor(DesignSize.height * k) };
}

function needed(k, gaugeCols, inputs) {
  const g = gaugeSize(k);
  const rows = rowSizes(k);
  const gaugeRows = Math.ceil(inputs / gaugeCols);
  return {
    w: 2 * Pad + gaugeCols * g.w + (gaugeCols - 1) * CellGap,
    h: 2 * Pad + rows.head + gaugeRows * (g.h + rows.digits) + (gaugeRows - 1) * CellGap + rows.foot,
  };
}

// The largest scale whose tile fits w x h (h Infinity: width alone).
function largestScale(w, h, gaugeCols, inputs) {
  let low = 0;
  let high = LargestScale;
  for (let i = 0; i < 24; ++i) {
    const k = (low + high) / 2;
    const need = needed(k, gaugeCols, inputs);
    if (need.w <= w && need.h <= h) low = k;
    else high = k;
  }
  return low;
}

function result(cols, tileW, k, gaugeCols, inputs, scroll) {
  const g = gaugeSize(k);
  return {
    cols,
    tileW: Math.floor(tileW),
    tileH: needed(k, gaugeCols, inputs).h,
    gaugeW: g.w,
    gaugeH: g.h,
    gaugeCols,
    rows: rowSizes(k),
    k,
    scroll,
  };
}

// n benches of up to `inputs` inputs each on width x height CSS pixels.
export function fitGrid(n, width, height, inputs = 4) {
  n = Math.max(1, n);
  let best = null;
  for (let cols = 1; cols <= n; ++cols) {
    const rows = Math.ceil(n / cols);
    const tileW = (width - Gap * (cols + 1)) / cols;
    const tileH = (height - Gap * (rows + 1)) / rows;
    if (tileW <= 0 || tileH <= 0) break;
    for (const gaugeCols of inputs > 2 ? [4, 2] : [inputs]) {
      const k = largestScale(tileW, tileH, gaugeCols, inputs);
      if (!best || k > best.k) best = { cols, tileW, k, gaugeCols };
    }
  }
  // Scrolling: as many readable tiles across as fit.
  const gaugeCols = inputs > 2 && width < 700 ? 2 : Math.min(4, inputs);
  const minW = needed(SmallestScale + 0.07, gaugeCols, inputs).w;
  const cols = Math.max(1, Math.floor((width - Gap) / (minW + Gap)));
  const tileW = (width - Gap * (cols + 1)) / cols;
  const k = Math.min(0.9, largestScale(tileW, Infinity, gaugeCols, inputs));
  // One screen unless its gauges would be too small, or far smaller than scrolling ones (a phone).
  if (best && best.k >= SmallestScale && best.k * 1.5 >= k)
    return result(best.cols, best.tileW, best.k, best.gaugeCols, inputs, false);
  return result(cols, tileW, k, gaugeCols, inputs, true);
}
