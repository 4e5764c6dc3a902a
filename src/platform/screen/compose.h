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
// The whole screen composed into a frame of its own (a picture taken at this moment).
std::vector<uint32_t> ComposeScreen();
