#include "platform/screen/text.h"

#include "platform/screen/compose.h"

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
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t ch = 0, least = 0;
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, ch = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, ch = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, ch = lead & 0x07, least = 0x10000;
    }
    bool ok = length > 0 && i + static_cast<size_t>(length) <= text.size();
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      else ch = (ch << 6) | (next & 0x3F);
    }
    if (ok && (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))) ok = false;
    if (ok) {
      out += ch;
      i += static_cast<size_t>(length);
    } else {
      out += Replacement;  // one bad byte, one replacement; resynchronise on the next
      ++i;
    }
  }
  return out;
}

std::string EncodeUtf8(char32_t ch) {
  std::string out;
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = Replacement;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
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

