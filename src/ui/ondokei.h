// The main window "Momiro": control table, handlers, message boxes.
#pragma once

#include <string>

#include "forms/forms.h"

extern const WindowDef MomiroWindow;
// Creates the window from its control table and binds its handlers.
void CreateMainWindow();
// No control looked up, as before the window is made (ResetProgram).
void ResetMainWindow();
void ShowMainWindow();  // the first time, its Load event starts the program's work
constexpr const char* StartCaption = "スタート";
constexpr const char* StopCaption = "ストップ";
bool MeasurementRuns();   // Start reads "ストップ": a recording runs, maybe paused by a dialog
void SetModeCaption();    // Label3 from Zikan
// Timer1 and Timer4 (the readings) at the intervals of Zikan, and running.
void ApplyReadingIntervals();
// The same intervals, the timers left running or not as they are (a loaded recording's mode).
void SetReadingIntervals();
// The controls the main window's code names but the window lacks, as "Momiro.Name ...";
// "" when every one was found at creation.
std::string MissingMainControls();
