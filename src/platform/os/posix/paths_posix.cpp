/*
 * Finds the program's and the font's folders and opens files by their path unchanged, since POSIX
 * takes UTF-8 names as plain bytes.
 */
#include <unistd.h>

#include "platform/os/paths.h"

std::string ExecutableFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path silently, so a completely filled buffer counts as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Where the Debian package unifont puts its files.
std::string SystemFontFolder() { return "/usr/share/unifont/"; }

std::string NativePath(const std::string& path) { return path; }

std::FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* OpenFileForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }
