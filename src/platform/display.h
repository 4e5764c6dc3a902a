// The display backends: an SDL2 window, or headless (drawing into memory only). Each sets
// itself as the toolkit's DisplayBackend (forms.h).
#pragma once

#include <string>

// Opens the window at an integer scale of the 640 x 400 screen, resizable (the picture kept
// crisp and centred), optionally full-screen; F11 toggles full-screen. Returns false with a
// message when no window can be opened.
bool UseWindowDisplay(int scale, bool fullscreen, std::string& error);
// Draws into memory only; input never comes; SIGINT and SIGTERM end the program.
void UseHeadlessDisplay();
void CloseDisplay();
// Set by SIGINT / SIGTERM (the handler main installs for both backends); the backends turn
// it into a close request.
void RequestCloseFromSignal();
bool SignalCloseRequested();
