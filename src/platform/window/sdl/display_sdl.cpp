// The desktop window: the composed 640 x 400 frame scaled to fill the window (window_frame's
// scaler), centred, sent straight to the X server or written into SDL's window surface, and
// only the changed rectangles sent.
#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen/compose.h"
#include "platform/window/display.h"
#include "platform/window/window_frame.h"
#include "platform/screen/textplane.h"
#include "platform/screen/graphics.h"
#include "platform/os/clock.h"
#include "platform/window/x11/display_x11.h"

namespace {

// The window's state, from UseWindowDisplay to CloseDisplay (which resets it with {}).
struct SdlWindow {
  SDL_Window* Window = nullptr;
  FramePacing Pacing;
  int ConnectionFd = -1;      // the X server connection, when the window is on X11
  bool MayHaveEvents = true;  // SDL may hold events not yet taken
  // The frame goes to the X server directly (display_x11.cpp) instead of through SDL's
  // window surface; then the window's size is the one SDL reports.
  bool OwnPresenter = false;
  int WindowW = 0, WindowH = 0;
  SDL_Surface* Surface = nullptr;  // the window surface being written, while a frame goes out
  // The window's place and size before full screen, to go back to exactly: without a window
  // manager SDL's own memory of it is taken from the configure events of the change itself.
  SDL_Rect Windowed{};
  // Full screen without a window manager, made by the program itself: nobody would act on
  // SDL's request, so the window is moved and sized over the whole display.
  bool OwnFullscreen = false;
  // The opening window must fit the work area with the frame the window manager puts
  // around it, which is known only once it has framed the window: until then
  // (OpeningScale > 0) each window event looks at it.
  int OpeningScale = 0;
  SDL_Rect OpeningArea{};
  // Started full-screen: the scale asked for, until the window is first shown as a window.
  // Its size then is the opening size (Windowed), fitted with the frame as above; the frame
  // is read from the X server until then (FrameLookUntilMs), as SDL does not learn of it.
  int FullScreenOpeningScale = 0;
  int64_t FrameLookUntilMs = 0;
  // The serial port, waited on in the same poll as the connection: a reply wakes the loop
  // at once (set during WaitEventOr).
  WaitOn* Also = nullptr;  // the sources the wait under way waits on besides the connection
  int AlsoCount = 0;
};
SdlWindow Sdl;

// The display a window goes to, for a message that none could be opened.
std::string DisplayName() {
  if (const char* name = std::getenv("DISPLAY"); name && *name) return std::string("the display ") + name;
  if (const char* name = std::getenv("WAYLAND_DISPLAY"); name && *name) return std::string("the Wayland display ") + name;
  return "the display SDL chose";
}

void Layout() {
  if (Sdl.OwnPresenter) {
    SDL_GetWindowSize(Sdl.Window, &Sdl.WindowW, &Sdl.WindowH);
  } else {
    SDL_Surface* surface = SDL_GetWindowSurface(Sdl.Window);
    if (!surface) return;
    Sdl.WindowW = surface->w;
    Sdl.WindowH = surface->h;
  }
  LayoutPicture(Sdl.WindowW, Sdl.WindowH);
  Sdl.Pacing.NeedsFullRedraw = true;
}

// The window outside the picture, black.
void ClearMargins() {
  const PictureFit& fit = CurrentPicture();
  const int right = fit.OffsetX + fit.Width, bottom = fit.OffsetY + fit.Height;
  X11FillBlack(0, 0, Sdl.WindowW, fit.OffsetY);
  X11FillBlack(0, bottom, Sdl.WindowW, Sdl.WindowH - bottom);
  X11FillBlack(0, fit.OffsetY, fit.OffsetX, bottom - fit.OffsetY);
  X11FillBlack(right, fit.OffsetY, Sdl.WindowW - right, bottom - fit.OffsetY);
}

// Writes scaled pixels into the window surface, in its own pixel format.
void PutIntoSurface(const uint32_t* pixels, int x, int y, int width, int height) {
  SDL_PixelFormat* format = Sdl.Surface->format;
  const int bpp = format->BytesPerPixel;
  const bool xrgb = bpp == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0x00FF00 && format->Bmask == 0x0000FF;
  for (int row = 0; row < height; ++row, pixels += width) {
    auto* out = reinterpret_cast<uint8_t*>(Sdl.Surface->pixels) + static_cast<size_t>(y + row) * Sdl.Surface->pitch +
                static_cast<size_t>(x) * bpp;
    if (xrgb) {
      std::memcpy(out, pixels, static_cast<size_t>(width) * 4);
      continue;
    }
    for (int i = 0; i < width; ++i) {
      const uint32_t rgb = pixels[i];
      const uint32_t pixel = SDL_MapRGB(format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      if (bpp == 4) reinterpret_cast<uint32_t*>(out)[i] = pixel;
      else if (bpp == 2) reinterpret_cast<uint16_t*>(out)[i] = static_cast<uint16_t>(pixel);
      else std::memcpy(out + i * bpp, &pixel, bpp);
    }
  }
}

void FitFrame();

[[gnu::hot]] void WindowPresent() {
  // Back from full screen, the window manager's frame comes without a window event (SDL
  // has the size it set already): it is looked for at every frame until it has come.
  if (Sdl.FrameLookUntilMs > 0) FitFrame();
  const int64_t now = MonotonicMs();
  DirtyRect rects[MaxDirtyRects];
  const int count = TakeFrameRects(Sdl.Pacing, now, rects);
  if (count == 0) return;
  if (Sdl.OwnPresenter) {
    if (Sdl.Pacing.NeedsFullRedraw) ClearMargins();
    // Each rectangle composed as it is scaled: no frame is kept beside the X server's.
    for (int i = 0; i < count; ++i) PutScaledRows(ComposeRow, PictureRect(rects[i]), X11PutPixels);
    X11Flush();
    FrameShown(Sdl.Pacing, now);
    // The frame went over a connection of its own and read nothing: events that came are
    // still on SDL's connection, where the poll sees them, and SDL's queue is as it was.
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(Sdl.Window);
  if (!surface) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (Sdl.Pacing.NeedsFullRedraw) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_Rect sent[MaxDirtyRects];
  Sdl.Surface = surface;
  for (int i = 0; i < count; ++i) {
    const WindowRect w = PictureRect(rects[i]);
    PutScaledRows(ComposeRow, w, PutIntoSurface);
    sent[i] = SDL_Rect{w.X, w.Y, w.W, w.H};
  }
  Sdl.Surface = nullptr;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (Sdl.Pacing.NeedsFullRedraw) SDL_UpdateWindowSurface(Sdl.Window);
  else SDL_UpdateWindowSurfaceRects(Sdl.Window, sent, count);
  FrameShown(Sdl.Pacing, now);
  // The frame's round trip may have brought events along, and SDL may have queued some of
  // its own. Asking SDL itself would read the connection half a dozen times over.
  Sdl.MayHaveEvents = Sdl.ConnectionFd < 0 || X11EventsWaiting() ||
                      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

int TranslateKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyEnter;
    case SDLK_TAB: return KeyTab;
    case SDLK_ESCAPE: return KeyEsc;
    case SDLK_BACKSPACE: return KeyBackspace;
    case SDLK_SPACE: return KeySpace;
    case SDLK_LEFT: return KeyLeft;
    case SDLK_RIGHT: return KeyRight;
    case SDLK_UP: return KeyUp;
    case SDLK_DOWN: return KeyDown;
    case SDLK_HOME: return KeyHome;
    case SDLK_END: return KeyEnd;
    case SDLK_DELETE: return KeyDelete;
    case SDLK_F12: return KeyF12;
    case SDLK_F10: return KeyF10;
    default: break;
  }
  return 0;
}

// Once the window manager has framed the opening window (or, started full-screen, the first
// window it comes back as): window and frame made to fit the work area, if they do not (the
// frame counted off the area the size is chosen for).
void FitFrame() {
  int top = 0, left = 0, bottom = 0, right = 0;
  const bool sdlKnows =
      SDL_GetWindowBordersSize(Sdl.Window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0;
  if (!sdlKnows) {
    if (Sdl.FrameLookUntilMs == 0) return;
    if (MonotonicMs() > Sdl.FrameLookUntilMs) {  // no frame came: the window stays as it is
      Sdl.OpeningScale = 0;
      Sdl.FrameLookUntilMs = 0;
      return;
    }
    const bool found = X11FrameExtents(top, left, bottom, right);
    Sdl.MayHaveEvents = true;  // the look read the connection: events may wait in Xlib's queue
    if (!found || top + left + bottom + right == 0) return;
  }
  // Back from full screen, the window manager confirms the change in its own time.
  if (SDL_GetWindowFlags(Sdl.Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) return;
  const int scale = Sdl.OpeningScale;
  Sdl.OpeningScale = 0;
  Sdl.FrameLookUntilMs = 0;
  int w = 0, h = 0;
  SDL_GetWindowSize(Sdl.Window, &w, &h);
  if (w + left + right <= Sdl.OpeningArea.w && h + top + bottom <= Sdl.OpeningArea.h) return;
  OpeningSize(scale, Sdl.OpeningArea.w - left - right, Sdl.OpeningArea.h - top - bottom, w, h);
  SDL_SetWindowSize(Sdl.Window, w, h);
  // SDL places the frame by the frame it knows of; knowing none, it is given the frame's place.
  const int x = Sdl.OpeningArea.x + left + (Sdl.OpeningArea.w - left - right - w) / 2;
  const int y = Sdl.OpeningArea.y + top + (Sdl.OpeningArea.h - top - bottom - h) / 2;
  SDL_SetWindowPosition(Sdl.Window, sdlKnows ? x : x - left, sdlKnows ? y : y - top);
  // SDL takes the size at once, and reports no change when the window manager confirms it.
  Layout();
}

void ToggleFullscreen() {
  Sdl.OpeningScale = 0;
  Sdl.FrameLookUntilMs = 0;
  const bool full = Sdl.OwnFullscreen || (SDL_GetWindowFlags(Sdl.Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full && Sdl.FullScreenOpeningScale == 0) {
    SDL_GetWindowPosition(Sdl.Window, &Sdl.Windowed.x, &Sdl.Windowed.y);
    SDL_GetWindowSize(Sdl.Window, &Sdl.Windowed.w, &Sdl.Windowed.h);
  }
  SDL_Rect display;
  if (!full && Sdl.ConnectionFd >= 0 && !X11HasWindowManager() &&
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(Sdl.Window)), &display) == 0) {
    Sdl.OwnFullscreen = true;
    SDL_SetWindowPosition(Sdl.Window, display.x, display.y);
    SDL_SetWindowSize(Sdl.Window, display.w, display.h);
  } else if (Sdl.OwnFullscreen) {
    Sdl.OwnFullscreen = false;
  } else {
    SDL_SetWindowFullscreen(Sdl.Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (full && Sdl.Windowed.w > 0) {
    SDL_SetWindowSize(Sdl.Window, Sdl.Windowed.w, Sdl.Windowed.h);
    SDL_SetWindowPosition(Sdl.Window, Sdl.Windowed.x, Sdl.Windowed.y);
  }
  if (full && Sdl.FullScreenOpeningScale > 0) {
    Sdl.OpeningScale = Sdl.FullScreenOpeningScale;
    Sdl.FullScreenOpeningScale = 0;
    // Without a window manager there is no frame to wait for.
    if (Sdl.ConnectionFd >= 0 && X11HasWindowManager()) Sdl.FrameLookUntilMs = MonotonicMs() + 5000;
    Sdl.MayHaveEvents = true;
  }
  Layout();
}

// One native event into the toolkit's terms; false when it means nothing to the toolkit.
bool Translate(const SDL_Event& e, InputEvent& out) {
  out = InputEvent{};
  switch (e.type) {
    case SDL_QUIT:
      out.Type = InputEvent::CloseRequest;
      return true;
    case SDL_WINDOWEVENT:
      if (Sdl.OpeningScale > 0) FitFrame();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        out.Type = InputEvent::CloseRequest;
        out.ByUser = true;
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) Layout();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Sdl.Pacing.NeedsFullRedraw = true;
      return false;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      if (key == SDLK_F11) {
        ToggleFullscreen();
        return false;
      }
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      int code = TranslateKey(key);
      if (code == KeySpace && !alt) return false;  // arrives as text input
      if (code == 0 && alt && key >= SDLK_a && key <= SDLK_z) code = 'A' + (key - SDLK_a);
      if (code == 0) return false;
      out.Type = InputEvent::KeyDown;
      out.KeyCode = code;
      out.Shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      out.Alt = alt;
      return true;
    }
    case SDL_TEXTINPUT:
      if (SDL_GetModState() & KMOD_ALT) return false;  // Alt+letter came as a key already
      out.Type = InputEvent::TextInput;
      out.Text = e.text.text;
      return true;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      int x = 0, y = 0;
      if (!WindowToScreen(e.button.x, e.button.y, x, y)) return false;
      out.Type = InputEvent::MouseDown;
      out.X = x;
      out.Y = y;
      return true;
    }
    default:
      return false;
  }
}

// Waits for the X connection to have something to read, at most timeoutMs (negative: no
// limit). One poll instead of SDL's own wait, which reads the connection over and over and
// made the waiting cost more than the measuring: a recording wakes up 25 times a second.
// True when the connection has something, or a signal came (SDL turns SIGINT and SIGTERM
// into a quit event when it is next asked).
// Sdl.Also are the loop's other sources (its wake-up, the serial port), waited on in the
// same poll.
[[gnu::hot]] bool AnySourceReadable() {
  for (int i = 0; i < Sdl.AlsoCount; ++i)
    if (Sdl.Also[i].Readable) return true;
  return false;
}

[[gnu::hot]] bool WaitForConnection(int64_t timeoutMs) {
  constexpr int Most = 8;
  pollfd p[Most + 1] = {{Sdl.ConnectionFd, POLLIN, 0}};
  int n = 1;
  for (int i = 0; i < Sdl.AlsoCount && n <= Most; ++i)
    if (Sdl.Also[i].Fd >= 0) p[n++] = pollfd{Sdl.Also[i].Fd, POLLIN, 0};
  const int ready = poll(p, static_cast<nfds_t>(n), timeoutMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeoutMs, 1 << 30)));
  bool source = false;
  for (int i = 0, k = 1; i < Sdl.AlsoCount && k < n; ++i) {
    if (Sdl.Also[i].Fd < 0) continue;
    if (p[k++].revents != 0) source = Sdl.Also[i].Readable = true;
  }
  // A source's readiness ends the wait; the connection is looked at next time.
  if (source && p[0].revents == 0) return false;
  return ready != 0;
}

[[gnu::hot]] bool WindowWait(InputEvent& event, int64_t timeoutMs) {
  const int64_t start = MonotonicMs();
  timeoutMs = WaitForFrame(Sdl.Pacing, start, timeoutMs);
  SDL_Event e;
  bool looked = false;  // the connection was looked at once in a call that may not wait
  for (;;) {
    if (SignalCloseRequested()) {
      event = InputEvent{};
      event.Type = InputEvent::CloseRequest;
      return true;
    }
    const int64_t left = timeoutMs < 0 ? -1 : timeoutMs - (MonotonicMs() - start);
    int got;
    if (Sdl.ConnectionFd >= 0) {
      // SDL is asked for events only when some may have come: after an event (SDL may hold
      // more), after a frame through SDL's surface (the X server's reply may bring events
      // along) or when the connection has something to read. A wake-up for a timer then
      // costs one poll, where SDL's own pumping cost five times as much as the whole
      // measuring.
      got = Sdl.MayHaveEvents ? SDL_PollEvent(&e) : 0;
      if (!got) {
        Sdl.MayHaveEvents = false;
        if (timeoutMs >= 0 && left <= 0) {
          // Timers that are due leave no time to wait, yet what the user did must still be
          // seen: one look at the connection, without waiting. Handlers that run back to
          // back (a box that does not answer) would otherwise shut out every click.
          if (looked || !WaitForConnection(0)) return false;
          looked = true;
          Sdl.MayHaveEvents = true;
          if (AnySourceReadable()) return false;
          continue;
        }
        if (!WaitForConnection(left)) return false;
        Sdl.MayHaveEvents = true;
        if (AnySourceReadable()) return false;
        continue;
      }
    } else if (timeoutMs < 0) {
      got = SDL_WaitEvent(&e);
    } else if (left <= 0) {
      got = SDL_PollEvent(&e);
    } else {
      got = SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(left, 1 << 30)));
    }
    if (!got) return false;
    if (Translate(e, event)) {
      Sdl.Pacing.InputSinceFrame = true;
      return true;
    }
    if (Sdl.Pacing.NeedsFullRedraw) WindowPresent();
    if (timeoutMs >= 0 && MonotonicMs() - start >= timeoutMs) return false;
  }
}

}  // namespace

bool UseWindowDisplay(int scale, bool fullscreen) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface of the video driver itself: no GPU texture behind it, so no OpenGL
  // library (tens of MiB) is loaded just to show a 640 x 400 picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the program's (display.h); SDL would only see them when pumped.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The close button's request comes as the window's event alone, so a question can answer
  // it; a quit event then means the session ends.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Xlib's input method reads the locale's whole compose table (0.4 MiB of heap, kept for
  // the run); the program takes ASCII digits and letters only, which need no composing. A
  // compose file the user named is still read.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!asked && !(x11 && *x11) && !(wayland && *wayland)) {
    Failed("cannot open a window: DISPLAY is not set (start momiro on the desktop, or set DISPLAY to the display to use)");
    return false;
  }
  // Only X11 where no Wayland display is named, so that SDL neither tries Wayland (whose
  // library complains on standard error) nor falls back on a driver that shows nothing.
  if (!asked && !(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Failed("cannot open a window on " + DisplayName() + ": " + SDL_GetError());
    SDL_Quit();  // what the attempt set up (its D-Bus connection) goes again
    return false;
  }
  // Without a display SDL falls back on its drivers that show nothing, and SDL_VIDEODRIVER
  // may name one: the program would run unseen, which is what --headless is for.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    if (asked && SDL_strcasecmp(asked, driver) == 0)
      Failed(std::string("cannot open a window: the video driver ") + driver + " (SDL_VIDEODRIVER) shows none (unset SDL_VIDEODRIVER)");
    else
      Failed("cannot open a window on " + DisplayName() + ": no display answers there");
    SDL_Quit();
    return false;
  }
  // The starting size: the largest whole-number scale that fits the work area, up to the one
  // asked for, or a picture between 1 and 2 (window_frame's OpeningSize).
  SDL_Rect usable;
  const bool knowsArea = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  int w = ScreenWidth * scale, h = ScreenHeight * scale;
  if (knowsArea) OpeningSize(scale, usable.w, usable.h, w, h);
  if (knowsArea) Sdl.Windowed = SDL_Rect{usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  Sdl.Window = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!Sdl.Window) {
    Failed("cannot open a window on " + DisplayName() + ": " + SDL_GetError());
    SDL_Quit();
    return false;
  }
  SDL_SetWindowMinimumSize(Sdl.Window, ScreenWidth, ScreenHeight);
  if (knowsArea) Sdl.OpeningArea = usable;
  if (knowsArea && !fullscreen) {
    Sdl.OpeningScale = scale;
    FitFrame();
  } else if (knowsArea) {
    Sdl.FullScreenOpeningScale = scale;
  }
  SDL_StartTextInput();
  Sdl.ConnectionFd = X11ConnectionFd(Sdl.Window);
  Sdl.OwnPresenter = Sdl.ConnectionFd >= 0 && X11OpenPresenter();
  if (fullscreen && Sdl.ConnectionFd >= 0 && !X11HasWindowManager()) {
    SDL_SetWindowFullscreen(Sdl.Window, 0);  // asked of nobody: the program's own full screen instead
    ToggleFullscreen();
  }
  Layout();
  DisplayBackend backend;
  backend.WaitEvent = WindowWait;
  backend.Present = WindowPresent;
  backend.PollEvent = [](InputEvent& event) { return WindowWait(event, 0); };
  if (Sdl.ConnectionFd >= 0) {
    backend.WaitEventOr = [](InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) {
      for (int i = 0; i < count; ++i) sources[i].Readable = false;
      Sdl.Also = sources;
      Sdl.AlsoCount = count;
      struct Done {
        ~Done() {
          Sdl.Also = nullptr;
          Sdl.AlsoCount = 0;
        }
      } done;
      return WindowWait(event, timeoutMs);
    };
  }
  backend.ShowTitle = [](const std::string& title) { SDL_SetWindowTitle(Sdl.Window, title.c_str()); };
  backend.CurrentScale = [] { return CurrentPicture().Scale; };
  SetDisplayBackend(backend);
  return true;
}

void CloseDisplay() {
  if (Sdl.Window) {
    if (Sdl.OwnPresenter) X11ClosePresenter();
    SDL_DestroyWindow(Sdl.Window);
    Sdl = {};
    SDL_Quit();
  }
}
