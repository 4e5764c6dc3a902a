#include "platform/os/inhibit.h"

#include "platform/os/errors.h"

namespace {

struct Awake {
  bool On = false;
  bool Said = false;  // the line that the PC may sleep has been written
  KeepAwakeCall Double = nullptr;
};
Awake A;

}  // namespace

void KeepAwake(bool on) {
  if (on == A.On) return;
  A.On = on;
  if (A.Double) {
    A.Double(on);
    return;
  }
  if (SystemKeepAwake(on) || A.Said) return;
  A.Said = true;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + LastFailure());
}

void SetKeepAwakeDouble(KeepAwakeCall call) {
  if (A.On && !A.Double) SystemKeepAwake(false);
  A = Awake{.On = false, .Said = false, .Double = call};
}
