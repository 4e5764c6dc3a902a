// The clock: monotonic milliseconds for timers and the date-time of the system. Two
// realisations: the real clock, and a virtual clock that scenario scripts and tests advance.
// Only the event loop and the handlers that stamp a date-time read it.
#pragma once

#include <cstdint>

int64_t NowMs();        // monotonic ms (virtual ms since the virtual clock started)
// The machine's monotonic ms whatever clock the program runs on, for a window's own pacing.
int64_t MonotonicMs();
double NowDateTime();   // days since 1899-12-30, local time, fraction = time of day

// Switches to the virtual clock starting at the given date-time (days since 1899-12-30);
// a start of 0 takes the real current date-time.
void UseVirtualClock(double startDateTime);
void UseRealClock();
bool UsingVirtualClock();
void AdvanceVirtualClock(int64_t ms);

// Date-time helpers. Day and hour are taken after rounding to the nearest second, so
// 10:00 plus one hour reads 11, never 10.
double MakeDateTime(int year, int month, int day, int hour, int minute, int second);
// The date-time as calendar fields, rounded to the nearest 1/perSecond s (1: whole seconds,
// 10: tenths, in Fraction).
struct CivilTime {
  int Year, Month, Day, Hour, Minute, Second, Fraction;
};
CivilTime CivilOf(double dateTime, int perSecond);
int DayOfMonth(double dateTime);
int HourOf(double dateTime);
double OneHour();  // 1/24 of a day
