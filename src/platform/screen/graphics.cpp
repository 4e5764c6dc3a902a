// The graphics screen: pixels, the palette, lines, boxes, circles, flood fill, strokes and
// the record of what changed since the window last took it.
//
// Index of this file:
// - Coordinates and the dirty record
// - Pixels, spans and lines
// - Stroke commands
// - The interface: mode, palette, shapes
// - Flood fill and strokes
// - Taking what changed
#include "platform/screen/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/screen/textplane.h"

const std::array<int, 16> StandardPalette = {
    0x000, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xCCC,
    0x777, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
};

namespace {

constexpr int DefaultStrokeColour = 7;  // the mode's foreground, light grey

// Coordinates far off the screen are held at this distance, so every product of the line
// arithmetic fits in 64 bits; inside it the pen is exact.
constexpr int CoordLimit = 1 << 28;
// A stroke count larger than this is taken as this; it already leaves any screen.
constexpr int64_t CountLimit = 1 << 24;

constexpr int DirtyNear = 16;  // px: a change this close to a dirty rectangle widens it

struct Seed {
  int16_t X, Y;
};

// The screen of the graphics mode; SetGraphicsMode gives it its fresh value ({}) but for
// the tap.
struct GraphicsScreen {
  uint8_t Frame[ScreenHeight][ScreenWidth] = {};  // colour numbers 0..15
  std::array<int, 16> Palette = StandardPalette;
  int PenXPos = 0, PenYPos = 0;  // px
  uint8_t StrokeColour = DefaultStrokeColour;
  // What changed since the backend last took it, as a few rectangles: one rectangle around
  // the panel at the right and a curve segment in the middle would send most of the screen.
  std::array<DirtyRect, MaxDirtyRects> DirtyRects{};
  int DirtyCount = 0;
  int LastDirty = 0;  // the rectangle the last change went into: drawing mostly goes on there
  std::vector<Seed> FloodSeeds;  // kept between fills: no allocation after the first one
  // Whoever else sees each rectangle taken (the screen shared over the network): the sharing
  // outlives a reset of the program, and so does its tap.
  DirtyTap Tap = nullptr;
};
GraphicsScreen Screen;

uint8_t Fold(int colour) { return static_cast<uint8_t>(colour & 15); }

// [SECTION] Coordinates and the dirty record
int ClampCoord(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, -CoordLimit, CoordLimit));
}

// Nearest whole pixel, halves to even; NaN lands far off the screen.
int RoundCoord(float v) {
  if (!(v >= -static_cast<float>(CoordLimit))) return -CoordLimit;
  if (v >= static_cast<float>(CoordLimit)) return CoordLimit;
  return static_cast<int>(std::nearbyint(v));
}

bool OnScreen(int x, int y) {
  return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

bool Near(const DirtyRect& r, int x0, int y0, int x1, int y1) {
  return x0 <= r.X1 + DirtyNear && x1 >= r.X0 - DirtyNear && y0 <= r.Y1 + DirtyNear && y1 >= r.Y0 - DirtyNear;
}

DirtyRect Union(const DirtyRect& r, int x0, int y0, int x1, int y1) {
  return DirtyRect{std::min(r.X0, x0), std::min(r.Y0, y0), std::max(r.X1, x1), std::max(r.Y1, y1)};
}

int64_t Area(const DirtyRect& r) { return int64_t{r.X1 - r.X0 + 1} * (r.Y1 - r.Y0 + 1); }

[[gnu::hot]] void Grow(int x0, int y0, int x1, int y1) {
  if (Screen.DirtyCount > 0 && Near(Screen.DirtyRects[Screen.LastDirty], x0, y0, x1, y1)) {
    Screen.DirtyRects[Screen.LastDirty] = Union(Screen.DirtyRects[Screen.LastDirty], x0, y0, x1, y1);
    return;
  }
  for (int i = 0; i < Screen.DirtyCount; ++i) {
    if (!Near(Screen.DirtyRects[i], x0, y0, x1, y1)) continue;
    Screen.DirtyRects[i] = Union(Screen.DirtyRects[i], x0, y0, x1, y1);
    Screen.LastDirty = i;
    return;
  }
  if (Screen.DirtyCount < MaxDirtyRects) {
    Screen.DirtyRects[Screen.DirtyCount] = DirtyRect{x0, y0, x1, y1};
    Screen.LastDirty = Screen.DirtyCount++;
    return;
  }
  // All in use: the change joins the rectangle that grows least by it.
  int best = 0;
  int64_t bestGrowth = INT64_MAX;
  for (int i = 0; i < Screen.DirtyCount; ++i) {
    const int64_t growth = Area(Union(Screen.DirtyRects[i], x0, y0, x1, y1)) - Area(Screen.DirtyRects[i]);
    if (growth < bestGrowth) bestGrowth = growth, best = i;
  }
  Screen.DirtyRects[best] = Union(Screen.DirtyRects[best], x0, y0, x1, y1);
  Screen.LastDirty = best;
}

// The box around the pixels one drawing operation changed. It goes to the dirty rectangles
// once, when the operation ends: looking for the right rectangle for every pixel of a line
// or a fill cost more than drawing it.
struct ChangedBox {
  int X0 = ScreenWidth, Y0 = ScreenHeight, X1 = -1, Y1 = -1;
  void Add(int x0, int y0, int x1, int y1) {
    X0 = std::min(X0, x0), Y0 = std::min(Y0, y0), X1 = std::max(X1, x1), Y1 = std::max(Y1, y1);
  }
  void Mark() const {
    if (X1 >= 0) Grow(X0, Y0, X1, Y1);
  }
};

// [SECTION] Pixels, spans and lines
// True when the pixel changed colour: only those count as changed, so the pen-setting
// points drawn in the background colour cost the window backend nothing.
inline bool Put(int x, int y, uint8_t colour) {
  if (!OnScreen(x, y)) return false;
  uint8_t& p = Screen.Frame[y][x];
  if (p == colour) return false;
  p = colour;
  return true;
}

// Fills columns x0..x1 of row y (on the screen, x0 <= x1). False when every pixel already
// had the colour; else first..last is the span that changed. The pixels that already have
// it are skipped eight at a time: a screen mostly gets cleared where it is clear already.
[[gnu::hot]] bool FillSpan(int y, int x0, int x1, uint8_t colour, int& first, int& last) {
  uint8_t* row = Screen.Frame[y];
  const uint64_t same = 0x0101010101010101ull * colour;
  auto eight = [&](int x) {
    uint64_t w;
    std::memcpy(&w, row + x, sizeof w);
    return w;
  };
  first = x0;
  while (first + 7 <= x1 && eight(first) == same) first += 8;
  while (first <= x1 && row[first] == colour) ++first;
  if (first > x1) return false;
  last = x1;
  while (last - 7 > first && eight(last - 7) == same) last -= 8;
  while (row[last] == colour) --last;
  if (first == last) row[first] = colour;
  else std::memset(row + first, colour, static_cast<size_t>(last - first + 1));
  return true;
}

// Orders the corners and cuts the rectangle to the screen; false when nothing is left.
bool ClipToScreen(int& x0, int& y0, int& x1, int& y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, ScreenWidth - 1);
  y1 = std::min(y1, ScreenHeight - 1);
  return x0 <= x1 && y0 <= y1;
}

[[gnu::hot]] void FillRect(int x0, int y0, int x1, int y1, uint8_t colour) {
  if (!ClipToScreen(x0, y0, x1, y1)) return;
  ChangedBox changed;
  for (int y = y0; y <= y1; ++y) {
    int first, last;
    if (FillSpan(y, x0, x1, colour, first, last)) changed.Add(first, y, last, y);
  }
  changed.Mark();
}

// Bresenham from (x0, y0) to (x1, y1), both end pixels, stepping along the major axis with
// the minor axis advancing when the error passes a half (a tie stays). Only the steps whose
// major coordinate lies on the screen are walked, so a line of any length costs at most a
// screen width; the error state at the first such step comes from its closed form.
[[gnu::hot]] void LinePixels(int x0, int y0, int x1, int y1, uint8_t colour) {
  // The same pixels as the steps below, a row or a column at a time: grids and scales are
  // mostly such lines.
  if (y0 == y1) {
    FillRect(x0, y0, x1, y1, colour);
    return;
  }
  if (x0 == x1) {
    if (x0 < 0 || x0 >= ScreenWidth) return;
    const int top = std::max(std::min(y0, y1), 0), bottom = std::min(std::max(y0, y1), ScreenHeight - 1);
    int first = -1, last = -1;
    for (int y = top; y <= bottom; ++y) {
      uint8_t& p = Screen.Frame[y][x0];
      if (p == colour) continue;
      p = colour;
      if (first < 0) first = y;
      last = y;
    }
    if (first >= 0) Grow(x0, first, x0, last);
    return;
  }
  const int64_t adx = std::llabs(static_cast<int64_t>(x1) - x0);
  const int64_t ady = std::llabs(static_cast<int64_t>(y1) - y0);
  const int sx = x1 >= x0 ? 1 : -1;
  const int sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady;
  const int64_t minor = xMajor ? ady : adx;
  const int majorStart = xMajor ? x0 : y0;
  const int majorSign = xMajor ? sx : sy;
  const int majorSize = xMajor ? ScreenWidth : ScreenHeight;

  // Steps i with 0 <= majorStart + majorSign * i < majorSize.
  int64_t first, last;
  if (majorSign > 0) {
    first = -static_cast<int64_t>(majorStart);
    last = majorSize - 1 - static_cast<int64_t>(majorStart);
  } else {
    first = static_cast<int64_t>(majorStart) - (majorSize - 1);
    last = majorStart;
  }
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, major);
  if (first > last) return;

  // Minor offset at step i: ceil((2 minor i - major) / (2 major)).
  int64_t k = 0;
  if (major > 0) k = (2 * minor * first + major - 1) / (2 * major);
  int64_t d = 2 * minor * (first + 1) - major - 2 * major * k;
  // Both coordinates move one way only along a line, so its first and last changed pixels
  // span all of its changes.
  int fx = -1, fy = 0, lx = 0, ly = 0;
  for (int64_t i = first; i <= last; ++i) {
    const int a = majorStart + majorSign * static_cast<int>(i);
    const int b = (xMajor ? y0 : x0) + (xMajor ? sy : sx) * static_cast<int>(k);
    const int x = xMajor ? a : b, y = xMajor ? b : a;
    if (Put(x, y, colour)) {
      if (fx < 0) fx = x, fy = y;
      lx = x, ly = y;
    }
    if (d > 0) {
      ++k;
      d -= 2 * major;
    }
    d += 2 * minor;
  }
  if (fx >= 0) Grow(std::min(fx, lx), std::min(fy, ly), std::max(fx, lx), std::max(fy, ly));
}

void MovePenTo(int x, int y) {
  Screen.PenXPos = x;
  Screen.PenYPos = y;
}

// [SECTION] Stroke commands
// The count after a stroke command: decimal digits with blanks between them skipped;
// none gives 1. pos is left on the first character that is not part of the count.
int64_t ReadCount(std::string_view s, size_t& pos) {
  auto skipBlanks = [&] {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  };
  skipBlanks();
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return 1;
  int64_t n = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    n = std::min(n * 10 + (s[pos] - '0'), CountLimit);
    ++pos;
    skipBlanks();
  }
  return n;
}

}  // namespace

// [SECTION] The interface: mode, palette, shapes
void SetGraphicsMode() {
  // Screen = {}, made in place: a temporary of the frame's size would grow the stack by as much.
  const DirtyTap tap = Screen.Tap;
  std::destroy_at(&Screen);
  std::construct_at(&Screen);
  Screen.Tap = tap;
  ClearTextScreen();
  MarkDirty(0, 0, ScreenWidth - 1, ScreenHeight - 1);
}

void ClearScreen() {
  FillRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, 0);
  ClearTextScreen();
}

void SetPaletteEntry(int entry, int code) {
  Screen.Palette[Fold(entry)] = code & 0xFFF;
  MarkDirty(0, 0, ScreenWidth - 1, ScreenHeight - 1);
}

int PaletteEntry(int entry) { return Screen.Palette[Fold(entry)]; }
const std::array<int, 16>& PaletteCodes() { return Screen.Palette; }

[[gnu::hot]] void DrawLine(float x1, float y1, float x2, float y2, int colour) {
  const int ax = RoundCoord(x1), ay = RoundCoord(y1);
  const int bx = RoundCoord(x2), by = RoundCoord(y2);
  LinePixels(ax, ay, bx, by, Fold(colour));
  MovePenTo(bx, by);
}

void DrawBox(float x1, float y1, float x2, float y2, int colour) {
  int ax = RoundCoord(x1), ay = RoundCoord(y1);
  const int bx = RoundCoord(x2), by = RoundCoord(y2);
  const uint8_t c = Fold(colour);
  int lx = std::min(ax, bx), hx = std::max(ax, bx);
  int ly = std::min(ay, by), hy = std::max(ay, by);
  FillRect(lx, ly, hx, ly, c);
  FillRect(lx, hy, hx, hy, c);
  FillRect(lx, ly, lx, hy, c);
  FillRect(hx, ly, hx, hy, c);
  MovePenTo(bx, by);
}

[[gnu::hot]] void FillBox(float x1, float y1, float x2, float y2, int colour) {
  const int bx = RoundCoord(x2), by = RoundCoord(y2);
  FillRect(RoundCoord(x1), RoundCoord(y1), bx, by, Fold(colour));
  MovePenTo(bx, by);
}

void PlotPoint(float x, float y, int colour) {
  const int px = RoundCoord(x), py = RoundCoord(y);
  if (Put(px, py, Fold(colour))) Grow(px, py, px, py);
  MovePenTo(px, py);
}

// Midpoint circle: the eight octants of one 8-connected ring, which no 4-connected fill
// can cross. The pen stays on the centre, the one point given.
void DrawCircle(float cx, float cy, int radius, int colour) {
  const int x0 = RoundCoord(cx), y0 = RoundCoord(cy);
  const uint8_t c = Fold(colour);
  const int64_t r = std::llabs(static_cast<int64_t>(radius));
  int64_t x = r, y = 0, d = 1 - r;
  ChangedBox changed;
  auto put = [&](int64_t dx, int64_t dy) {
    const int64_t px = x0 + dx, py = y0 + dy;
    if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight) return;
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    if (Put(x, y, c)) changed.Add(x, y, x, y);
  };
  while (x >= y) {
    put(x, y), put(y, x), put(-y, x), put(-x, y);
    put(-x, -y), put(-y, -x), put(y, -x), put(x, -y);
    ++y;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      --x;
      d += 2 * (y - x) + 1;
    }
  }
  changed.Mark();
  MovePenTo(x0, y0);
}

// [SECTION] Flood fill and strokes
// Span fill with an explicit stack of seeds: each seed grows into the whole run of its row,
// and the rows above and below get one seed per run they share with it.
void FloodFill(float x, float y, int fillColour, int borderColour) {
  const int sx = RoundCoord(x), sy = RoundCoord(y);
  MovePenTo(sx, sy);
  const uint8_t fill = Fold(fillColour), border = Fold(borderColour);
  auto fillable = [&](int px, int py) {
    const uint8_t p = Screen.Frame[py][px];
    return p != border && p != fill;
  };
  if (!OnScreen(sx, sy) || !fillable(sx, sy)) return;

  std::vector<Seed>& stack = Screen.FloodSeeds;
  stack.clear();
  stack.push_back({static_cast<int16_t>(sx), static_cast<int16_t>(sy)});
  ChangedBox changed;
  while (!stack.empty()) {
    const Seed s = stack.back();
    stack.pop_back();
    if (!fillable(s.X, s.Y)) continue;
    int l = s.X, r = s.X;
    while (l > 0 && fillable(l - 1, s.Y)) --l;
    while (r < ScreenWidth - 1 && fillable(r + 1, s.Y)) ++r;
    int first, last;
    if (FillSpan(s.Y, l, r, fill, first, last)) changed.Add(first, s.Y, last, s.Y);
    for (int ny : {s.Y - 1, s.Y + 1}) {
      if (ny < 0 || ny >= ScreenHeight) continue;
      bool inRun = false;
      for (int px = l; px <= r; ++px) {
        const bool f = fillable(px, ny);
        if (f && !inRun) stack.push_back({static_cast<int16_t>(px), static_cast<int16_t>(ny)});
        inRun = f;
      }
    }
  }
  changed.Mark();
}

void DrawStrokes(std::string_view commands) {
  bool blind = false;
  size_t pos = 0;
  while (pos < commands.size()) {
    const char c = static_cast<char>(commands[pos] & ~0x20);  // upper case for letters
    ++pos;
    int dx = 0, dy = 0;
    switch (c) {
      case 'U': dy = -1; break;
      case 'D': dy = 1; break;
      case 'L': dx = -1; break;
      case 'R': dx = 1; break;
      case 'E': dx = 1, dy = -1; break;
      case 'F': dx = 1, dy = 1; break;
      case 'G': dx = -1, dy = 1; break;
      case 'H': dx = -1, dy = -1; break;
      case 'B': blind = true; continue;
      case 'C': Screen.StrokeColour = Fold(static_cast<int>(ReadCount(commands, pos))); continue;
      default: continue;  // blanks and anything unknown
    }
    const int64_t n = ReadCount(commands, pos);
    const int nx = ClampCoord(Screen.PenXPos + dx * n), ny = ClampCoord(Screen.PenYPos + dy * n);
    if (!blind) LinePixels(Screen.PenXPos, Screen.PenYPos, nx, ny, Screen.StrokeColour);
    blind = false;
    MovePenTo(nx, ny);
  }
}

void SetStrokeColour(int colour) { Screen.StrokeColour = Fold(colour); }

int PenX() { return Screen.PenXPos; }
int PenY() { return Screen.PenYPos; }

int PixelAt(int x, int y) { return OnScreen(x, y) ? Screen.Frame[y][x] : -1; }

const uint8_t* GraphicsPixels() { return &Screen.Frame[0][0]; }

// [SECTION] Taking what changed
[[gnu::hot]] void MarkDirty(int x0, int y0, int x1, int y1) {
  if (ClipToScreen(x0, y0, x1, y1)) Grow(x0, y0, x1, y1);
}

namespace {

DirtyRect TakeAll() {
  DirtyRect taken;
  for (int i = 0; i < Screen.DirtyCount; ++i) {
    const DirtyRect& r = Screen.DirtyRects[i];
    taken = taken.Empty() ? r : Union(taken, r.X0, r.Y0, r.X1, r.Y1);
  }
  Screen.DirtyCount = 0;
  return taken;
}

}  // namespace

void SetDirtyTap(DirtyTap tap) { Screen.Tap = tap; }

DirtyRect TakeDirtyRect() {
  const DirtyRect taken = TakeAll();
  if (Screen.Tap && !taken.Empty()) Screen.Tap(&taken, 1);
  return taken;
}

[[gnu::hot]] int TakeDirtyRects(DirtyRect* rects, int max) {
  // A rectangle that covers the whole screen makes the others needless.
  for (int i = 0; i < Screen.DirtyCount; ++i) {
    if (Area(Screen.DirtyRects[i]) == int64_t{ScreenWidth} * ScreenHeight) {
      Screen.DirtyRects[0] = Screen.DirtyRects[i];
      Screen.DirtyCount = 1;
      break;
    }
  }
  if (Screen.DirtyCount > max) {
    const DirtyRect all = TakeAll();
    if (Screen.Tap && !all.Empty()) Screen.Tap(&all, 1);
    if (max <= 0) return 0;
    rects[0] = all;
    return 1;
  }
  const int count = Screen.DirtyCount;
  for (int i = 0; i < count; ++i) rects[i] = Screen.DirtyRects[i];
  Screen.DirtyCount = 0;
  if (Screen.Tap && count > 0) Screen.Tap(rects, count);
  return count;
}
