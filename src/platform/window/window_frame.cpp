#include "platform/window/window_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/screen/textplane.h"

namespace {

// One window column (or row) of the picture: the frame column it starts in and that
// column's share of it in 256ths; the rest comes from the next column.
struct Tap {
  uint16_t Source = 0;
  uint16_t Next = 0;  // the next column, or the same one where there is none
  uint16_t Weight = 0;
};
constexpr uint16_t Full = 256;

// The scaler's state: the fit, the taps of the window size, and the band.
struct ScalerState {
  PictureFit Fit;
  int ClientW = 0, ClientH = 0;
  std::vector<Tap> Columns, Rows;  // one per window pixel of the picture's width and height
  // The scaled band: a fixed number of pixels, at least one row of any window X or Windows
  // can make (both keep coordinates below 32768). Taken once, never grown, never cleared.
  std::unique_ptr<uint32_t[]> Band;
  // Two frame rows scaled across, the ones the window rows being scaled read: a window row
  // on an edge mixes the two, the others copy one. Each frame row is scaled across once.
  std::unique_ptr<uint32_t[]> Across[2];
  int AcrossRow[2] = {-1, -1};
  // Where the frame's rows come from: a whole frame, or composed a row at a time into Row.
  const uint32_t* Frame = nullptr;
  FrameRow Source = nullptr;
  uint32_t Row[ScreenWidth] = {};
};
ScalerState Scaler;
constexpr int BandPixels = 1 << 16;  // 256 KiB

// Window pixel i of n covers the frame's [i * size / n, (i + 1) * size / n): its first
// column and the part of the pixel that column covers.
void MakeTaps(std::vector<Tap>& taps, int n, int size) {
  taps.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int64_t a = static_cast<int64_t>(i) * size, b = a + size;  // in 1/n of a frame pixel
    const int64_t first = a / n, boundary = (first + 1) * n;
    Tap& t = taps[static_cast<size_t>(i)];
    t.Source = static_cast<uint16_t>(first);
    t.Weight = Full;
    if (b > boundary) {
      const int64_t w = ((boundary - a) * Full + size / 2) / size;
      if (w <= 0) t.Source = static_cast<uint16_t>(first + 1);
      else if (w < Full) t.Weight = static_cast<uint16_t>(w);
    }
    // A pixel that reaches past its first column never starts in the last one, since the
    // last window pixel ends exactly at the frame's end.
    t.Next = static_cast<uint16_t>(std::min(t.Source + 1, size - 1));
  }
}

// p's share w (of 256) and q's the rest, each channel rounded: red and blue in one step.
inline uint32_t Blend(uint32_t p, uint32_t q, uint32_t w) {
  const uint32_t v = Full - w;
  const uint32_t rb = (((p & 0xFF00FF) * w + (q & 0xFF00FF) * v + 0x800080) >> 8) & 0xFF00FF;
  const uint32_t g = (((p & 0x00FF00) * w + (q & 0x00FF00) * v + 0x008000) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

PictureFit FitPicture(int w, int h) {
  PictureFit fit;
  w = std::max(1, w);
  h = std::max(1, h);
  // Rounded to the nearest pixel, which never passes the limiting side's neighbour.
  if (static_cast<int64_t>(w) * ScreenHeight <= static_cast<int64_t>(h) * ScreenWidth) {
    fit.Width = w;
    fit.Height = std::max(1, static_cast<int>((static_cast<int64_t>(w) * ScreenHeight + ScreenWidth / 2) / ScreenWidth));
  } else {
    fit.Height = h;
    fit.Width = std::max(1, static_cast<int>((static_cast<int64_t>(h) * ScreenWidth + ScreenHeight / 2) / ScreenHeight));
  }
  fit.Scale = std::max(1, fit.Width / ScreenWidth);
  fit.OffsetX = (w - fit.Width) / 2;
  fit.OffsetY = (h - fit.Height) / 2;
  return fit;
}

void OpeningSize(int scale, int areaW, int areaH, int& w, int& h) {
  int s = scale;
  while (s > 1 && (ScreenWidth * s > areaW || ScreenHeight * s > areaH)) --s;
  w = ScreenWidth * s;
  h = ScreenHeight * s;
  if (s == 1 && scale > 1) {
    const PictureFit fit = FitPicture(areaW, areaH);
    w = std::max(ScreenWidth, fit.Width);
    h = std::max(ScreenHeight, fit.Height);
  }
}

const PictureFit& LayoutPicture(int w, int h) {
  if (w == Scaler.ClientW && h == Scaler.ClientH && !Scaler.Columns.empty()) return Scaler.Fit;
  Scaler.ClientW = w;
  Scaler.ClientH = h;
  Scaler.Fit = FitPicture(w, h);
  MakeTaps(Scaler.Columns, Scaler.Fit.Width, ScreenWidth);
  MakeTaps(Scaler.Rows, Scaler.Fit.Height, ScreenHeight);
  return Scaler.Fit;
}

const PictureFit& CurrentPicture() { return Scaler.Fit; }

[[gnu::hot]] WindowRect PictureRect(const DirtyRect& r) {
  auto span = [](int first, int last, int n, int size, int offset, int client, int& at, int& length) {
    // The window pixels whose area reaches into frame pixels first..last.
    int p0 = static_cast<int>(static_cast<int64_t>(first) * n / size);
    int p1 = static_cast<int>((static_cast<int64_t>(last + 1) * n + size - 1) / size);
    p0 = std::max(0, p0 + offset);
    p1 = std::min(client, std::min(p1, n) + offset);
    at = p0;
    length = std::max(0, p1 - p0);
  };
  WindowRect w;
  span(r.X0, r.X1, Scaler.Fit.Width, ScreenWidth, Scaler.Fit.OffsetX, Scaler.ClientW, w.X, w.W);
  span(r.Y0, r.Y1, Scaler.Fit.Height, ScreenHeight, Scaler.Fit.OffsetY, Scaler.ClientH, w.Y, w.H);
  if (w.W == 0 || w.H == 0) w = WindowRect{};
  return w;
}

bool WindowToScreen(int wx, int wy, int& x, int& y) {
  const int px = wx - Scaler.Fit.OffsetX, py = wy - Scaler.Fit.OffsetY;
  if (px < 0 || py < 0 || px >= Scaler.Fit.Width || py >= Scaler.Fit.Height) return false;
  // The frame pixel under the window pixel's middle.
  x = static_cast<int>((2 * static_cast<int64_t>(px) + 1) * ScreenWidth / (2 * static_cast<int64_t>(Scaler.Fit.Width)));
  y = static_cast<int>((2 * static_cast<int64_t>(py) + 1) * ScreenHeight / (2 * static_cast<int64_t>(Scaler.Fit.Height)));
  return true;
}

namespace {

// Frame row y (pixels x0..x1 at least) out of the whole frame, or made by the source.
[[gnu::noinline]] const uint32_t* FrameRowOf(int y, int x0, int x1) {
  if (Scaler.Frame) return Scaler.Frame + static_cast<size_t>(y) * ScreenWidth;
  Scaler.Source(Scaler.Row, y, x0, x1);
  return Scaler.Row;
}

// Frame row y scaled across the window columns cols[0 .. w), in one of the two buffers.
[[gnu::hot]] const uint32_t* ScaledAcross(int y, const Tap* cols, int w, bool whole) {
  for (int k = 0; k < 2; ++k)
    if (Scaler.AcrossRow[k] == y) return Scaler.Across[k].get();
  // The buffer not holding the row just before: rows are asked for downwards.
  const int k = Scaler.AcrossRow[0] == y - 1 ? 1 : 0;
  Scaler.AcrossRow[k] = y;
  uint32_t* __restrict out = Scaler.Across[k].get();
  const uint32_t* __restrict src = FrameRowOf(y, cols[0].Source, cols[w - 1].Next);
  if (whole) {
    for (int i = 0; i < w; ++i) out[i] = src[cols[i].Source];
  } else {
    for (int i = 0; i < w; ++i) out[i] = Blend(src[cols[i].Source], src[cols[i].Next], cols[i].Weight);
  }
  return out;
}

// Scales out of Scaler.Frame or Scaler.Source, whichever is set.
[[gnu::hot]] void Scale(const WindowRect& wr, PutPixels put) {
  // Only the picture's part of the rectangle; the margins are the backend's.
  const int x0 = std::max(wr.X, Scaler.Fit.OffsetX), x1 = std::min(wr.X + wr.W, Scaler.Fit.OffsetX + Scaler.Fit.Width);
  const int y0 = std::max(wr.Y, Scaler.Fit.OffsetY), y1 = std::min(wr.Y + wr.H, Scaler.Fit.OffsetY + Scaler.Fit.Height);
  const int w = std::min(x1 - x0, BandPixels);
  if (w <= 0 || y1 <= y0 || Scaler.Columns.empty()) return;
  if (!Scaler.Band) {
    Scaler.Band.reset(new uint32_t[BandPixels]);
    for (auto& row : Scaler.Across) row.reset(new uint32_t[BandPixels]);
  }
  Scaler.AcrossRow[0] = Scaler.AcrossRow[1] = -1;  // the frame has changed since
  const bool whole = WholeScale(Scaler.Fit);
  const Tap* cols = &Scaler.Columns[static_cast<size_t>(x0 - Scaler.Fit.OffsetX)];
  const size_t rowBytes = static_cast<size_t>(w) * sizeof(uint32_t);
  const int band = std::max(1, BandPixels / w);
  for (int top = y0; top < y1; top += band) {
    const int bottom = std::min(y1, top + band);
    for (int y = top; y < bottom; ++y) {
      uint32_t* out = &Scaler.Band[static_cast<size_t>(y - top) * w];
      const Tap& row = Scaler.Rows[static_cast<size_t>(y - Scaler.Fit.OffsetY)];
      const uint32_t* a = ScaledAcross(row.Source, cols, w, whole);
      if (row.Weight == Full) {
        std::memcpy(out, a, rowBytes);
        continue;
      }
      const uint32_t* b = ScaledAcross(row.Next, cols, w, whole);
      for (int i = 0; i < w; ++i) out[i] = Blend(a[i], b[i], row.Weight);
    }
    put(Scaler.Band.get(), x0, top, w, bottom - top);
  }
}

}  // namespace

void PutScaled(const uint32_t* frame, const WindowRect& w, PutPixels put) {
  Scaler.Frame = frame;
  Scaler.Source = nullptr;
  Scale(w, put);
}

[[gnu::hot]] void PutScaledRows(FrameRow source, const WindowRect& w, PutPixels put) {
  Scaler.Frame = nullptr;
  Scaler.Source = source;
  Scale(w, put);
}

[[gnu::hot]] int TakeFrameRects(FramePacing& pacing, int64_t nowMs, DirtyRect* rects) {
  if (!pacing.NeedsFullRedraw && !pacing.InputSinceFrame && nowMs - pacing.LastFrameMs < FrameMs) {
    pacing.FramePending = true;
    return 0;
  }
  pacing.FramePending = false;
  UpdateTextPlane();
  const int count = TakeDirtyRects(rects, MaxDirtyRects);
  if (!pacing.NeedsFullRedraw) return count;
  rects[0] = DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1};
  return 1;
}

[[gnu::hot]] void FrameShown(FramePacing& pacing, int64_t nowMs) {
  pacing.NeedsFullRedraw = false;
  pacing.LastFrameMs = nowMs;
  pacing.InputSinceFrame = false;
}

[[gnu::hot]] int64_t WaitForFrame(const FramePacing& pacing, int64_t nowMs, int64_t timeoutMs) {
  if (!pacing.FramePending) return timeoutMs;
  const int64_t untilFrame = std::max<int64_t>(0, 2 * FrameMs - (nowMs - pacing.LastFrameMs));
  return timeoutMs < 0 ? untilFrame : std::min(timeoutMs, untilFrame);
}
