// The one place that looks behind SDL at the X server connection, so that the window backend
// can wait on it with a single poll. The X11 headers define names (Window, KeyCode, None)
// that clash with the toolkit's, so they stay in this file.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {
Display* Connection = nullptr;
}

int X11ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  Connection = info.info.x11.display;
  return ConnectionNumber(Connection);
}

// Whether the X server has sent events that nobody has taken yet: those a reply brought
// along and those waiting on the connection, at the cost of one read that does not block.
bool X11EventsWaiting() { return Connection && XEventsQueued(Connection, QueuedAfterReading) > 0; }
