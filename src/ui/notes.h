// Notes on the screen itself, behind the windows: a full-screen projector shows no title
// bar, so what the title says of the box and of the program's own doings is said here too.
// Row 0 of the text screen holds the not-connected line of the start-up ("もみろが接続されて
// いません!") while the box is not connected, and a short note for a few seconds to its
// right. Windows lie over the text screen, so a note never covers a control.
#pragma once

#include <string>
#include <string_view>

constexpr const char* NotConnectedLine = "もみろが接続されていません!";  // as at start-up
constexpr const char* BoxBackNote = "もみろがつながりました";

// The not-connected line shown (or taken away) as the box is absent or not.
void ShowBoxAbsence(bool absent);
// A short note to the right of the not-connected line, for ScreenNoteMs; "" takes it away.
void ShowScreenNote(std::string_view note);
// Takes away a note whose time is over (called by the reading ticks).
void KeepScreenNotes();
// As at start-up: no line, no note (ResetProgram). The start-up's own not-connected line
// is noted by NoteStartupAbsence.
void ResetScreenNotes();
// While the port prompt asks for another port: why the port failed, in the first row (the
// prompt keeps its own text) and in the title; EndPortFailure takes it away once a port is
// open.
void ShowPortFailure(std::string_view words);
void EndPortFailure();
void NoteStartupAbsence(bool printed);

constexpr int ScreenNoteMs = 5000;
constexpr int ScreenNoteRow = 0;
constexpr int ScreenNoteColumn = 28;  // after the not-connected line (27 cells) and a blank
constexpr int ScreenNoteCells = 63 - ScreenNoteColumn;  // up to the main window's column
