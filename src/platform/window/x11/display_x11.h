// The direct X11 path of the posix host's window (display_x11.cpp): the one place that looks
// behind SDL at the X server, and the connection of the program's own that carries the
// frame's pixels. The SDL backend (window/sdl/) asks it; the X11 headers stay in its source,
// since they define names (Window, KeyCode, None) that clash with the toolkit's.
#pragma once

#include <cstdint>

struct SDL_Window;

// The file descriptor of the X server connection behind the window, or -1 when the window is
// not on X11 (and nothing else here is then used).
int X11ConnectionFd(SDL_Window* window);
// Whether the X server has sent events that nobody has taken yet.
bool X11EventsWaiting();
bool X11HasWindowManager();
// The frame the window manager put around the window (false: it has said nothing).
bool X11FrameExtents(int& top, int& left, int& bottom, int& right);
// The pixels' own connection: opened on a true-colour visual (false: SDL's window surface
// shows the frame), closed with the window.
bool X11OpenPresenter();
void X11ClosePresenter();
// Rectangles of the scaled frame, sent without waiting for an answer; Flush sends what is
// buffered.
void X11PutPixels(const uint32_t* pixels, int x, int y, int width, int height);
void X11FillBlack(int x, int y, int width, int height);
void X11Flush();
