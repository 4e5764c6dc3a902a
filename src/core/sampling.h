// The four timers that drive measuring: the reading ticks, the sampling tick, the alarm
// check and its end, fitting the scales to the data, and pausing around dialogs.
//
// SampleCount has two readings. While sampling runs it is the index of the next sample
// (samples 0..SampleCount-1 are stored). While sampling is paused or stopped it is the index
// of the last stored sample, so that the overview, RedrawGraphPage and FitScalesToData see
// exactly the stored samples. Pausing steps it back; resuming, and starting again after a
// stop, step it forward again, so a dialog or a stop never loses a stored sample.
#pragma once

#include <string>

// Each returns whether a reading came.
bool ReadTemperatureTick();
bool ReadPressureTick();
void SampleTick();
void CheckAlarms();
// CheckAlarms when alarms exist (temperature or pressure) and three samples are stored.
void CheckAlarmsWhenDue();
void EndAlarmMessage();
void FitScalesToData();
// Only Max2 and Min2, as FitScalesToData sets them (the temperature limits stay).
void FitPressureScaleToData();
// Only Max and Min (the pressure limits stay).
void FitTemperatureScaleToData();
void PauseSampling();
void ResumeSampling();
// The elapsed-time line for a sample count: "2時間5分", "1日1時間0分", "    1.5秒".
std::string ElapsedText(float sampleCount, int zikan);

// The step back of a pause, a start and a stop: only once, and only from a stored sample.
void StepSampleCountBack();
// Undoes StepSampleCountBack, so the next sample goes to the next free index.
void StepSampleCountForward();
// True while SampleCount has been stepped back from a stored sample.
bool SampleCountSteppedBack();
// No sample is stored (SampleCount 0 and not stepped back from sample 0).
bool NothingRecorded();
// SampleCount and PageStart to 0: the next recording starts afresh.
void ResetRecording();
// Looks up the main window's controls the timers use; called when the window is created.
void BindSamplingControls();
