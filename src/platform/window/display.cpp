#include "platform/window/display.h"

#include <atomic>

namespace {

// The backend chosen, the title it shows, and a close a signal asked for (set by the signal
// handler, hence lock-free).
struct DisplayState {
  DisplayBackend Backend;
  std::string Title = BaseWindowTitle;
  std::atomic<bool> CloseRequested{false};
};
DisplayState Display;

}  // namespace

void SetDisplayBackend(const DisplayBackend& backend) {
  Display.Backend = backend;
  if (Display.Backend.ShowTitle && Display.Title != BaseWindowTitle) Display.Backend.ShowTitle(Display.Title);
}

void SetWindowTitle(const std::string& title) {
  if (title == Display.Title) return;
  Display.Title = title;
  if (Display.Backend.ShowTitle) Display.Backend.ShowTitle(Display.Title);
}

const std::string& WindowTitle() { return Display.Title; }

const DisplayBackend& CurrentDisplayBackend() { return Display.Backend; }

void RequestCloseFromSignal() {
  Display.CloseRequested.store(true);
  WakeLoop();
}

bool SignalCloseRequested() { return Display.CloseRequested.load(); }
