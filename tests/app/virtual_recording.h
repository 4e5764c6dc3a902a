// The program started on the virtual clock with the simulated box in an empty directory,
// and run through its real event loop for a stretch of virtual time: shared by the soak test
// and the recording benchmark.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "core/ondo.h"
#include "platform/os/clock.h"
#include "platform/os/inhibit.h"
#include "forms/forms.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"

namespace virtualrun {

inline int64_t EndAtMs = 0;

inline void IgnoreKeepAwake(bool) {}

// Input never comes; waiting lets the virtual time pass up to the next timer, and the end of
// the stretch ends the event loop.
inline bool Wait(InputEvent&, int64_t timeoutMs) {
  if (NowMs() >= EndAtMs) throw ProgramExit{0};
  AdvanceVirtualClock(timeoutMs < 0 ? EndAtMs - NowMs() : std::min(timeoutMs, EndAtMs - NowMs()));
  return false;
}

struct Program {
  std::filesystem::path Former, Dir;

  // Starts the program with the box following the scenario; present is the backend's Present.
  Program(const char* scenario, void (*present)()) {
    Former = std::filesystem::current_path();
    // In the system's temp folder (TMPDIR), under a name nobody else has.
    std::string pattern = (std::filesystem::temp_directory_path() / "momiro-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Dir = pattern;
    std::filesystem::current_path(Dir);
    ResetProgram();
    SetKeepAwakeDouble(IgnoreKeepAwake);  // a test keeps no PC awake
    UseSimulatedBox();
    ResetSimBox();
    SetSimBoxScenario(scenario);
    UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
    DisplayBackend backend;
    backend.WaitEvent = Wait;
    backend.Present = present;
    SetDisplayBackend(backend);
    EndAtMs = 0;
    try {
      Startup();
    } catch (const ProgramExit&) {
    }
  }
  ~Program() {
    SerialClose();
    std::filesystem::current_path(Former);
    std::filesystem::remove_all(Dir);
  }

  void ClickStart() {
    int x = 0, y = 0;
    ControlCentre(Ctl("Momiro", "Start"), x, y);
    InputEvent click;
    click.Type = InputEvent::MouseDown;
    click.X = x;
    click.Y = y;
    DeliverInput(click);
  }

  void RunFor(int64_t ms) {
    EndAtMs = NowMs() + ms;
    try {
      RunEventLoop();
    } catch (const ProgramExit&) {
    }
  }
};

}  // namespace virtualrun
