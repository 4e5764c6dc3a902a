// The composed frame: the graphics through the palette, the text plane over it.
#include "platform/screen/compose.h"

#include <algorithm>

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

}  // namespace

void ComposeFrame(uint32_t* frame, const DirtyRect& rect) {
  UpdateTextPlane();
  const int x0 = std::max(0, rect.X0), y0 = std::max(0, rect.Y0);
  const int x1 = std::min(ScreenWidth - 1, rect.X1), y1 = std::min(ScreenHeight - 1, rect.Y1);
  if (x1 < x0 || y1 < y0) return;
  const TextPlaneCells& plane = TextPlane();
  uint32_t palette[16], toolkit[16];
  for (int k = 0; k < 16; ++k) {
    palette[k] = Rgb(PaletteEntry(k));
    toolkit[k] = Rgb(StandardPalette[k]);
  }
  const uint32_t white = toolkit[15];
  const uint8_t* graphics = GraphicsPixels();
  for (int row = y0 / CellHeight; row <= y1 / CellHeight; ++row) {
    const int py0 = std::max(y0, row * CellHeight), py1 = std::min(y1, row * CellHeight + CellHeight - 1);
    for (int col = x0 / CellWidth; col <= x1 / CellWidth; ++col) {
      const int px0 = std::max(x0, col * CellWidth), px1 = std::min(x1, col * CellWidth + CellWidth - 1);
      const TextCell& cell = plane[row][col];
      // A right half shows the right 8 columns of its left neighbour's glyph.
      const char32_t ch = cell.RightHalf ? plane[row][col - 1].Char : cell.Char;
      const int shift = cell.RightHalf ? CellWidth : 0;
      const uint16_t* glyph = (ch != 0 && ch != ' ') ? DrawnGlyph(ch) : nullptr;
      for (int y = py0; y <= py1; ++y) {
        const int gy = y - row * CellHeight;
        uint32_t* out = frame + static_cast<size_t>(y) * ScreenWidth;
        const uint8_t* under = graphics + static_cast<size_t>(y) * ScreenWidth;
        const uint16_t bits = static_cast<uint16_t>((glyph ? glyph[gy] : 0) << shift);
        if (cell.Window) {
          const uint32_t fg = toolkit[cell.Fore & 15], bg = toolkit[cell.Back & 15];
          const uint16_t line = (cell.Underline && gy == UnderlineRow) ? 0xFFFF : bits;
          for (int x = px0; x <= px1; ++x) out[x] = (line << (x - col * CellWidth)) & 0x8000 ? fg : bg;
        } else if (glyph) {
          for (int x = px0; x <= px1; ++x)
            out[x] = (bits << (x - col * CellWidth)) & 0x8000 ? white : palette[under[x] & 15];
        } else {
          for (int x = px0; x <= px1; ++x) out[x] = palette[under[x] & 15];
        }
      }
    }
  }
}

std::vector<uint32_t> ComposeScreen() {
  std::vector<uint32_t> frame(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  ComposeFrame(frame.data(), DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1});
  return frame;
}
