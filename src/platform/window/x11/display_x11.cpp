// The one place that looks behind SDL at the X server. The window backend waits on SDL's
// connection with a single poll, and on a true-colour visual it sends the changed rectangles
// itself, over a connection of its own: SDL's window surface waits for the X server after
// every update, and Xlib's flush reads the connection twice more after writing. On a virtual
// machine each of those system calls costs as much as composing a frame. The X11 headers
// define names (Window, KeyCode, None) that clash with the toolkit's, so they stay in this
// file.
#include "platform/window/x11/display_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// What this file keeps of the window, from X11ConnectionFd to X11ClosePresenter (which
// resets it with {}).
struct X11Window {
  Display* Connection = nullptr;  // SDL's: its events
  ::Window Target = 0;
  // The pixels' own connection. Nothing is read from it but the errors xcb happens to take
  // in while writing, so flushing it is a single write, and SDL's events stay on SDL's
  // connection for the poll to see.
  xcb_connection_t* Painter = nullptr;
  xcb_gcontext_t Pen = 0;  // foreground black, for the margins
  uint32_t MaxRequestBytes = 0;
  uint8_t PixelDepth = 0;
};
X11Window X11;

}  // namespace

int X11ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  X11.Connection = info.info.x11.display;
  X11.Target = info.info.x11.window;
  return ConnectionNumber(X11.Connection);
}

// Whether the X server has sent events that nobody has taken yet: those that came while a
// request was being written and those waiting on the connection, at the cost of one read
// that does not block.
bool X11EventsWaiting() { return X11.Connection && XEventsQueued(X11.Connection, QueuedAfterReading) > 0; }

// The window named by the _NET_SUPPORTING_WM_CHECK property of w, or 0.
::Window SupportingWindow(::Window w) {
  const Atom check = XInternAtom(X11.Connection, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return 0;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window found = 0;
  if (XGetWindowProperty(X11.Connection, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    found = *reinterpret_cast<::Window*>(data);
  if (data) XFree(data);
  return found;
}

// Whether a window manager that follows the desktop conventions runs: it names its own
// window on the root window, and that window names itself (a property left behind by a
// manager that ended names nothing that points back).
bool X11HasWindowManager() {
  if (!X11.Connection) return true;
  const ::Window w = SupportingWindow(DefaultRootWindow(X11.Connection));
  return w != 0 && SupportingWindow(w) == w;
}

// The frame the window manager put around the window, as it last said (_NET_FRAME_EXTENTS):
// false when it has said nothing. SDL's own copy of it is taken only from the events of the
// first framing, and stays empty for a window that opened full-screen.
bool X11FrameExtents(int& top, int& left, int& bottom, int& right) {
  if (!X11.Connection || !X11.Target) return false;
  const Atom extents = XInternAtom(X11.Connection, "_NET_FRAME_EXTENTS", True);
  if (extents == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(X11.Connection, X11.Target, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && count == 4) {
    const long* v = reinterpret_cast<const long*>(data);  // left, right, top, bottom
    left = static_cast<int>(v[0]);
    right = static_cast<int>(v[1]);
    top = static_cast<int>(v[2]);
    bottom = static_cast<int>(v[3]);
    found = true;
  }
  if (data) XFree(data);
  return found;
}

// Takes over showing the frame when the window's pixels are 32-bit 0x00RRGGBB, the layout
// the frame is composed in; false leaves it to SDL.
bool X11OpenPresenter() {
  if (!X11.Connection || !X11.Target) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(X11.Connection, X11.Target, &attributes) || !attributes.visual) return false;
  Visual* visual = attributes.visual;
  // A direct-colour visual (Xvfb's) is drawn the same way, as SDL draws it. Depth 24 only:
  // on a 32-bit visual the unused top byte would be taken for transparency.
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || attributes.depth != 24 ||
      visual->red_mask != 0xFF0000 || visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
    return false;
  // The image format for the depth must be 32 bits a pixel, or the rows would not be ours.
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(X11.Connection, &formats);
  bool fits = false;
  for (int i = 0; i < formats; ++i)
    if (list[i].depth == attributes.depth) fits = list[i].bits_per_pixel == 32 && list[i].scanline_pad == 32;
  if (list) XFree(list);
  if (!fits || ImageByteOrder(X11.Connection) != LSBFirst) return false;

  X11.Painter = xcb_connect(DisplayString(X11.Connection), nullptr);
  if (xcb_connection_has_error(X11.Painter)) {
    xcb_disconnect(X11.Painter);
    X11.Painter = nullptr;
    return false;
  }
  // In 4-byte units; asking turns on big requests where the server has them (a round trip,
  // once).
  X11.MaxRequestBytes = xcb_get_maximum_request_length(X11.Painter) * 4;
  X11.Pen = xcb_generate_id(X11.Painter);
  const uint32_t black = 0;
  xcb_create_gc(X11.Painter, X11.Pen, static_cast<xcb_drawable_t>(X11.Target), XCB_GC_FOREGROUND, &black);
  X11.PixelDepth = static_cast<uint8_t>(attributes.depth);
  return true;
}

void X11ClosePresenter() {
  if (X11.Painter) {
    xcb_free_gc(X11.Painter, X11.Pen);
    xcb_disconnect(X11.Painter);
  }
  X11 = {};
}

// Sends width x height pixels (0x00RRGGBB, rows one after another) to (x, y) of the window,
// in bands that each fit one request. xcb has copied or written them out when it returns,
// and nothing waits for the server.
[[gnu::hot]] void X11PutPixels(const uint32_t* pixels, int x, int y, int width, int height) {
  if (!X11.Painter || width <= 0 || height <= 0) return;
  constexpr uint32_t HeaderBytes = 32;  // a put-image request's header, big-request form
  const uint32_t rowBytes = static_cast<uint32_t>(width) * 4;
  const int band = static_cast<int>(std::max<uint32_t>(1, (X11.MaxRequestBytes - HeaderBytes) / rowBytes));
  for (int row = 0; row < height; row += band) {
    const int rows = std::min(band, height - row);
    xcb_put_image(X11.Painter, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(X11.Target), X11.Pen,
                  static_cast<uint16_t>(width), static_cast<uint16_t>(rows), static_cast<int16_t>(x),
                  static_cast<int16_t>(y + row), 0, X11.PixelDepth, rowBytes * static_cast<uint32_t>(rows),
                  reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(row) * width));
  }
}

void X11FillBlack(int x, int y, int width, int height) {
  if (!X11.Painter || width <= 0 || height <= 0) return;
  const xcb_rectangle_t r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height)};
  xcb_poly_fill_rectangle(X11.Painter, static_cast<xcb_drawable_t>(X11.Target), X11.Pen, 1, &r);
}

// Sends what is buffered. An error the server sent back (a window already gone, at the end)
// is dropped if xcb has read it; none is waited for.
[[gnu::hot]] void X11Flush() {
  if (!X11.Painter) return;
  xcb_flush(X11.Painter);
  while (xcb_generic_event_t* e = xcb_poll_for_queued_event(X11.Painter)) std::free(e);
}
