/*
 * Splits the process's UTF-16 command line anew and returns the arguments as UTF-8.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/os/arguments.h"
#include "platform/os/win32/utf16_win32.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf16ToUtf8(wide[i]));
  // The strings share the array's block, so one free releases all.
  LocalFree(wide);
  return args;
}
