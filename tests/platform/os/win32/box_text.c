/* Prints the texts of the message box titled "momiro" (its static controls), one a line, in
   UTF-8: the test of an ending error reads what the box says to the teacher. Exits 1 when
   there is no such box. */
#include <stdio.h>
#include <windows.h>

static BOOL CALLBACK PrintText(HWND control, LPARAM unused) {
  (void)unused;
  wchar_t kind[32];
  GetClassNameW(control, kind, 32);
  if (lstrcmpiW(kind, L"Static") != 0) return TRUE;
  wchar_t text[4096];
  const LRESULT n = SendMessageW(control, WM_GETTEXT, 4096, (LPARAM)text);
  if (n <= 0) return TRUE;
  char utf8[16384];
  const int m = WideCharToMultiByte(CP_UTF8, 0, text, (int)n, utf8, (int)sizeof utf8, NULL, NULL);
  fwrite(utf8, 1, (size_t)m, stdout);
  fputc('\n', stdout);
  return TRUE;
}

int main(void) {
  const HWND box = FindWindowW(L"#32770", L"momiro");
  if (!box) return 1;
  EnumChildWindows(box, PrintText, 0);
  return 0;
}
