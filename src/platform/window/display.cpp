#include "platform/window/display.h"

#include <atomic>

namespace {

// The backend chosen and the title it shows.
struct DisplayState {
  DisplayBackend Backend;
  std::string Title = BaseWindowTitle;
};
DisplayState D;
// Apart from the rest: a signal handler sets it.
std::atomic<bool> CloseRequested{false};

}  // namespace

void SetDisplayBackend(const DisplayBackend& backend) {
  D.Backend = backend;
  if (D.Backend.ShowTitle && D.Title != BaseWindowTitle) D.Backend.ShowTitle(D.Title);
}

void SetWindowTitle(const std::string& title) {
  if (title == D.Title) return;
  D.Title = title;
  if (D.Backend.ShowTitle) D.Backend.ShowTitle(D.Title);
}

const std::string& WindowTitle() { return D.Title; }

const DisplayBackend& CurrentDisplayBackend() { return D.Backend; }

void RequestCloseFromSignal() {
  CloseRequested.store(true);
  WakeLoop();
}

bool SignalCloseRequested() { return CloseRequested.load(); }
