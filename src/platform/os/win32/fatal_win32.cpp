#include <windows.h>

#include <string>

#include "platform/os/fatal.h"
#include "platform/os/win32/utf16_win32.h"

namespace {

// A redirected stream (a file, a pipe: a test, a batch file) is read by someone.
bool StreamKept(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(h);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}
bool StandardErrorKept() { return StreamKept(STD_ERROR_HANDLE); }

}  // namespace

// The standard streams took the console of a command prompt before main when there was one
// (stdio_win32.cpp); a double click leaves none to attach to.
void ShowFatalWhereUnseen(const std::string& line) {
  if (GetConsoleWindow() != nullptr || StandardErrorKept()) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    // Standard error went to NUL: the prompt's console gets the line instead.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      const std::wstring text = Utf8ToUtf16(line + "\r\n");
      DWORD written = 0;
      WriteConsoleW(console, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(console);
    }
    return;
  }
  MessageBoxW(nullptr, Utf8ToUtf16(line).c_str(), L"momiro", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// Standard output took the console of a command prompt before main when there was one
// (stdio_win32.cpp), and the text went there.
void ShowOutputWhereUnseen(const std::string& text) {
  if (GetConsoleWindow() != nullptr || StreamKept(STD_OUTPUT_HANDLE)) return;
  MessageBoxW(nullptr, Utf8ToUtf16(text).c_str(), L"momiro", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
