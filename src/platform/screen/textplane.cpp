/*
 * Keeps one shared record of the text screen behind the windows and the plane of cells. Functions
 * that change the text screen end with InvalidateTextPlane, which passes the news to the
 * registered drawer. UpdateTextPlane runs that drawer to refresh the plane; with no drawer
 * registered, both calls do nothing.
 */
#include "platform/screen/textplane.h"

#include <algorithm>
#include <string>

#include "platform/os/errors.h"
#include "platform/os/utf8.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "platform/screen/text.h"

namespace {

struct TextPlaneData {
  std::array<std::array<ScreenChar, TextColumns>, TextRows> TextScreen{};
  int TextCursorRow = 0;  // where the next printed line goes
  TextPlaneCells Plane{};
  TextPlaneDrawer Drawer;  // the toolkit's, kept by a reset: it is wiring, not what is shown
};
TextPlaneData T;

// Starts a new line of the text screen at the cursor, scrolling up when the screen is full.
int TextScreenRow() {
  // The cursor may rest one past the last row, so a full screen scrolls only when another line
  // comes: at 25, rows 1..24 move to 0..23 and row 24 is blanked.
  if (T.TextCursorRow >= TextRows) {
    std::move(T.TextScreen.begin() + 1, T.TextScreen.end(), T.TextScreen.begin());
    T.TextScreen.back().fill(ScreenChar{});
    T.TextCursorRow = TextRows - 1;
  }
  return T.TextCursorRow;
}

}  // namespace

void PrintStatusLine(std::string_view text) {
  WriteErrorLine(text);
  for (const std::u32string& line : WrapText(text, TextColumns)) {
    int row = TextScreenRow();
    int col = 0;
    for (char32_t ch : line) {
      const int cells = CharCells(ch);
      if (col + cells > TextColumns) {
        ++T.TextCursorRow;
        row = TextScreenRow();
        col = 0;
      }
      T.TextScreen[row][col] = ScreenChar{ch == ' ' ? 0 : ch, false};
      if (cells == 2) T.TextScreen[row][col + 1] = ScreenChar{0, true};
      col += cells;
    }
    ++T.TextCursorRow;
  }
  InvalidateTextPlane();
}

void ClearTextScreen() {
  for (auto& row : T.TextScreen) row.fill(ScreenChar{});
  T.TextCursorRow = 0;
  InvalidateTextPlane();
}

void SetTextScreenSpan(int row, int column, int cells, std::string_view text) {
  if (row < 0 || row >= TextRows) return;
  // Column -2 with 5 cells gives first 0 and end 3; the text then starts at cell 0, losing no
  // characters on the left.
  const int first = std::clamp(column, 0, TextColumns), end = std::clamp(column + cells, first, TextColumns);
  auto& line = T.TextScreen[row];
  std::fill(line.begin() + first, line.begin() + end, ScreenChar{});
  int col = first;
  for (size_t i = 0, n = 0; i < text.size(); i += n) {
    char32_t ch = U'?';
    // At least one byte is consumed, so a decoded length of 0 cannot stall the loop.
    n = std::max<size_t>(1, DecodeUtf8At(text, i, ch));
    const int width = CharCells(ch);
    // A two-cell character with one cell left ends the text, and that cell stays blank.
    if (col + width > end) break;
    line[col] = ScreenChar{ch == ' ' ? 0 : ch, false};
    if (width == 2) line[col + 1] = ScreenChar{0, true};
    col += width;
  }
  InvalidateTextPlane();
}

const ScreenChar& TextScreenChar(int row, int column) { return T.TextScreen[row][column]; }

void SetTextPlaneDrawer(const TextPlaneDrawer& drawer) { T.Drawer = drawer; }

void InvalidateTextPlane() {
  if (T.Drawer.Invalidate) T.Drawer.Invalidate();
}

TextPlaneCells& TextPlane() { return T.Plane; }

void UpdateTextPlane() {
  if (T.Drawer.Draw) T.Drawer.Draw();
}

const TextCell& CellAt(int row, int column) {
  static const TextCell empty{};
  if (row < 0 || row >= TextRows || column < 0 || column >= TextColumns) return empty;
  UpdateTextPlane();
  return T.Plane[row][column];
}

void ResetTextPlane() {
  // The new record copies the old Drawer before the assignment replaces it.
  T = TextPlaneData{.Drawer = T.Drawer};
  InvalidateTextPlane();
}
