// Reading a whole file on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/os/textfile.h"

namespace {

// The files of this system are a few kilobytes; anything this large is not one of them, and
// reading it whole would only exhaust memory.
constexpr size_t MaxFileBytes = 64u << 20;

int ReadOpenFile(int fd, const std::string& path, std::string& contents) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return Fail(ErrFileAccess, path + ": " + std::strerror(errno));
  // A FIFO, a device or a directory is no settings or table file: it counts as missing
  // (reading a FIFO would wait for a writer that never comes).
  if (!S_ISREG(info.st_mode)) return Fail(ErrFileNotFound, path + ": not a regular file");
  if (static_cast<unsigned long long>(info.st_size) > MaxFileBytes) return Fail(ErrFileAccess, path + ": too large");
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buf[65536];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(ErrFileAccess, path + ": " + std::strerror(errno));
    }
    if (got == 0) break;
    if (data.size() + static_cast<size_t>(got) > MaxFileBytes) return Fail(ErrFileAccess, path + ": too large");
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

}  // namespace

int ReadWholeFile(const std::string& path, std::string& contents) {
  // Without waiting: opening a FIFO for reading would wait for a writer. The type is
  // checked before anything is read.
  constexpr int Flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = open(path.c_str(), Flags);
  if (fd < 0 && errno == ENOENT) {
    std::string other;
    if (!FindNameIgnoringCase(path, other)) return Fail(ErrFileNotFound, path + ": " + std::strerror(ENOENT));
    fd = open(other.c_str(), Flags);
  }
  if (fd < 0) return Fail(errno == ENOENT ? ErrFileNotFound : ErrFileAccess, path + ": " + std::strerror(errno));
  int err = ReadOpenFile(fd, path, contents);
  close(fd);
  return err;
}
