#include "platform/os/inhibit.h"

#include "platform/os/errors.h"

namespace {

struct KeepingAwake {
  bool On = false;
  bool Said = false;  // the line that the PC may sleep has been written
  KeepAwakeCall Double = nullptr;
};
KeepingAwake Awake;

}  // namespace

void KeepAwake(bool on) {
  if (on == Awake.On) return;
  Awake.On = on;
  if (Awake.Double) {
    Awake.Double(on);
    return;
  }
  const std::string why = SystemKeepAwake(on);
  if (why.empty() || Awake.Said) return;
  Awake.Said = true;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + why);
}

void SetKeepAwakeDouble(KeepAwakeCall call) {
  if (Awake.On && !Awake.Double) SystemKeepAwake(false);
  Awake = KeepingAwake{.On = false, .Said = false, .Double = call};
}
