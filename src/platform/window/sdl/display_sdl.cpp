// The desktop window: the composed 640 x 400 frame scaled by a whole number, centred in the
// window, written straight into the window surface, and only the changed rectangles sent.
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

// The file descriptor of the X server connection behind the window, or -1 when the window is
// not on X11 (display_x11.cpp: the X11 headers stay out of this file).
int X11ConnectionFd(SDL_Window* window);
bool X11EventsWaiting();
bool X11OpenPresenter();
void X11ClosePresenter();
void X11PutPixels(const uint32_t* pixels, int x, int y, int width, int height);
void X11FillBlack(int x, int y, int width, int height);
void X11Flush();

namespace {

SDL_Window* Window = nullptr;
std::vector<uint32_t> Frame(ScreenWidth* ScreenHeight);
int Scale = 1;         // current whole-number scale of the picture in the window
int OffsetX = 0, OffsetY = 0;
FramePacing Pacing;
int ConnectionFd = -1;  // the X server connection, when the window is on X11
bool MayHaveEvents = true;  // SDL may hold events not yet taken
// The frame goes to the X server directly (display_x11.cpp) instead of through SDL's
// window surface; then the window's size is the one SDL reports.
bool OwnPresenter = false;
int WindowW = 0, WindowH = 0;
std::vector<uint32_t> Scaled;  // one rectangle of the frame at the window's scale

// The display a window goes to, for a message that none could be opened.
std::string DisplayName() {
  if (const char* name = std::getenv("DISPLAY"); name && *name) return std::string("the display ") + name;
  if (const char* name = std::getenv("WAYLAND_DISPLAY"); name && *name) return std::string("the Wayland display ") + name;
  return "the display SDL chose";
}

void Layout() {
  if (OwnPresenter) {
    SDL_GetWindowSize(Window, &WindowW, &WindowH);
  } else {
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    if (!surface) return;
    WindowW = surface->w;
    WindowH = surface->h;
  }
  const PictureFit fit = FitPicture(WindowW, WindowH);
  Scale = fit.Scale;
  OffsetX = fit.OffsetX;
  OffsetY = fit.OffsetY;
  Pacing.NeedsFullRedraw = true;
}

// Sends the frame's rectangle at the current scale, clipped to the window, in bands of at
// most ScaledLimit pixels: a window made huge costs no more memory than a small one.
constexpr size_t ScaledLimit = size_t{1} << 20;  // 4 MiB, a full frame at scale 2

void PutScaled(const DirtyRect& r) {
  const int x0 = std::max(0, OffsetX + r.X0 * Scale), y0 = std::max(0, OffsetY + r.Y0 * Scale);
  const int x1 = std::min(WindowW, OffsetX + (r.X1 + 1) * Scale);  // exclusive
  const int y1 = std::min(WindowH, OffsetY + (r.Y1 + 1) * Scale);
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return;
  const int band = static_cast<int>(std::max<size_t>(1, ScaledLimit / static_cast<size_t>(w)));
  for (int top = y0; top < y1; top += band) {
    const int bottom = std::min(y1, top + band);
    Scaled.resize(static_cast<size_t>(w) * (bottom - top));
    for (int ty = top; ty < bottom; ++ty) {
      uint32_t* out = &Scaled[static_cast<size_t>(ty - top) * w];
      const int sy = (ty - OffsetY) / Scale;
      if ((ty - OffsetY) % Scale != 0 && ty > top) {  // the row above, once more
        std::memcpy(out, out - w, static_cast<size_t>(w) * sizeof *out);
        continue;
      }
      const uint32_t* src = &Frame[static_cast<size_t>(sy) * ScreenWidth];
      for (int tx = x0; tx < x1; ++tx) out[tx - x0] = src[(tx - OffsetX) / Scale];
    }
    X11PutPixels(Scaled.data(), x0, top, w, bottom - top);
  }
}

// The window outside the picture, black.
void ClearMargins() {
  const int right = OffsetX + ScreenWidth * Scale, bottom = OffsetY + ScreenHeight * Scale;
  X11FillBlack(0, 0, WindowW, OffsetY);
  X11FillBlack(0, bottom, WindowW, WindowH - bottom);
  X11FillBlack(0, OffsetY, OffsetX, bottom - OffsetY);
  X11FillBlack(right, OffsetY, WindowW - right, bottom - OffsetY);
}

// Writes the frame's rectangle into the surface at the current scale: each source row is
// scaled once and the copies below it are taken from it.
void Blit(SDL_Surface* surface, const DirtyRect& r) {
  SDL_PixelFormat* format = surface->format;
  const int bpp = format->BytesPerPixel;
  const bool xrgb = bpp == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0x00FF00 && format->Bmask == 0x0000FF;
  const int tx0 = std::max(0, OffsetX + r.X0 * Scale);
  const int tx1 = std::min(surface->w, OffsetX + (r.X1 + 1) * Scale);  // exclusive
  if (tx1 <= tx0) return;
  for (int y = r.Y0; y <= r.Y1; ++y) {
    const uint32_t* src = &Frame[static_cast<size_t>(y) * ScreenWidth];
    const int ty = OffsetY + y * Scale;
    if (ty < 0 || ty + Scale > surface->h) continue;
    auto* first = reinterpret_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(ty) * surface->pitch;
    for (int tx = tx0; tx < tx1; ++tx) {
      const uint32_t rgb = src[(tx - OffsetX) / Scale];
      const uint32_t pixel = xrgb ? rgb : SDL_MapRGB(format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      if (bpp == 4) reinterpret_cast<uint32_t*>(first)[tx] = pixel;
      else if (bpp == 2) reinterpret_cast<uint16_t*>(first)[tx] = static_cast<uint16_t>(pixel);
      else std::memcpy(first + tx * bpp, &pixel, bpp);
    }
    for (int sy = 1; sy < Scale; ++sy)
      std::memcpy(first + static_cast<size_t>(sy) * surface->pitch + tx0 * bpp, first + tx0 * bpp,
                  static_cast<size_t>(tx1 - tx0) * bpp);
  }
}

void WindowPresent() {
  const int64_t now = static_cast<int64_t>(SDL_GetTicks64());
  DirtyRect rects[MaxDirtyRects];
  const int count = TakeFrameRects(Pacing, now, rects);
  if (count == 0) return;
  if (OwnPresenter) {
    if (Pacing.NeedsFullRedraw) ClearMargins();
    for (int i = 0; i < count; ++i) {
      ComposeFrame(Frame.data(), rects[i]);
      PutScaled(rects[i]);
    }
    X11Flush();
    FrameShown(Pacing, now);
    // The frame went over a connection of its own and read nothing: events that came are
    // still on SDL's connection, where the poll sees them, and SDL's queue is as it was.
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (!surface) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (Pacing.NeedsFullRedraw) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_Rect sent[MaxDirtyRects];
  for (int i = 0; i < count; ++i) {
    const DirtyRect& r = rects[i];
    ComposeFrame(Frame.data(), r);
    Blit(surface, r);
    sent[i] = SDL_Rect{OffsetX + r.X0 * Scale, OffsetY + r.Y0 * Scale, (r.X1 - r.X0 + 1) * Scale,
                       (r.Y1 - r.Y0 + 1) * Scale};
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (Pacing.NeedsFullRedraw) SDL_UpdateWindowSurface(Window);
  else SDL_UpdateWindowSurfaceRects(Window, sent, count);
  FrameShown(Pacing, now);
  // The frame's round trip may have brought events along, and SDL may have queued some of
  // its own. Asking SDL itself would read the connection half a dozen times over.
  MayHaveEvents = ConnectionFd < 0 || X11EventsWaiting() ||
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
    default: break;
  }
  return 0;
}

void ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        out.Type = InputEvent::CloseRequest;
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) Layout();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Pacing.NeedsFullRedraw = true;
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
      const int x = (e.button.x - OffsetX) / std::max(1, Scale);
      const int y = (e.button.y - OffsetY) / std::max(1, Scale);
      if (e.button.x < OffsetX || e.button.y < OffsetY || x >= ScreenWidth || y >= ScreenHeight) return false;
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
// Also is the serial port, waited on in the same poll: a reply wakes the loop at once.
WaitOn* Also = nullptr;

bool WaitForConnection(int64_t timeoutMs) {
  pollfd p[2] = {{ConnectionFd, POLLIN, 0}, {Also ? Also->Fd : -1, POLLIN, 0}};
  const int ready = poll(p, Also ? 2 : 1, timeoutMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeoutMs, 1 << 30)));
  if (Also && p[1].revents != 0) {
    Also->Readable = true;
    // The port's byte ends the wait; the connection is looked at next time.
    if (p[0].revents == 0) return false;
  }
  return ready != 0;
}

bool WindowWait(InputEvent& event, int64_t timeoutMs) {
  timeoutMs = WaitForFrame(Pacing, static_cast<int64_t>(SDL_GetTicks64()), timeoutMs);
  SDL_Event e;
  const Uint32 start = SDL_GetTicks();
  bool looked = false;  // the connection was looked at once in a call that may not wait
  for (;;) {
    if (SignalCloseRequested()) {
      event = InputEvent{};
      event.Type = InputEvent::CloseRequest;
      return true;
    }
    const int64_t left = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int64_t>(SDL_GetTicks() - start);
    int got;
    if (ConnectionFd >= 0) {
      // SDL is asked for events only when some may have come: after an event (SDL may hold
      // more), after a frame through SDL's surface (the X server's reply may bring events
      // along) or when the connection has something to read. A wake-up for a timer then
      // costs one poll, where SDL's own pumping cost five times as much as the whole
      // measuring.
      got = MayHaveEvents ? SDL_PollEvent(&e) : 0;
      if (!got) {
        MayHaveEvents = false;
        if (timeoutMs >= 0 && left <= 0) {
          // Timers that are due leave no time to wait, yet what the user did must still be
          // seen: one look at the connection, without waiting. Handlers that run back to
          // back (a box that does not answer) would otherwise shut out every click.
          if (looked || !WaitForConnection(0)) return false;
          looked = true;
          MayHaveEvents = true;
          if (Also && Also->Readable) return false;
          continue;
        }
        if (!WaitForConnection(left)) return false;
        MayHaveEvents = true;
        if (Also && Also->Readable) return false;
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
      Pacing.InputSinceFrame = true;
      return true;
    }
    if (Pacing.NeedsFullRedraw) WindowPresent();
    if (timeoutMs >= 0 && static_cast<int64_t>(SDL_GetTicks() - start) >= timeoutMs) return false;
  }
}

}  // namespace

bool UseWindowDisplay(int scale, bool fullscreen, std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface of the video driver itself: no GPU texture behind it, so no OpenGL
  // library (tens of MiB) is loaded just to show a 640 x 400 picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the program's (display.h); SDL would only see them when pumped.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!asked && !(x11 && *x11) && !(wayland && *wayland)) {
    error = "cannot open a window: DISPLAY is not set";
    return false;
  }
  // Only X11 where no Wayland display is named, so that SDL neither tries Wayland (whose
  // library complains on standard error) nor falls back on a driver that shows nothing.
  if (!asked && !(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = "cannot open a window on " + DisplayName() + ": " + SDL_GetError();
    SDL_Quit();  // what the attempt set up (its D-Bus connection) goes again
    return false;
  }
  // Without a display SDL falls back on its drivers that show nothing: the program would
  // run unseen. Only asked for by name (SDL_VIDEODRIVER) are they a window.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strcmp(asked, driver) == 0)) {
    error = "cannot open a window on " + DisplayName() + ": no display answers there";
    SDL_Quit();
    return false;
  }
  // The starting scale is the largest that fits the screen, up to the one asked for.
  SDL_Rect usable;
  if (!fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (ScreenWidth * scale > usable.w || ScreenHeight * scale > usable.h)) --scale;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  Window = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            ScreenWidth * scale, ScreenHeight * scale, flags);
  if (!Window) {
    error = "cannot open a window on " + DisplayName() + ": " + SDL_GetError();
    SDL_Quit();
    return false;
  }
  SDL_SetWindowMinimumSize(Window, ScreenWidth, ScreenHeight);
  SDL_StartTextInput();
  ConnectionFd = X11ConnectionFd(Window);
  OwnPresenter = ConnectionFd >= 0 && X11OpenPresenter();
  Layout();
  DisplayBackend backend;
  backend.WaitEvent = WindowWait;
  backend.Present = WindowPresent;
  backend.PollEvent = [](InputEvent& event) { return WindowWait(event, 0); };
  if (ConnectionFd >= 0) {
    backend.WaitEventOr = [](InputEvent& event, int64_t timeoutMs, WaitOn& also) {
      Also = also.Fd >= 0 ? &also : nullptr;
      struct Done {
        ~Done() { Also = nullptr; }
      } done;
      return WindowWait(event, timeoutMs);
    };
  }
  backend.ShowTitle = [](const std::string& title) { SDL_SetWindowTitle(Window, title.c_str()); };
  backend.CurrentScale = [] { return Scale; };
  SetDisplayBackend(backend);
  return true;
}

void CloseDisplay() {
  if (Window) {
    if (OwnPresenter) X11ClosePresenter();
    OwnPresenter = false;
    SDL_DestroyWindow(Window);
    Window = nullptr;
    SDL_Quit();
  }
}
