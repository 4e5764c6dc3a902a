// The one record of the system, what its mode fields mean, and the end of the program.
//
// Every field is zero when the program starts (a value-initialised ProgramState, given by
// ResetProgram); Startup then fills it. Units are given where a field has one. "int" fields of the system are
// 16-bit (int16_t), "single" fields are float, the date-time is a double count of days
// since 1899-12-30 whose fraction is the time of day.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/error_guard.h"  // for link.cpp, until it includes it itself
#include "platform/os/exit.h"

constexpr int SampleSlots = 12001;  // indices 0..12000
constexpr int SampleLimit = 12000;  // SampleCount never exceeds this
constexpr int AlarmSlots = 31;      // slots 0..30; further alarms overwrite slot 30

using CalibrationTable = std::array<int16_t, 256>;  // indexed by a reading byte

struct AlarmEntry {
  int16_t Direction = 0;    // -1 fires when rising to the threshold, 0 when falling to it
  int16_t Threshold = 0;    // sample units: degC x 100 or hPa x 10
  int16_t ShowSeconds = 0;  // s; 0 keeps the message until the measurement stops
  int16_t Colour = 0;       // background colour number of the message box
  std::string Message;      // Shift-JIS bytes exactly as read from the settings file
};

struct LastPoint {
  float X = 0;       // px
  float TempY = 0;   // px
  float PressY = 0;  // px
};

struct ProgramState {
  // Settings (keys of KIATU.TXT of the same names).
  int16_t OndokeiMemori = 0, OndokeiGlass = 0, OndokeiGlassWaku = 0, OndokeiEki = 0, OndokeiMozi = 0;
  int16_t KiatukeiMemori = 0, KiatukeiGlass = 0, KiatukeiGlassWaku = 0, KiatukeiEki = 0,
          KiatukeiMozi = 0;
  int16_t GrphBack = 0, GrphMemori = 0, GrphYokoMozi = 0;
  float Kion = 0;    // -1 air-temperature sensor, 0 liquid-temperature sensor
  float Zidou = 0;   // -1 thermometer limits automatic, 0 fixed
  float Max = 0;     // degC, thermometer scale top
  float Min = 0;     // degC, thermometer scale bottom
  float Kiatu = 0;   // 1: 1 hPa table, 2: 2 hPa table
  float Zidou2 = 0;  // -1 barometer limits automatic, 0 fixed
  float Max2 = 0;    // hPa, barometer scale top
  float Min2 = 0;    // hPa, barometer scale bottom
  int16_t Zikan = 0; // 1: one sample a minute, 0: one sample every tenth of a second
  int16_t Port = 0;  // serial port number, COM1..COM4 once opened

  // Calibration tables: four sources and the two active copies that convert readings.
  CalibrationTable LiquidTempTable{}, AirTempTable{}, PressTable1{}, PressTable2{};
  CalibrationTable ActiveTempTable{}, ActivePressTable{};

  // Sensor link.
  int16_t NotConnected = 0;  // -1 while the box has not identified itself
  int16_t TempReading = 0;   // last temperature reading byte 0..255
  int16_t PressReading = 0;  // last pressure reading byte 0..255
  int16_t LastError = 0;     // error number stored by the error guard; 0 = none
  float ShownTemp = 0;       // degC the temperature display shows; 0 before the first reading
  float ShownPress = 0;      // hPa the pressure display shows; 0 before the first reading
  bool TempOnDisplay = false, PressOnDisplay = false;  // the display shows a reading (not empty)
  int64_t TempReadMs = 0, PressReadMs = 0;          // ms (NowMs) of the latest reading shown
  uint32_t TempReadings = 0, PressReadings = 0;     // readings shown so far
  uint32_t TempReadingsLogged = 0, PressReadingsLogged = 0;  // ... when the last sample was logged

  // Recording. While sampling runs, samples 0..SampleCount-1 are valid; during a pause
  // SampleCount is the index of the last stored sample.
  std::array<float, SampleSlots> TempSamples{};   // degC x 100
  std::array<float, SampleSlots> PressSamples{};  // hPa x 10
  float SampleCount = 0;  // index of the next sample, 0..12000
  float PageStart = 0;    // index of the first sample of the graph page
  float DrawnMax = 0, DrawnMin = 0, DrawnMax2 = 0, DrawnMin2 = 0;  // limits the page was drawn with
  float HalfTick = 0;     // minute mode: 1 after the first of the two 30 s ticks of a minute
  double StartTime = 0;   // date-time at which minute-mode recording began
  bool Measuring = false;  // a measurement runs (Start reads "ストップ"), paused by a dialog or not

  // Alarms.
  std::array<AlarmEntry, AlarmSlots> TempAlarms{};
  std::array<AlarmEntry, AlarmSlots> PressAlarms{};
  int16_t TempAlarmCount = 0;   // slots in use, 0..31
  int16_t PressAlarmCount = 0;  // slots in use, 0..31

  // Display bookkeeping.
  float ScaleLength = 0;          // px between the scale minimum (y 350) and maximum (y 20)
  float TempPixelsPerDegree = 0;  // px / degC, set by every thermometer redraw
  float PressPixelsPerHpa = 0;    // px / hPa, set by every barometer redraw
  int16_t ThermoLiquidTop = 0;    // pixel row of the column top; 0 = nothing shown since redraw
  float ThermoShownValue = 0;     // degC the thermometer column shows
  int16_t BaroLiquidTop = 0;      // pixel row of the column top; 0 = nothing shown since redraw
  float BaroShownValue = 0;       // hPa the barometer column shows
  LastPoint PageLastPoint;        // last point plotted in the page view
  LastPoint OverviewLastPoint;    // last point plotted in the overview
};

extern ProgramState State;

// What the mode and scale fields mean, read in one place.
constexpr bool MinuteMode(int zikan) { return zikan == 1; }  // else a sample every tenth of a second
constexpr bool AutoScale(float zidou) { return zidou == -1; }
inline bool MinuteMode() { return MinuteMode(State.Zikan); }
inline bool AutoTempScale() { return AutoScale(State.Zidou); }    // the thermometer's limits follow
inline bool AutoPressScale() { return AutoScale(State.Zidou2); }  // the barometer's limits follow

// Clears the screen, closes the serial port and ends the program. It does not return: it
// unwinds to the program's entry point (or to a test) by throwing ProgramExit.
[[noreturn]] void EndProgram();
