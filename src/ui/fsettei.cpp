#include "ui/fsettei.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/settings.h"
#include "display/gauges.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "ui/controls.h"
#include "ui/ondokei.h"
#include "ui/ticks.h"

namespace {

using K = ControlKind;
constexpr unsigned LabelFlags = FlagDisabled;
constexpr unsigned BoxFlags = FlagSingleBorder;
constexpr int Brown = 6, Grey = 7, Cyan = 11;

// Positions inside a frame are relative to the inside of its border.
constexpr ControlDef FsetteiControls[] = {
    // kind, name, container, row, col, rows, cols, caption, back colour, tab index, flags
    {K::CommandButton, "Owaru", "", 17, 51, 3, 17, "設定をおわる", Grey, 13, FlagNone},
    {K::Frame, "Frame3", "", 0, 0, 10, 34, "温度計の設定", Brown, -1, FlagNone},
    {K::CheckBox, "Check1", "Frame3", 1, 0, 1, 26, "自動で目盛りをつける", Brown, 0, FlagNone},
    {K::Label, "Label1", "Frame3", 3, 3, 1, 25, "温度計の最高値", Brown, -1, LabelFlags},
    {K::TextBox, "Text1", "Frame3", 2, 19, 3, 8, "", Brown, 1, BoxFlags},
    {K::Label, "Label9", "Frame3", 3, 27, 1, 3, "℃", Brown, -1, LabelFlags},
    {K::Label, "Label2", "Frame3", 6, 3, 1, 23, "温度計の最低値", Brown, -1, LabelFlags},
    {K::TextBox, "Text2", "Frame3", 5, 19, 3, 8, "", Brown, 2, BoxFlags},
    {K::Label, "Label4", "Frame3", 6, 27, 1, 3, "℃", Brown, -1, LabelFlags},
    {K::Frame, "Frame2", "", 10, 0, 6, 34, "温度センサーの種類", Brown, -1, FlagNone},
    {K::OptionButton, "Option1", "Frame2", 1, 0, 1, 30, "気温センサー　（～５０）", Brown, 3, FlagNone},
    {K::OptionButton, "Option2", "Frame2", 3, 0, 1, 30, "液温センサー（～１００）", Brown, 4, FlagNone},
    {K::Frame, "Frame1", "", 0, 35, 10, 34, "気圧計の設定", Cyan, -1, FlagNone},
    {K::CheckBox, "Check4", "Frame1", 1, 0, 1, 26, "自動で目盛りをつける", Cyan, 5, FlagNone},
    {K::Label, "Label5", "Frame1", 3, 3, 1, 25, "気圧計の最高値", Cyan, -1, LabelFlags},
    {K::TextBox, "Text3", "Frame1", 2, 19, 3, 8, "", Cyan, 6, BoxFlags},
    {K::Label, "Label6", "Frame1", 3, 27, 1, 3, "hPa", Cyan, -1, LabelFlags},
    {K::Label, "Label7", "Frame1", 6, 3, 1, 23, "気圧計の最低値", Cyan, -1, LabelFlags},
    {K::TextBox, "Text4", "Frame1", 5, 19, 3, 8, "", Cyan, 7, BoxFlags},
    {K::Label, "Label8", "Frame1", 6, 27, 1, 3, "hPa", Cyan, -1, LabelFlags},
    {K::Frame, "Frame4", "", 10, 35, 6, 34, "気圧センサーの設定", Cyan, -1, FlagNone},
    {K::OptionButton, "Option3", "Frame4", 1, 0, 1, 30, "１ｈＰａ", Cyan, 8, FlagNone},
    {K::OptionButton, "Option4", "Frame4", 3, 0, 1, 30, "２ｈＰａ", Cyan, 9, FlagNone},
    {K::Frame, "Frame5", "", 16, 0, 5, 34, "測定時間の設定", Grey, -1, FlagNone},
    {K::OptionButton, "Option6", "Frame5", 2, 0, 1, 33, "１分ごと （８日間記録可能）", Grey, 11, FlagNone},
    {K::OptionButton, "Option5", "Frame5", 0, 0, 1, 32, "0.1秒ごと（16分間記録可能）", Grey, 10, FlagNone},
    {K::CommandButton, "FCancel", "", 17, 38, 3, 12, "キャンセル", Grey, 12, FlagNone},
};
static_assert(std::size(FsetteiControls) == 27, "the settings window has 27 controls");

// The controls the settings window's code writes (and the main window's status line).
struct SettingsControls {
  ControlId Text1 = -1, Text2 = -1, Text3 = -1, Text4 = -1, Check1 = -1, Check4 = -1;
  ControlId Option1 = -1, Option2 = -1, Option3 = -1, Option4 = -1, Option5 = -1, Option6 = -1;
  ControlId Owaru = -1, FCancel = -1;
  ControlId Window = -1, MainWindow = -1, MainLabel3 = -1;
  std::string Missing;  // names not found when the window was created
};
using S = SettingsControls;
constexpr NamedControl<S> SettingsControlNames[] = {
    {"Text1", &S::Text1},     {"Text2", &S::Text2},     {"Text3", &S::Text3},     {"Text4", &S::Text4},
    {"Check1", &S::Check1},   {"Check4", &S::Check4},   {"Option1", &S::Option1}, {"Option2", &S::Option2},
    {"Option3", &S::Option3}, {"Option4", &S::Option4}, {"Option5", &S::Option5}, {"Option6", &S::Option6},
    {"Owaru", &S::Owaru},     {"FCancel", &S::FCancel}, {"", &S::Window},
};
constexpr NamedControl<S> SettingsMainControlNames[] = {{"", &S::MainWindow}, {"Label3", &S::MainLabel3}};
SettingsControls F;  // CreateSettingsWindow assigns it

// The four limit boxes: the field each stands for, the automatic box that typing clears,
// where Enter moves the focus, and the range a typed limit is clamped to.
struct LimitBox {
  ControlId S::*Box;
  float ProgramState::*Field;
  ControlId S::*AutoBox;
  ControlId S::*Next;
  float Low, High;
};
constexpr LimitBox LimitBoxes[] = {
    {&S::Text1, &ProgramState::Max, &S::Check1, &S::Text2, -30, 120},
    {&S::Text2, &ProgramState::Min, &S::Check1, &S::Text3, -40, 100},
    {&S::Text3, &ProgramState::Max2, &S::Check4, &S::Text4, 700, 1200},
    {&S::Text4, &ProgramState::Min2, &S::Check4, &S::Owaru, 700, 1100},
};
static_assert(std::size(LimitBoxes) == 4);

const LimitBox* BoxOf(ControlId id) {
  for (const LimitBox& box : LimitBoxes) {
    if (F.*box.Box == id) return &box;
  }
  return nullptr;
}

bool Marked(ControlId checkBox) { return GetProperty(checkBox, Prop::Value) == 1; }
bool Selected(ControlId option) { return GetProperty(option, Prop::Value) != 0; }

void BoxGotFocus(ControlId self) { SetProperty(self, Prop::Text, ""); }

void BoxKeyPress(ControlId self, int& keyCode) {
  const LimitBox* box = BoxOf(self);
  if (box == nullptr || keyCode != KeyEnter) return;
  SetProperty(F.*box->AutoBox, Prop::Value, 0);
  SetFocus(F.*box->Next);
}

// Typing a limit switches that side to fixed limits; leaving a box empty keeps the value in
// force.
void BoxLostFocus(ControlId self) {
  const LimitBox* box = BoxOf(self);
  if (box == nullptr) return;
  if (GetText(self, Prop::Text).empty()) SetProperty(self, Prop::Text, NumberToText(State.*box->Field));
  else SetProperty(F.*box->AutoBox, Prop::Value, 0);
}

// An empty box counts as the field's current value, whatever the order of the box's
// LostFocus and the button's Click.
float ReadLimitBox(const LimitBox& box) {
  std::string text = GetText(F.*box.Box, Prop::Text);
  if (text.empty()) text = NumberToText(State.*box.Field);
  const float v = static_cast<float>(TextToNumber(text));
  return std::clamp(v, box.Low, box.High);
}

void TakeTypedLimits(const LimitBox& upper, const LimitBox& lower, float leastSpan) {
  float& top = State.*upper.Field;
  float& bottom = State.*lower.Field;
  top = ReadLimitBox(upper);
  bottom = ReadLimitBox(lower);
  MakeLimitPairSound(top, bottom, leastSpan);
}

void SetStatusLine() {
  if (NothingRecorded()) {
    SetModeCaption();
  } else if (MinuteMode()) {
    SetProperty(F.MainLabel3, Prop::Caption, "   " + NumberToText(State.SampleCount) + "分");
  } else {
    SetProperty(F.MainLabel3, Prop::Caption, "   " + NumberToText(State.SampleCount / 10.0f) + "秒");
  }
}

void ApplyClick(ControlId) {
  // The limits the graph page was last drawn with, to tell whether it needs redrawing.
  const float pageMax = State.DrawnMax, pageMin = State.DrawnMin;
  const float pageMax2 = State.DrawnMax2, pageMin2 = State.DrawnMin2;
  const int16_t formerZikan = State.Zikan;

  State.Zidou = Marked(F.Check1) ? -1 : 0;
  if (AutoTempScale()) FitScalesToData();
  else TakeTypedLimits(LimitBoxes[0], LimitBoxes[1], TempLeastSpan);
  if (Selected(F.Option1)) {
    State.Kion = -1;
    State.ActiveTempTable = State.AirTempTable;
  } else {
    State.Kion = 0;
    State.ActiveTempTable = State.LiquidTempTable;
  }
  DrawThermometer();
  ShowLastTemperatureWhileAbsent();
  State.DrawnMax = State.Max;
  State.DrawnMin = State.Min;

  // Fitting the pressure side leaves the temperature limits the thermometer was just drawn
  // with.
  State.Zidou2 = Marked(F.Check4) ? -1 : 0;
  if (AutoPressScale()) FitPressureScaleToData();
  else TakeTypedLimits(LimitBoxes[2], LimitBoxes[3], PressLeastSpan);
  if (Selected(F.Option3)) {
    State.Kiatu = 1;
    State.ActivePressTable = State.PressTable1;
  } else {
    State.Kiatu = 2;
    State.ActivePressTable = State.PressTable2;
  }
  DrawBarometer();
  ShowLastPressureWhileAbsent();
  State.DrawnMax2 = State.Max2;
  State.DrawnMin2 = State.Min2;

  State.Zikan = Selected(F.Option5) ? 0 : 1;
  HideWindow(F.Window);
  ShowWindow(F.MainWindow);

  // The reading timers and the status line always follow the interval in force; the time
  // labels of samples already taken move only when the interval changed.
  ApplyReadingIntervals();
  SetStatusLine();
  if (State.Zikan != formerZikan && MinuteMode()) State.StartTime = NowDateTime();

  const bool runs = MeasurementRuns();
  if (NothingRecorded()) {
    NormalPalette();
    DrawGraphPage();
    if (runs) ResumeSampling();
  } else if (!runs) {
    NormalPalette();
    DrawOverview();
  } else {
    // The page must not show old and new samples on different scales.
    if (State.Max != pageMax || State.Min != pageMin || State.Max2 != pageMax2 || State.Min2 != pageMin2)
      RedrawGraphPage();
    ResumeSampling();
    NormalPalette();
  }
}

void CancelClick(ControlId) {
  HideWindow(F.Window);
  ShowWindow(F.MainWindow);
  if (MeasurementRuns()) ResumeSampling();  // also with nothing recorded yet
  NormalPalette();
}

}  // namespace

const WindowDef FsetteiWindow = {
    "Fsettei", "温度計と気圧計の設定", 2, 5, 23, 72, 3, false, 7, 0,
    FsetteiControls, static_cast<int>(std::size(FsetteiControls)),
};

void FillSettingsWindow() {
  SetProperty(F.Text1, Prop::Text, NumberToText(State.Max));
  SetProperty(F.Text2, Prop::Text, NumberToText(State.Min));
  SetProperty(F.Text3, Prop::Text, NumberToText(State.Max2));
  SetProperty(F.Text4, Prop::Text, NumberToText(State.Min2));
  SetProperty(F.Check1, Prop::Value, AutoTempScale() ? 1 : 0);
  SetProperty(F.Check4, Prop::Value, AutoPressScale() ? 1 : 0);
  SetProperty(State.Kion == -1 ? F.Option1 : F.Option2, Prop::Value, -1);
  SetProperty(State.Kiatu == 1 ? F.Option3 : F.Option4, Prop::Value, -1);
  SetProperty(MinuteMode() ? F.Option6 : F.Option5, Prop::Value, -1);
}

void CreateSettingsWindow() {
  CreateWindow(FsetteiWindow);
  F = SettingsControls{};
  F.Missing = LookUpControls("Fsettei", SettingsControlNames, F);
  const std::string main = LookUpControls("Momiro", SettingsMainControlNames, F);
  if (!main.empty()) F.Missing += (F.Missing.empty() ? "" : " ") + main;
  if (!F.Missing.empty()) {
    WriteErrorLine("momiro: the settings window lacks " + F.Missing);
    return;  // no handler is bound to a control that is not there
  }
  OnEvent(F.Owaru, Event::Click, ApplyClick);
  OnEvent(F.FCancel, Event::Click, CancelClick);
  for (const LimitBox& box : LimitBoxes) {
    OnEvent(F.*box.Box, Event::GotFocus, BoxGotFocus);
    OnKeyPress(F.*box.Box, BoxKeyPress);
    OnEvent(F.*box.Box, Event::LostFocus, BoxLostFocus);
  }
}

std::string MissingSettingsControls() { return F.Missing; }

void ShowSettingsWindow() { ShowWindow(F.Window); }
