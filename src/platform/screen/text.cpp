#include "platform/screen/text.h"

#include "platform/os/utf8.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Line breaking of Japanese text: a line may end after these...
bool BreakAfter(char32_t ch) {
  return ch == ' ' || ch == U'　' || ch == U'。' || ch == U'、' || ch == U'！' || ch == U'？' || ch == U'」' ||
         ch == U'）' || ch == U'，' || ch == U'．';
}
// ...and should not start with these.
bool NoLineStart(char32_t ch) {
  return ch == U'。' || ch == U'、' || ch == U'」' || ch == U'）' || ch == U'！' || ch == U'？' || ch == U'ー' ||
         ch == U'，' || ch == U'．' || ch == U'っ' || ch == U'ゃ' || ch == U'ゅ' || ch == U'ょ' || ch == U'ッ' ||
         ch == U'ャ' || ch == U'ュ' || ch == U'ョ';
}

}  // namespace

char32_t PrintableChar(char32_t ch) {
  if (ch == '\t') return ' ';
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return Replacement;
  return ch;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t ch = Replacement;  // one bad byte, one replacement; resynchronise on the next
    const size_t length = DecodeUtf8At(text, i, ch);
    out += ch;
    i += length > 0 ? length : 1;
  }
  return out;
}

std::string EncodeUtf8(char32_t ch) {
  std::string out;
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = Replacement;
  AppendUtf8(out, ch);
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t ch : text) out += EncodeUtf8(ch);
  return out;
}

int TextCells(const std::u32string& text) {
  int cells = 0;
  for (char32_t ch : text) cells += CharCells(PrintableChar(ch));
  return cells;
}

std::vector<std::u32string> WrapText(std::string_view text, int width) {
  const std::u32string chars = DecodeUtf8(text);
  std::vector<std::u32string> lines;
  std::u32string line;
  int cells = 0;
  size_t breakAfter = 0;  // characters of the line up to its last good break; 0 = none
  int breakCells = 0;     // cells of those characters
  bool endedWithBreak = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t ch = chars[i];
    if (ch == '\r' || ch == '\n') {
      if (ch == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      cells = 0;
      breakAfter = 0;
      endedWithBreak = true;
      continue;
    }
    endedWithBreak = false;
    const char32_t shown = PrintableChar(ch);
    const int w = CharCells(shown);
    if (width > 0 && !line.empty() && cells + w > width) {
      // Break after a blank or a punctuation mark in the second half of the line if there is
      // one; else at the width; and never so that a closing mark starts the next line.
      size_t keep = line.size();
      if (breakAfter > 0 && breakCells * 2 >= width && !(breakAfter == line.size() && NoLineStart(shown)))
        keep = breakAfter;
      else if (NoLineStart(shown) && line.size() >= 2)
        keep = line.size() - 1;
      lines.push_back(line.substr(0, keep));
      line.erase(0, keep);
      cells = TextCells(line);
      breakAfter = 0;
    }
    line += shown;
    cells += w;
    if (BreakAfter(shown)) {
      breakAfter = line.size();
      breakCells = cells;
    }
  }
  if (!endedWithBreak || lines.empty()) lines.push_back(line);
  return lines;
}

