// The four timers that drive measuring: the reading ticks, the sampling tick, the alarm
// check and its end, fitting the scales to the data, and pausing around dialogs.
#pragma once

#include <string>

void ReadTemperatureTick();
void ReadPressureTick();
void SampleTick();
void CheckAlarms();
void EndAlarmMessage();
void FitScalesToData();
void PauseSampling();
void ResumeSampling();
// The elapsed-time line for a sample count: "2時間5分", "1日1時間0分", "    1.5秒".
std::string ElapsedText(float sampleCount, int zikan);
