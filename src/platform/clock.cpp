#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

// The local time of a moment (clock_posix.cpp, clock_win32.cpp).
std::tm LocalTime(std::time_t t);

namespace {

bool Virtual = false;
int64_t VirtualMs = 0;
double VirtualStart = 0;  // date-time at virtual ms 0

constexpr double SecondsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr double UnixEpochDays = 25569.0;

double RealDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const std::tm local = LocalTime(t);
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

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t NowMs() {
  if (Virtual) return VirtualMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double NowDateTime() {
  if (Virtual) return VirtualStart + static_cast<double>(VirtualMs) / 1000.0 / SecondsPerDay;
  return RealDateTime();
}

void UseVirtualClock(double startDateTime) {
  Virtual = true;
  VirtualMs = 0;
  VirtualStart = startDateTime != 0 ? startDateTime : RealDateTime();
}

void UseRealClock() { Virtual = false; }
bool UsingVirtualClock() { return Virtual; }
void AdvanceVirtualClock(int64_t ms) {
  if (ms > 0) VirtualMs += ms;
}

double MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  // Days from civil, proleptic Gregorian (Howard Hinnant's algorithm), then shifted to the
  // 1899-12-30 epoch of the date-time.
  year -= month <= 2;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t unixDays = era * 146097 + doe - 719468;
  return static_cast<double>(unixDays) + UnixEpochDays +
         (hour * 3600.0 + minute * 60.0 + second) / SecondsPerDay;
}

int DayOfMonth(double dateTime) {
  const int64_t days = FloorDiv(RoundedSeconds(dateTime), 86400) - static_cast<int64_t>(UnixEpochDays);
  // Civil from days (inverse of the above).
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  return static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

int HourOf(double dateTime) {
  const int64_t s = RoundedSeconds(dateTime);
  return static_cast<int>((s - FloorDiv(s, 86400) * 86400) / 3600);
}

double OneHour() { return 1.0 / 24.0; }
