// ResetProgram: every module's record back to a fresh start, what stands outside the
// program (the clock) left as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/error_guard.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "forms/forms.h"
#include "core/recording_log.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/inhibit.h"
#include "platform/window/display.h"
#include "platform/screen/compose.h"
#include "platform/screen/graphics.h"

namespace {

TEST(ResetProgram, LeavesNothingOfTheRunBefore) {
  UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
  AdvanceVirtualClock(5000);
  // A run's traces in every record.
  State.Zikan = 1;
  State.SampleCount = 3;
  StepSampleCountBack();
  InstallErrorGuard();
  const ControlDef rows[] = {{ControlKind::Label, "L", "", 0, 0, 1, 10, "x", 7, -1, FlagNone}};
  CreateWindow(WindowDef{"W", "W", 5, 5, 10, 30, 2, false, 7, 0, rows, 1});
  ShowWindow("W");
  PrintStatusLine("設定終了");
  SetPaletteEntry(3, 0x123);
  DrawLine(0, 0, 100, 100, 12);
  Fail(5, "the run's last failure");
  SetWindowTitle("もみろ - a note of the run");
  ShowScreenOverlay(10, 10, 2, 2, std::vector<uint32_t>(4, 0xFFFFFF));  // the shared screen's addresses

  ResetProgram();

  EXPECT_EQ(State.Zikan, 0);
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_FALSE(SampleCountSteppedBack());
  EXPECT_FALSE(ErrorGuardInstalled());
  EXPECT_EQ(FindControl("W", ""), -1);
  EXPECT_EQ(DialogDescription(), "none");
  for (const std::string& line : TextScreenLines()) EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << line;
  EXPECT_EQ(PaletteEntry(3), StandardPalette[3]);
  EXPECT_EQ(PixelAt(50, 50), 0);
  EXPECT_EQ(PenX(), 0);
  EXPECT_EQ(PenY(), 0);
  EXPECT_EQ(LastFailure(), "");
  EXPECT_EQ(WindowTitle(), BaseWindowTitle);
  EXPECT_FALSE(ScreenOverlayShown());  // gone with the toolkit's filter that would take it away
  // The machine's clock runs on.
  EXPECT_EQ(NowMs(), 5000);
  UseRealClock();
}

bool KeptAwake = false;
void RecordKeepAwake(bool on) { KeptAwake = on; }
int Tapped = 0;
void RecordTap(const DirtyRect*, int count) { Tapped += count; }

// The scripts' crash: the system closes the log and lets the PC sleep; what the command line
// chose stays for the next run.
TEST(ResetProgram, AfterTheSystemEndedTheProcessKeepsTheCommandLinesChoices) {
  SetKeepAwakeDouble(RecordKeepAwake);
  ConfigureRecordingLog(true, "records-of-the-class");
  KeepAwake(true);
  ASSERT_TRUE(KeptAwake);
  SetDirtyTap(RecordTap);  // the screen shared with the pupils' pages

  EndProcessAsTheSystemWould();
  ResetProgram();

  // The sharing runs on through the crash: the next frame's rectangles still reach it.
  DirtyRect rects[MaxDirtyRects];
  Tapped = 0;
  EXPECT_GT(TakeDirtyRects(rects, MaxDirtyRects), 0);
  EXPECT_GT(Tapped, 0);
  SetDirtyTap(nullptr);
  EXPECT_FALSE(KeptAwake);
  EXPECT_TRUE(RecordingLogEnabled());
  EXPECT_EQ(RecordingLogFolder(), "records-of-the-class");
  EXPECT_EQ(RecordingLogPath(), "");
  ConfigureRecordingLog(false, "");
  SetKeepAwakeDouble(nullptr);
}

}  // namespace
