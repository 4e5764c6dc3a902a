// The one POSIX call the shared test fixtures make that Windows lacks: a fresh directory of
// their own (mkdtemp). Given to the Windows build of the tests ahead of every file
// (cmake/windows.cmake); the tests that need more of POSIX are left out there.
#pragma once

#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstring>

inline char* mkdtemp(char* pattern) {
  const size_t n = std::strlen(pattern);
  if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  // _mktemp gives 26 names per pattern; a taken one is tried again with fresh letters.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::memcpy(pattern + n - 6, "XXXXXX", 6);
    if (!_mktemp(pattern)) return nullptr;
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
