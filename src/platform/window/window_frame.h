// How a window backend shows the frame: the picture's whole-number scale and place in the
// window, and when a frame goes out.
//
// Changes made by timers are shown at most ten times a
// second (the fastest sampling rate): the readings change fifteen times a second, and each
// frame costs the window system a wake-up and a copy. What the user does is shown at once,
// and so is a window that must be drawn again whole (a resize, an expose).
#pragma once

#include <cstdint>

#include "platform/screen/graphics.h"

constexpr int64_t FrameMs = 100;  // ms between frames of timer changes, at least

// The largest whole-number scale at which the 640 x 400 picture fits a client area of w x h
// (at least 1), and the offsets that centre it.
struct PictureFit {
  int Scale = 1;
  int OffsetX = 0, OffsetY = 0;
};
PictureFit FitPicture(int w, int h);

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
