// Reading a whole file on Windows: the bytes as they are on disk (no CR LF translation), and
// file names that differ only in letter case are the same file already.
#include <windows.h>

#include "platform/os/textfile.h"
#include "platform/os/win32/utf16_win32.h"

namespace {

// As on POSIX: the system's files are a few kilobytes, and anything far larger is not one.
constexpr unsigned long long MaxFileBytes = 64ull << 20;

int ReadOpenFile(HANDLE file, std::string& contents) {
  LARGE_INTEGER size{};
  // A pipe or a device is no settings or table file: it counts as missing, as on POSIX.
  if (GetFileType(file) != FILE_TYPE_DISK) return ErrFileNotFound;
  if (!GetFileSizeEx(file, &size)) return ErrFileAccess;
  if (static_cast<unsigned long long>(size.QuadPart) > MaxFileBytes) return ErrFileAccess;
  std::string data;
  data.reserve(static_cast<size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf, sizeof buf, &got, nullptr)) return ErrFileAccess;
    if (got == 0) break;
    if (data.size() + got > MaxFileBytes) return ErrFileAccess;
    data.append(buf, got);
  }
  contents = std::move(data);
  return 0;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& contents) {
  const HANDLE file = CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ? ErrFileNotFound
                                                                                             : ErrFileAccess;
  }
  const int err = ReadOpenFile(file, contents);
  CloseHandle(file);
  return err;
}
