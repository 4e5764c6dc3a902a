// The recording: storing a sample, SampleCount and its step back, the graph page's
// bookkeeping, fitting the scales to the data, the instruments' automatic scales, alarm
// crossings and the elapsed-time text. The model only: the ui's timer ticks call these and
// then draw, in the order of the original program.
//
// SampleCount has two readings. While sampling runs it is the index of the next sample
// (samples 0..SampleCount-1 are stored). While sampling is paused or stopped it is the index
// of the last stored sample, so that the overview, RedrawGraphPage and FitScalesToData see
// exactly the stored samples. Pausing steps it back; resuming, and starting again after a
// stop, step it forward again, so a dialog or a stop never loses a stored sample.
#pragma once

#include <string>

#include "core/ondo.h"

constexpr int PageSamples = 300;  // samples on one page of the graph

// Samples are kept in whole units of the scales' resolution: degC x 100, hPa x 10 (alarm
// thresholds too).
constexpr int TempSampleUnits = 100;  // per degC
constexpr int PressSampleUnits = 10;  // per hPa
inline float TempSampleOf(float degC) { return degC * TempSampleUnits; }
inline float PressSampleOf(float hPa) { return hPa * PressSampleUnits; }
inline float TempOfSample(float sample) { return sample / TempSampleUnits; }     // degC
inline float PressOfSample(float sample) { return sample / PressSampleUnits; }  // hPa

// --- The current readings ----------------------------------------------------------------

// What the displays show is what the recording takes: a reading shown on a display is
// noted here, and the sampling tick and the start take it back from here. Until the first
// reading a display counts as 0.
void NoteShownTemperature(float v);  // degC
void NoteShownPressure(float p);     // hPa
float ShownTemperature();
float ShownPressure();
// A display left empty (no reading came since the start, or the link emptied it): the
// sample stores 0 as the original did, and the log leaves the field empty.
void NoteNoTemperatureShown();
void NoteNoPressureShown();
// What the log writes for the sample being stored: the shown value when the box gave it
// since the sample before (at most sampleMs + freshMs ago) or within the last freshMs,
// else NaN (an empty field). A display keeps its last value through a reading that did not
// come, but a box that is gone or silent must not fill the log with it as if measured.
// freshMs is a few reading ticks: a tick that a busy PC let slip must not empty a field of
// a box that works. NoteSampleLogged marks the sample as taken (and the start of a
// recording: its first sample takes only a fresh reading).
float LoggedTemperature(int64_t sampleMs, int64_t freshMs);
float LoggedPressure(int64_t sampleMs, int64_t freshMs);
void NoteSampleLogged();

// --- Storing samples ---------------------------------------------------------------------

// The sample slot of an index: anything outside the slots (which only a corrupted state
// could hold) is taken as the nearest slot, so no access leaves the arrays.
int SampleSlot(float index);
void StorePressureSample(float p);     // hPa, at SampleCount
void StoreTemperatureSample(float v);  // degC, at SampleCount
// True when the barometer's (thermometer's) limits differ from those the graph page was
// drawn with; they are then taken as drawn, and the caller redraws the page.
bool PressureLimitsMoved();
bool TemperatureLimitsMoved();
// True when the sample at SampleCount opens a new page; TurnPage starts it there.
bool PageFull();
void TurnPage();
// One step on after a stored sample; at the limit every later sample replaces the last one.
void AdvanceSampleCount();

// A recording read back (a saved log): its n samples in slots 0..n-1, stored as the
// recording stores them (a missing value, NaN, as what the recording stored: the value the
// display kept showing, or 0 before it showed one), and SampleCount, PageStart and the step back as a stop of that
// recording leaves them (the page of the last sample, SampleCount stepped back onto it).
void RestoreSamples(const float* tempC, const float* pressHpa, int n);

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

// --- Scales ------------------------------------------------------------------------------

// Called while sampling is paused or has not begun, so indices 0..SampleCount are exactly
// the stored samples.
void FitScalesToData();
// Only Max2 and Min2, as FitScalesToData sets them (the temperature limits stay).
void FitPressureScaleToData();
// Only Max and Min (the pressure limits stay).
void FitTemperatureScaleToData();
// A value on its way to the thermometer (barometer): with automatic limits a value outside
// the scale moves the limits to take it in (rescaled is set: the caller redraws the
// instrument); with fixed limits it is clamped. Returns the value the column shows.
float TakeIntoTemperatureScale(float v, bool& rescaled);  // degC
float TakeIntoPressureScale(float p, bool& rescaled);     // hPa

// --- Alarms ------------------------------------------------------------------------------

// Alarms exist (temperature or pressure) and three samples are stored.
bool AlarmsDue();
// Calls fire for every alarm that the newest sample crossed: temperature alarms first, then
// pressure alarms, each list in slot order.
void FindAlarmCrossings(void (*fire)(const AlarmEntry& alarm));

// --- Texts -------------------------------------------------------------------------------

// The elapsed-time line for a sample count: "2時間5分", "1日1時間0分", "    1.5秒".
std::string ElapsedText(float sampleCount, int zikan);
