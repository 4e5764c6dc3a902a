// A started program on the virtual clock with the simulated box, for the tests of the
// sampling timers and the two windows. Modal boxes are answered from a queue of answers;
// a box that waits for an answer the test did not queue fails the test instead of hanging.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "platform/os/clock.h"
#include "platform/os/inhibit.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "forms/forms.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "platform/os/temp_folder.h"

namespace uitest {

struct NoAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One answer to a waiting dialog: a click on WINDOW.CONTROL, a raw input event, or time
// passing while the dialog stays open.
struct Answer {
  std::string Click;
  InputEvent Event;
  int64_t WaitMs = 0;
  std::function<void()> Probe;  // runs while the dialog is open, then the next answer is taken
};

struct Dialogs {
  std::deque<Answer> Queue;
  std::vector<std::string> Seen;  // DialogDescription() whenever the program waited
  int64_t WaitLeft = 0;
};
inline Dialogs& D() {
  static Dialogs d;
  return d;
}

inline bool ScriptedWait(InputEvent& ev, int64_t timeoutMs) {
  Dialogs& d = D();
  if (d.WaitLeft > 0) {
    const int64_t step = timeoutMs < 0 ? d.WaitLeft : std::min(d.WaitLeft, timeoutMs);
    AdvanceVirtualClock(step);
    d.WaitLeft -= step;
    return false;
  }
  if (d.Queue.empty()) throw NoAnswer("the program waits for an answer the test did not give: " + DialogDescription());
  Answer a = d.Queue.front();
  d.Queue.pop_front();
  d.Seen.push_back(DialogDescription());
  if (a.Probe) {
    a.Probe();
    return ScriptedWait(ev, timeoutMs);
  }
  if (a.WaitMs > 0) {
    d.WaitLeft = a.WaitMs;
    return ScriptedWait(ev, timeoutMs);
  }
  if (!a.Click.empty()) {
    if (!ClickOn(a.Click, ev)) throw NoAnswer("not on screen: " + a.Click);
    return true;
  }
  ev = a.Event;
  return true;
}

inline void Present() { TakeDirtyRect(); }

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    former_ = std::filesystem::current_path();
    dir_ = testfolder::MakeTempFolder("momiro-ui");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::current_path(dir_);
    D() = Dialogs{};
    SetKeepAwakeDouble([](bool) {});  // a test keeps no PC awake
    LoadFont();
  }

  void TearDown() override {
    std::filesystem::current_path(former_);
    std::filesystem::remove_all(dir_);
  }

  // Starts the program with the given KIATU.TXT (none when empty), the box answering (or
  // set up by the given box commands) and the virtual clock at 10:37 on 5 May.
  void Boot(const std::string& kiatu = "", const std::vector<std::string>& box = {}) {
    if (!kiatu.empty()) std::ofstream(dir_ / "KIATU.TXT", std::ios::binary) << kiatu;
    ResetProgram();
    UseSimulatedBox();
    ResetSimBox();
    for (const std::string& command : box) {
      if (!SimBoxCommand(command)) throw std::runtime_error(command + ": " + LastFailure());
    }
    UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
    DisplayBackend backend;
    backend.WaitEvent = ScriptedWait;
    backend.Present = Present;
    SetDisplayBackend(backend);
    Startup();
  }

  // Lets ms of virtual time pass, delivering every timer event that falls due and ending
  // the exchanges the ticks leave to the loop (the loop's step that never waits, with the
  // clock moved on as its wait).
  static void Run(int64_t ms) {
    const int64_t end = NowMs() + ms;
    for (;;) {
      const int64_t next = RunDueWork();
      // An exchange under way at the end is ended first, as a handler that waited ran on.
      if (next < 0 || (NowMs() + next > end && !ExchangeUnderWay())) {
        AdvanceVirtualClock(std::max<int64_t>(0, end - NowMs()));
        return;
      }
      AdvanceVirtualClock(next);
    }
  }

  static ControlId Id(const std::string& window, const std::string& control) {
    const ControlId id = FindControl(window, control);
    if (id < 0) throw std::runtime_error("no control " + window + "." + control);
    return id;
  }
  static std::string Text(const std::string& window, const std::string& control, Prop p = Prop::Caption) {
    return GetText(Id(window, control), p);
  }
  static int32_t Get(const std::string& window, const std::string& control, Prop p) {
    return GetProperty(Id(window, control), p);
  }
  static void Set(const std::string& window, const std::string& control, Prop p, int32_t v) {
    SetProperty(Id(window, control), p, v);
  }
  static void SetText(const std::string& window, const std::string& control, const std::string& text) {
    SetProperty(Id(window, control), Prop::Text, text);
  }
  // The displays show these values, as a reading tick leaves them.
  static void Show(float temp, float press) {
    SetText("Momiro", "Text1", NumberToText(temp));
    SetText("Momiro", "Text3", NumberToText(press));
    NoteShownTemperature(temp);
    NoteShownPressure(press);
  }

  // A mouse click where the control is drawn (it must be on screen).
  static void Click(const std::string& window, const std::string& control) {
    InputEvent ev;
    if (!ClickOn(window + "." + control, ev)) throw std::runtime_error("not on screen: " + window + "." + control);
    DeliverInput(ev);
  }
  static void Key(int code) {
    InputEvent ev;
    ev.Type = InputEvent::KeyDown;
    ev.KeyCode = code;
    DeliverInput(ev);
  }
  static void Type(const std::string& text) {
    InputEvent ev;
    ev.Type = InputEvent::TextInput;
    ev.Text = text;
    DeliverInput(ev);
  }

  static void AnswerWith(const std::string& click) { D().Queue.push_back(Answer{click, {}, 0, {}}); }
  static void AnswerAfter(int64_t ms) { D().Queue.push_back(Answer{"", {}, ms, {}}); }
  // Looks at the program while the dialog is open.
  static void WhileOpen(std::function<void()> probe) { D().Queue.push_back(Answer{"", {}, 0, std::move(probe)}); }
  static const std::vector<std::string>& DialogsSeen() { return D().Seen; }

  std::filesystem::path former_, dir_;
};

}  // namespace uitest
