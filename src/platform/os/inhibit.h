// Keeping the PC awake while a recording runs: an 8-day per-minute recording must not stop
// when the power plan puts an empty classroom's PC to sleep after half an hour.
#pragma once

#include <string>

// Asks the system not to sleep and to keep the display on (on) or lets it again (off). A
// request already in force is not made twice. Where the system cannot be asked (no system
// bus, no logind), one line on standard error says so, once a run, and nothing else
// changes: the recording goes on. False when that line was just written, with its reason
// in LastFailure(), so the window can say it too; else true.
bool KeepAwake(bool on);

// A test double: with one set, KeepAwake calls it on each change instead of the system
// (nullptr: the system again). The state starts over at off.
using KeepAwakeCall = void (*)(bool on);
void SetKeepAwakeDouble(KeepAwakeCall call);

// The host's request (posix/inhibit_posix.cpp, win32/inhibit_win32.cpp, web/): true when it
// is in force (on), released (off) or still being asked for; false, with why the system
// could not be asked in LastFailure(). A host that asks on a thread of its own says why
// later, through ReportKeepAwakeFailure.
bool SystemKeepAwake(bool on);
// The line that the PC may sleep, once a run; safe from any thread. The reason is kept for
// LateKeepAwakeAnswer and the loop woken, so the window can say it too.
void ReportKeepAwakeFailure(const std::string& why);
// What a host's asking thread reported, taken once: false when it found that the system
// could not be asked, with that reason in LastFailure() (of the calling thread); true when
// there is nothing new.
bool LateKeepAwakeAnswer();
