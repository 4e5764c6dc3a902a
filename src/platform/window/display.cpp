#include "platform/window/display.h"

#include <atomic>

namespace {

DisplayBackend Backend;
std::string Title = BaseWindowTitle;
std::atomic<bool> CloseRequested{false};

}  // namespace

void SetDisplayBackend(const DisplayBackend& backend) {
  Backend = backend;
  if (Backend.ShowTitle && Title != BaseWindowTitle) Backend.ShowTitle(Title);
}

void SetWindowTitle(const std::string& title) {
  if (title == Title) return;
  Title = title;
  if (Backend.ShowTitle) Backend.ShowTitle(Title);
}

const std::string& WindowTitle() { return Title; }

const DisplayBackend& CurrentDisplayBackend() { return Backend; }

void RequestCloseFromSignal() { CloseRequested.store(true); }

bool SignalCloseRequested() { return CloseRequested.load(); }
