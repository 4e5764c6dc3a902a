// The main window's timer ticks that drive measuring: the reading ticks, the sampling tick,
// the alarm message and its end, and pausing around dialogs. Each asks the model (the link,
// the recording) and then draws, in the order of the original program.
#pragma once

#include <cstdint>
#include <string>

// The reading ticks send the channel's command and show the reading once the event loop has
// its reply (at once where the reply is there at once: the simulated box); then, when
// given, runs after that with whether a reading came.
using AfterReading = void (*)(bool read);
void ReadTemperatureTick(AfterReading then = nullptr);  // Timer1
void ReadPressureTick(AfterReading then = nullptr);     // Timer4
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
// An instrument just drawn again is empty until the next reading moves its column in. With
// the box absent no reading comes: it shows the last value, as its number box does.
void ShowLastTemperatureWhileAbsent();
void ShowLastPressureWhileAbsent();
// Opens the sensor link as the start-up does: the port prompt while the port cannot be
// opened, the box's identification (an exchange the loop completes), and the start-up line
// when the box is not connected; then, when given, runs after that.
void ConnectSensorLink(void (*then)() = nullptr);
// A saved recording is looked at, often where no box is (the staff room, at home): the port
// stays closed, and the reading ticks leave the line alone, until the first Start connects.
void DeferSensorLink();
// At Start: connects a deferred link and takes the readings the displays show at once.
void ConnectDeferredSensorLink();
void PauseSampling();
void ResumeSampling();
// Looks up the main window's controls the ticks use; called when the window is created.
// Returns the names missing ("" when none).
std::string BindSamplingControls();
// The box is not connected: its device is gone, it did not identify itself, or a channel
// has given no reading for SilentAfterMs. The screen and the title say so.
bool BoxAbsent();
constexpr int64_t SilentAfterMs = 3000;
// Has the event loop wait on the serial port along with the input.
void WatchTheLine();
