// How a window backend shows the frame: the picture's size and place in the window, the one
// scaler that brings the 640 x 400 frame to that size, and when a frame goes out.
//
// The picture fills the window's limiting side at any size. At a whole-number scale every
// frame pixel becomes a block of window pixels, exactly. Between them the scaler is "sharp
// bilinear": the frame as if enlarged by the next whole number with each pixel copied, then
// brought down to the window's size by each window pixel's share of the area it covers. So
// only a window pixel on an edge between two frame pixels mixes their colours; the rest keep
// the 16 colours of the screen. The weights of every window column and row are worked out
// once per window size, and only the changed rectangles are scaled, a band of rows at a time
// (the scaled picture is never kept whole).
//
// Changes made by timers are shown at most ten times a
// second (the fastest sampling rate): the readings change fifteen times a second, and each
// frame costs the window system a wake-up and a copy. What the user does is shown at once,
// and so is a window that must be drawn again whole (a resize, an expose).
#pragma once

#include <cstdint>

#include "platform/screen/graphics.h"

constexpr int64_t FrameMs = 100;  // ms between frames of timer changes, at least

// The picture in a client area of w x h: as large as fits with the screen's proportions
// (the limiting side filled, the other within a pixel of 16:10), centred. Scale is the
// whole number at or below its size (at least 1), the scale of an F12 picture.
struct PictureFit {
  int Scale = 1;
  int OffsetX = 0, OffsetY = 0;
  int Width = ScreenWidth, Height = ScreenHeight;
};
PictureFit FitPicture(int w, int h);
// Whether the picture is shown at exactly Scale, every frame pixel a whole block.
inline bool WholeScale(const PictureFit& fit) {
  return fit.Width == ScreenWidth * fit.Scale && fit.Height == ScreenHeight * fit.Scale;
}
// The client size of a window that opens at the given scale, fitting an area of areaW x areaH
// (the work area less the window's frame): the asked whole-number scale, else the largest
// whole number that fits, else, where not even 2 fits, the largest picture that does (at
// least 640 x 400).
void OpeningSize(int scale, int areaW, int areaH, int& w, int& h);

// Sets the picture's place for a client area of w x h and works out the weights for it.
// Returns the fit. Nothing is recomputed when the size is the one already set.
const PictureFit& LayoutPicture(int w, int h);
const PictureFit& CurrentPicture();
// The window rectangle (x, y, width, height; clipped to the client area) of window pixels
// that show some of the frame's rectangle r.
struct WindowRect {
  int X = 0, Y = 0, W = 0, H = 0;
};
WindowRect PictureRect(const DirtyRect& r);
// The screen pixel under the window pixel (wx, wy); false outside the picture.
bool WindowToScreen(int wx, int wy, int& x, int& y);

// Receives scaled pixels: width x height, 0x00RRGGBB, rows one after another, for (x, y) of
// the window. The pixels are valid only during the call.
using PutPixels = void (*)(const uint32_t* pixels, int x, int y, int width, int height);
// Scales the window rectangle w of the picture out of frame (640 x 400, 0x00RRGGBB) and
// hands it to put in bands of rows.
void PutScaled(const uint32_t* frame, const WindowRect& w, PutPixels put);
// Fills row[x0 .. x1] with pixels x0..x1 of frame row y (0x00RRGGBB; row holds 640).
using FrameRow = void (*)(uint32_t* row, int y, int x0, int x1);
// PutScaled with each frame row made as it is needed, every row once, so that a backend
// keeps no frame of its own (the frame composed as it is scaled: ComposeRow).
void PutScaledRows(FrameRow source, const WindowRect& w, PutPixels put);

struct FramePacing {
  bool NeedsFullRedraw = true;  // the whole window must be drawn again
  bool InputSinceFrame = true;  // the user did something since the last frame
  bool FramePending = false;    // a change waits for its frame
  int64_t LastFrameMs = 0;      // the backend's own ms clock, when the last frame went out
};

// The rectangles of the frame due at nowMs: the whole screen when it must be drawn whole,
// else what changed (the text plane brought up to date first). Returns their count; 0 when
// nothing changed, or when the frame is not yet due (the changes stay recorded and
// FramePending is set).
int TakeFrameRects(FramePacing& pacing, int64_t nowMs, DirtyRect* rects);
// The frame taken went out.
void FrameShown(FramePacing& pacing, int64_t nowMs);
// A wait of timeoutMs (negative: without limit) cut short so that a pending frame is shown
// with the next timer's changes, or at the latest one frame time late.
int64_t WaitForFrame(const FramePacing& pacing, int64_t nowMs, int64_t timeoutMs);
