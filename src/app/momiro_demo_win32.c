/* momiro-demo.exe: the demo by double click. Starts momiro.exe of its own folder with
 * --demo and whatever it was given itself (a shortcut's --fullscreen), in the folder it was
 * started in (so the logs go where momiro.exe's own would), and ends; no console window.
 * Paths in UTF-16 throughout: the folder may well be named in Japanese. */
#include <windows.h>

#include <stdlib.h>
#include <wchar.h>

/* The command line after the program's own name, as Windows splits off argv[0]: up to the
 * closing quote when it starts with one, else up to the first blank. */
static const wchar_t* ArgumentsOf(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR unused, int show) {
  (void)instance;
  (void)previous;
  (void)unused;
  (void)show;
  DWORD size = MAX_PATH, n = 0;
  wchar_t* path = NULL;
  for (;;) {  /* long paths (\\?\...) go beyond MAX_PATH */
    wchar_t* bigger = (wchar_t*)realloc(path, (size + 16) * sizeof *path);
    if (!bigger) return 1;
    path = bigger;
    n = GetModuleFileNameW(NULL, path, size);
    if (n == 0) return 1;
    if (n < size) break;
    size *= 2;
  }
  wchar_t* slash = wcsrchr(path, L'\\');
  if (slash) slash[1] = L'\0';
  else path[0] = L'\0';
  wcscat(path, L"momiro.exe");

  const wchar_t* rest = ArgumentsOf(GetCommandLineW());
  const size_t length = wcslen(path) + wcslen(rest) + 16;
  wchar_t* command = (wchar_t*)malloc(length * sizeof *command);
  if (!command) return 1;
  swprintf(command, length, L"\"%ls\" --demo%ls%ls", path, *rest ? L" " : L"", rest);

  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(path, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    const DWORD error = GetLastError();
    wchar_t text[1024];
    swprintf(text, sizeof text / sizeof *text, L"momiro.exe を起動できません (%ls: Windows error %lu)", path,
             (unsigned long)error);
    MessageBoxW(NULL, text, L"momiro", MB_OK | MB_ICONERROR);
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
