// The screen as a PNG picture at a whole-number scale, as the window shows it: F12's pictures
// and the scripts' screenshots, through the one PNG writer of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest scale of a picture (2560 x 1600): above it a picture only costs time and
// memory (a 5120 x 3200 one took seconds and 117 MB) and shows nothing more.
constexpr int MaxPictureScale = 4;

// A composed screen (ComposeScreen) as the bytes of a PNG file of 640 x scale by 400 x scale
// pixels, the scale taken into 1..MaxPictureScale. Needs nothing but the frame, so it may
// run on another thread while the program goes on.
std::string EncodePicture(const std::vector<uint32_t>& screen, int scale);
// Composes the whole screen and writes it as a PNG file at the scale. False on failure.
bool SavePicture(const std::string& path, int scale);
// The screen at scale 1 (the scripts' screenshot).
bool SaveScreenshot(const std::string& path);
