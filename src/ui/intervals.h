// The intervals of the main window's timers, by measuring interval: one table, read by the
// window's load, the start, the resume after a dialog and the settings window's apply.
#pragma once

#include "core/ondo.h"

struct TimerIntervals {
  int TempReadMs;   // Timer1: read the temperature
  int PressReadMs;  // Timer4: read the pressure
  int SampleMs;     // Timer2: the sampling tick (two of them make one minute in minute mode)
};

constexpr TimerIntervals MinuteIntervals = {200, 300, 30000};  // Zikan 1: a sample a minute
constexpr TimerIntervals TenthIntervals = {64, 64, 100};       // Zikan 0: ten samples a second

inline const TimerIntervals& IntervalsFor(int zikan) { return MinuteMode(zikan) ? MinuteIntervals : TenthIntervals; }
