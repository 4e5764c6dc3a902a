#include "platform/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The files of this system are a few kilobytes; anything this large is not one of them, and
// reading it whole would only exhaust memory.
constexpr size_t MaxFileBytes = 64u << 20;

int ReadOpenFile(int fd, std::string& contents) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return ErrFileAccess;
  if (static_cast<unsigned long long>(info.st_size) > MaxFileBytes) return ErrFileAccess;
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buf[65536];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ErrFileAccess;
    }
    if (got == 0) break;
    if (data.size() + static_cast<size_t>(got) > MaxFileBytes) return ErrFileAccess;
    data.append(buf, static_cast<size_t>(got));
  }
  contents = std::move(data);
  return 0;
}

bool SameNameIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// MS-DOS file names ignore letter case, and files copied from such a machine often arrive as
// "kiatu.txt" or "Kiatu.txt". The first match in name order is taken, so the choice is stable.
bool FindNameIgnoringCase(const std::string& path, std::string& found) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return false;
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> matches;
  while (dirent* entry = readdir(d)) {
    if (SameNameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(d);
  if (matches.empty()) return false;
  std::sort(matches.begin(), matches.end());
  found = (slash == std::string::npos ? "" : dir) + matches.front();
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int ReadWholeFile(const std::string& path, std::string& contents) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    std::string other;
    if (!FindNameIgnoringCase(path, other)) return ErrFileNotFound;
    fd = open(other.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return errno == ENOENT ? ErrFileNotFound : ErrFileAccess;
  int err = ReadOpenFile(fd, contents);
  close(fd);
  return err;
}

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
