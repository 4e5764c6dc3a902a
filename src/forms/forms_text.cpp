// Texts of the toolkit: UTF-8, line breaking, captions with access keys; and the text screen
// behind the windows.
#include <algorithm>
#include <cstdio>

#include "platform/screen/compose.h"
#include "platform/screen/text.h"
#include "platform/screen/textplane.h"
#include "forms/forms.h"
#include "forms/forms_internal.h"

// Builds the displayed text, dropping each marking '&' and turning "&&" into a literal '&'.
// "&File" gives "File" with index 0; "A&&B" gives "A&B" with -1. Only the first marker sets the
// index.
std::u32string CaptionText(std::string_view caption, int* accessIndex) {
  const std::u32string chars = DecodeUtf8(caption);
  std::u32string out;
  int access = -1;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == '&' && i + 1 < chars.size()) {
      ++i;
      // The size is read before the character is appended, so it is that character's index in the
      // output, not in the caption.
      if (chars[i] != '&' && access < 0) access = static_cast<int>(out.size());
    } else if (chars[i] == '&') {
      continue;  // a lone '&' at the end marks nothing
    }
    out += chars[i];
  }
  if (accessIndex) *accessIndex = access;
  return out;
}

// Returns the marked ASCII letter in upper case or the digit, and 0 for an unmarked caption or any
// other character.
char32_t AccessKey(std::string_view caption) {
  int access = -1;
  const std::u32string text = CaptionText(caption, &access);
  if (access < 0) return 0;
  const char32_t ch = text[static_cast<size_t>(access)];
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return ch;
  return 0;
}

std::vector<std::string> TextScreenLines() {
  std::vector<CellRect> covers;
  for (ControlId window : Forms.Shown) covers.push_back(OuterRect(window));
  std::vector<std::string> lines;
  for (int row = 0; row < TextRows; ++row) {
    std::u32string line;
    for (int col = 0; col < TextColumns; ++col) {
      const ScreenChar& s = TextScreenChar(row, col);
      // A double-width character is added once, from its left cell, so string positions can fall
      // behind screen columns.
      if (s.RightHalf) continue;
      const bool covered = std::any_of(covers.begin(), covers.end(), [&](const CellRect& r) { return r.Contains(row, col); });
      line += (covered || s.Char == 0) ? U' ' : s.Char;
    }
    while (!line.empty() && line.back() == U' ') line.pop_back();
    // Blank rows are dropped, so an index in the result is not a screen row.
    if (!line.empty()) lines.push_back(EncodeUtf8(line));
  }
  return lines;
}
