// A scripted display backend for the toolkit's tests: WaitEvent hands out queued steps one by
// one (input events made when they are reached, calls, waits on the virtual clock) and ends
// the event loop by throwing StepsDone when the queue is empty.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/graphics.h"

namespace formstest {

// Thrown by Wait when no step is left. It is an empty type of its own, so RunSteps can catch the
// end of the script without swallowing other exceptions.
struct StepsDone {};

// One queued action. Kind says which of the other fields is used, and the rest keep their
// defaults: Make stays empty in a Call or Wait step, and calling an empty std::function throws.
struct Step {
  enum { Input, Call, Wait } Kind = Input;
  std::function<InputEvent()> Make;  // Input: made when reached, so it can find a dialog
  std::function<void()> Run;         // Call
  // Counted down in place as Wait serves it, so one step can span several calls of Wait.
  int64_t Ms = 0;                    // Wait: virtual ms still to pass
};

// An inline variable, so each source file that includes this header shares the same queue, and
// steps left by one test would reach the next if SetUp and TearDown did not clear them.
inline std::deque<Step> Steps;
inline int Presents = 0;

// Installed as the backend's WaitEvent. It returns true only when it has filled event. After a
// Wait or Call step it returns false with event untouched, which hands control back to the loop.
inline bool Wait(InputEvent& event, int64_t timeoutMs) {
  for (;;) {
    if (Steps.empty()) throw StepsDone{};
    Step& s = Steps.front();
    if (s.Kind == Step::Wait) {
      // Never passes more time than the loop asked for, so a timer due inside a long wait gets its
      // turn. A 250 ms step with a timeout of 100 takes three calls, of 100, 100 and 50 ms. A
      // negative timeout sets no limit, and the whole rest passes at once.
      const int64_t step = timeoutMs < 0 ? s.Ms : std::min(s.Ms, timeoutMs);
      AdvanceVirtualClock(step);
      s.Ms -= step;
      if (s.Ms <= 0) Steps.pop_front();
      return false;
    }
    // The step leaves the queue before it is run. Its function may queue more steps or enter a
    // nested event loop that calls Wait again, and a step still at the front would then be taken a
    // second time.
    Step taken = std::move(s);
    Steps.pop_front();
    if (taken.Kind == Step::Call) {
      taken.Run();
      return false;  // the loop looks at the timers again
    }
    event = taken.Make();
    return true;
  }
}

inline void Present() { ++Presents; }

// Clears the queue and the count, so steps must be queued after this call. Wait and Present are
// stateless functions that work on the shared variables above, so the backend itself carries no
// data.
inline void Install() {
  Steps.clear();
  Presents = 0;
  DisplayBackend backend;
  backend.WaitEvent = Wait;
  backend.Present = Present;
  SetDisplayBackend(backend);
}

inline InputEvent KeyEvent(int code, bool shift = false, bool alt = false) {
  InputEvent e;
  e.Type = InputEvent::KeyDown;
  e.KeyCode = code;
  e.Shift = shift;
  e.Alt = alt;
  return e;
}

// The whole string arrives as a single TextInput event, with no KeyDown events for its characters.
inline InputEvent Text(const std::string& text) {
  InputEvent e;
  e.Type = InputEvent::TextInput;
  e.Text = text;
  return e;
}

inline InputEvent Mouse(int x, int y) {
  InputEvent e;
  e.Type = InputEvent::MouseDown;
  e.X = x;
  e.Y = y;
  return e;
}

// A click at the centre of the control as it is on the screen when the step is reached.
inline InputEvent ClickOn(const std::string& window, const std::string& control) {
  // EXPECT is used because gtest's ASSERT macros need a function returning void. A control that is
  // not on screen therefore marks the test as failed, but the click is still delivered with
  // whatever x and y hold.
  int x = -1, y = -1;
  const ControlId id = FindControl(window, control);
  EXPECT_TRUE(ControlCentre(id, x, y)) << window << "." << control << " is not on screen";
  return Mouse(x, y);
}

// Kind is left at its default, Input. The event is copied into the closure, so it is fixed at
// queueing time, unlike the click of QueueClick.
inline void QueueInput(InputEvent e) {
  Step s;
  s.Make = [e] { return e; };
  Steps.push_back(s);
}
inline void QueueKey(int code, bool shift = false, bool alt = false) { QueueInput(KeyEvent(code, shift, alt)); }
inline void QueueText(const std::string& text) { QueueInput(Text(text)); }
inline void QueueClick(const std::string& window, const std::string& control) {
  Step s;
  // Captures the names by value, since the caller's strings may be gone when the step runs. The
  // lookup waits until then too, so a click can be queued for a window that an earlier step opens.
  s.Make = [window, control] { return ClickOn(window, control); };
  Steps.push_back(s);
}
// f runs inside the event loop, between two of its passes, so it can check or change state midway
// through a script. Anything it captures by reference must live until RunSteps returns.
inline void QueueCall(std::function<void()> f) {
  Step s;
  s.Kind = Step::Call;
  s.Run = std::move(f);
  Steps.push_back(s);
}
// QueueWait(0) moves no time but still gives the loop one pass without input.
inline void QueueWait(int64_t ms) {
  Step s;
  s.Kind = Step::Wait;
  s.Ms = ms;
  Steps.push_back(s);
}

// Runs the event loop until the queued steps are used up.
inline void RunSteps() {
  // Only the end of the script is caught here. Should the loop return by itself first, the
  // remaining steps stay queued for the next RunSteps.
  try {
    RunEventLoop();
  } catch (const StepsDone&) {
  }
}

// Every test starts from an empty toolkit on a virtual clock at 0 ms, with a graphics screen.
class FormsTest : public ::testing::Test {
 protected:
  // Install comes last, so the test body begins with an empty queue and Presents at 0.
  void SetUp() override {
    UseVirtualClock(MakeDateTime(2024, 4, 1, 9, 0, 0));
    SetGraphicsMode();
    ResetForms();
    Install();
  }
  void TearDown() override {
    ResetForms();
    // Drops steps the test never reached, whose closures may refer to locals of the finished test
    // body.
    Steps.clear();
  }
};

}  // namespace formstest

namespace formstest {

// The main window's control table, as the program has it.
inline constexpr ControlDef MainRows[] = {
    {ControlKind::Timer, "Timer1", "", 0, 0, 0, 0, "", -1, -1, FlagNone},
    {ControlKind::Timer, "Timer3", "", 0, 0, 0, 0, "", -1, -1, FlagNone},
    {ControlKind::Timer, "Timer4", "", 0, 0, 0, 0, "", -1, -1, FlagNone},
    {ControlKind::Timer, "Timer2", "", 0, 0, 0, 0, "", -1, -1, FlagNone},
    {ControlKind::CommandButton, "Start", "", 17, 2, 3, 11, "スタート", 7, 4, FlagNone},
    {ControlKind::CommandButton, "DataReset", "", 14, 2, 3, 11, "リセット", 7, 3, FlagNone},
    {ControlKind::CommandButton, "Settei", "", 11, 2, 3, 11, "せってい", 7, 2, FlagNone},
    {ControlKind::CommandButton, "Setumei", "", 8, 2, 3, 11, "せつめい", 7, 1, FlagNone},
    {ControlKind::Label, "Label5", "", 4, 11, 2, 4, "hPa", 14, -1, FlagDisabled},
    {ControlKind::Label, "Label2", "", 0, 0, 1, 15, "", 14, -1, FlagDisabled},
    {ControlKind::Label, "Label4", "", 1, 11, 3, 5, "℃", 14, -1, FlagDisabled},
    {ControlKind::CommandButton, "Owari", "", 20, 2, 3, 11, "おわり", 7, 0, FlagNone},
    {ControlKind::Label, "Label6", "", 4, 0, 2, 4, "気圧", 14, -1, FlagDisabled},
    {ControlKind::Label, "Label7", "", 1, 0, 3, 5, "温度", 14, -1, FlagDisabled},
    {ControlKind::TextBox, "Text3", "", 3, 4, 3, 7, "Text1", 14, -1, FlagSingleBorder | FlagDisabled},
    {ControlKind::Label, "Label3", "", 6, 0, 1, 15, "", 14, -1, FlagDisabled},
    {ControlKind::TextBox, "Text1", "", 0, 4, 3, 7, "Text1", 14, -1, FlagSingleBorder | FlagDisabled},
    {ControlKind::TextBox, "Text2", "", 7, 0, 8, 15, "", 11, -1,
     FlagSingleBorder | FlagMultiLine | FlagHidden | FlagDisabled},
};
// The row count is taken from the array, so a row can be added or removed without touching this
// line.
inline constexpr WindowDef MainWindow{"Momiro", "温度と気圧", 0, 63, 25, 17, 2, true, 7, 0,
                                      MainRows, static_cast<int>(std::size(MainRows))};

// The settings window's control table.
inline constexpr ControlDef SettingsRows[] = {
    {ControlKind::CommandButton, "Owaru", "", 17, 51, 3, 17, "設定をおわる", 7, 13, FlagNone},
    {ControlKind::Frame, "Frame3", "", 0, 0, 10, 34, "温度計の設定", 6, -1, FlagNone},
    {ControlKind::CheckBox, "Check1", "Frame3", 1, 0, 1, 26, "自動で目盛りをつける", 6, 0, FlagNone},
    {ControlKind::Label, "Label1", "Frame3", 3, 3, 1, 25, "温度計の最高値", 6, -1, FlagDisabled},
    {ControlKind::TextBox, "Text1", "Frame3", 2, 19, 3, 8, "", 6, 1, FlagSingleBorder},
    {ControlKind::Label, "Label9", "Frame3", 3, 27, 1, 3, "℃", 6, -1, FlagDisabled},
    {ControlKind::Label, "Label2", "Frame3", 6, 3, 1, 23, "温度計の最低値", 6, -1, FlagDisabled},
    {ControlKind::TextBox, "Text2", "Frame3", 5, 19, 3, 8, "", 6, 2, FlagSingleBorder},
    {ControlKind::Label, "Label4", "Frame3", 6, 27, 1, 3, "℃", 6, -1, FlagDisabled},
    {ControlKind::Frame, "Frame2", "", 10, 0, 6, 34, "温度センサーの種類", 6, -1, FlagNone},
    {ControlKind::OptionButton, "Option1", "Frame2", 1, 0, 1, 30, "気温センサー　（～５０）", 6, 3, FlagNone},
    {ControlKind::OptionButton, "Option2", "Frame2", 3, 0, 1, 30, "液温センサー（～１００）", 6, 4, FlagNone},
    {ControlKind::Frame, "Frame1", "", 0, 35, 10, 34, "気圧計の設定", 11, -1, FlagNone},
    {ControlKind::CheckBox, "Check4", "Frame1", 1, 0, 1, 26, "自動で目盛りをつける", 11, 5, FlagNone},
    {ControlKind::Label, "Label5", "Frame1", 3, 3, 1, 25, "気圧計の最高値", 11, -1, FlagDisabled},
    {ControlKind::TextBox, "Text3", "Frame1", 2, 19, 3, 8, "", 11, 6, FlagSingleBorder},
    {ControlKind::Label, "Label6", "Frame1", 3, 27, 1, 3, "hPa", 11, -1, FlagDisabled},
    {ControlKind::Label, "Label7", "Frame1", 6, 3, 1, 23, "気圧計の最低値", 11, -1, FlagDisabled},
    {ControlKind::TextBox, "Text4", "Frame1", 5, 19, 3, 8, "", 11, 7, FlagSingleBorder},
    {ControlKind::Label, "Label8", "Frame1", 6, 27, 1, 3, "hPa", 11, -1, FlagDisabled},
    {ControlKind::Frame, "Frame4", "", 10, 35, 6, 34, "気圧センサーの設定", 11, -1, FlagNone},
    {ControlKind::OptionButton, "Option3", "Frame4", 1, 0, 1, 30, "１ｈＰａ", 11, 8, FlagNone},
    {ControlKind::OptionButton, "Option4", "Frame4", 3, 0, 1, 30, "２ｈＰａ", 11, 9, FlagNone},
    {ControlKind::Frame, "Frame5", "", 16, 0, 5, 34, "測定時間の設定", 7, -1, FlagNone},
    {ControlKind::OptionButton, "Option6", "Frame5", 2, 0, 1, 33, "１分ごと （８日間記録可能）", 7, 11, FlagNone},
    {ControlKind::OptionButton, "Option5", "Frame5", 0, 0, 1, 32, "0.1秒ごと（16分間記録可能）", 7, 10, FlagNone},
    {ControlKind::CommandButton, "FCancel", "", 17, 38, 3, 12, "キャンセル", 7, 12, FlagNone},
};
// Names are unique only within a window: Text1 stands in both tables, so lookups take the window's
// name too. Rows that name a frame repeat positions used in other frames (Check1 and Check4 are
// both at 1, 0), and each frame is listed before its rows.
inline constexpr WindowDef SettingsWindow{"Fsettei", "温度計と気圧計の設定", 2, 5, 23, 72, 3, false, 7, 0,
                                          SettingsRows, static_cast<int>(std::size(SettingsRows))};

}  // namespace formstest
