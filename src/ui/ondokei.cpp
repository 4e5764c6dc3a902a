#include "ui/ondokei.h"

#include <iterator>
#include <string>

#include "core/link.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "display/gauges.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/window/display.h"
#include "ui/controls.h"
#include "platform/os/inhibit.h"
#include "ui/fsettei.h"
#include "ui/intervals.h"
#include "ui/keeping.h"
#include "ui/notes.h"
#include "ui/ticks.h"
#include "ui/words.h"

namespace {

using K = ControlKind;
constexpr unsigned LabelFlags = FlagDisabled;
constexpr unsigned DisplayFlags = FlagSingleBorder | FlagDisabled;

// Creation order: later rows lie on top (the text boxes over the labels beside them). The
// reading timers wait for the box; while one waits the other is held, not fired and refused.
constexpr ControlDef MomiroControls[] = {
    // kind, name, container, row, col, rows, cols, caption, back colour, tab index, flags
    {K::Timer, "Timer1", "", 0, 0, 0, 0, "", -1, -1, FlagTimerWaits},
    {K::Timer, "Timer3", "", 0, 0, 0, 0, "", -1, -1, FlagNone},
    {K::Timer, "Timer4", "", 0, 0, 0, 0, "", -1, -1, FlagTimerWaits},
    {K::Timer, "Timer2", "", 0, 0, 0, 0, "", -1, -1, FlagNone},
    {K::CommandButton, "Start", "", 17, 2, 3, 11, "スタート", 7, 4, FlagNone},
    {K::CommandButton, "DataReset", "", 14, 2, 3, 11, "リセット", 7, 3, FlagNone},
    {K::CommandButton, "Settei", "", 11, 2, 3, 11, "せってい", 7, 2, FlagNone},
    {K::CommandButton, "Setumei", "", 8, 2, 3, 11, "せつめい", 7, 1, FlagNone},
    {K::Label, "Label5", "", 4, 11, 2, 4, "hPa", 14, -1, LabelFlags},
    {K::Label, "Label2", "", 0, 0, 1, 15, "", 14, -1, LabelFlags},
    {K::Label, "Label4", "", 1, 11, 3, 5, "℃", 14, -1, LabelFlags},
    {K::CommandButton, "Owari", "", 20, 2, 3, 11, "おわり", 7, 0, FlagNone},
    {K::Label, "Label6", "", 4, 0, 2, 4, "気圧", 14, -1, LabelFlags},
    {K::Label, "Label7", "", 1, 0, 3, 5, "温度", 14, -1, LabelFlags},
    {K::TextBox, "Text3", "", 3, 4, 3, 7, "Text1", 14, -1, DisplayFlags},
    {K::Label, "Label3", "", 6, 0, 1, 15, "", 14, -1, LabelFlags},
    {K::TextBox, "Text1", "", 0, 4, 3, 7, "Text1", 14, -1, DisplayFlags},
    {K::TextBox, "Text2", "", 7, 0, 8, 15, "", 11, -1,
     DisplayFlags | FlagMultiLine | FlagHidden},
};
static_assert(std::size(MomiroControls) == 18, "the main window has 4 timers and 14 controls");

constexpr const char* ResetQuestion = "データをけしますか？";
constexpr const char* QuitQuestion = "本当に終了しますか？";
constexpr const char* QuitTitle = "気圧計と温度計";
constexpr const char* ExplanationTitle = "プログラムのせつめい";
constexpr const char* Explanation =
    "せってい：めもりのつけかた、センサーの\r"
    "　　　　　しゅるいをきめます。\r"
    "リセット：そくていデータをけします。\r"
    "スタート：そくていをはじめます。\r"
    "おわる　：しゅうりょうします。\r";

struct MainWindowControls {
  ControlId Window = -1, Start = -1, DataReset = -1, Settei = -1, Setumei = -1, Owari = -1;
  ControlId Text2 = -1, Label3 = -1, Timer1 = -1, Timer2 = -1, Timer3 = -1, Timer4 = -1;
  std::string Missing;  // names not found when the window was created
  bool LoadTempRead = false;  // the window's first temperature reading came
};
constexpr NamedControl<MainWindowControls> MainWindowControlNames[] = {
    {"", &MainWindowControls::Window},           {"Start", &MainWindowControls::Start},
    {"DataReset", &MainWindowControls::DataReset}, {"Settei", &MainWindowControls::Settei},
    {"Setumei", &MainWindowControls::Setumei},   {"Owari", &MainWindowControls::Owari},
    {"Text2", &MainWindowControls::Text2},       {"Label3", &MainWindowControls::Label3},
    {"Timer1", &MainWindowControls::Timer1},     {"Timer2", &MainWindowControls::Timer2},
    {"Timer3", &MainWindowControls::Timer3},     {"Timer4", &MainWindowControls::Timer4},
};
MainWindowControls MainWindow;  // CreateMainWindow assigns it

// Measuring changes only here: the PC is kept awake exactly while a recording runs (also
// through the dialogs that pause its sampling).
void ShowMaySleep(const std::string& why) {
  ShowTitleNotice(std::string(MaySleepText) + " (" + FailureInJapanese(why) + ")");
}

// A host that asks the system on a thread of its own says why later, through the loop's wake-up.
void ShowLateMaySleep() {
  if (!LateKeepAwakeAnswer()) ShowMaySleep(LastFailure());
}

void SetMeasuring(bool on) {
  State.Measuring = on;
  OnLoopWake(ShowLateMaySleep);
  if (!KeepAwake(on)) ShowMaySleep(LastFailure());
}

void SetTimer(ControlId timer, int ms) {
  SetProperty(timer, Prop::Interval, ms);
  SetProperty(timer, Prop::Enabled, -1);
}

}  // namespace

void SetReadingIntervals() {
  const TimerIntervals& intervals = IntervalsFor(State.Zikan);
  SetProperty(MainWindow.Timer1, Prop::Interval, intervals.TempReadMs);
  SetProperty(MainWindow.Timer4, Prop::Interval, intervals.PressReadMs);
}

void ApplyReadingIntervals() {
  SetReadingIntervals();
  SetProperty(MainWindow.Timer1, Prop::Enabled, -1);
  SetProperty(MainWindow.Timer4, Prop::Enabled, -1);
}

namespace {

void DrawLoadedWindow();

void LoadHandler(ControlId) {
  ResetRecording();
  ApplyReadingIntervals();
  SetModeCaption();
  if (MinuteMode()) State.StartTime = NowDateTime();
  SetProperty(MainWindow.Text2, Prop::Visible, 0);
  SetProperty(MainWindow.DataReset, Prop::Visible, 0);  // no reset before the first stop
  if (AutoTempScale()) {
    // The thermometer is first drawn already scaled around the current readings; a reading
    // that did not come leaves its scale at the settings' limits. The readings are exchanges
    // the loop completes: the window is drawn after them.
    ReadTemperatureTick([](bool temp) {
      MainWindow.LoadTempRead = temp;
      ReadPressureTick([](bool press) {
        if (MainWindow.LoadTempRead && press) FitScalesToData();
        else if (MainWindow.LoadTempRead) FitTemperatureScaleToData();
        else if (press) FitPressureScaleToData();
        DrawLoadedWindow();
      });
    });
    return;
  }
  DrawLoadedWindow();
}

void DrawLoadedWindow() {
  HideWindow(MainWindow.Window);
  DrawThermometer();
  DrawBarometer();
  DrawGraphPage();
  ShowWindow(MainWindow.Window);
  SetFocus(MainWindow.Start);
}

// A stop left SampleCount on the last stored sample; the start redraws the page while that
// holds and only then steps forward, so the first new sample goes to the next free index.
void StartMeasurement() {
  ConnectDeferredSensorLink();
  StepSampleCountBack();
  SetMeasuring(true);
  SetProperty(MainWindow.Start, Prop::Caption, StopCaption);
  SetProperty(MainWindow.DataReset, Prop::Visible, 0);
  const bool recorded = !NothingRecorded();
  if (recorded) RedrawGraphPage();
  StepSampleCountForward();
  NoteSampleLogged();  // readings from before the start are not this recording's
  if (MinuteMode()) {
    if (!recorded) {
      State.StartTime = NowDateTime();
      DrawGraphPage();
    }
    RecordShownValues();
    CheckAlarmsWhenDue();
    SetTimer(MainWindow.Timer2, MinuteIntervals.SampleMs);
    State.HalfTick = 0;  // the next sample two ticks, one minute, later
  } else {
    SetTimer(MainWindow.Timer2, TenthIntervals.SampleMs);
  }
  RefreshWindowTitle();
}

void StopMeasurement() {
  SetMeasuring(false);
  SetProperty(MainWindow.Start, Prop::Caption, StartCaption);
  SetProperty(MainWindow.Timer2, Prop::Enabled, 0);
  EndAlarmMessage();
  StepSampleCountBack();
  SetProperty(MainWindow.DataReset, Prop::Visible, -1);
  DrawOverview();
  SyncRecordingLog();
  RefreshWindowTitle();
}

void StartClick(ControlId) {
  if (MeasurementRuns()) StopMeasurement();
  else StartMeasurement();
}

void ResetClick(ControlId) {
  DimPalette();
  const int answer = MessageBox(ResetQuestion, MbYesNo, "");
  NormalPalette();
  if (answer != AnswerYes) {
    DrawOverview();
    return;
  }
  // The recorded values stay in the buffer and are overwritten by the next recording.
  ResetRecording();
  CloseRecordingLog();  // the recording ended on purpose; the next one begins a new file
  DrawThermometer();
  ShowLastTemperatureWhileAbsent();
  DrawGraphPage();
  SetModeCaption();
  if (MinuteMode()) State.StartTime = NowDateTime();
}

void SettingsClick(ControlId) {
  PauseSampling();
  HideWindow(MainWindow.Window);
  DimPalette();
  ShowSettingsWindow();
  FillSettingsWindow();
  // The settings window holds the screen; its buttons show this window again.
}

// A page drawn while SampleCount is the last stored sample shows exactly the stored ones.
void RestorePage() {
  if (NothingRecorded()) DrawGraphPage();
  else RedrawGraphPage();
}

void ExplanationClick(ControlId) {
  PauseSampling();
  DimPalette();
  MessageBox(Explanation, MbOkOnly, ExplanationTitle);
  NormalPalette();
  if (MeasurementRuns()) {
    RestorePage();
    ResumeSampling();  // also with nothing recorded yet: "ストップ" means sampling
  } else if (NothingRecorded()) {
    DrawGraphPage();
  } else {
    DrawOverview();
  }
}

void QuitClick(ControlId) {
  PauseSampling();
  DimPalette();
  const int answer = MessageBox(QuitQuestion, MbYesNo, QuitTitle);
  NormalPalette();
  if (answer == AnswerYes) {
    HideWindow(MainWindow.Window);
    CloseRecordingLog();
    SetMeasuring(false);
    EndProgram();
  }
  if (MeasurementRuns()) {
    RestorePage();
    ResumeSampling();
  } else {
    DrawOverview();
  }
}

// The window's close button: at once while no recording runs; while one runs, the quit
// question as おわり asks it. While a message box or the settings window holds the screen
// the button does nothing, as the owner of a Windows program's dialog does not close.
void CloseButton() {
  if (!MeasurementRuns()) throw ProgramExit{0};
  if (DialogDescription() != "none" || GetProperty(MainWindow.Window, Prop::Visible) == 0) return;
  QuitClick(MainWindow.Window);
}

void Bind(ControlId control, Event event, Handler handler) {
  if (control >= 0) OnEvent(control, event, handler);
}

}  // namespace

// Its caption is the program's window title.
const WindowDef MomiroWindow = {
    "Momiro", BaseWindowTitle, 0, 63, 25, 17, 2, true, 7, 0,
    MomiroControls, static_cast<int>(std::size(MomiroControls)),
};

std::string MissingMainControls() { return MainWindow.Missing; }

void ShowMainWindow() { ShowWindow(MainWindow.Window); }

bool MeasurementRuns() { return State.Measuring; }

void SetModeCaption() {
  SetProperty(MainWindow.Label3, Prop::Caption, MinuteMode() ? "１分ごとに測定" : "１秒ごとに測定");
}

void ResetMainWindow() { MainWindow = MainWindowControls{}; }

void CreateMainWindow() {
  CreateWindow(MomiroWindow);
  MainWindow = MainWindowControls{};
  MainWindow.Missing = LookUpControls("Momiro", MainWindowControlNames, MainWindow);
  for (const std::string& more : {BindSamplingControls(), BindKeepingControls()})
    if (!more.empty()) MainWindow.Missing += (MainWindow.Missing.empty() ? "" : " ") + more;
  if (!MainWindow.Missing.empty()) WriteErrorLine("momiro: the main window lacks " + MainWindow.Missing);
  BindCommandKeys();
  SetCloseButtonHandler(CloseButton);
  // From now on the event loop waits for the box's replies.
  WatchTheLine();
  Bind(MainWindow.Window, Event::Load, LoadHandler);
  Bind(MainWindow.Window, Event::Close, QuitClick);  // the control box asks as the quit button does
  Bind(MainWindow.Start, Event::Click, StartClick);
  Bind(MainWindow.DataReset, Event::Click, ResetClick);
  Bind(MainWindow.Settei, Event::Click, SettingsClick);
  Bind(MainWindow.Setumei, Event::Click, ExplanationClick);
  Bind(MainWindow.Owari, Event::Click, QuitClick);
  Bind(MainWindow.Timer1, Event::Timer, [](ControlId) {
    ReadTemperatureTick([](bool) {
      KeepingTick();
      KeepScreenNotes();
    });
  });
  Bind(MainWindow.Timer4, Event::Timer, [](ControlId) { ReadPressureTick(); });
  Bind(MainWindow.Timer2, Event::Timer, [](ControlId) { SampleTick(); });
  Bind(MainWindow.Timer3, Event::Timer, [](ControlId) { EndAlarmMessage(); });
}
