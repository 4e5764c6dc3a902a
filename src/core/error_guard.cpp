/*
 * One process-wide flag decides whether a failure's number reaches State.LastError; the caller is
 * told of the failure either way.
 */
#include "core/error_guard.h"

#include "core/ondo.h"

namespace {
bool GuardInstalled = false;
}

void InstallErrorGuard() { GuardInstalled = true; }
void RemoveErrorGuard() { GuardInstalled = false; }
bool ErrorGuardInstalled() { return GuardInstalled; }

bool GuardedFailure(int err) {
  if (err == 0) return false;
  if (GuardInstalled) State.LastError = static_cast<int16_t>(err);
  return true;
}
