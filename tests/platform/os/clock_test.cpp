/*
 * Checks date arithmetic and the virtual clock. Dates are doubles counting days, with the time of
 * day as the fraction, so the tests look for rounding errors near full hours and midnight.
 */
#include <gtest/gtest.h>

#include "platform/os/clock.h"

namespace {

TEST(DateTime, DaysCountFromTheEndOf1899) {
  const struct {
    int Y, M, D;
    double Days;
  } rows[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {2000, 1, 1, 36526}, {2026, 12, 20, 46376}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Y << "-" << r.M << "-" << r.D);
    EXPECT_DOUBLE_EQ(MakeDateTime(r.Y, r.M, r.D, 0, 0, 0), r.Days);
    EXPECT_EQ(DayOfMonth(r.Days), r.D);
  }
}

TEST(DateTime, HourAndDayAreTakenAfterRoundingToTheSecond) {
  const double ten = MakeDateTime(2026, 5, 5, 10, 0, 0);
  // Adding hours in floating point lands a hair below the full hour; it must still read 11.
  double t = ten;
  // Runs from 10 to 23 o'clock, so the day must stay 5 throughout.
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(HourOf(t), (10 + i) % 24);
    EXPECT_EQ(DayOfMonth(t), 5);
    t += OneHour();
  }
  // 0.6 s past 23:59:59 rounds up to midnight, which also carries the day from 31 to 1.
  EXPECT_EQ(HourOf(MakeDateTime(2026, 5, 5, 23, 59, 59) + 0.6 / 86400), 0);
  EXPECT_EQ(DayOfMonth(MakeDateTime(2026, 5, 31, 23, 59, 59) + 0.6 / 86400), 1);
}

TEST(VirtualClock, StartsAtTheGivenDateAndAdvancesOnlyWhenTold) {
  const double start = MakeDateTime(2026, 5, 5, 10, 37, 0);
  UseVirtualClock(start);
  EXPECT_EQ(NowMs(), 0);
  EXPECT_DOUBLE_EQ(NowDateTime(), start);
  AdvanceVirtualClock(3600 * 1000);
  EXPECT_EQ(NowMs(), 3600 * 1000);
  EXPECT_EQ(HourOf(NowDateTime()), 11);
  AdvanceVirtualClock(-5);  // never backwards
  EXPECT_EQ(NowMs(), 3600 * 1000);
  // The clock is shared by the whole program, so the real one is put back.
  UseRealClock();
  EXPECT_FALSE(UsingVirtualClock());
}

}  // namespace
