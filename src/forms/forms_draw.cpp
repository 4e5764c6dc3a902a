// The cell plane: the text screen behind, the shown windows over it bottom to top, each
// window's controls in creation order, and where each control lies on the screen.
#include <algorithm>

#include "platform/screen/font.h"
#include "forms/forms.h"
#include "forms/forms_internal.h"
#include "platform/screen/graphics.h"

namespace {

using Plane = std::array<std::array<TextCell, TextColumns>, TextRows>;

[[gnu::hot]] CellRect Intersect(const CellRect& a, const CellRect& b) {
  const int r0 = std::max(a.Row, b.Row), c0 = std::max(a.Col, b.Col);
  const int r1 = std::min(a.Row + a.Rows, b.Row + b.Rows), c1 = std::min(a.Col + a.Cols, b.Col + b.Cols);
  return CellRect{r0, c0, std::max(0, r1 - r0), std::max(0, c1 - c0)};
}

constexpr CellRect WholeScreen{0, 0, TextRows, TextColumns};

// What a control is drawn into: its container's inside, clipped by everything around it.
[[gnu::hot]] CellRect ParentClip(ControlId id) {
  const Control& c = ControlRef(id);
  if (c.IsWindow) return WholeScreen;
  if (c.Container < 0) return Intersect(InsideRect(c.Window), Intersect(OuterRect(c.Window), WholeScreen));
  return Intersect(InsideRect(c.Container), VisibleRect(c.Container));
}

// Forms.Region holds the cells being drawn again; outside it the plane keeps what it holds.
// Drawing is the same whatever the region: the region only decides which cells are written.

// Field by field: building a whole TextCell on the stack and copying it makes g++ read back
// a half-written temporary every time (a store-forwarding stall), which made drawing the
// panel several times slower.
inline void SetCell(TextCell& cell, char32_t ch, uint8_t fore, uint8_t back, bool window, bool rightHalf,
                    bool underline) {
  cell.Char = ch;
  cell.Fore = fore;
  cell.Back = back;
  cell.Window = window;
  cell.RightHalf = rightHalf;
  cell.Underline = underline;
}

struct Pen {
  Plane* Cells;
  CellRect Clip;
  uint8_t Fore, Back;
};

// One character at (row, col); returns the cells it takes. A full-width character whose
// right half would fall outside the clip shows as a blank.
[[gnu::hot]] int Put(const Pen& pen, int row, int col, char32_t ch, bool inverse = false, bool underline = false) {
  const int cells = ch == 0 ? 1 : CharCells(ch);
  const uint8_t fore = inverse ? pen.Back : pen.Fore, back = inverse ? pen.Fore : pen.Back;
  if (!pen.Clip.Contains(row, col)) return cells;
  const bool whole = cells == 2 && pen.Clip.Contains(row, col + 1);
  if (Forms.Region.Contains(row, col))
    SetCell((*pen.Cells)[row][col], cells == 2 && !whole ? char32_t{0} : ch, fore, back, true, false, underline);
  if (whole && Forms.Region.Contains(row, col + 1)) SetCell((*pen.Cells)[row][col + 1], 0, fore, back, true, true, false);
  return cells;
}

// Up to maxCells cells of the text from (row, col); returns the cells used.
[[gnu::hot]] int PutText(const Pen& pen, int row, int col, const std::u32string& text, int maxCells,
            bool inverse = false, int accessIndex = -1) {
  int used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t ch = PrintableChar(text[i]);
    const int cells = CharCells(ch);
    if (used + cells > maxCells) break;
    Put(pen, row, col + used, ch, inverse, static_cast<int>(i) == accessIndex);
    used += cells;
  }
  return used;
}

[[gnu::hot]] void Fill(const Pen& pen, const CellRect& area) {
  const CellRect r = Intersect(Intersect(area, pen.Clip), Forms.Region);
  if (r.Empty()) return;
  for (int row = r.Row; row < r.Row + r.Rows; ++row)
    for (int col = r.Col; col < r.Col + r.Cols; ++col) SetCell((*pen.Cells)[row][col], 0, pen.Fore, pen.Back, true, false, false);
}

struct BoxChars {
  char32_t TopLeft, Horizontal, TopRight, Vertical, BottomLeft, BottomRight;
};
constexpr BoxChars SingleLine{U'┌', U'─', U'┐', U'│', U'└', U'┘'};
constexpr BoxChars DoubleLine{U'╔', U'═', U'╗', U'║', U'╚', U'╝'};

bool InRows(const CellRect& r, int row) { return row >= r.Row && row < r.Row + r.Rows; }
bool InCols(const CellRect& r, int col) { return col >= r.Col && col < r.Col + r.Cols; }

[[gnu::hot]] void Box(const Pen& pen, const CellRect& r, const BoxChars& b) {
  if (r.Rows < 2 || r.Cols < 2) return;
  const CellRect area = Intersect(Intersect(r, pen.Clip), Forms.Region);
  if (area.Empty()) return;
  // Only the edges that cross the cells being drawn; the box characters are half-width.
  const int bottom = r.Row + r.Rows - 1, right = r.Col + r.Cols - 1;
  const int c0 = std::max(area.Col, r.Col + 1), c1 = std::min(area.Col + area.Cols, right);
  for (int col = c0; col < c1; ++col) {
    if (InRows(area, r.Row)) Put(pen, r.Row, col, b.Horizontal);
    if (InRows(area, bottom)) Put(pen, bottom, col, b.Horizontal);
  }
  const int r0 = std::max(area.Row, r.Row + 1), r1 = std::min(area.Row + area.Rows, bottom);
  for (int row = r0; row < r1; ++row) {
    if (InCols(area, r.Col)) Put(pen, row, r.Col, b.Vertical);
    if (InCols(area, right)) Put(pen, row, right, b.Vertical);
  }
  Put(pen, r.Row, r.Col, b.TopLeft);
  Put(pen, r.Row, right, b.TopRight);
  Put(pen, bottom, r.Col, b.BottomLeft);
  Put(pen, bottom, right, b.BottomRight);
}

// The text centred in [left, right) of the row, with a blank either side when there is room.
[[gnu::hot]] void PutCentred(const Pen& pen, int row, int left, int right, const std::u32string& text, bool inverse,
                int accessIndex = -1) {
  const int span = right - left;
  if (span <= 0) return;
  const int width = std::min(TextCells(text), span);
  const int start = left + (span - width) / 2;
  PutText(pen, row, start, text, width, inverse, accessIndex);
}

bool ActiveWindowOf(const Control& c) { return ActiveWindow() == c.Window; }

[[gnu::hot]] void DrawButton(const Pen& pen, ControlId id, const CellRect& r, bool focused) {
  const Control& c = ControlRef(id);
  Fill(pen, r);
  int access = -1;
  const std::u32string caption = CaptionText(c.Caption, &access);
  Pen text = pen;
  if (!EffectivelyEnabled(id)) text.Fore = pen.Back == 8 ? 7 : 8;
  if (r.Rows >= 3) {
    Box(pen, r, focused ? DoubleLine : SingleLine);
    const int row = r.Row + r.Rows / 2;
    if (focused) {
      // The focused button's caption row as one inverse bar.
      for (int col = r.Col + 1; col < r.Col + r.Cols - 1; ++col) Put(pen, row, col, 0, true);
    }
    PutCentred(text, row, r.Col + 1, r.Col + r.Cols - 1, caption, focused, access);
  } else {
    Put(pen, r.Row, r.Col, focused ? U'►' : U'[');
    Put(pen, r.Row, r.Col + r.Cols - 1, focused ? U'◄' : U']');
    PutCentred(text, r.Row, r.Col + 1, r.Col + r.Cols - 1, caption, focused, access);
  }
}

// The caption broken into lines of width cells (width -1: one line, not broken).
[[gnu::hot]] const std::vector<std::u32string>& DrawnLines(const Control& c, int width) {
  if (c.DrawnWidth != width || c.DrawnFor != c.Caption) {
    if (width < 0) {
      std::u32string text;
      for (char32_t ch : DecodeUtf8(c.Caption)) text += PrintableChar(ch);
      c.DrawnLines.assign(1, text);
    } else {
      c.DrawnLines = WrapText(c.Caption, width);
      if (c.DrawnLines.empty()) c.DrawnLines.emplace_back();
    }
    c.DrawnFor = c.Caption;
    c.DrawnWidth = width;
  }
  return c.DrawnLines;
}

[[gnu::hot]] void DrawLabel(const Pen& pen, const Control& c, const CellRect& r) {
  Fill(pen, r);
  const std::vector<std::u32string>& lines = DrawnLines(c, r.Cols);
  for (int i = 0; i < r.Rows && i < static_cast<int>(lines.size()); ++i)
    PutText(pen, r.Row + i, r.Col, lines[i], r.Cols);
}

[[gnu::hot]] void DrawTextBox(const Pen& pen, ControlId id, const CellRect& r, bool focused) {
  const Control& c = ControlRef(id);
  Fill(pen, r);
  CellRect inside = r;
  if (c.Flags & FlagSingleBorder) {
    Box(pen, r, SingleLine);
    inside = CellRect{r.Row + 1, r.Col + 1, r.Rows - 2, r.Cols - 2};
  }
  if (inside.Empty()) return;
  const bool cursor = focused && EffectivelyEnabled(id);
  if (c.Flags & FlagMultiLine) {
    const std::vector<std::u32string>& lines = DrawnLines(c, inside.Cols);
    int cursorRow = static_cast<int>(lines.size()) - 1, cursorCol = TextCells(lines.back());
    if (cursorCol >= inside.Cols || (!c.Caption.empty() && (c.Caption.back() == '\r' || c.Caption.back() == '\n'))) {
      ++cursorRow;
      cursorCol = 0;
    }
    // A focused box keeps its last lines (and the cursor) in view.
    const int first = cursor ? std::max(0, cursorRow - inside.Rows + 1) : 0;
    for (int i = 0; i < inside.Rows && first + i < static_cast<int>(lines.size()); ++i)
      PutText(pen, inside.Row + i, inside.Col, lines[first + i], inside.Cols);
    if (cursor && cursorRow - first < inside.Rows) Put(pen, inside.Row + cursorRow - first, inside.Col + cursorCol, 0, true);
    return;
  }
  const std::u32string& text = DrawnLines(c, -1).front();
  if (cursor) {
    // Show the end of a long text, with room for the cursor after it.
    size_t start = 0;
    while (start < text.size() && TextCells(text.substr(start)) > inside.Cols - 1) ++start;
    const int used = PutText(pen, inside.Row, inside.Col, text.substr(start), inside.Cols);
    Put(pen, inside.Row, inside.Col + used, 0, true);
  } else {
    PutText(pen, inside.Row, inside.Col, text, inside.Cols);
  }
}

void DrawChoice(const Pen& pen, ControlId id, const CellRect& r, bool focused) {
  const Control& c = ControlRef(id);
  Fill(pen, r);
  Pen text = pen;
  if (!EffectivelyEnabled(id)) text.Fore = pen.Back == 8 ? 7 : 8;
  const int row = r.Row + (r.Rows - 1) / 2;
  std::u32string mark;
  if (c.Kind == ControlKind::CheckBox) {
    mark = c.Value == 1 ? U"[X]" : c.Value == 2 ? U"[-]" : U"[ ]";
  } else {
    mark = c.Value != 0 ? U"(●)" : U"( )";
  }
  const int used = PutText(text, row, r.Col, mark, r.Cols);
  if (used + 1 >= r.Cols) return;
  int access = -1;
  const std::u32string caption = CaptionText(c.Caption, &access);
  PutText(text, row, r.Col + used + 1, caption, r.Cols - used - 1, focused, access);
}

void DrawFrame(const Pen& pen, const Control& c, const CellRect& r) {
  Fill(pen, r);
  Box(pen, r, SingleLine);
  const std::u32string caption = CaptionText(c.Caption);
  if (caption.empty() || r.Cols < 4) return;
  const int room = r.Cols - 2;
  if (TextCells(caption) + 2 <= room) {
    PutText(pen, r.Row, r.Col + 1, U" " + caption + U" ", room);
  } else {
    PutText(pen, r.Row, r.Col + 1, caption, room);
  }
}

[[gnu::hot]] void DrawControl(Plane& plane, ControlId id) {
  const Control& c = ControlRef(id);
  if (c.Kind == ControlKind::Timer) return;
  const Control& window = ControlRef(c.Window);
  const CellRect r = OuterRect(id);
  if (Intersect(r, Forms.Region).Empty()) return;
  const Pen pen{&plane, ParentClip(id), static_cast<uint8_t>(window.ForeColor),
                static_cast<uint8_t>(EffectiveBackColor(id))};
  const bool focused = window.Focus == id && ActiveWindowOf(c) && Focusable(id);
  switch (c.Kind) {
    case ControlKind::CommandButton: DrawButton(pen, id, r, focused); break;
    case ControlKind::Label: DrawLabel(pen, c, r); break;
    case ControlKind::TextBox: DrawTextBox(pen, id, r, focused); break;
    case ControlKind::CheckBox:
    case ControlKind::OptionButton: DrawChoice(pen, id, r, focused); break;
    case ControlKind::Frame: DrawFrame(pen, c, r); break;
    case ControlKind::Timer: break;
  }
}

[[gnu::hot]] void DrawWindow(Plane& plane, ControlId id) {
  const Control& w = ControlRef(id);
  const CellRect r = OuterRect(id);
  if (Intersect(r, Forms.Region).Empty()) return;
  const Pen pen{&plane, Intersect(r, WholeScreen), static_cast<uint8_t>(w.ForeColor), static_cast<uint8_t>(w.BackColor)};
  Fill(pen, r);
  if (w.BorderStyle == 3) Box(pen, r, DoubleLine);
  else if (w.BorderStyle != 0) Box(pen, r, SingleLine);
  int left = r.Col + 1;
  const int right = r.Col + r.Cols - 1;
  if (InRows(Forms.Region, r.Row)) {  // the caption line
    if (w.ControlBox) {
      PutText(pen, r.Row, left, U"[■]", right - left);
      left += 3;
    }
    const std::u32string caption = CaptionText(w.Caption);
    if (!caption.empty()) {
      const bool room = TextCells(caption) + 2 <= right - left;
      PutCentred(pen, r.Row, left, right, room ? U" " + caption + U" " : caption, ActiveWindow() == id);
    }
  }
  for (ControlId child = id + 1; child < static_cast<ControlId>(Forms.Controls.size()); ++child) {
    const Control& c = ControlRef(child);
    if (c.IsWindow || c.Window != id) break;
    if (c.Dead) continue;
    if (VisibleInWindow(child)) DrawControl(plane, child);
  }
}

// After windows lie over each other, a half of a full-width character may have lost its
// other half: what is left of it shows empty.
[[gnu::hot]] void MendHalves(Plane& plane, const CellRect& area) {
  for (int r = area.Row; r < area.Row + area.Rows; ++r) {
    auto& row = plane[r];
    for (int col = area.Col; col < area.Col + area.Cols; ++col) {
      TextCell& cell = row[col];
      if (!cell.RightHalf) continue;
      const bool whole = col > 0 && !row[col - 1].RightHalf && row[col - 1].Char != 0 &&
                         row[col - 1].Window == cell.Window && row[col - 1].Char >= 0x80 &&
                         CharCells(row[col - 1].Char) == 2;
      if (!whole) {
        cell.RightHalf = false;
        cell.Char = 0;
      }
    }
    for (int col = area.Col; col < area.Col + area.Cols; ++col) {
      TextCell& cell = row[col];
      if (cell.RightHalf || cell.Char < 0x80 || CharCells(cell.Char) != 2) continue;
      if (col + 1 >= TextColumns || !row[col + 1].RightHalf) cell.Char = 0;
    }
  }
}

[[gnu::hot]] bool SameCell(const TextCell& a, const TextCell& b) {
  return a.Char == b.Char && a.Fore == b.Fore && a.Back == b.Back && a.Window == b.Window &&
         a.RightHalf == b.RightHalf && a.Underline == b.Underline;
}

}  // namespace

[[gnu::hot]] CellRect OuterRect(ControlId id) {
  const Control& c = ControlRef(id);
  if (c.IsWindow) return CellRect{c.Row, c.Col, c.Rows, c.Cols};
  if (c.Kind == ControlKind::Timer) return CellRect{};
  const CellRect base = InsideRect(c.Container >= 0 ? c.Container : c.Window);
  return CellRect{base.Row + c.Row, base.Col + c.Col, c.Rows, c.Cols};
}

[[gnu::hot]] CellRect InsideRect(ControlId id) {
  const CellRect r = OuterRect(id);
  return CellRect{r.Row + 1, r.Col + 1, std::max(0, r.Rows - 2), std::max(0, r.Cols - 2)};
}

[[gnu::hot]] CellRect VisibleRect(ControlId id) {
  return Intersect(OuterRect(id), ControlRef(id).IsWindow ? WholeScreen : ParentClip(id));
}

[[gnu::hot]] void DrawTextPlane() {
  if (!Forms.PlaneStale) return;
  Forms.PlaneStale = false;
  // Only the stale cells are drawn again, widened by a column either side so that a
  // full-width character across the edge is drawn whole; the rest is the plane as it stands.
  const CellRect& stale = Forms.StaleCells;
  Forms.Region = Intersect(CellRect{stale.Row, stale.Col - 1, stale.Rows, stale.Cols + 2}, WholeScreen);
  Forms.StaleCells = CellRect{};
  // The rows drawn again, as they were, to find what really changed.
  auto& before = Forms.PlaneBefore;
  Plane& plane = TextPlane();
  // A character drawn at the edge of the region may have lost or gained the other half of a
  // full-width character just outside it.
  const CellRect touched = Intersect(CellRect{Forms.Region.Row, Forms.Region.Col - 1, Forms.Region.Rows, Forms.Region.Cols + 2}, WholeScreen);
  for (int row = Forms.Region.Row; row < Forms.Region.Row + Forms.Region.Rows; ++row) {
    std::copy_n(&plane[row][touched.Col], touched.Cols, &before[row][touched.Col]);
    for (int col = Forms.Region.Col; col < Forms.Region.Col + Forms.Region.Cols; ++col) {
      const ScreenChar& s = TextScreenChar(row, col);
      SetCell(plane[row][col], s.Char, 15, 0, false, s.RightHalf, false);
    }
  }
  for (ControlId window : Forms.Shown) DrawWindow(plane, window);
  MendHalves(plane, touched);
  int r0 = TextRows, c0 = TextColumns, r1 = -1, c1 = -1;
  for (int row = touched.Row; row < touched.Row + touched.Rows; ++row) {
    for (int col = touched.Col; col < touched.Col + touched.Cols; ++col) {
      if (SameCell(plane[row][col], before[row][col])) continue;
      // A full-width character is drawn from its left cell over both cells, and its right
      // half compares equal to the right half of any other character, so take it along.
      const bool wide = col + 1 < TextColumns && plane[row][col + 1].RightHalf;
      r0 = std::min(r0, row), r1 = std::max(r1, row);
      c0 = std::min(c0, col), c1 = std::max(c1, wide ? col + 1 : col);
    }
  }
  Forms.Region = WholeScreen;
  if (r1 < 0) return;
  MarkDirty(c0 * CellWidth, r0 * CellHeight, (c1 + 1) * CellWidth - 1, (r1 + 1) * CellHeight - 1);
}
