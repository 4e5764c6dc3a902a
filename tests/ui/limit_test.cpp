// Whole recordings up to the 12000-sample limit on the virtual clock, every reading tick
// delivered: 200 hours per minute, 20 minutes ten per second.
#include <gtest/gtest.h>

#include <string>

#include "core/ondo.h"
#include "display/geometry.h"
#include "ui/fixture.h"

namespace {

using uitest::UiTest;

constexpr int64_t Minute = 60 * 1000;
constexpr int64_t Hour = 60 * Minute;

class WholeRecording : public UiTest {};

TEST_F(WholeRecording, PerMinuteRunsTwoHundredHoursToTheLimit) {
  Boot();
  Click("Momiro", "Start");
  float highest = 0;
  for (int hour = 0; hour < 200; ++hour) {
    Run(Hour);
    highest = std::max(highest, State.SampleCount);
    ASSERT_LE(State.SampleCount, SampleLimit) << "after hour " << hour + 1;
  }
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_EQ(Text("Momiro", "Label3"), "8日8時間0分");
  // Past the limit every sample replaces the last one; the line stays at the limit's time.
  Run(3 * Hour);
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_EQ(Text("Momiro", "Label3"), "8日8時間0分");
  EXPECT_EQ(highest, SampleLimit);
  // The stored samples are the readings of the room, not zeros.
  EXPECT_GT(State.TempSamples[6000], 1000);
  EXPECT_GT(State.PressSamples[11999], 9000);

  Click("Momiro", "Start");
  EXPECT_EQ(State.SampleCount, SampleLimit - 1);
  // The overview plots every tenth sample up to the last stored one.
  EXPECT_FLOAT_EQ(State.OverviewLastPoint.X, OverviewX(11990));
}

TEST_F(WholeRecording, TenthSecondRunsTwentyMinutesToTheLimit) {
  Boot("Zikan=0\r\n");
  Click("Momiro", "Start");
  for (int minute = 0; minute < 20; ++minute) {
    Run(Minute);
    ASSERT_LE(State.SampleCount, SampleLimit) << "after minute " << minute + 1;
  }
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_EQ(Text("Momiro", "Label3"), "    1199.9秒");
  Run(Minute);
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_EQ(Text("Momiro", "Label3"), "    1200秒");
  EXPECT_EQ(State.PageStart, 12000);  // the limit fell on a page end
  Click("Momiro", "Start");
  EXPECT_EQ(State.SampleCount, SampleLimit - 1);
  EXPECT_FLOAT_EQ(State.OverviewLastPoint.X, OverviewX(11990));
}

}  // namespace
