#include "platform/os/errors.h"

#include <cstdio>
#include <utility>

namespace {

struct Failure {
  std::string Reason;
};
// Each thread's own: a picture written on its thread fails without touching the loop's reason.
thread_local Failure Last;

}  // namespace

int Fail(int err, std::string reason) {
  Last.Reason = std::move(reason);
  return err;
}

bool Failed(std::string reason) {
  Last.Reason = std::move(reason);
  return false;
}

const std::string& LastFailure() { return Last.Reason; }

void ClearFailure() { Last.Reason.clear(); }

void WriteErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
