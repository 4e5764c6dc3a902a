// The pupil's page: the screen on a canvas, scaled to fill the device as the window scales
// it (sharp: whole-number scales copy each pixel to a block, between them only the pixels
// on an edge mix two colours), the recording as CSV and the picture as PNG. Everything it
// needs is in this one page; it loads nothing else and sends nothing to the program.
#include "platform/net/share.h"

namespace {

// Shows the streamed screen in a browser. connect() hands each message to frame(), which updates
// the colour numbers and palette; paint() then fills the unscaled canvas the PNG is made from, and
// scale() redraws the touched part of the visible one. layout() rebuilds the scaling tables in fit
// on a resize, panel message or panel button. In taps(), 2 source columns over 3 device pixels
// give the middle one weight 128, half of each. A lost connection is retried after 1 s, doubling
// to 8 s. Sizes, paths and frame layout must match the C++ side.
constexpr const char Page[] = R"page(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">
<title>温度と気圧</title>
<style>
html, body { margin: 0; height: 100%; background: #000; color: #fff; overflow: hidden;
  font-family: system-ui, "Hiragino Sans", "Noto Sans CJK JP", "Yu Gothic", sans-serif; }
#view { position: absolute; left: 0; top: 0; right: 0; bottom: 3em; }
#screen { position: absolute; image-rendering: pixelated; image-rendering: crisp-edges; }
#bar { position: absolute; left: 0; right: 0; bottom: 0; height: 3em; display: flex; gap: .5em;
  align-items: center; justify-content: center; background: #222; }
#bar a, #bar button { font: inherit; font-size: .95em; color: #fff; background: #444; border: 1px solid #888;
  border-radius: .3em; padding: .35em .8em; text-decoration: none; cursor: pointer; }
#notice { position: absolute; left: 50%; top: 40%; transform: translate(-50%, -50%); display: none;
  background: #c00; color: #fff; padding: .8em 1.2em; border-radius: .4em; font-size: 1.2em; text-align: center; }
</style>
</head>
<body>
<div id="view"><canvas id="screen" width="640" height="400"></canvas></div>
<div id="notice"></div>
<div id="bar">
  <a id="csv" href="/kiroku.csv" download="kiroku.csv">記録 (CSV)</a>
  <button id="png" type="button">画像 (PNG)</button>
  <button id="panel" type="button">操作パネルを隠す</button>
</div>
<script>
"use strict";
const W = 640, H = 400;
const indices = new Uint8Array(W * H);     // the screen's colour numbers
const palette = new Uint32Array(32);       // 0xRRGGBB for each number
const source = document.createElement("canvas");
source.width = W; source.height = H;
const sctx = source.getContext("2d");
const image = sctx.createImageData(W, H);
const rgba = new Uint32Array(image.data.buffer);  // little-endian: 0xAABBGGRR
let panel = null, panelShown = true, frames = 0, connected = false;
const view = document.getElementById("view"), screen = document.getElementById("screen");
const ctx = screen.getContext("2d");
const notice = document.getElementById("notice");

function abgr(c) { return 0xFF000000 | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
function paint(x, y, w, h) {
  for (let j = y; j < y + h; j++)
    for (let i = j * W + x, e = i + w; i < e; i++) rgba[i] = abgr(palette[indices[i]]);
  sctx.putImageData(image, 0, 0, x, y, w, h);
}

// [The scaler] Device pixel i of n covers source [i * size / n, (i + 1) * size / n): its
// first column and that column's share of it in 256ths, the rest from the next column.
let fit = null;
function taps(n, size) {
  const src = new Uint16Array(n), next = new Uint16Array(n), weight = new Uint16Array(n);
  for (let i = 0; i < n; i++) {
    const a = i * size, b = a + size, first = Math.floor(a / n), boundary = (first + 1) * n;
    src[i] = first; weight[i] = 256;
    if (b > boundary) {
      const w = Math.floor(((boundary - a) * 256 + Math.floor(size / 2)) / size);
      if (w <= 0) src[i] = first + 1; else if (w < 256) weight[i] = w;
    }
    next[i] = Math.min(src[i] + 1, size - 1);
  }
  return { src, next, weight };
}
function blend(p, q, w) {
  const v = 256 - w;
  const rb = ((((p & 0xFF00FF) * w + (q & 0xFF00FF) * v + 0x800080) >>> 8) & 0xFF00FF) >>> 0;
  const g = ((((p & 0x00FF00) * w + (q & 0x00FF00) * v + 0x008000) >>> 8) & 0x00FF00) >>> 0;
  return (rb | g) >>> 0;
}
function shownWidth() { return panel && !panelShown ? panel[0] : W; }
function layout() {
  const dpr = window.devicePixelRatio || 1, sw = shownWidth();
  const cw = Math.max(1, Math.round(view.clientWidth * dpr)), ch = Math.max(1, Math.round(view.clientHeight * dpr));
  let w, h;
  if (cw * H <= ch * sw) { w = cw; h = Math.max(1, Math.floor((cw * H + sw / 2) / sw)); }
  else { h = ch; w = Math.max(1, Math.floor((ch * sw + H / 2) / H)); }
  fit = { w, h, sw, cols: taps(w, sw), rows: taps(h, H), whole: w % sw === 0 && h === H * (w / sw) };
  fit.out = ctx.createImageData(w, h);
  fit.px = new Uint32Array(fit.out.data.buffer);
  screen.width = w; screen.height = h;
  screen.style.width = (w / dpr) + "px"; screen.style.height = (h / dpr) + "px";
  screen.style.left = ((view.clientWidth - w / dpr) / 2) + "px";
  screen.style.top = ((view.clientHeight - h / dpr) / 2) + "px";
  scale(0, 0, W, H);
}
// The device pixels that show source pixels x..x+w-1, y..y+h-1, made again.
function span(first, last, n, size) {
  return [Math.floor(first * n / size), Math.min(n, Math.ceil((last + 1) * n / size))];
}
function scale(x, y, w, h) {
  if (!fit) return;
  const sw = fit.sw;
  if (x >= sw) return;
  const [c0, c1] = span(x, Math.min(x + w, sw) - 1, fit.w, sw), [r0, r1] = span(y, y + h - 1, fit.h, H);
  const { cols, rows, px } = fit;
  const across = (row, out) => {
    const base = row * W;
    for (let i = c0; i < c1; i++) {
      const p = palette[indices[base + cols.src[i]]];
      out[i] = fit.whole || cols.weight[i] === 256 ? p : blend(p, palette[indices[base + cols.next[i]]], cols.weight[i]);
    }
  };
  const a = new Uint32Array(fit.w), b = new Uint32Array(fit.w);
  for (let r = r0; r < r1; r++) {
    across(rows.src[r], a);
    const full = fit.whole || rows.weight[r] === 256;
    if (!full) across(rows.next[r], b);
    const o = r * fit.w;
    for (let i = c0; i < c1; i++) px[o + i] = abgr(full ? a[i] : blend(a[i], b[i], rows.weight[r]));
  }
  ctx.putImageData(fit.out, 0, 0, c0, r0, c1 - c0, r1 - r0);
}

// [The stream] Frames: 1, flags (1: the palette follows), u16 count, rectangles of
// run-length coded colour numbers. The panel: 2, u16 x0, y0, x1, y1.
function frame(buf) {
  const d = new DataView(buf), bytes = new Uint8Array(buf);
  let at = 0;
  const kind = bytes[at++];
  if (kind === 2) {
    const p = [d.getUint16(1, true), d.getUint16(3, true), d.getUint16(5, true), d.getUint16(7, true)];
    panel = p[2] === 0xFFFF ? null : p;
    layout();
    return;
  }
  if (kind !== 1) return;
  const flags = bytes[at++];
  let all = false;
  if (flags & 1) {
    for (let k = 0; k < 32; k++, at += 3) palette[k] = (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
    all = true;
  }
  const count = d.getUint16(at, true); at += 2;
  const rects = [];
  for (let k = 0; k < count; k++) {
    const x = d.getUint16(at, true), y = d.getUint16(at + 2, true), w = d.getUint16(at + 4, true), h = d.getUint16(at + 6, true);
    const n = d.getUint32(at + 8, true);
    at += 12;
    const end = at + n, total = w * h;
    let i = 0;
    while (at < end && i < total) {
      const c = bytes[at++];
      if (c < 128) { for (let j = 0; j <= c; j++, i++) indices[(y + Math.floor(i / w)) * W + x + i % w] = bytes[at++]; }
      else { const v = bytes[at++]; for (let j = 0; j < c - 126; j++, i++) indices[(y + Math.floor(i / w)) * W + x + i % w] = v; }
    }
    at = end;
    rects.push([x, y, w, h]);
  }
  if (all) { paint(0, 0, W, H); scale(0, 0, W, H); }
  else for (const [x, y, w, h] of rects) { paint(x, y, w, h); scale(x, y, w, h); }
  frames++;
  if (window.momiro.onframe) window.momiro.onframe();
}

let retry = 1000;
function say(text) { notice.textContent = text; notice.style.display = text ? "block" : "none"; }
function connect() {
  const ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/stream");
  ws.binaryType = "arraybuffer";
  ws.onopen = () => { connected = true; retry = 1000; say(""); };
  ws.onmessage = (e) => frame(e.data);
  ws.onclose = () => {
    connected = false;
    say("先生の画面との接続が切れました。つなぎ直しています…");
    setTimeout(connect, retry);
    retry = Math.min(retry * 2, 8000);
  };
}

document.getElementById("png").onclick = () => {
  source.toBlob((blob) => {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = "momiro.png";
    document.body.appendChild(a); a.click(); a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }, "image/png");
};
const panelButton = document.getElementById("panel");
panelButton.onclick = () => {
  panelShown = !panelShown;
  panelButton.textContent = panelShown ? "操作パネルを隠す" : "操作パネルを表示";
  layout();
};
window.addEventListener("resize", layout);
// For the tests: the screen as the page has it, and how many frames came.
window.momiro = { source, frames: () => frames, connected: () => connected, shownWidth };
layout();
connect();
</script>
</body>
</html>
)page";

}  // namespace

// Page is an array, so sizeof counts the whole text plus its closing zero byte, which the - 1
// leaves out of the answer; with a pointer it would give the pointer's size instead. The view
// points into static storage, so it stays valid as long as the program runs and the caller has
// nothing to free.
std::string_view SharePage() { return std::string_view(Page, sizeof Page - 1); }
