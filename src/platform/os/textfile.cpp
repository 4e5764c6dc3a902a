#include "platform/os/textfile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TextReader OpenText(std::string_view contents) {
  TextReader reader;
  size_t end = contents.find('\x1A');
  reader.Data = end == std::string_view::npos ? contents : contents.substr(0, end);
  return reader;
}

bool AtEnd(const TextReader& reader) { return reader.Pos >= reader.Data.size(); }

int ReadTextLine(TextReader& reader, std::string& line) {
  if (AtEnd(reader)) return ErrPastEnd;
  std::string_view rest = reader.Data.substr(reader.Pos);
  size_t lf = rest.find('\n');
  size_t length = lf == std::string_view::npos ? rest.size() : lf;
  reader.Pos += lf == std::string_view::npos ? length : length + 1;
  // A CR right before the line end (or the end of the file) belongs to the line end.
  if (length > 0 && rest[length - 1] == '\r') --length;
  line.assign(rest.data(), length);
  return 0;
}

int ReadTextItem(TextReader& reader, std::string& item) {
  std::string_view data = reader.Data;
  size_t i = reader.Pos;
  // Blanks and line ends before an item are skipped, so "1,\n2" and blank lines between
  // values read as the values alone; only two commas in a row give an empty item.
  while (i < data.size() && (IsBlank(data[i]) || data[i] == '\r' || data[i] == '\n')) ++i;
  if (i >= data.size()) {
    reader.Pos = i;
    return ErrPastEnd;
  }
  size_t start = i;
  while (i < data.size() && data[i] != ',' && data[i] != '\n') ++i;
  size_t end = i;
  while (end > start && (IsBlank(data[end - 1]) || data[end - 1] == '\r')) --end;
  item.assign(data.data() + start, end - start);
  reader.Pos = i < data.size() ? i + 1 : i;
  return 0;
}
