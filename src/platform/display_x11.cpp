// The one place that looks behind SDL at the X server connection. The window backend waits
// on the connection with a single poll, and on a true-colour visual it sends the changed
// rectangles itself: SDL's window surface waits for the X server after every update, and
// on a virtual machine that one wait cost as much as all of a frame's drawing. The X11
// headers define names (Window, KeyCode, None) that clash with the toolkit's, so they stay
// in this file.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace {

Display* Connection = nullptr;
::Window Target = 0;
GC Pen = nullptr;
Visual* PixelVisual = nullptr;
int PixelDepth = 0;

}  // namespace

int X11ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  Connection = info.info.x11.display;
  Target = info.info.x11.window;
  return ConnectionNumber(Connection);
}

// Whether the X server has sent events that nobody has taken yet: those that came while a
// request was being written and those waiting on the connection, at the cost of one read
// that does not block.
bool X11EventsWaiting() { return Connection && XEventsQueued(Connection, QueuedAfterReading) > 0; }

// Takes over showing the frame when the window's pixels are 32-bit 0x00RRGGBB, the layout
// the frame is composed in; false leaves it to SDL.
bool X11OpenPresenter() {
  if (!Connection || !Target) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(Connection, Target, &attributes) || !attributes.visual) return false;
  Visual* visual = attributes.visual;
  // A direct-colour visual (Xvfb's) is drawn the same way, as SDL draws it. Depth 24 only:
  // on a 32-bit visual the unused top byte would be taken for transparency.
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || attributes.depth != 24 ||
      visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
    return false;
  // The image format for the depth must be 32 bits a pixel, or the rows would not be ours.
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(Connection, &formats);
  bool fits = false;
  for (int i = 0; i < formats; ++i)
    if (list[i].depth == attributes.depth) fits = list[i].bits_per_pixel == 32;
  if (list) XFree(list);
  if (!fits || ImageByteOrder(Connection) != LSBFirst) return false;
  Pen = XCreateGC(Connection, Target, 0, nullptr);
  if (!Pen) return false;
  PixelVisual = visual;
  PixelDepth = attributes.depth;
  return true;
}

void X11ClosePresenter() {
  if (Connection && Pen) XFreeGC(Connection, Pen);
  Pen = nullptr;
  Connection = nullptr;
  Target = 0;
}

// Sends width x height pixels (0x00RRGGBB rows, pitch pixels apart) to (x, y) of the window.
// Xlib copies them out before it returns, and nothing waits for the server.
void X11PutPixels(const uint32_t* pixels, int pitch, int x, int y, int width, int height) {
  if (!Pen || width <= 0 || height <= 0) return;
  XImage* image = XCreateImage(Connection, PixelVisual, static_cast<unsigned>(PixelDepth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, pitch * 4);
  if (!image) return;
  XPutImage(Connection, Target, Pen, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  image->data = nullptr;  // the pixels stay the caller's
  XDestroyImage(image);
}

void X11FillBlack(int x, int y, int width, int height) {
  if (!Pen || width <= 0 || height <= 0) return;
  XSetForeground(Connection, Pen, 0);
  XFillRectangle(Connection, Target, Pen, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// Sends what is buffered; true when events came in meanwhile (Xlib reads what is waiting
// as part of flushing, so asking again would only read the connection once more).
bool X11Flush() {
  if (!Pen) return false;
  XFlush(Connection);
  return XQLength(Connection) > 0;
}
