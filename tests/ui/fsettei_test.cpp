// The settings window: filling, the text-box handlers, the limit rules, apply and cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "ui/ticks.h"
#include "display/geometry.h"
#include "platform/screen/graphics.h"
#include "ui/fsettei.h"
#include "ui/ondokei.h"
#include "ui/fixture.h"

namespace {

using uitest::UiTest;

constexpr int Minute = 60 * 1000;

class SettingsWindow : public UiTest {
 protected:
  static void Open() {
    Click("Momiro", "Settei");
    ASSERT_NE(Get("Fsettei", "", Prop::Visible), 0);
  }
  static void Apply() { Click("Fsettei", "Owaru"); }
  static bool Sampling() { return Get("Momiro", "Timer2", Prop::Enabled) != 0; }
  static int32_t Value(const char* control) { return Get("Fsettei", control, Prop::Value); }
};

TEST_F(SettingsWindow, OpensFilledFromTheState) {
  // The file uses -1 for on, while the check boxes are expected to hold 0 or 1, so Zidou2=-1 has
  // to come out as 1 in Check4. A chosen option button is tested only for being non-zero.
  Boot("Zidou=0\r\nZidou2=-1\r\nMax=40\r\nMin=0\r\nKion=0\r\nKiatu=2\r\nZikan=0\r\n");
  Open();
  EXPECT_EQ(Get("Momiro", "", Prop::Visible), 0);
  EXPECT_EQ(PaletteEntry(7), DimmedPaletteTable[7]);
  EXPECT_EQ(Text("Fsettei", ""), "温度計と気圧計の設定");
  // A non-negative number is written with a leading blank where a minus sign would go, hence the
  // space in front of 40 and 0.
  EXPECT_EQ(Text("Fsettei", "Text1", Prop::Text), " 40");
  EXPECT_EQ(Text("Fsettei", "Text2", Prop::Text), " 0");
  EXPECT_EQ(Text("Fsettei", "Text3", Prop::Text), NumberToText(State.Max2));
  EXPECT_EQ(Value("Check1"), 0);
  EXPECT_EQ(Value("Check4"), 1);
  EXPECT_EQ(Value("Option1"), 0);
  EXPECT_NE(Value("Option2"), 0);
  EXPECT_EQ(Value("Option3"), 0);
  EXPECT_NE(Value("Option4"), 0);
  EXPECT_NE(Value("Option5"), 0);
  EXPECT_EQ(Value("Option6"), 0);
}

TEST_F(SettingsWindow, ApplyWithFixedLimitsKeepsThemAndRedrawsBothInstruments) {
  Boot("Zidou=0\r\nZidou2=0\r\n");
  Open();
  FillBox(0, 0, 500, 399, 3);  // what the redraws must paint over
  Apply();
  EXPECT_EQ(State.Max, 100);
  EXPECT_EQ(State.Min, -10);
  EXPECT_EQ(State.Max2, 1200);
  EXPECT_EQ(State.Min2, 800);
  EXPECT_EQ(State.DrawnMax, 100);
  EXPECT_EQ(State.DrawnMin2, 800);
  EXPECT_EQ(PixelAt(15, 200), State.OndokeiGlass);     // inside the thermometer tube
  EXPECT_EQ(PixelAt(470, 200), State.KiatukeiGlass);   // inside the barometer tube
  EXPECT_NE(Get("Momiro", "", Prop::Visible), 0);
  EXPECT_EQ(Get("Fsettei", "", Prop::Visible), 0);
  EXPECT_EQ(PaletteEntry(7), NormalPaletteTable[7]);
}

TEST_F(SettingsWindow, LimitRules) {
  // T1 and T2 are the typed temperature maximum and minimum, T3 and T4 those for pressure; the
  // floats are what apply must leave. Values are held to a range (150 gives 120), a reversed pair
  // is swapped (10 and 20.6), the minimum is made whole (12.5 gives 12), and the maximum is raised
  // until the span is at least 10 degrees or 100 hectopascals (25 over 20 gives 30). Typed -35 and
  // -30 end as -20 and -30, where a plain swap would have left -35 as the minimum.
  const struct {
    const char *T1, *T2, *T3, *T4;
    float Max, Min, Max2, Min2;
  } rows[] = {
      {"150", "-50", "1300", "600", 120, -40, 1200, 700},
      {"10", "20.6", "1100", "900", 20.6f, 10, 1100, 900},
      {"12.5", "30", "900", "1000", 30, 12, 1000, 900},
      {"25", "20", "1000", "950", 30, 20, 1050, 950},
      {"abc", "-10", "x", "y", 0, -10, 800, 700},
      {"-35", "-30", "1200", "1100", -20, -30, 1200, 1100},
      {"  35xyz", " 5", "1013.5", "980", 35, 5, 1080, 980},
      {"", "", "", "", 100, -10, 1200, 800},  // empty boxes keep the values in force
  };
  Boot("Zidou=0\r\nZidou2=0\r\n");
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.T1) + " / " + r.T2 + " / " + r.T3 + " / " + r.T4);
    // Each apply changes the state, so every row starts again from the same limits; the last row,
    // with its empty boxes, expects exactly these back. This must come before Open, which fills
    // the text boxes from the state.
    State.Max = 100;
    State.Min = -10;
    State.Max2 = 1200;
    State.Min2 = 800;
    Open();
    SetText("Fsettei", "Text1", r.T1);
    SetText("Fsettei", "Text2", r.T2);
    SetText("Fsettei", "Text3", r.T3);
    SetText("Fsettei", "Text4", r.T4);
    Apply();
    EXPECT_EQ(State.Max, r.Max);
    EXPECT_EQ(State.Min, r.Min);
    EXPECT_EQ(State.Max2, r.Max2);
    EXPECT_EQ(State.Min2, r.Min2);
  }
}

TEST_F(SettingsWindow, MarkedAutomaticBoxIgnoresTheTypedLimits) {
  Boot();
  // Writing into the table entry that the current reading points at fixes the measured values at
  // 23 and 1013, whatever byte the box sent. Apply must then fit 20 to 30 and 1000 to 1030 around
  // them and ignore the typed 70 and 1150.
  State.ActiveTempTable[State.TempReading] = 23;
  State.ActivePressTable[State.PressReading] = 1013;
  Open();
  SetText("Fsettei", "Text1", "70");
  SetText("Fsettei", "Text3", "1150");
  Set("Fsettei", "Check1", Prop::Value, 1);
  Set("Fsettei", "Check4", Prop::Value, 1);
  Set("Fsettei", "Option2", Prop::Value, -1);  // liquid: the fit reads the old table first
  Set("Fsettei", "Option3", Prop::Value, -1);
  Apply();
  EXPECT_EQ(State.Zidou, -1);
  EXPECT_EQ(State.Max, 30);
  EXPECT_EQ(State.Min, 20);
  EXPECT_EQ(State.Max2, 1030);
  EXPECT_EQ(State.Min2, 1000);
}

// With only the pressure side automatic, the typed temperature limits stay in force.
TEST_F(SettingsWindow, AutomaticPressureOnlyFitsOnlyThePressure) {
  Boot();
  State.ActivePressTable[State.PressReading] = 1013;
  Open();
  Set("Fsettei", "Check1", Prop::Value, 0);
  Set("Fsettei", "Check4", Prop::Value, 1);
  SetText("Fsettei", "Text1", "40");
  SetText("Fsettei", "Text2", "0");
  Apply();
  EXPECT_EQ(State.Zidou, 0);
  EXPECT_EQ(State.Zidou2, -1);
  EXPECT_EQ(State.Max, 40);
  EXPECT_EQ(State.Min, 0);
  EXPECT_EQ(State.DrawnMax, 40);
  EXPECT_EQ(State.Max2, 1030);
  EXPECT_EQ(State.Min2, 1000);
}

TEST_F(SettingsWindow, TypingALimitSwitchesThatSideToFixed) {
  Boot();
  Open();
  ASSERT_EQ(Value("Check1"), 1);
  ASSERT_EQ(Value("Check4"), 1);
  // Kept because entering a box empties it; leaving it without input must bring this text back.
  const std::string max = NumberToText(State.Max);
  // Entering and leaving without typing shows the value again and keeps the box marked.
  Click("Fsettei", "Text1");
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Text1");
  EXPECT_EQ(Text("Fsettei", "Text1", Prop::Text), "");
  Click("Fsettei", "Text3");
  EXPECT_EQ(Text("Fsettei", "Text1", Prop::Text), max);
  EXPECT_EQ(Value("Check1"), 1);
  // Typing 35 and Enter clears the box and moves on; the text stays.
  Click("Fsettei", "Text1");
  Type("35");
  Key(KeyEnter);
  EXPECT_EQ(Text("Fsettei", "Text1", Prop::Text), "35");
  EXPECT_EQ(Value("Check1"), 0);
  EXPECT_EQ(Value("Check4"), 1);
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Text2");
  EXPECT_EQ(Text("Fsettei", "Text2", Prop::Text), "");
  Key(KeyEnter);  // Enter in an empty box also clears its automatic box
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Text3");
  EXPECT_EQ(Text("Fsettei", "Text2", Prop::Text), NumberToText(State.Min));
  Type("1100");
  Key(KeyEnter);
  EXPECT_EQ(Value("Check4"), 0);
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Text4");
  Key(KeyEnter);
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Owaru");
  const float min = State.Min;
  // These guard the final checks, because apply raises a maximum that is less than 10 degrees or
  // 100 hectopascals above its minimum. With a minimum of at most 25 the typed 35 stands, and with
  // one of at most 1000 so does 1100.
  ASSERT_LE(min, 25);
  ASSERT_LE(State.Min2, 1000);
  Key(KeyEnter);  // presses the apply button
  EXPECT_EQ(Get("Fsettei", "", Prop::Visible), 0);
  EXPECT_EQ(State.Zidou, 0);
  EXPECT_EQ(State.Zidou2, 0);
  EXPECT_EQ(State.Max, 35);
  EXPECT_EQ(State.Min, min);
  EXPECT_EQ(State.Max2, 1100);
}

TEST_F(SettingsWindow, SensorAndPressureTableChoices) {
  Boot();
  // Entry 5 gets a different value in each of the four tables, so a look at that entry of the
  // active table tells which one was chosen.
  State.AirTempTable[5] = 11;
  State.LiquidTempTable[5] = 22;
  State.PressTable1[5] = 1001;
  State.PressTable2[5] = 1002;
  Open();
  Set("Fsettei", "Option1", Prop::Value, -1);
  Set("Fsettei", "Option4", Prop::Value, -1);
  Apply();
  EXPECT_EQ(State.Kion, -1);
  EXPECT_EQ(State.Kiatu, 2);
  EXPECT_EQ(State.ActiveTempTable, State.AirTempTable);
  EXPECT_EQ(State.ActivePressTable, State.PressTable2);
  Open();
  EXPECT_NE(Value("Option1"), 0);
  EXPECT_NE(Value("Option4"), 0);
  Set("Fsettei", "Option2", Prop::Value, -1);
  Set("Fsettei", "Option3", Prop::Value, -1);
  Apply();
  EXPECT_EQ(State.Kion, 0);
  EXPECT_EQ(State.Kiatu, 1);
  EXPECT_EQ(State.ActiveTempTable[5], 22);
  EXPECT_EQ(State.ActivePressTable[5], 1001);
  // The box now sends byte 5, and 200 ms later the display must show 22, the liquid table's entry,
  // so the choice has to reach the readings and not just the state.
  ASSERT_TRUE(SimBoxCommand("temp 5")) << LastFailure();
  Run(200);
  EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), " 22");
}

TEST_F(SettingsWindow, CancelDropsWhatWasTyped) {
  Boot("Zidou=0\r\n");
  Open();
  SetText("Fsettei", "Text1", "50");
  Set("Fsettei", "Check1", Prop::Value, 1);
  Set("Fsettei", "Option5", Prop::Value, -1);
  Click("Fsettei", "FCancel");
  EXPECT_EQ(State.Max, 100);
  EXPECT_EQ(State.Zidou, 0);
  EXPECT_EQ(State.Zikan, 1);
  EXPECT_NE(Get("Momiro", "", Prop::Visible), 0);
  EXPECT_EQ(PaletteEntry(7), NormalPaletteTable[7]);
  // Opening again fills the boxes from the state, so whatever the cancelled visit left in the
  // controls must be gone.
  Open();
  EXPECT_EQ(Text("Fsettei", "Text1", Prop::Text), " 100");
  EXPECT_EQ(Value("Check1"), 0);
  EXPECT_NE(Value("Option6"), 0);
}

// The reading timers and the status line follow the interval in force after every apply.
TEST_F(SettingsWindow, IntervalChangeWithNothingRecorded) {
  Boot();
  Open();
  Set("Fsettei", "Option5", Prop::Value, -1);
  Apply();
  EXPECT_EQ(State.Zikan, 0);
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 64);
  EXPECT_EQ(Get("Momiro", "Timer4", Prop::Interval), 64);
  EXPECT_EQ(Text("Momiro", "Label3"), "１秒ごとに測定");
  // The virtual clock starts at 10:37, so after these ten minutes the change back to the
  // one-minute interval sets the start time to 10:47.
  Run(10 * Minute);
  Open();
  Set("Fsettei", "Option6", Prop::Value, -1);
  Apply();
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 200);
  EXPECT_EQ(Get("Momiro", "Timer4", Prop::Interval), 300);
  EXPECT_EQ(Text("Momiro", "Label3"), "１分ごとに測定");
  EXPECT_EQ(State.StartTime, MakeDateTime(2026, 5, 5, 10, 47, 0));
}

TEST_F(SettingsWindow, ApplyWhileATenthSecondMeasurementRuns) {
  // Zikan=0 samples every 100 ms, so 5800 ms give a count of 58. Fixed limits keep the scale from
  // moving, which the pixel comparison further down relies on.
  Boot("Zikan=0\r\nZidou=0\r\nZidou2=0\r\n");
  Click("Momiro", "Start");
  Run(5800);
  ASSERT_EQ(State.SampleCount, 58);
  const int drawnPixel = PixelAt(70, 200);
  Open();
  // Opening the window moves the count back from the next free slot, 58, to the last stored
  // sample, 57, and stops the sampling. Apply undoes both: its label still gives 57 tenths as 5.7
  // seconds, but the count is 58 again.
  EXPECT_EQ(State.SampleCount, 57);
  EXPECT_FALSE(Sampling());
  Run(5000);  // Timer1 and Timer4 go on under the window, Timer2 does not
  EXPECT_EQ(State.SampleCount, 57);
  Apply();
  EXPECT_EQ(Text("Momiro", "Label3"), "    5.7秒");
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 64);
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 100);
  EXPECT_TRUE(Sampling());
  EXPECT_EQ(State.SampleCount, 58);
  EXPECT_EQ(PixelAt(70, 200), drawnPixel);  // limits unchanged: no redraw needed
  Run(100);
  EXPECT_EQ(State.SampleCount, 59);
}

// The time labels of samples already taken move only when the interval changed.
TEST_F(SettingsWindow, StartTimeMovesOnlyWithTheInterval) {
  Boot();
  Click("Momiro", "Start");
  Run(30 * Minute);
  const double start = State.StartTime;
  Open();
  Apply();
  EXPECT_EQ(State.StartTime, start);
  EXPECT_EQ(Text("Momiro", "Label3"), "    30分");
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 30000);
  Open();
  // Going from minutes to tenths of a second leaves the start time as it was; the change back to
  // minutes below is what sets it to the present moment.
  Set("Fsettei", "Option5", Prop::Value, -1);
  Apply();
  EXPECT_EQ(State.StartTime, start);
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 100);
  Run(1000);
  Open();
  Set("Fsettei", "Option6", Prop::Value, -1);
  Apply();
  EXPECT_EQ(State.StartTime, NowDateTime());
}

// New limits while measuring redraw the page, so old and new samples share one scale.
TEST_F(SettingsWindow, NewLimitsWhileMeasuringRedrawThePage) {
  Boot("Zidou=0\r\nZidou2=0\r\nZikan=0\r\n");
  Click("Momiro", "Start");
  Run(3000);
  Open();
  SetText("Fsettei", "Text1", "60");
  SetText("Fsettei", "Text2", "0");
  Apply();
  EXPECT_EQ(State.DrawnMax, 60);
  // The first sample of the page is plotted again at its y on the new scale.
  const int y = static_cast<int>(std::nearbyint(TempToY(State.TempSamples[0] / 100.0f)));
  // Samples are stored in hundredths of a degree, so 2250 would be 22.5. TempToY is called after
  // the apply and uses the new scale of 0 to 60; a page left as first drawn, on -10 to 100, would
  // have its line at another height.
  EXPECT_EQ(PixelAt(70, y), State.OndokeiEki);
}

TEST_F(SettingsWindow, ApplyWhileStoppedDrawsTheOverview) {
  Boot();
  Click("Momiro", "Start");
  Run(20 * Minute);
  Click("Momiro", "Start");
  // Once stopped, the count is the index of the last sample and not of the next one: 21 samples
  // are stored, numbered 0 to 20, one minute apart.
  ASSERT_EQ(State.SampleCount, 20);
  Open();
  EXPECT_EQ(State.SampleCount, 20);  // stopped: already the last stored sample
  Apply();
  EXPECT_EQ(State.SampleCount, 20);
  EXPECT_FALSE(Sampling());
  EXPECT_EQ(Text("Momiro", "Label3"), "    20分");
  Click("Momiro", "Start");
  EXPECT_EQ(State.SampleCount, 22);  // sample 21 was recorded at once after the 21 stored
}

}  // namespace
