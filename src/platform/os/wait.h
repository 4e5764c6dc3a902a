// The one wait of the program: the event loop waits here (or in a window's own wait, which
// waits on the same sources) for whichever comes first of its sources and its next timer.
// Nothing else in the program waits: drivers look at what has come, and the loop waits.
#pragma once

#include <cstdint>

// Something the loop waits on: a descriptor (POSIX) or an event (Windows). Readable is set
// by the wait that saw it readable (or hung up, or set). A descriptor may be waited on for
// room to write as well (ForRoom, POSIX only: momiro-box's flood, which writes as fast as
// the line takes bytes); Room is set by the wait that saw room.
struct WaitOn {
  int Fd = -1;
  void* Event = nullptr;
  bool Readable = false;
  bool ForRoom = false;
  bool Room = false;
};
inline bool Waitable(const WaitOn& on) { return on.Fd >= 0 || on.Event != nullptr; }

// Waits at most timeoutMs (negative: without limit) until one of the count sources is
// readable, and sets Readable on those that are. False when the time ran out (or a signal
// came). The loop's own wait where no window waits with it (poll, WaitForMultipleObjects).
bool WaitForSources(WaitOn* sources, int count, int64_t timeoutMs);

// The loop's wake-up, for another thread (or a signal handler): WakeLoop makes the loop's
// wait end. The loop waits on LoopWakeSource along with its other sources (made at its first
// call; before that WakeLoop does nothing, as no wait can be under way) and, once it fired,
// empties it with TakeLoopWake. A pipe on POSIX, an event on Windows. WakeLoop is safe in a
// signal handler.
WaitOn LoopWakeSource();
void WakeLoop();
void TakeLoopWake();
