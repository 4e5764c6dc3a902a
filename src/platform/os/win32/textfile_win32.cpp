// Reading a whole file on Windows: the bytes as they are on disk (no CR LF translation), and
// file names that differ only in letter case are the same file already.
#include <windows.h>

#include <string>

#include "platform/os/textfile.h"
#include "platform/os/win32/utf16_win32.h"

namespace {

// As on POSIX: the system's files are a few kilobytes, and anything far larger is not one.
constexpr unsigned long long MaxFileBytes = 64ull << 20;

// The system's words for a Windows error code, for the failure's reason (in UTF-8: the ANSI
// code page's bytes would be garbled in the title and on standard error).
std::string SystemReason(DWORD code) {
  wchar_t text[256] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 text, sizeof text / sizeof text[0], nullptr);
  std::string reason = Utf16ToUtf8(std::wstring_view(text, n));
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason.empty() ? "error " + std::to_string(code) : reason;
}

int ReadOpenFile(HANDLE file, const std::string& path, std::string& contents) {
  LARGE_INTEGER size{};
  // A pipe or a device is no settings or table file: it counts as missing, as on POSIX.
  if (GetFileType(file) != FILE_TYPE_DISK) return Fail(ErrFileNotFound, path + ": not a regular file");
  if (!GetFileSizeEx(file, &size)) return Fail(ErrFileAccess, path + ": " + SystemReason(GetLastError()));
  if (static_cast<unsigned long long>(size.QuadPart) > MaxFileBytes) return Fail(ErrFileAccess, path + ": too large");
  std::string data;
  data.reserve(static_cast<size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf, sizeof buf, &got, nullptr)) return Fail(ErrFileAccess, path + ": " + SystemReason(GetLastError()));
    if (got == 0) break;
    if (data.size() + got > MaxFileBytes) return Fail(ErrFileAccess, path + ": too large");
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
    const bool missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME;
    return Fail(missing ? ErrFileNotFound : ErrFileAccess, path + ": " + SystemReason(e));
  }
  const int err = ReadOpenFile(file, path, contents);
  CloseHandle(file);
  return err;
}
