#include "platform/window/display.h"

#include <atomic>

namespace {

// The backend chosen and the title it shows.
struct DisplayState {
  DisplayBackend Backend;
  std::string Title = BaseWindowTitle;
};
DisplayState Display;
// Apart from the rest: a signal handler sets it.
std::atomic<bool> CloseRequested{false};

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
  CloseRequested.store(true);
  WakeLoop();
}

bool SignalCloseRequested() { return CloseRequested.load(); }
