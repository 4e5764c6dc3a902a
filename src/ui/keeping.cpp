#include "ui/keeping.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/link_watch.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "display/gauges.h"
#include "display/graph.h"
#include "forms/forms.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"
#include "platform/os/wait.h"
#include "platform/window/display.h"
#include "platform/screen/compose.h"
#include "platform/screen/picture.h"
#include "ui/controls.h"
#include "ui/ondokei.h"
#include "ui/notes.h"
#include "ui/share.h"
#include "ui/ticks.h"
#include "ui/words.h"

namespace {

struct TitleParts {
  bool Measuring = false, Absent = false;
  int LogGeneration = -1, LinkGeneration = -1, NoticeGeneration = -1, ShareGeneration = -1;
};

// F12's picture, composed at the press and then encoded and written on a thread of its own:
// a picture of 2560 x 1600 takes about a second, which must not hold a reading or a sample.
// The thread touches nothing but this record, and runs no timer; once written it wakes the
// loop, and what became of the picture is said on the main thread. One picture at a time.
struct PictureWrite {
  std::thread Worker;
  std::atomic<bool> Done{false};
  std::vector<uint32_t> Screen;
  int Scale = 1;
  std::string Stem;  // the folder and the moment's name, without ".png"
  std::string Path, Error;
  bool Written = false;
  ~PictureWrite() {
    if (Worker.joinable()) Worker.join();  // a picture being written at the end is finished
  }
};

constexpr int KeepingEveryTicks = 4;

// The main window's controls a loaded recording sets, looked up when the window is created.
struct KeepingControls {
  ControlId Label3 = -1, Timer2 = -1, DataReset = -1;
};
constexpr NamedControl<KeepingControls> KeepingControlNames[] = {
    {"Label3", &KeepingControls::Label3},
    {"Timer2", &KeepingControls::Timer2},
    {"DataReset", &KeepingControls::DataReset},
};

struct KeepingState {
  KeepingControls C;
  TitleParts Shown;
  std::string Notice;
  std::string Opened;  // the file of a recording shown again, until a recording runs
  int NoticeGeneration = 0;
  int64_t NoticeUntilMs = 0;
  int TicksUntilKeeping = KeepingEveryTicks;
  int PictureScale = 0;  // 0: no pictures (tests and fuzzers write no files); kept by a reset
  std::unique_ptr<PictureWrite> Picture;  // the picture being written, until its notice is shown
};
KeepingState Keeping;

// Slots of the samples a loaded recording fills.
int LoadedCount(const LoadedLog& log) { return static_cast<int>(std::min<size_t>(log.Times.size(), SampleSlots)); }

}  // namespace

[[gnu::hot]] void RefreshWindowTitle() {
  if (State.Measuring && !Keeping.Opened.empty()) {
    Keeping.Opened.clear();  // the recording is the one running now, with a log of its own
    ++Keeping.NoticeGeneration;
  }
  if (!Keeping.Notice.empty() && NowMs() >= Keeping.NoticeUntilMs) {
    Keeping.Notice.clear();
    ++Keeping.NoticeGeneration;
  }
  const TitleParts now{State.Measuring, BoxAbsent(), RecordingLogGeneration(), LinkWatchGeneration(),
                       Keeping.NoticeGeneration, SharingGeneration()};
  if (now.Measuring == Keeping.Shown.Measuring && now.Absent == Keeping.Shown.Absent && now.LogGeneration == Keeping.Shown.LogGeneration &&
      now.LinkGeneration == Keeping.Shown.LinkGeneration && now.NoticeGeneration == Keeping.Shown.NoticeGeneration &&
      now.ShareGeneration == Keeping.Shown.ShareGeneration)
    return;
  const int shownLog = Keeping.Shown.LogGeneration;
  Keeping.Shown = now;
  // Parts joined by an ASCII dash: Xlib turns the title into the window's text properties
  // through the locale, and a dash outside JIS (U+2014) left the UTF-8 name unchanged.
  std::string title = BaseWindowTitle;
  if (!RecordingLogWrites()) {
    title += std::string(" - ") + LogUnwritableText + " (" + FailureInJapanese(LastFailure()) + ")";
    if (now.LogGeneration != shownLog) ShowScreenNote(LogUnwritableText);
  }
  else if (State.Measuring && !RecordingLogPath().empty()) title += " - " + NativePath(RecordingLogPath());
  else if (!Keeping.Opened.empty()) title += " - " + NativePath(Keeping.Opened);
  // A box that did not identify itself, or is silent, is no more connected than one that is
  // gone, at start-up and after the port came back alike.
  if (now.Absent) title += std::string(" - ") + LinkLostText;
  if (const std::string shared = SharingTitle(); !shared.empty()) title += " - " + shared;
  if (!Keeping.Notice.empty()) title += " - " + Keeping.Notice;
  SetWindowTitle(title);
}

// Every fourth reading tick (a quarter to four fifths of a second): the reading ticks run
// for days, and this is no part of reading. What must show at once refreshes the title
// itself (a sample stored, a start or stop, a reading that failed).
[[gnu::hot]] void KeepingTick() {
  if (--Keeping.TicksUntilKeeping > 0) return;
  Keeping.TicksUntilKeeping = KeepingEveryTicks;
  SyncRecordingLogWhenDue();
  RefreshWindowTitle();
}

void ShowTitleNotice(const std::string& notice) {
  // Full screen shows no title: the note without its details is shown on the screen too.
  ShowScreenNote(std::string_view(notice).substr(0, std::min(notice.find(" ("), notice.find(": "))));
  Keeping.Notice = notice;
  Keeping.NoticeUntilMs = NowMs() + TitleNoticeMs;
  ++Keeping.NoticeGeneration;
  RefreshWindowTitle();
}

void ShowLoadedRecording(const LoadedLog& log) {
  const int n = LoadedCount(log);
  if (n == 0) return;
  int zikan = log.Zikan;
  if (log.Settings.Present) {
    // The recording goes on through the tables and on the scales it was recorded with.
    ApplyRecordedSettings(log.Settings);
    zikan = log.Settings.Zikan;
    // The readings shown are taken through the restored tables: the next sample is one of
    // the recording as it was.
    if (State.TempOnDisplay) NoteShownTemperature(State.ActiveTempTable[State.TempReading & 255]);
    if (State.PressOnDisplay) NoteShownPressure(State.ActivePressTable[State.PressReading & 255]);
    DrawThermometer();
    DrawBarometer();
  }
  // Stored as the recording stores a sample, so every pixel drawn from them is the same.
  RestoreSamples(log.Temp.data(), log.Press.data(), n);
  if (State.Zikan != zikan) {
    State.Zikan = static_cast<int16_t>(zikan);
    SetReadingIntervals();
  }
  if (MinuteMode()) State.StartTime = log.Times[0];
  const int last = n - 1;
  // The elapsed line the last sampling tick wrote; a single per-minute sample was stored by
  // the start, which writes none.
  if (MinuteMode() && n == 1) SetModeCaption();
  else SetProperty(Keeping.C.Label3, Prop::Caption, ElapsedText(static_cast<float>(last), State.Zikan));
  // A scale is fitted to the data only where that scale itself is automatic: fixed limits
  // (kept in the marker, or in force) stay exactly as they are.
  const bool fitTemp = AutoTempScale(), fitPress = AutoPressScale();
  if (fitTemp || fitPress) {
    // The load fitted the scales to the readings alone; now there is data to fit them to.
    const float limits[4] = {State.Max, State.Min, State.Max2, State.Min2};
    if (fitTemp && fitPress) FitScalesToData();
    else if (fitTemp) FitTemperatureScaleToData();
    else FitPressureScaleToData();
    if (State.Max != limits[0] || State.Min != limits[1]) DrawThermometer();
    if (State.Max2 != limits[2] || State.Min2 != limits[3]) DrawBarometer();
  }
  State.DrawnMax = State.Max;
  State.DrawnMin = State.Min;
  State.DrawnMax2 = State.Max2;
  State.DrawnMin2 = State.Min2;
  SetProperty(Keeping.C.Timer2, Prop::Enabled, 0);
  SetProperty(Keeping.C.DataReset, Prop::Visible, -1);
  DrawOverview();
  RefreshWindowTitle();
}

void NameShownRecording(const std::string& path) {
  Keeping.Opened = path;
  ++Keeping.NoticeGeneration;
  RefreshWindowTitle();
}

void SetPictureScale(int scale) { Keeping.PictureScale = scale; }

std::string BindKeepingControls() {
  Keeping.C = {};
  return LookUpControls("Momiro", KeepingControlNames, Keeping.C);
}

void ResetKeeping() {
  const int scale = Keeping.PictureScale;  // an option of the command line, not the run's state
  Keeping = {};  // a picture being written is finished first
  Keeping.PictureScale = scale;
}

namespace {

// The one place a picture's file is made: a name that must be new, never a file that is
// there. (To become the log folder's creation that follows no link.)
NewFile CreatePictureFile(const std::string& path, std::string_view png) {
  return WriteNewFile(path, png);
}

// On the picture's thread (or at once under the virtual clock): the file under the first
// free name of the moment, -2, -3 ... when one of that second is there.
void WritePicture(PictureWrite& job) {
  const std::string png = EncodePicture(job.Screen, job.Scale);
  job.Screen = {};
  job.Written = false;
  job.Error = png.empty() ? "the picture could not be encoded" : "no free name";
  for (int k = 1; k <= 1000 && !png.empty(); ++k) {
    job.Path = job.Stem;
    if (k > 1) job.Path.append("-").append(std::to_string(k));
    job.Path += ".png";
    const NewFile made = CreatePictureFile(job.Path, png);
    if (made == NewFile::Taken) continue;
    job.Written = made == NewFile::Written;
    if (!job.Written) job.Error = LastFailure();  // this thread's own
    break;
  }
  job.Done.store(true, std::memory_order_release);
  WakeLoop();  // the notice is shown by the loop (FinishPicture) at once
}

void SayPictureWritten(const PictureWrite& job) {
  if (job.Written) {
    ShowTitleNotice("画像を保存しました: " + NativePath(job.Path));
    return;
  }
  WriteErrorLine("momiro: cannot write the picture " + NativePath(job.Path) + ": " + job.Error);
  ShowTitleNotice("画像を保存できません (" + NativePath(job.Path) + ": " + FailureInJapanese(job.Error) + ")");
}

}  // namespace

void FinishPicture() {
  if (!Keeping.Picture || !Keeping.Picture->Done.load(std::memory_order_acquire)) return;
  Keeping.Picture->Worker.join();
  const std::unique_ptr<PictureWrite> job = std::move(Keeping.Picture);
  SayPictureWritten(*job);
}

void SaveScreenPicture() {
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (Keeping.PictureScale == 0) return;
  FinishPicture();
  if (Keeping.Picture) {
    ShowTitleNotice("前の画像を保存中です");  // this press is dropped
    return;
  }
  const int scale = backend.CurrentScale ? backend.CurrentScale() : Keeping.PictureScale;
  const std::string folder = RecordingLogFolder();
  if (!MakeFolder(folder)) {
    WriteErrorLine("momiro: cannot save the picture in " + folder + ": " + LastFailure());
    ShowTitleNotice("画像を保存できません (" + folder + ": " + FailureInJapanese(LastFailure()) + ")");
    return;
  }
  auto job = std::make_unique<PictureWrite>();
  job->Screen = ComposeScreen();  // the screen of the moment of the press
  job->Scale = std::min(scale, MaxPictureScale);
  job->Stem = folder + "/" + DateTimeStem(NowDateTime());
  // Under the virtual clock no real time passes between a script's lines: the picture is
  // written at once, so what a script prints after it is the same at every run.
  if (UsingVirtualClock()) {
    WritePicture(*job);
    SayPictureWritten(*job);
    return;
  }
  job->Worker = std::thread(WritePicture, std::ref(*job));
  Keeping.Picture = std::move(job);
}

void BindCommandKeys() {
  SetCommandKeyHandler([](int key) {
    if (key == KeyF12) SaveScreenPicture();
    if (key == KeyF10) ToggleSharing();
  });
  OnLoopWake(FinishPicture);
}
