// The screen as a picture file at a whole-number scale, as the window shows it (F12).
#pragma once

#include <string>

// Composes the whole screen and writes it as a PNG of 640 x scale by 400 x scale pixels.
bool SavePicture(const std::string& path, int scale);
