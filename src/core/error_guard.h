#pragma once

// Error guard of the steps that open and read files and the serial port. While the guard is
// installed, a failing platform operation stores its error number in State.LastError
// (GuardedFailure) and the caller goes on with the next step.
void InstallErrorGuard();
void RemoveErrorGuard();
bool ErrorGuardInstalled();
// Records a platform error number under the guard. Returns true when err is a failure (not
// 0), so a guarded step reads "if (GuardedFailure(ReadTextLine(...))) skip this step".
bool GuardedFailure(int err);
