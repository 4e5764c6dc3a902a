#include "platform/os/inhibit.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/os/errors.h"
#include "platform/os/wait.h"

namespace {

struct Awake {
  bool On = false;
  KeepAwakeCall Double = nullptr;
};
Awake A;
// The line that the PC may sleep has been written. Apart from the rest: the host's asking
// thread sets it.
std::atomic<bool> Said{false};
// The reason the asking thread found, until the loop's thread takes it to show it.
struct LateReason {
  std::mutex Lock;
  std::string Why;
};
LateReason Late;

}  // namespace

std::string KeepAwake(bool on) {
  if (on == A.On) return {};
  A.On = on;
  if (A.Double) {
    A.Double(on);
    return {};
  }
  const std::string why = SystemKeepAwake(on);
  if (why.empty() || Said.exchange(true)) return {};
  WriteErrorLine("momiro: the PC may sleep during the recording: " + why);
  return why;
}

void ReportKeepAwakeFailure(const std::string& why) {
  if (Said.exchange(true)) return;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + why);
  {
    const std::lock_guard<std::mutex> lock(Late.Lock);
    Late.Why = why;
  }
  WakeLoop();
}

std::string TakeLateKeepAwakeFailure() {
  const std::lock_guard<std::mutex> lock(Late.Lock);
  return std::exchange(Late.Why, {});
}

void SetKeepAwakeDouble(KeepAwakeCall call) {
  if (A.On && !A.Double) SystemKeepAwake(false);
  A = Awake{.On = false, .Double = call};
  Said.store(false);
}
