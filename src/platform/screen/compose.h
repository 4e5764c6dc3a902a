// The frame as the user sees it: the graphics through the palette, the text plane over it.
// The window backend presents it and the pictures save it, so what a test sees is what a
// pupil sees.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen/graphics.h"

// Writes the pixels of rect (640 x 400 coordinates) into frame, a 640 x 400 buffer of
// 0x00RRGGBB values. A 4-bit intensity k shows as 17 x k.
void ComposeFrame(uint32_t* frame, const DirtyRect& rect);
// Pixels x0..x1 of row y of the frame into out[x0 .. x1] (out is a row of 640), for a backend
// that composes as it scales and keeps no frame. The text plane must be up to date
// (UpdateTextPlane); ComposeFrame brings it up to date itself.
void ComposeRow(uint32_t* out, int y, int x0, int x1);
// The whole screen composed into a frame of its own (a picture taken at this moment).
std::vector<uint32_t> ComposeScreen();

// The composed frame as colour numbers instead of colours (the screen shared with the
// pupils' pages): 0..15 the graphics palette's entries, 16..31 the toolkit's fixed colours;
// ComposedPalette gives the 32 colours (0x00RRGGBB) they stand for now. The overlay is
// left out: it is the teacher's. As ComposeRow, the text plane must be up to date.
constexpr int ComposedColours = 32;
void ComposeIndexRow(uint8_t* out, int y, int x0, int x1);
void ComposedPalette(uint32_t* colours);

// A picture over the composed screen until it is cleared (the address the pupils' pages
// open): w x h pixels, 0x00RRGGBB, placed at (x, y) of the 640 x 400 screen. Both mark the
// screen's rectangle changed.
void ShowScreenOverlay(int x, int y, int w, int h, std::vector<uint32_t> pixels);
void ClearScreenOverlay();
bool ScreenOverlayShown();
