// The main window: load, start and stop, reset, explanation, quit, and the pauses around
// every dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ondo.h"
#include "core/recording.h"
#include "ui/ticks.h"
#include "core/numtext.h"
#include "display/geometry.h"
#include "platform/os/inhibit.h"
#include "platform/screen/graphics.h"
#include "ui/ondokei.h"
#include "ui/fixture.h"

namespace {

using uitest::UiTest;

constexpr int Minute = 60 * 1000;

class MainWindow : public UiTest {
 protected:
  void SetUp() override { UiTest::SetUp(); }
  static bool Visible(const char* control) { return Get("Momiro", control, Prop::Visible) != 0; }
  static bool Sampling() { return Get("Momiro", "Timer2", Prop::Enabled) != 0; }
  static bool PaletteIs(const std::array<int, 16>& table) {
    for (int i = 0; i < 16; ++i) {
      if (PaletteEntry(i) != table[i]) return false;
    }
    return true;
  }
};

TEST_F(MainWindow, LoadInMinuteMode) {
  Boot();
  EXPECT_EQ(Text("Momiro", ""), "温度と気圧");
  EXPECT_EQ(Text("Momiro", "Label3"), "１分ごとに測定");
  EXPECT_EQ(Text("Momiro", "Start"), "スタート");
  EXPECT_FALSE(ControlOnScreen(Id("Momiro", "DataReset")));
  EXPECT_FALSE(Visible("Text2"));
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.Start");
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 200);
  EXPECT_EQ(Get("Momiro", "Timer4", Prop::Interval), 300);
  EXPECT_EQ(State.StartTime, MakeDateTime(2026, 5, 5, 10, 37, 0));
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 0);
  // The limits were fitted around the first readings before anything was drawn.
  const float t = State.ActiveTempTable[State.TempReading];
  EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), NumberToText(t));
  EXPECT_EQ(State.Max, std::floor((t + 12) / 10) * 10);
  EXPECT_EQ(State.Min, std::floor((t - 3) / 10) * 10);
}

TEST_F(MainWindow, LoadInTenthSecondModeWithFixedLimits) {
  Boot("Zikan=1\r\nZidou=0\r\n");  // only 60 selects the minute
  EXPECT_EQ(Text("Momiro", "Label3"), "１秒ごとに測定");
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 64);
  EXPECT_EQ(Get("Momiro", "Timer4", Prop::Interval), 64);
  EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), "Text1");  // no reading before the first tick
  EXPECT_EQ(State.Max, 100);
  EXPECT_EQ(State.Min, -10);
  Run(64);
  EXPECT_NE(Text("Momiro", "Text1", Prop::Text), "Text1");
}

// The keyboard moves among the five buttons only, in the order of their tab indices.
TEST_F(MainWindow, TabOrderRunsOverTheButtons) {
  Boot();
  const char* order[] = {"Momiro.Owari", "Momiro.Setumei", "Momiro.Settei", "Momiro.Start"};
  for (const char* expected : order) {
    Key(KeyTab);
    EXPECT_EQ(ControlName(FocusedControl()), expected);
  }
}

TEST_F(MainWindow, MinuteStartRecordsAtOnceThenEveryMinute) {
  Boot();
  Run(10 * Minute);
  Click("Momiro", "Start");
  EXPECT_EQ(Text("Momiro", "Start"), "ストップ");
  EXPECT_EQ(State.SampleCount, 1);
  EXPECT_EQ(State.StartTime, MakeDateTime(2026, 5, 5, 10, 47, 0));
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 30000);
  Run(30000);
  EXPECT_EQ(State.SampleCount, 1);
  Run(30000);
  EXPECT_EQ(State.SampleCount, 2);
  EXPECT_EQ(Text("Momiro", "Label3"), "0時間1分");
  Run(124 * Minute);
  EXPECT_EQ(State.SampleCount, 126);
  EXPECT_EQ(Text("Momiro", "Label3"), "2時間5分");
}

TEST_F(MainWindow, TenthSecondStartRecordsAtTheFirstTick) {
  Boot("Zikan=0\r\n");
  Click("Momiro", "Start");
  EXPECT_EQ(State.SampleCount, 0);
  Run(99);
  EXPECT_EQ(State.SampleCount, 0);
  Run(1);
  EXPECT_EQ(State.SampleCount, 1);
  EXPECT_EQ(Text("Momiro", "Label3"), "    0秒");
  Run(1500);
  EXPECT_EQ(State.SampleCount, 16);
  EXPECT_EQ(Text("Momiro", "Label3"), "    1.5秒");
}

// Stopping and starting again keeps every stored sample: the immediate sample of the new
// start goes to the next free index.
TEST_F(MainWindow, StopAndStartAgainLosesNoSample) {
  Boot();
  Click("Momiro", "Start");
  Run(9 * Minute);
  ASSERT_EQ(State.SampleCount, 10);
  State.TempSamples[9] = 1234;  // marks the last stored sample
  Click("Momiro", "Start");
  EXPECT_EQ(Text("Momiro", "Start"), "スタート");
  EXPECT_FALSE(Sampling());
  EXPECT_EQ(State.SampleCount, 9);  // the last stored sample, for the overview
  EXPECT_TRUE(ControlOnScreen(Id("Momiro", "DataReset")));
  Run(5 * Minute);
  EXPECT_EQ(State.SampleCount, 9);
  Click("Momiro", "Start");
  EXPECT_FALSE(ControlOnScreen(Id("Momiro", "DataReset")));
  EXPECT_EQ(State.SampleCount, 11);
  EXPECT_EQ(State.TempSamples[9], 1234);
  EXPECT_NE(State.TempSamples[10], 1234);
}

TEST_F(MainWindow, StopEndsAnAlarmMessage) {
  Boot();
  ASSERT_TRUE(SimBoxCommand("temp 100")) << LastFailure();
  const float before = State.ActiveTempTable[100], after = State.ActiveTempTable[150];
  ASSERT_NE(before, after);
  AlarmEntry a;
  a.Direction = after > before ? -1 : 0;
  a.Threshold = static_cast<int16_t>(after * 100);
  a.Message = "!";
  State.TempAlarms[0] = a;
  State.TempAlarmCount = 1;
  Run(1000);
  Click("Momiro", "Start");
  Run(2 * Minute);
  ASSERT_EQ(State.SampleCount, 3);
  EXPECT_FALSE(Visible("Text2"));
  ASSERT_TRUE(SimBoxCommand("temp 150")) << LastFailure();
  Run(Minute);
  ASSERT_TRUE(Visible("Text2"));
  EXPECT_EQ(Text("Momiro", "Text2", Prop::Text), "!");
  EXPECT_FALSE(Visible("Setumei"));
  EXPECT_FALSE(Visible("Settei"));
  Run(Minute);  // ShowSeconds 0: the message stays
  EXPECT_TRUE(Visible("Text2"));
  Click("Momiro", "Start");
  EXPECT_FALSE(Visible("Text2"));
  EXPECT_TRUE(Visible("Setumei"));
  EXPECT_TRUE(Visible("Settei"));
  EXPECT_TRUE(Visible("DataReset"));
  EXPECT_EQ(Get("Momiro", "Timer3", Prop::Enabled), 0);
}

TEST_F(MainWindow, ExplanationPausesAndResumesWithoutLosingASample) {
  Boot();
  Click("Momiro", "Start");
  Run(4 * Minute);
  ASSERT_EQ(State.SampleCount, 5);
  State.TempSamples[4] = 1234;  // marks the last stored sample
  WhileOpen([] {
    EXPECT_EQ(State.SampleCount, 4);
    EXPECT_FALSE(Sampling());
    EXPECT_TRUE(PaletteIs(DimmedPaletteTable));
  });
  AnswerAfter(10 * Minute);  // the box stays open ten minutes: nothing is recorded
  WhileOpen([] { EXPECT_EQ(State.SampleCount, 4); });
  AnswerWith("MsgBox.OK");
  Click("Momiro", "Setumei");
  ASSERT_FALSE(DialogsSeen().empty());
  EXPECT_EQ(DialogsSeen().front(),
            "プログラムのせつめい | せってい：めもりのつけかた、センサーの\r"
            "　　　　　しゅるいをきめます。\rリセット：そくていデータをけします。\r"
            "スタート：そくていをはじめます。\rおわる　：しゅうりょうします。\r");
  EXPECT_TRUE(PaletteIs(NormalPaletteTable));
  EXPECT_TRUE(Sampling());
  EXPECT_EQ(State.SampleCount, 5);
  Run(Minute);
  EXPECT_EQ(State.SampleCount, 6);  // the next sample is appended, not written over sample 4
  EXPECT_EQ(State.TempSamples[4], 1234);
}

// A measurement that runs is resumed when a dialog closes, also with nothing stored yet.
TEST_F(MainWindow, DialogsResumeARunningMeasurementWithNothingStored) {
  Boot("Zikan=0\r\n");
  Click("Momiro", "Start");
  AnswerWith("MsgBox.OK");
  Click("Momiro", "Setumei");
  EXPECT_TRUE(Sampling());
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 100);
  AnswerWith("MsgBox.No");
  Click("Momiro", "Owari");
  EXPECT_TRUE(Sampling());
  Click("Momiro", "Settei");
  Click("Fsettei", "FCancel");
  EXPECT_TRUE(Sampling());
  Click("Momiro", "Settei");
  Click("Fsettei", "Owaru");
  EXPECT_TRUE(Sampling());
  EXPECT_EQ(State.SampleCount, 0);
  Run(100);
  EXPECT_EQ(State.SampleCount, 1);
}

// Within the first minute the one sample is stepped back by the pause and given back after.
TEST_F(MainWindow, DialogInTheFirstMinuteKeepsTheFirstSample) {
  Boot();
  Click("Momiro", "Start");
  ASSERT_EQ(State.SampleCount, 1);
  AnswerWith("MsgBox.OK");
  Click("Momiro", "Setumei");
  EXPECT_TRUE(Sampling());
  EXPECT_EQ(State.SampleCount, 1);
  Run(Minute);
  EXPECT_EQ(State.SampleCount, 2);
}

TEST_F(MainWindow, QuitAnsweredNoResumesAndYesEnds) {
  Boot();
  Click("Momiro", "Start");
  Run(3 * Minute);
  AnswerWith("MsgBox.No");
  Click("Momiro", "Owari");
  ASSERT_EQ(DialogsSeen().size(), 1u);
  EXPECT_EQ(DialogsSeen()[0], "気圧計と温度計 | 本当に終了しますか？");
  EXPECT_TRUE(Sampling());
  EXPECT_EQ(Get("Momiro", "Timer2", Prop::Interval), 30000);
  EXPECT_EQ(State.SampleCount, 4);
  EXPECT_TRUE(PaletteIs(NormalPaletteTable));

  AnswerWith("MsgBox.Yes");
  try {
    Click("Momiro", "Owari");
    FAIL() << "quit answered Yes returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.Status, 0);
  }
  EXPECT_EQ(Get("Momiro", "", Prop::Visible), 0);
}

TEST_F(MainWindow, QuitWhileStoppedKeepsTheRecording) {
  Boot();
  Click("Momiro", "Start");
  Run(5 * Minute);
  Click("Momiro", "Start");
  ASSERT_EQ(State.SampleCount, 5);
  AnswerWith("MsgBox.No");
  Click("Momiro", "Owari");
  AnswerWith("MsgBox.OK");
  Click("Momiro", "Setumei");
  EXPECT_EQ(State.SampleCount, 5);
  EXPECT_FALSE(Sampling());
}

TEST_F(MainWindow, ControlBoxAsksAsTheQuitButtonDoes) {
  Boot();
  AnswerWith("MsgBox.No");
  InputEvent close;
  close.Type = InputEvent::MouseDown;
  // The close box sits at the left of the caption line, in the window's top row.
  close.X = (63 + 1) * CellWidth + CellWidth / 2;
  close.Y = CellHeight / 2;
  DeliverInput(close);
  ASSERT_EQ(DialogsSeen().size(), 1u);
  EXPECT_EQ(DialogsSeen()[0], "気圧計と温度計 | 本当に終了しますか？");
}

TEST_F(MainWindow, ResetAnsweredYesStartsAfreshAndNoKeepsTheData) {
  Boot();
  Click("Momiro", "Start");
  Run(5 * Minute);
  Click("Momiro", "Start");
  AnswerWith("MsgBox.No");
  Click("Momiro", "DataReset");
  ASSERT_EQ(DialogsSeen().size(), 1u);
  EXPECT_EQ(DialogsSeen()[0], " | データをけしますか？");
  EXPECT_EQ(State.SampleCount, 5);
  Run(10 * Minute);
  AnswerWith("MsgBox.Yes");
  Click("Momiro", "DataReset");
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_EQ(State.PageStart, 0);
  EXPECT_EQ(Text("Momiro", "Label3"), "１分ごとに測定");
  EXPECT_EQ(State.StartTime, MakeDateTime(2026, 5, 5, 10, 52, 0));
  EXPECT_TRUE(ControlOnScreen(Id("Momiro", "DataReset")));
  // The next start records from index 0 again.
  Click("Momiro", "Start");
  EXPECT_EQ(State.SampleCount, 1);
}

// The PC is kept awake exactly while a recording runs: through the dialogs that pause its
// sampling, never while stopped (reset is only offered then), and let go at quit.
std::vector<bool> AwakeCalls;
void RecordAwake(bool on) { AwakeCalls.push_back(on); }

TEST_F(MainWindow, KeepsThePcAwakeExactlyWhileMeasuring) {
  AwakeCalls.clear();
  SetKeepAwakeDouble(RecordAwake);
  Boot();
  Run(Minute);
  EXPECT_EQ(AwakeCalls, std::vector<bool>{}) << "before Start";
  Click("Momiro", "Start");
  EXPECT_EQ(AwakeCalls, std::vector<bool>{true});
  AnswerWith("MsgBox.OK");
  Click("Momiro", "Setumei");
  AnswerWith("MsgBox.No");
  Click("Momiro", "Owari");
  Run(2 * Minute);
  EXPECT_EQ(AwakeCalls, std::vector<bool>{true}) << "a dialog pauses the sampling, not the recording";
  Click("Momiro", "Start");
  EXPECT_EQ(AwakeCalls, (std::vector<bool>{true, false})) << "at stop";
  AnswerWith("MsgBox.Yes");
  Click("Momiro", "DataReset");
  EXPECT_EQ(AwakeCalls, (std::vector<bool>{true, false})) << "reset, after the stop";
  Click("Momiro", "Start");
  AnswerWith("MsgBox.Yes");
  EXPECT_THROW(Click("Momiro", "Owari"), ProgramExit);
  EXPECT_EQ(AwakeCalls, (std::vector<bool>{true, false, true, false})) << "at quit";
}

}  // namespace
