// The main window's timer ticks that drive measuring: the reading ticks, the sampling tick,
// the alarm message and its end, and pausing around dialogs. Each asks the model (the link,
// the recording) and then draws, in the order of the original program.
#pragma once

// The reading ticks return whether a reading came.
bool ReadTemperatureTick();  // Timer1
bool ReadPressureTick();     // Timer4
void SampleTick();           // Timer2
void EndAlarmMessage();      // Timer3
// Checks the alarms when they are due, showing the message of every one that fired.
void CheckAlarmsWhenDue();
void CheckAlarms();
// Stores what the displays show as the sample at SampleCount, the pressure first, keeping
// the graph page current and plotting it.
void RecordShownValues();
void RecordPressure(float p);     // hPa
void RecordTemperature(float v);  // degC
// The thermometer (barometer) shows a value: the automatic scale takes it in (redrawing the
// instrument) or the fixed one clamps it, then the column moves.
void ShowTemperature(float v);  // degC
void ShowPressure(float p);     // hPa
void PauseSampling();
void ResumeSampling();
// Looks up the main window's controls the ticks use; called when the window is created.
void BindSamplingControls();
// Has the event loop wait on the serial port along with the input.
void WatchTheLine();
