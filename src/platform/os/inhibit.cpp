#include "platform/os/inhibit.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/os/errors.h"
#include "platform/os/wait.h"

namespace {

struct KeepingAwake {
  bool On = false;
  KeepAwakeCall Double = nullptr;
  // The line that the PC may sleep has been written. The host's asking thread sets it too.
  std::atomic<bool> Said{false};
  // The reason the asking thread found, until the loop's thread takes it to show it.
  std::mutex LateLock;
  std::string LateWhy;
};
KeepingAwake Awake;

}  // namespace

bool KeepAwake(bool on) {
  if (on == Awake.On) return true;
  Awake.On = on;
  if (Awake.Double) {
    Awake.Double(on);
    return true;
  }
  if (SystemKeepAwake(on) || Awake.Said.exchange(true)) return true;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + LastFailure());
  return false;
}

void ReportKeepAwakeFailure(const std::string& why) {
  if (Awake.Said.exchange(true)) return;
  WriteErrorLine("momiro: the PC may sleep during the recording: " + why);
  {
    const std::lock_guard<std::mutex> lock(Awake.LateLock);
    Awake.LateWhy = why;
  }
  WakeLoop();
}

bool LateKeepAwakeAnswer() {
  std::string why;
  {
    const std::lock_guard<std::mutex> lock(Awake.LateLock);
    why = std::exchange(Awake.LateWhy, {});
  }
  return why.empty() || Failed(std::move(why));
}

void SetKeepAwakeDouble(KeepAwakeCall call) {
  if (Awake.On && !Awake.Double) SystemKeepAwake(false);
  Awake.On = false;
  Awake.Double = call;
  Awake.Said.store(false);
}
