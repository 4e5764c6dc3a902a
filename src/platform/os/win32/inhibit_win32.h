// The Win32 call behind KeepAwake, replaceable so that a test sees the flags it is given.
#pragma once

#include <windows.h>

using SetExecutionState = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
// nullptr: the system's SetThreadExecutionState again.
void SetExecutionStateFunction(SetExecutionState call);
