// A scripted display backend for the toolkit's tests: WaitEvent hands out queued steps one by
// one (input events made when they are reached, calls, waits on the virtual clock) and ends
// the event loop by throwing StepsDone when the queue is empty.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <string>

#include "platform/os/clock.h"
#include "forms/forms.h"
#include "platform/screen/graphics.h"
#include "ui/fsettei.h"
#include "ui/ondokei.h"

namespace formstest {

struct StepsDone {};

struct Step {
  enum { Input, Call, Wait } Kind = Input;
  std::function<InputEvent()> Make;  // Input: made when reached, so it can find a dialog
  std::function<void()> Run;         // Call
  int64_t Ms = 0;                    // Wait: virtual ms still to pass
};

inline std::deque<Step> Steps;
inline int Presents = 0;

inline bool Wait(InputEvent& event, int64_t timeoutMs) {
  for (;;) {
    if (Steps.empty()) throw StepsDone{};
    Step& s = Steps.front();
    if (s.Kind == Step::Wait) {
      const int64_t step = timeoutMs < 0 ? s.Ms : std::min(s.Ms, timeoutMs);
      AdvanceVirtualClock(step);
      s.Ms -= step;
      if (s.Ms <= 0) Steps.pop_front();
      return false;
    }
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
  int x = -1, y = -1;
  const ControlId id = FindControl(window, control);
  EXPECT_TRUE(ControlCentre(id, x, y)) << window << "." << control << " is not on screen";
  return Mouse(x, y);
}

inline void QueueInput(InputEvent e) {
  Step s;
  s.Make = [e] { return e; };
  Steps.push_back(s);
}
inline void QueueKey(int code, bool shift = false, bool alt = false) { QueueInput(KeyEvent(code, shift, alt)); }
inline void QueueText(const std::string& text) { QueueInput(Text(text)); }
inline void QueueClick(const std::string& window, const std::string& control) {
  Step s;
  s.Make = [window, control] { return ClickOn(window, control); };
  Steps.push_back(s);
}
inline void QueueCall(std::function<void()> f) {
  Step s;
  s.Kind = Step::Call;
  s.Run = std::move(f);
  Steps.push_back(s);
}
inline void QueueWait(int64_t ms) {
  Step s;
  s.Kind = Step::Wait;
  s.Ms = ms;
  Steps.push_back(s);
}

// Runs the event loop until the queued steps are used up.
inline void RunSteps() {
  try {
    RunEventLoop();
  } catch (const StepsDone&) {
  }
}

// Every test starts from an empty toolkit on a virtual clock at 0 ms, with a graphics screen.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseVirtualClock(MakeDateTime(2024, 4, 1, 9, 0, 0));
    SetGraphicsMode();
    ResetForms();
    Install();
  }
  void TearDown() override {
    ResetForms();
    Steps.clear();
  }
};

}  // namespace formstest

namespace formstest {

// The program's own windows, so the toolkit is tested on what the pupils see.
inline const WindowDef& MainWindow = MomiroWindow;
inline const WindowDef& SettingsWindow = FsetteiWindow;

}  // namespace formstest
