// The thread's execution state: Windows neither sleeps nor turns the display off while it
// asks, and forgets the request when the program ends.
#include <windows.h>

#include <string>

#include "platform/os/errors.h"
#include "platform/os/inhibit.h"
#include "platform/os/win32/inhibit_win32.h"

namespace {

SetExecutionState Call = SetThreadExecutionState;

}  // namespace

void SetExecutionStateFunction(SetExecutionState call) { Call = call ? call : SetThreadExecutionState; }

bool SystemKeepAwake(bool on) {
  const EXECUTION_STATE state = on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED : ES_CONTINUOUS;
  return Call(state) != 0 || Failed("SetThreadExecutionState failed");
}
