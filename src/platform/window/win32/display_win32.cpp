// The desktop window on Windows: the composed 640 x 400 frame scaled to fill the window by
// window_frame's scaler, centred, black around it, and drawn band by band with
// SetDIBitsToDevice. Only the changed rectangles are composed, invalidated and painted. The
// frame holds the graphics through their palette (which a dialog dims) and the toolkit's 16
// fixed colours over them, so the pixels are 32-bit, those of a headless screenshot.
//
// windows.h defines CreateWindow and MessageBox as macros, which would rename the toolkit's
// functions of those names: it stays in this file, which knows nothing of the toolkit (the
// input events, the backend interface and the composed frame only).
#include <windows.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/screen/compose.h"
#include "platform/window/display.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textplane.h"
#include "platform/os/win32/utf16_win32.h"
#include "platform/window/window_frame.h"

namespace {

constexpr wchar_t ClassName[] = L"momiro";
constexpr UINT CloseMessage = WM_APP + 1;  // a close request from the console (Ctrl+C)

// The window's state, one record: CloseDisplay resets it.
struct Win32Window {
  HWND Handle = nullptr;
  std::vector<uint32_t> Frame = std::vector<uint32_t>(static_cast<size_t>(ScreenWidth) * ScreenHeight);  // 0x00RRGGBB
  HDC PaintDc = nullptr;  // the device context being painted, for PutBand
  int ClientW = 0, ClientH = 0;
  FramePacing Pacing;
  std::deque<InputEvent> Pending;  // what the window procedure took from the messages
  wchar_t HighSurrogate = 0;       // the first half of a typed character outside the BMP
  // Full screen: the window's place before, to go back to.
  bool FullScreen = false;
  WINDOWPLACEMENT Placement{};
  LONG_PTR WindowedStyle = 0;
};
Win32Window Win32;

void Layout() {
  RECT r{};
  GetClientRect(Win32.Handle, &r);
  Win32.ClientW = r.right - r.left;
  Win32.ClientH = r.bottom - r.top;
  LayoutPicture(Win32.ClientW, Win32.ClientH);
  Win32.Pacing.NeedsFullRedraw = true;
}

// One band of scaled pixels onto the window, one to one.
void PutBand(const uint32_t* pixels, int x, int y, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the band is stored
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(Win32.PaintDc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

void Paint() {
  // The rectangles of the update region, taken before BeginPaint empties it.
  std::vector<RECT> rects;
  if (HRGN region = CreateRectRgn(0, 0, 0, 0)) {
    if (GetUpdateRgn(Win32.Handle, region, FALSE) > NULLREGION) {
      const DWORD size = GetRegionData(region, 0, nullptr);
      std::vector<char> data(size);
      auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
      if (size && GetRegionData(region, size, rgn)) {
        const RECT* first = reinterpret_cast<const RECT*>(rgn->Buffer);
        rects.assign(first, first + rgn->rdh.nCount);
      }
    }
    DeleteObject(region);
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Win32.Handle, &ps);
  if (rects.empty()) rects.push_back(ps.rcPaint);
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const PictureFit& fit = CurrentPicture();
  const int right = fit.OffsetX + fit.Width, bottom = fit.OffsetY + fit.Height;
  const RECT margins[4] = {{0, 0, Win32.ClientW, fit.OffsetY},
                           {0, bottom, Win32.ClientW, Win32.ClientH},
                           {0, fit.OffsetY, fit.OffsetX, bottom},
                           {right, fit.OffsetY, Win32.ClientW, bottom}};
  for (const RECT& m : margins)
    if (m.right > m.left && m.bottom > m.top) FillRect(dc, &m, black);
  Win32.PaintDc = dc;
  for (const RECT& r : rects) {
    const int x0 = std::max<int>(0, r.left), y0 = std::max<int>(0, r.top);
    const int x1 = std::min<int>(Win32.ClientW, r.right), y1 = std::min<int>(Win32.ClientH, r.bottom);
    if (x1 > x0 && y1 > y0) PutScaled(Win32.Frame.data(), WindowRect{x0, y0, x1 - x0, y1 - y0}, PutBand);
  }
  Win32.PaintDc = nullptr;
  EndPaint(Win32.Handle, &ps);
}

void WindowPresent() {
  const int64_t now = static_cast<int64_t>(GetTickCount64());
  DirtyRect rects[MaxDirtyRects];
  const int count = TakeFrameRects(Win32.Pacing, now, rects);
  if (count == 0) return;
  for (int i = 0; i < count; ++i) {
    ComposeFrame(Win32.Frame.data(), rects[i]);
    const WindowRect w = PictureRect(rects[i]);
    const RECT scaled{w.X, w.Y, w.X + w.W, w.Y + w.H};
    InvalidateRect(Win32.Handle, Win32.Pacing.NeedsFullRedraw ? nullptr : &scaled, FALSE);
  }
  UpdateWindow(Win32.Handle);  // paints now, only what was invalidated
  FrameShown(Win32.Pacing, now);
}

void ToggleFullScreen() {
  if (!Win32.FullScreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    Win32.Placement.length = sizeof Win32.Placement;
    if (!GetWindowPlacement(Win32.Handle, &Win32.Placement) ||
        !GetMonitorInfoW(MonitorFromWindow(Win32.Handle, MONITOR_DEFAULTTOPRIMARY), &monitor))
      return;
    Win32.WindowedStyle = GetWindowLongPtrW(Win32.Handle, GWL_STYLE);
    SetWindowLongPtrW(Win32.Handle, GWL_STYLE, Win32.WindowedStyle & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    const RECT& m = monitor.rcMonitor;
    SetWindowPos(Win32.Handle, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    Win32.FullScreen = true;
  } else {
    SetWindowLongPtrW(Win32.Handle, GWL_STYLE, Win32.WindowedStyle);
    SetWindowPlacement(Win32.Handle, &Win32.Placement);
    SetWindowPos(Win32.Handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    Win32.FullScreen = false;
  }
  Layout();
  InvalidateRect(Win32.Handle, nullptr, FALSE);
}

int TranslateKey(WPARAM key) {
  switch (key) {
    case VK_RETURN: return KeyEnter;
    case VK_TAB: return KeyTab;
    case VK_ESCAPE: return KeyEsc;
    case VK_BACK: return KeyBackspace;
    case VK_SPACE: return KeySpace;
    case VK_LEFT: return KeyLeft;
    case VK_RIGHT: return KeyRight;
    case VK_UP: return KeyUp;
    case VK_DOWN: return KeyDown;
    case VK_HOME: return KeyHome;
    case VK_END: return KeyEnd;
    case VK_DELETE: return KeyDelete;
    case VK_F12: return KeyF12;
    case VK_F10: return KeyF10;
    default: return 0;
  }
}

void Push(const InputEvent& e) {
  Win32.Pending.push_back(e);
  Win32.Pacing.InputSinceFrame = true;
}

// A key into the toolkit's terms: false when it means nothing to it.
bool KeyDownEvent(WPARAM key, bool alt) {
  if (key == VK_F11) {
    ToggleFullScreen();
    return true;
  }
  int code = TranslateKey(key);
  if (code == KeySpace && !alt) return false;  // arrives as a typed character
  if (code == 0 && alt && key >= 'A' && key <= 'Z') code = static_cast<int>(key);
  if (code == 0) return false;
  InputEvent e;
  e.Type = InputEvent::KeyDown;
  e.KeyCode = code;
  e.Shift = GetKeyState(VK_SHIFT) < 0;
  e.Alt = alt;
  Push(e);
  return true;
}

void TypedCharacter(wchar_t c) {
  if (c >= 0xD800 && c <= 0xDBFF) {
    Win32.HighSurrogate = c;
    return;
  }
  std::wstring text;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (!Win32.HighSurrogate) return;
    text = {Win32.HighSurrogate, c};
  } else {
    text = c;
  }
  Win32.HighSurrogate = 0;
  // Enter, Tab, Esc, Backspace and control characters came as keys already.
  if (c < 0x20 || c == 0x7F) return;
  if (GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0) return;  // Alt+letter came as a key
  InputEvent e;
  e.Type = InputEvent::TextInput;
  e.Text = Utf16ToUtf8(text);
  Push(e);
}

void MouseDown(LPARAM lParam) {
  const int cx = static_cast<short>(LOWORD(lParam)), cy = static_cast<short>(HIWORD(lParam));
  int x = 0, y = 0;
  if (!WindowToScreen(cx, cy, x, y)) return;
  InputEvent e;
  e.Type = InputEvent::MouseDown;
  e.X = x;
  e.Y = y;
  Push(e);
}

void CloseRequest(bool byUser = false) {
  InputEvent e;
  e.Type = InputEvent::CloseRequest;
  e.ByUser = byUser;
  Push(e);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:  // the close button, Alt+F4
      CloseRequest(true);
      return 0;
    case CloseMessage:
      CloseRequest();  // the event loop ends the program; the window goes with it
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SIZE:
      Layout();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETMINMAXINFO: {
      RECT r{0, 0, ScreenWidth, ScreenHeight};
      AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{r.right - r.left, r.bottom - r.top};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* r = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_KEYDOWN:
      KeyDownEvent(wParam, false);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+letter is an access key; Alt+F4 and the rest stay Windows' own.
      if (wParam != VK_F4 && KeyDownEvent(wParam, true)) return 0;
      break;
    case WM_CHAR:
      TypedCharacter(static_cast<wchar_t>(wParam));
      return 0;
    case WM_SYSCHAR:
      return 0;  // taken as a key already; no menu, no beep
    case WM_LBUTTONDOWN:
      MouseDown(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Ctrl+C or closing the console the program was started from, when it has one.
BOOL WINAPI ConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
  if (Win32.Handle) PostMessageW(Win32.Handle, CloseMessage, 0, 0);
  return TRUE;
}

// Takes the messages that have come. True when they gave an event.
bool PumpMessages() {
  MSG msg;
  while (Win32.Pending.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      CloseRequest();
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return !Win32.Pending.empty();
}

// Waits for the messages and the sources' events (the loop's wake-up, the serial port's read
// under way) in the same one wait: Readable set and false returned as soon as one is set.
bool WindowWait(InputEvent& event, int64_t timeoutMs, WaitOn* sources = nullptr, int count = 0) {
  for (int i = 0; i < count; ++i) sources[i].Readable = false;
  timeoutMs = WaitForFrame(Win32.Pacing, static_cast<int64_t>(GetTickCount64()), timeoutMs);
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (SignalCloseRequested()) {
      event = InputEvent{};
      event.Type = InputEvent::CloseRequest;
      return true;
    }
    if (PumpMessages()) {
      event = std::move(Win32.Pending.front());
      Win32.Pending.pop_front();
      return true;
    }
    if (Win32.Pacing.NeedsFullRedraw) WindowPresent();  // a resize shows at once
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      const int64_t left = timeoutMs - static_cast<int64_t>(GetTickCount64() - start);
      if (left <= 0) return false;
      wait = static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
    }
    // One wait with a deadline: it ends when a message comes, a source is set (the port's
    // read has ended, the loop was woken) or the next timer is due.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
    int index[MAXIMUM_WAIT_OBJECTS - 1];
    DWORD n = 0;
    for (int i = 0; i < count && n < MAXIMUM_WAIT_OBJECTS - 1; ++i) {
      if (!sources[i].Event) continue;
      index[n] = i;
      handles[n++] = static_cast<HANDLE>(sources[i].Event);
    }
    const DWORD r = MsgWaitForMultipleObjectsEx(n, handles, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (r < WAIT_OBJECT_0 + n) {
      sources[index[r - WAIT_OBJECT_0]].Readable = true;
      return false;
    }
  }
}

// Sharp pixels on scaled monitors: the window works in the monitor's own pixels, not in
// pixels that Windows would stretch (and blur) for it. Per monitor where Windows knows it.
void BeDpiAware() {
  using ContextFn = BOOL(WINAPI*)(HANDLE);
  using AwarenessFn = HRESULT(WINAPI*)(int);
  using AwareFn = BOOL(WINAPI*)();
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (auto f = reinterpret_cast<ContextFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext"))))
      if (f(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4))))  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        return;
  }
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    if (auto f = reinterpret_cast<AwarenessFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness"))))
      if (SUCCEEDED(f(2)))  // PROCESS_PER_MONITOR_DPI_AWARE
        return;
  }
  if (HMODULE user = GetModuleHandleW(L"user32.dll"))
    if (auto f = reinterpret_cast<AwareFn>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware")))) f();
}

}  // namespace

bool UseWindowDisplay(int scale, bool fullscreen) {
  BeDpiAware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = ClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    Failed("cannot open a window: RegisterClassEx failed with error " + std::to_string(GetLastError()));
    return false;
  }
  const DWORD style = WS_OVERLAPPEDWINDOW;
  // The starting size: the largest whole-number scale whose window fits the work area, up to
  // the one asked for, or a picture between 1 and 2 (window_frame's OpeningSize).
  int w = ScreenWidth * scale, h = ScreenHeight * scale;
  RECT work{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    RECT frame{0, 0, 0, 0};  // the window's frame around an empty client area
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    OpeningSize(scale, (work.right - work.left) - (frame.right - frame.left),
                (work.bottom - work.top) - (frame.bottom - frame.top), w, h);
  }
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  Win32.Handle = CreateWindowExW(0, ClassName, Utf8ToUtf16(WindowTitle()).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!Win32.Handle) {
    Failed("cannot open a window: CreateWindowEx failed with error " + std::to_string(GetLastError()));
    return false;
  }
  SetConsoleCtrlHandler(ConsoleControl, TRUE);
  Layout();
  ShowWindow(Win32.Handle, SW_SHOWNORMAL);
  if (fullscreen) ToggleFullScreen();
  DisplayBackend backend;
  backend.WaitEvent = [](InputEvent& event, int64_t timeoutMs) { return WindowWait(event, timeoutMs); };
  backend.Present = WindowPresent;
  backend.PollEvent = [](InputEvent& event) { return WindowWait(event, 0); };
  backend.WaitEventOr = [](InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) {
    return WindowWait(event, timeoutMs, sources, count);
  };
  backend.ShowTitle = [](const std::string& title) { SetWindowTextW(Win32.Handle, Utf8ToUtf16(title).c_str()); };
  backend.CurrentScale = [] { return CurrentPicture().Scale; };
  SetDisplayBackend(backend);
  return true;
}

void CloseDisplay() {
  if (Win32.Handle) {
    SetConsoleCtrlHandler(ConsoleControl, FALSE);
    // Destroyed without being hidden first: hiding it (DestroyWindow does, for a visible
    // window) makes wine's X11 driver wait up to two seconds for a window manager to say it
    // has withdrawn the window, and with none (a bare X server, a kiosk) nobody does. The
    // style bit alone changes nothing on the screen; the window goes with DestroyWindow.
    SetWindowLongPtrW(Win32.Handle, GWL_STYLE, GetWindowLongPtrW(Win32.Handle, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
    DestroyWindow(Win32.Handle);
    Win32 = {};
    UnregisterClassW(ClassName, GetModuleHandleW(nullptr));
  }
}
