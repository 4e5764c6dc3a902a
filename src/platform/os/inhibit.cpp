#include "platform/os/inhibit.h"

#include <atomic>

#include "platform/os/errors.h"

namespace {

struct Awake {
  bool On = false;
  KeepAwakeCall Double = nullptr;
};
Awake A;
// The line that the PC may sleep has been written. Apart from the rest: the host's asking
// thread sets it.
std::atomic<bool> Said{false};

}  // namespace

void KeepAwake(bool on) {
  if (on == A.On) return;
  A.On = on;
  if (A.Double) {
    A.Double(on);
    return;
  }
  if (const std::string why = SystemKeepAwake(on); !why.empty()) ReportKeepAwakeFailure(why);
}

void ReportKeepAwakeFailure(const std::string& why) {
  if (Said.exchange(true)) return;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + why);
}

void SetKeepAwakeDouble(KeepAwakeCall call) {
  if (A.On && !A.Double) SystemKeepAwake(false);
  A = Awake{.On = false, .Double = call};
  Said.store(false);
}
