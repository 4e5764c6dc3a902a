/*
 * Holds the process-wide display backend and an atomic close flag, which stays set because nothing
 * here clears it.
 */
#include "platform/display.h"

#include <atomic>

namespace {

DisplayBackend Backend;
std::atomic<bool> CloseRequested{false};

}  // namespace

void SetDisplayBackend(const DisplayBackend& backend) { Backend = backend; }

const DisplayBackend& CurrentDisplayBackend() { return Backend; }

void RequestCloseFromSignal() { CloseRequested.store(true); }

bool SignalCloseRequested() { return CloseRequested.load(); }
