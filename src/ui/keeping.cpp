#include "ui/keeping.h"

#include <cmath>
#include <iostream>

#include "core/link_watch.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "display/gauges.h"
#include "display/graph.h"
#include "forms/forms.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/window/display.h"
#include "platform/screen/picture.h"
#include "ui/intervals.h"
#include "ui/ondokei.h"
#include "ui/ticks.h"

namespace {

struct TitleParts {
  bool Measuring = false;
  int LogGeneration = -1, LinkGeneration = -1, NoticeGeneration = -1;
};
TitleParts Shown;
std::string Notice;
int NoticeGeneration = 0;
int64_t NoticeUntilMs = 0;
constexpr int KeepingEveryTicks = 4;
int TicksUntilKeeping = KeepingEveryTicks;
int PictureScale = 0;  // 0: no pictures (tests and fuzzers write no files)

ControlId M(const char* control) { return Ctl("Momiro", control); }

// Slots of the samples a loaded recording fills.
int LoadedCount(const LoadedLog& log) { return static_cast<int>(std::min<size_t>(log.Times.size(), SampleSlots)); }

}  // namespace

void RefreshWindowTitle() {
  if (!Notice.empty() && NowMs() >= NoticeUntilMs) {
    Notice.clear();
    ++NoticeGeneration;
  }
  const TitleParts now{State.Measuring, RecordingLogGeneration(), LinkWatchGeneration(), NoticeGeneration};
  if (now.Measuring == Shown.Measuring && now.LogGeneration == Shown.LogGeneration &&
      now.LinkGeneration == Shown.LinkGeneration && now.NoticeGeneration == Shown.NoticeGeneration)
    return;
  Shown = now;
  // Parts joined by an ASCII dash: Xlib turns the title into the window's text properties
  // through the locale, and a dash outside JIS (U+2014) left the UTF-8 name unchanged.
  std::string title = BaseWindowTitle;
  const std::string error = RecordingLogError();
  if (!error.empty()) title += " - 記録ファイルに書き込めません (" + error + ")";
  else if (State.Measuring && !RecordingLogPath().empty()) title += " - " + RecordingLogPath();
  // A box that did not identify itself is no more connected than one that is gone, at
  // start-up and after the port came back alike.
  if (LinkLost() || State.NotConnected != 0) title += std::string(" - ") + LinkLostText;
  if (!Notice.empty()) title += " - " + Notice;
  SetWindowTitle(title);
}

// Every fourth reading tick (a quarter to four fifths of a second): the reading ticks run
// for days, and this is no part of reading. What must show at once refreshes the title
// itself (a sample stored, a start or stop, a reading that failed).
void KeepingTick() {
  if (--TicksUntilKeeping > 0) return;
  TicksUntilKeeping = KeepingEveryTicks;
  SyncRecordingLogWhenDue();
  RefreshWindowTitle();
}

void ShowTitleNotice(const std::string& notice) {
  Notice = notice;
  NoticeUntilMs = NowMs() + TitleNoticeMs;
  ++NoticeGeneration;
  RefreshWindowTitle();
}

void ShowLoadedRecording(const LoadedLog& log) {
  const int n = LoadedCount(log);
  if (n == 0) return;
  // Stored as the recording stores a sample, so every pixel drawn from them is the same.
  RestoreSamples(log.Temp.data(), log.Press.data(), n);
  if (State.Zikan != log.Zikan) {
    State.Zikan = static_cast<int16_t>(log.Zikan);
    const TimerIntervals& intervals = IntervalsFor(State.Zikan);
    SetProperty(M("Timer1"), Prop::Interval, intervals.TempReadMs);
    SetProperty(M("Timer4"), Prop::Interval, intervals.PressReadMs);
  }
  if (State.Zikan == 1) State.StartTime = log.Times[0];
  const int last = n - 1;
  // The elapsed line the last sampling tick wrote; a single per-minute sample was stored by
  // the start, which writes none.
  if (State.Zikan == 1 && n == 1) SetModeCaption();
  else SetProperty(M("Label3"), Prop::Caption, ElapsedText(static_cast<float>(last), State.Zikan));
  if (State.Zidou == -1) {
    // The load fitted the scales to the readings alone; now there is data to fit them to.
    const float limits[4] = {State.Max, State.Min, State.Max2, State.Min2};
    FitScalesToData();
    if (State.Max != limits[0] || State.Min != limits[1]) DrawThermometer();
    if (State.Max2 != limits[2] || State.Min2 != limits[3]) DrawBarometer();
  }
  State.DrawnMax = State.Max;
  State.DrawnMin = State.Min;
  State.DrawnMax2 = State.Max2;
  State.DrawnMin2 = State.Min2;
  SetProperty(M("Timer2"), Prop::Enabled, 0);
  SetProperty(M("DataReset"), Prop::Visible, -1);
  DrawOverview();
  RefreshWindowTitle();
}

void SetPictureScale(int scale) { PictureScale = scale; }

void SaveScreenPicture() {
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (PictureScale == 0) return;
  const int scale = backend.CurrentScale ? backend.CurrentScale() : PictureScale;
  const std::string folder = RecordingLogFolder();
  std::string error;
  if (!MakeFolder(folder, error)) {
    std::cerr << "momiro: cannot save the picture in " << folder << ": " << error << '\n';
    ShowTitleNotice("画像を保存できません (" + folder + ": " + error + ")");
    return;
  }
  const std::string stem = folder + "/" + DateTimeStem(NowDateTime());
  std::string path = stem + ".png";
  for (int k = 2; FileExists(path); ++k) path = stem + "-" + std::to_string(k) + ".png";
  if (!SavePicture(path, scale)) {
    std::cerr << "momiro: cannot write the picture " << path << '\n';
    ShowTitleNotice("画像を保存できません (" + path + ")");
    return;
  }
  ShowTitleNotice("画像を保存しました: " + path);
}

void BindCommandKeys() {
  SetCommandKeyHandler([](int key) {
    if (key == KeyF12) SaveScreenPicture();
  });
}
