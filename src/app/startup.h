// The start-up sequence of the program.
#pragma once

#include <string>

// Fills State, reads the files, switches to graphics, opens the sensor link (asking for
// another port through the toolkit's input box; with a recording read for --open, not
// before the first Start) and shows the main window. Returns when the
// main window is shown; the caller then runs the event loop.
void Startup();

// Whether the loaded font holds the glyphs of the program's own texts (the windows, the port
// prompt, the start-up lines); false with a message naming the first missing character. A
// font with only ASCII glyphs would leave every Japanese caption blank.
bool FontCoversOwnTexts(std::string& error);
