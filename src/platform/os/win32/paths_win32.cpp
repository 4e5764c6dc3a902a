#include <windows.h>

#include "platform/os/paths.h"
#include "platform/os/win32/utf16_win32.h"

std::string ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // long paths (\\?\...) go beyond MAX_PATH
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "" : Utf16ToUtf8(path.substr(0, slash + 1));
}

// GNU Unifont has no place of its own on Windows: the font comes beside the program.
std::string SystemFontFolder() { return ""; }

std::string NativePath(const std::string& path) {
  std::string shown = path;
  for (char& c : shown)
    if (c == '/') c = '\\';
  return shown;
}

std::FILE* OpenFileForReading(const std::string& path) { return _wfopen(Utf8ToUtf16(path).c_str(), L"rb"); }

std::FILE* OpenFileForWriting(const std::string& path) { return _wfopen(Utf8ToUtf16(path).c_str(), L"wb"); }
