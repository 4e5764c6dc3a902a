// What the main window does to keep a lesson's data beyond the original program: the
// window's title (the log file while a recording runs, a log that cannot be written, a box
// that is gone), a recording shown again from its log, and the screen saved as a picture.
#pragma once

#include <string>

struct LoadedLog;

// Called by every temperature reading tick: now and then rebuilds the window's title when
// anything it shows has changed, and puts the log's lines on the disk when a second has
// passed since they were last synced.
void KeepingTick();
// Rebuilds the title when anything it shows has changed (a few comparisons otherwise).
void RefreshWindowTitle();
// A short note in the title for a few seconds (where a picture went, lines skipped).
void ShowTitleNotice(const std::string& notice);
constexpr int TitleNoticeMs = 5000;

// Shows a loaded recording as a stop of the same recording shows it: its samples, mode and
// start time, the overview, SampleCount on the last sample and the elapsed line, the reset
// button; Start continues it.
void ShowLoadedRecording(const LoadedLog& log);
// The title names the file of the recording shown (opened or recovered) until a recording
// runs, whose own log the title names then.
void NameShownRecording(const std::string& path);

// F12: the screen as YYYYMMDD-HHMMSS.png in the log folder, at the window's scale (the
// given one when there is no window), at most MaxPictureScale. The screen is taken at the
// press; the file is encoded and written on a thread of its own, and the title says where
// it went (or why it could not be written) once it is done. A press while a picture is
// being written is dropped, with a note in the title.
void SaveScreenPicture();
// The title's note for a picture whose writing has ended (run by the loop when the thread that
// wrote it wakes it).
void FinishPicture();
void SetPictureScale(int scale);  // 1..8; until set, F12 saves nothing
// The title's parts and notice and the picture job as at start-up (ResetProgram); the scale stays.
void ResetKeeping();
// Looks up the main window's controls it sets, at the window's creation; returns the names
// the window lacks ("" when none).
std::string BindKeepingControls();
// Answers F12 from now on.
void BindCommandKeys();
