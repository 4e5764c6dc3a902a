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

std::string KeepAwake(bool on) {
  if (on == A.On) return {};
  A.On = on;
  if (A.Double) {
    A.Double(on);
    return {};
  }
  const std::string why = SystemKeepAwake(on);
  if (why.empty() || A.Said) return {};
  A.Said = true;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + why);
  return why;
}

void SetKeepAwakeDouble(KeepAwakeCall call) {
  if (A.On && !A.Double) SystemKeepAwake(false);
  A = Awake{.On = false, .Said = false, .Double = call};
}
