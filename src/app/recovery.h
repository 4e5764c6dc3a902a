// At start-up, after the main window is shown: a recording opened from a file (--open), or
// else the offer to load a recording whose log did not end on purpose (a crash, a kill, a
// power cut, the window closed by accident).
#pragma once

#include <string>

// Looks at the file for --open before anything starts: true when it may hold a recording,
// else false with the one-line reason in LastFailure() (the program then ends with status
// 2). It is read by OpenOrOfferRecording, once the start-up screen shows.
bool ReadRecordingToOpen(const std::string& path);
// Whether a file read for --open waits to be shown by OpenOrOfferRecording.
bool RecordingToOpenWaits();
// Shows the recording of ReadRecordingToOpen (once; a file that holds no samples after all
// ends the program with its reason and status 2), or asks about the newest unended
// log in the toolkit's yes/no box: Yes loads it with its settings and Start continues it in
// the same file; No leaves the file as it is and does not offer it again. Older unended
// logs, and those that cannot be read, are closed with a line on standard error.
void OpenOrOfferRecording();

// The question's texts.
constexpr const char* RecoveryTitle = "記録の復元";
std::string RecoveryQuestion(const std::string& path, int samples);
