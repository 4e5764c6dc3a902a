// The start-up sequence of the program.
#pragma once

#include <string>

// Gives every module's record its value of a fresh start, from the one list of records
// (startup.cpp): the program's state, the toolkit's windows and text plane, the graphics
// screen, the link's timing and watch, the windows' controls, the ticks, keeping's title, the
// last failure, the window's title. What stands outside the program stays: the clock, the box,
// the disk, the window, the port and the log file (closed by whoever ends the run).
void ResetProgram();

// What the system does to a program that dies, from the same list: its log file and its port
// are closed without a word, the PC may sleep again. The scripts' crash runs it before
// ResetProgram.
void EndProcessAsTheSystemWould();

// Resets the program, fills State, reads the files, switches to graphics, opens the sensor link (asking for
// another port through the toolkit's input box; with a recording read for --open, not
// before the first Start) and shows the main window. Returns when the
// main window is shown; the caller then runs the event loop.
void Startup();

// Whether the loaded font holds the glyphs of the program's own texts (the windows, the port
// prompt, the start-up lines); false with a message (LastFailure) naming the first missing
// character. A font with only ASCII glyphs would leave every Japanese caption blank.
bool FontCoversOwnTexts();
