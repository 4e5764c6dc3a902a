// The composed frame: the graphics through the palette, the text plane over it.
#include "platform/screen/compose.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/screen/font.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textplane.h"

namespace {

uint32_t Rgb(int code) {
  const uint32_t r = static_cast<uint32_t>((code >> 8) & 15) * 17, g = static_cast<uint32_t>((code >> 4) & 15) * 17,
                 b = static_cast<uint32_t>(code & 15) * 17;
  return (r << 16) | (g << 8) | b;
}

// The toolkit's colours: the normal palette, fixed.
constexpr int UnderlineRow = 14;

// The two palettes a frame is composed with: the graphics' own and the toolkit's fixed one.
// A frame is composed a row at a time, dozens of calls for a small rectangle, and making
// the 32 colours afresh in each was a third of composing it; they are made again only when
// the graphics' palette has changed since.
struct Colours {
  std::array<int, 16> Codes{};
  uint32_t Palette[16] = {}, Toolkit[16] = {};
  bool Made = false;
};
// The overlay: drawn over the composed colours, and only while shown (one test a row).
struct Overlay {
  bool Shown = false;
  int X = 0, Y = 0, W = 0, H = 0;
  std::vector<uint32_t> Pixels;
};
// What composing keeps: the colours, and the overlay, which a reset of the program takes
// away with the toolkit's input filter that would take it away (ClearScreenOverlay).
struct Composition {
  Colours Kept;
  Overlay Over;
};
Composition Composed;

[[gnu::hot]] const Colours& CurrentColours() {
  const std::array<int, 16>& codes = PaletteCodes();
  Colours& kept = Composed.Kept;
  if (kept.Made && kept.Codes == codes) return kept;
  kept.Codes = codes;
  for (int k = 0; k < 16; ++k) {
    kept.Palette[k] = Rgb(codes[k]);
    kept.Toolkit[k] = Rgb(StandardPalette[k]);
  }
  kept.Made = true;
  return kept;
}

// Pixels px0..px1 of pixel row y, all within the cell at (row, col) of the text plane, into
// out[px0 .. px1]: the cell's glyph row over the graphics, or a toolkit cell in its colours.
inline void CellRow(const Colours& colours, const TextPlaneCells& plane, const uint16_t* glyph, int row, int col,
                    int y, int px0, int px1, uint32_t* out) {
  const TextCell& cell = plane[row][col];
  const int gy = y - row * CellHeight;
  const int shift = cell.RightHalf ? CellWidth : 0;
  const uint8_t* under = GraphicsPixels() + static_cast<size_t>(y) * ScreenWidth;
  const uint16_t bits = static_cast<uint16_t>((glyph ? glyph[gy] : 0) << shift);
  const int x0 = col * CellWidth;
  if (cell.Window) {
    const uint32_t fg = colours.Toolkit[cell.Fore & 15], bg = colours.Toolkit[cell.Back & 15];
    const uint16_t line = (cell.Underline && gy == UnderlineRow) ? 0xFFFF : bits;
    for (int x = px0; x <= px1; ++x) out[x] = (line << (x - x0)) & 0x8000 ? fg : bg;
  } else if (glyph) {
    const uint32_t white = colours.Toolkit[15];
    for (int x = px0; x <= px1; ++x) out[x] = (bits << (x - x0)) & 0x8000 ? white : colours.Palette[under[x] & 15];
  } else {
    for (int x = px0; x <= px1; ++x) out[x] = colours.Palette[under[x] & 15];
  }
}

// The glyph the cell shows (a right half: the right 8 columns of its left neighbour's).
inline const uint16_t* CellGlyph(const TextPlaneCells& plane, int row, int col) {
  const TextCell& cell = plane[row][col];
  const char32_t ch = cell.RightHalf ? plane[row][col - 1].Char : cell.Char;
  return (ch != 0 && ch != ' ') ? DrawnGlyph(ch) : nullptr;
}

// Colour numbers of a cell's pixels, as CellRow makes its colours.
inline void CellIndexRow(const TextPlaneCells& plane, const uint16_t* glyph, int row, int col, int y, int px0,
                         int px1, uint8_t* out) {
  const TextCell& cell = plane[row][col];
  const int gy = y - row * CellHeight;
  const int shift = cell.RightHalf ? CellWidth : 0;
  const uint8_t* under = GraphicsPixels() + static_cast<size_t>(y) * ScreenWidth;
  const uint16_t bits = static_cast<uint16_t>((glyph ? glyph[gy] : 0) << shift);
  const int x0 = col * CellWidth;
  if (cell.Window) {
    const uint8_t fg = static_cast<uint8_t>(16 + (cell.Fore & 15)), bg = static_cast<uint8_t>(16 + (cell.Back & 15));
    const uint16_t line = (cell.Underline && gy == UnderlineRow) ? 0xFFFF : bits;
    for (int x = px0; x <= px1; ++x) out[x] = (line << (x - x0)) & 0x8000 ? fg : bg;
  } else if (glyph) {
    for (int x = px0; x <= px1; ++x) out[x] = (bits << (x - x0)) & 0x8000 ? uint8_t{16 + 15} : uint8_t(under[x] & 15);
  } else {
    for (int x = px0; x <= px1; ++x) out[x] = under[x] & 15;
  }
}

inline void OverlayRow(uint32_t* out, int y, int x0, int x1) {
  const Overlay& over = Composed.Over;
  if (!over.Shown || y < over.Y || y >= over.Y + over.H) return;
  const int a = std::max(x0, over.X), b = std::min(x1, over.X + over.W - 1);
  const uint32_t* src = over.Pixels.data() + static_cast<size_t>(y - over.Y) * over.W;
  for (int x = a; x <= b; ++x) out[x] = src[x - over.X];
}

void MarkOverlayDirty(const Overlay& over) { MarkDirty(over.X, over.Y, over.X + over.W - 1, over.Y + over.H - 1); }

}  // namespace

[[gnu::hot]] void ComposeFrame(uint32_t* frame, const DirtyRect& rect) {
  UpdateTextPlane();
  const int x0 = std::max(0, rect.X0), y0 = std::max(0, rect.Y0);
  const int x1 = std::min(ScreenWidth - 1, rect.X1), y1 = std::min(ScreenHeight - 1, rect.Y1);
  if (x1 < x0 || y1 < y0) return;
  const TextPlaneCells& plane = TextPlane();
  const Colours& colours = CurrentColours();
  for (int row = y0 / CellHeight; row <= y1 / CellHeight; ++row) {
    const int py0 = std::max(y0, row * CellHeight), py1 = std::min(y1, row * CellHeight + CellHeight - 1);
    for (int col = x0 / CellWidth; col <= x1 / CellWidth; ++col) {
      const int px0 = std::max(x0, col * CellWidth), px1 = std::min(x1, col * CellWidth + CellWidth - 1);
      const uint16_t* glyph = CellGlyph(plane, row, col);
      for (int y = py0; y <= py1; ++y)
        CellRow(colours, plane, glyph, row, col, y, px0, px1, frame + static_cast<size_t>(y) * ScreenWidth);
    }
  }
  if (Composed.Over.Shown)
    for (int y = y0; y <= y1; ++y) OverlayRow(frame + static_cast<size_t>(y) * ScreenWidth, y, x0, x1);
}

[[gnu::hot]] void ComposeRow(uint32_t* out, int y, int x0, int x1) {
  x0 = std::max(0, x0);
  x1 = std::min(ScreenWidth - 1, x1);
  if (y < 0 || y >= ScreenHeight || x1 < x0) return;
  const TextPlaneCells& plane = TextPlane();
  const Colours& colours = CurrentColours();
  const int row = y / CellHeight;
  for (int col = x0 / CellWidth; col <= x1 / CellWidth; ++col) {
    const int px0 = std::max(x0, col * CellWidth), px1 = std::min(x1, col * CellWidth + CellWidth - 1);
    CellRow(colours, plane, CellGlyph(plane, row, col), row, col, y, px0, px1, out);
  }
  OverlayRow(out, y, x0, x1);
}

void ComposeIndexRow(uint8_t* out, int y, int x0, int x1) {
  x0 = std::max(0, x0);
  x1 = std::min(ScreenWidth - 1, x1);
  if (y < 0 || y >= ScreenHeight || x1 < x0) return;
  const TextPlaneCells& plane = TextPlane();
  const int row = y / CellHeight;
  for (int col = x0 / CellWidth; col <= x1 / CellWidth; ++col) {
    const int px0 = std::max(x0, col * CellWidth), px1 = std::min(x1, col * CellWidth + CellWidth - 1);
    CellIndexRow(plane, CellGlyph(plane, row, col), row, col, y, px0, px1, out);
  }
}

void ComposedPalette(uint32_t* colours) {
  const Colours& kept = CurrentColours();
  for (int k = 0; k < 16; ++k) {
    colours[k] = kept.Palette[k];
    colours[16 + k] = kept.Toolkit[k];
  }
}

void ShowScreenOverlay(int x, int y, int w, int h, std::vector<uint32_t> pixels) {
  Overlay& over = Composed.Over;
  if (over.Shown) MarkOverlayDirty(over);
  // Clipped to the screen, so a row of it never reaches past the frame.
  const int cx0 = std::max(0, x), cy0 = std::max(0, y);
  const int cx1 = std::min(ScreenWidth, x + w), cy1 = std::min(ScreenHeight, y + h);
  if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * h || cx1 <= cx0 || cy1 <= cy0) {
    over = Overlay{};
    return;
  }
  over.Pixels.assign(static_cast<size_t>(cx1 - cx0) * (cy1 - cy0), 0);
  for (int row = cy0; row < cy1; ++row)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row - y) * w + (cx0 - x), cx1 - cx0,
                over.Pixels.begin() + static_cast<std::ptrdiff_t>(row - cy0) * (cx1 - cx0));
  over.X = cx0, over.Y = cy0, over.W = cx1 - cx0, over.H = cy1 - cy0;
  over.Shown = true;
  MarkOverlayDirty(over);
}

void ClearScreenOverlay() {
  if (!Composed.Over.Shown) return;
  MarkOverlayDirty(Composed.Over);
  Composed.Over = Overlay{};
}

bool ScreenOverlayShown() { return Composed.Over.Shown; }

std::vector<uint32_t> ComposeScreen() {
  std::vector<uint32_t> frame(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  ComposeFrame(frame.data(), DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1});
  return frame;
}
