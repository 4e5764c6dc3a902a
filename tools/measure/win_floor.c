/* The least a Windows program can do for momiro's job, for tools/measure/measure_live.sh to measure
 * momiro.exe against under wine (wine's own cost is then in both):
 *   win-floor --idle MS             an empty window, woken every MS ms by a pair of timers
 *                                   as momiro's two reading timers wake it (the floor of a
 *                                   window with timers);
 *   win-floor DEVICE [TEMP_MS PRESS_MS]
 *                                   the same window on the box's port (COMn, or a Unix device
 *                                   path such as a pseudo-terminal of momiro-box), opened raw
 *                                   at 9600 8N1 for overlapped calls: the box identified once
 *                                   (three zero bytes, 0xFF, six bytes back), then every
 *                                   TEMP_MS ms the temperature and every PRESS_MS ms the
 *                                   pressure command (64 and 64 by default), each one-byte
 *                                   reply waited for in the one MsgWaitForMultipleObjectsEx
 *                                   with the window's messages: no drawing, no files.
 * It runs until it is killed. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HANDLE port = INVALID_HANDLE_VALUE;
static OVERLAPPED rd, wr;

static int64_t now_ms(void) { return (int64_t)GetTickCount64(); }

static void pump(void) {
  MSG msg;
  while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

/* Waits until the deadline for the messages and, when given, the port's read. 1: the read
 * ended. */
static int wait_until(int64_t deadline, HANDLE read_event) {
  for (;;) {
    pump();
    const int64_t left = deadline - now_ms();
    if (left <= 0) return 0;
    const DWORD woke = MsgWaitForMultipleObjectsEx(read_event ? 1 : 0, &read_event, (DWORD)left, QS_ALLINPUT,
                                                   MWMO_INPUTAVAILABLE);
    if (read_event && woke == WAIT_OBJECT_0) return 1;
  }
}

/* One byte within wait_ms, or -1. */
static int reply(int wait_ms) {
  uint8_t b = 0;
  DWORD got = 0;
  if (!ReadFile(port, &b, 1, &got, &rd)) {
    if (GetLastError() != ERROR_IO_PENDING) return -1;
    if (!wait_until(now_ms() + wait_ms, rd.hEvent)) {
      CancelIo(port);
      GetOverlappedResult(port, &rd, &got, TRUE);
      return -1;
    }
    if (!GetOverlappedResult(port, &rd, &got, FALSE)) return -1;
  }
  return got == 1 ? b : -1;
}

static int send_bytes(const uint8_t* bytes, DWORD n) {
  DWORD done = 0;
  if (!WriteFile(port, bytes, n, &done, &wr) &&
      (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port, &wr, &done, TRUE)))
    return 0;
  return done == n;
}

static void ask(uint8_t command) {
  if (send_bytes(&command, 1)) reply(250);
}

static int open_port(const char* device) {
  wchar_t name[512];
  char path[480];
  /* A Unix path is the device of wine's drive Z:. */
  if (device[0] == '/') {
    snprintf(path, sizeof path, "\\\\.\\Z:%s", device);
    for (char* c = path; *c; ++c)
      if (*c == '/') *c = '\\';
  } else {
    snprintf(path, sizeof path, "\\\\.\\%s", device);
  }
  MultiByteToWideChar(CP_UTF8, 0, path, -1, name, 512);
  port = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, NULL);
  if (port == INVALID_HANDLE_VALUE) return 0;
  DCB dcb;
  memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(port, &dcb)) {
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutX = dcb.fInX = dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
    SetCommState(port, &dcb);
  }
  COMMTIMEOUTS t;
  memset(&t, 0, sizeof t);
  t.WriteTotalTimeoutConstant = 1000;
  SetCommTimeouts(port, &t);
  rd.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
  wr.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
  return 1;
}

static void open_window(void) {
  WNDCLASSEXW wc;
  memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(NULL);
  wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszClassName = L"win-floor";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, L"win-floor", L"win-floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 1296,
                           839, NULL, NULL, wc.hInstance, NULL);
  ShowWindow(w, SW_SHOWNORMAL);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)instance, (void)previous, (void)command, (void)show;
  const int argc = __argc;
  char** argv = __argv;
  const int idle = argc == 3 && strcmp(argv[1], "--idle") == 0;
  if (!idle && argc != 2 && argc != 4) {
    fprintf(stderr, "usage: win-floor --idle MS | win-floor DEVICE [TEMP_MS PRESS_MS]\n");
    return 2;
  }
  const int temp_ms = idle ? atoi(argv[2]) : argc == 4 ? atoi(argv[2]) : 64;
  const int press_ms = idle ? temp_ms : argc == 4 ? atoi(argv[3]) : 64;
  open_window();
  if (!idle) {
    if (!open_port(argv[1])) {
      fprintf(stderr, "%s: cannot open it (error %lu)\n", argv[1], GetLastError());
      return 1;
    }
    const uint8_t opening[] = {0x00, 0x00, 0x00, 0xFF};
    if (!send_bytes(opening, sizeof opening)) return 1;
    for (int i = 0; i < 6; ++i)
      if (reply(250) < 0) break;
  }
  int64_t next_temp = now_ms() + temp_ms, next_press = now_ms() + press_ms;
  for (;;) {
    wait_until(next_temp < next_press ? next_temp : next_press, NULL);
    const int64_t now = now_ms();
    if (now >= next_temp) {
      if (!idle) ask(0xF2);
      next_temp += temp_ms;
    }
    if (now >= next_press) {
      if (!idle) ask(0xF3);
      next_press += press_ms;
    }
  }
}
