#include "platform/os/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

// The local time of a moment (clock_posix.cpp, clock_win32.cpp).
std::tm LocalTime(std::time_t t);

namespace {

// The scripts' clock. It is the machine's, not the program's: a program's reset (or its
// emulated crash) leaves it running.
struct VirtualClock {
  bool On = false;
  int64_t Ms = 0;    // ms since UseVirtualClock
  double Start = 0;  // date-time at virtual ms 0
  // The real clock's local time of the second last asked for: a recording asks ten times a
  // second, and the time zone's conversion was the dearest part of a sample's stamp.
  std::time_t LocalSecond = -1;
  std::tm Local{};
};
VirtualClock Virtual;

constexpr double SecondsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr double UnixEpochDays = 25569.0;

[[gnu::hot]] double RealDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  if (t != Virtual.LocalSecond) {
    Virtual.Local = LocalTime(t);
    Virtual.LocalSecond = t;
  }
  const std::tm& local = Virtual.Local;
  const double fraction =
      duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 1000.0;
  return MakeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec) +
         fraction / SecondsPerDay;
}

// Whole seconds since 1899-12-30 00:00, rounded, so that day and hour are never taken from
// a value a hair below a full hour.
int64_t RoundedSeconds(double dateTime) {
  return static_cast<int64_t>(std::llround(dateTime * SecondsPerDay));
}

[[gnu::hot]] int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a civil date, and back, proleptic Gregorian (Howard Hinnant's
// algorithms).
[[gnu::hot]] int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

[[gnu::hot]] void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

[[gnu::hot]] int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[gnu::hot]] int64_t NowMs() { return Virtual.On ? Virtual.Ms : MonotonicMs(); }

[[gnu::hot]] double NowDateTime() {
  if (Virtual.On) return Virtual.Start + static_cast<double>(Virtual.Ms) / 1000.0 / SecondsPerDay;
  return RealDateTime();
}

void UseVirtualClock(double startDateTime) {
  Virtual.On = true;
  Virtual.Ms = 0;
  // Because 0 selects the current time, the virtual clock cannot be started at the epoch itself.
  Virtual.Start = startDateTime != 0 ? startDateTime : RealDateTime();
}

void UseRealClock() { Virtual.On = false; }
bool UsingVirtualClock() { return Virtual.On; }
void AdvanceVirtualClock(int64_t ms) {
  // Zero and negative steps are ignored, so virtual time never runs backwards between starts.
  if (ms > 0) Virtual.Ms += ms;
}

[[gnu::hot]] double MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<double>(DaysFromCivil(year, month, day)) + UnixEpochDays +
         (hour * 3600.0 + minute * 60.0 + second) / SecondsPerDay;
}

[[gnu::hot]] CivilTime CivilOf(double dateTime, int perSecond) {
  const int64_t perDay = 86400LL * perSecond;
  const int64_t units = std::llround((dateTime - UnixEpochDays) * static_cast<double>(perDay));
  const int64_t days = FloorDiv(units, perDay), rest = units - days * perDay;
  CivilTime c{};
  CivilFromDays(days, c.Year, c.Month, c.Day);
  const int64_t seconds = rest / perSecond;
  c.Hour = static_cast<int>(seconds / 3600);
  c.Minute = static_cast<int>(seconds / 60 % 60);
  c.Second = static_cast<int>(seconds % 60);
  c.Fraction = static_cast<int>(rest % perSecond);
  return c;
}

int DayOfMonth(double dateTime) {
  int year = 0, month = 0, day = 0;
  CivilFromDays(FloorDiv(RoundedSeconds(dateTime), 86400) - static_cast<int64_t>(UnixEpochDays), year, month, day);
  return day;
}

int HourOf(double dateTime) {
  const int64_t s = RoundedSeconds(dateTime);
  // For 1.4375, s is 124200; taking off one day leaves 37800 seconds, which is hour 10.
  return static_cast<int>((s - FloorDiv(s, 86400) * 86400) / 3600);
}

double OneHour() { return 1.0 / 24.0; }
