#include "platform/screen/textplane.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/screen/compose.h"
#include "platform/screen/text.h"

namespace {

std::array<std::array<ScreenChar, TextColumns>, TextRows> TextScreen{};
int TextCursorRow = 0;  // where the next printed line goes
TextPlaneCells Plane{};
TextPlaneDrawer Drawer;

// Starts a new line of the text screen at the cursor, scrolling up when the screen is full.
int TextScreenRow() {
  if (TextCursorRow >= TextRows) {
    std::move(TextScreen.begin() + 1, TextScreen.end(), TextScreen.begin());
    TextScreen.back().fill(ScreenChar{});
    TextCursorRow = TextRows - 1;
  }
  return TextCursorRow;
}

}  // namespace

void PrintStatusLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  for (const std::u32string& line : WrapText(text, TextColumns)) {
    int row = TextScreenRow();
    int col = 0;
    for (char32_t ch : line) {
      const int cells = CharCells(ch);
      if (col + cells > TextColumns) {
        ++TextCursorRow;
        row = TextScreenRow();
        col = 0;
      }
      TextScreen[row][col] = ScreenChar{ch == ' ' ? 0 : ch, false};
      if (cells == 2) TextScreen[row][col + 1] = ScreenChar{0, true};
      col += cells;
    }
    ++TextCursorRow;
  }
  InvalidateTextPlane();
}

void ClearTextScreen() {
  for (auto& row : TextScreen) row.fill(ScreenChar{});
  TextCursorRow = 0;
  InvalidateTextPlane();
}

const ScreenChar& TextScreenChar(int row, int column) { return TextScreen[row][column]; }

void SetTextPlaneDrawer(const TextPlaneDrawer& drawer) { Drawer = drawer; }

void InvalidateTextPlane() {
  if (Drawer.Invalidate) Drawer.Invalidate();
}

TextPlaneCells& TextPlane() { return Plane; }

void UpdateTextPlane() {
  if (Drawer.Draw) Drawer.Draw();
}

const TextCell& CellAt(int row, int column) {
  static const TextCell empty{};
  if (row < 0 || row >= TextRows || column < 0 || column >= TextColumns) return empty;
  UpdateTextPlane();
  return Plane[row][column];
}

void ResetTextPlane() {
  for (auto& row : TextScreen) row.fill(ScreenChar{});
  TextCursorRow = 0;
  for (auto& row : Plane) row.fill(TextCell{});
  InvalidateTextPlane();
}
