// The start-up sequence of the program.
#pragma once

// Fills State, reads the files, switches to graphics, opens the sensor link (asking for
// another port through the toolkit's input box) and shows the main window. Returns when the
// main window is shown; the caller then runs the event loop.
void Startup();
