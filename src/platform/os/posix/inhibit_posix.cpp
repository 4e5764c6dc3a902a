// A systemd-logind inhibitor over the system bus: logind hands out the write end of a pipe
// and keeps the PC from sleeping (and the session from going idle) until it is closed, also
// when the program dies.
//
// The bus is asked on a thread of its own, and every step of it (connect, authenticate,
// call) shares one quarter-second bound: a bus daemon that is stopped, a socket that
// accepts and never speaks or one that never accepts must not hold Start, the samples, the
// window's close or the program's end. The connection is closed without flushing, so its
// end cannot wait either.
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/os/errors.h"
#include "platform/os/inhibit.h"

namespace {

constexpr uint64_t AskBoundUs = 250 * 1000;

// Shared by the main thread and the asking thread. Made once and never freed: an asking
// thread may still be out when the program ends.
struct Inhibitor {
  std::mutex Lock;
  bool Wanted = false;  // the latest request: on or off
  bool Asking = false;  // a thread is asking the bus
  int Fd = -1;          // the inhibitor in force
};
Inhibitor& Held() {
  static Inhibitor* held = new Inhibitor;
  return *held;
}

std::string SystemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address && *address ? address : "unix:path=/run/dbus/system_bus_socket";
}

uint64_t NowUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

// What the asking thread and the reply's handler share; the handler runs on the asking
// thread, inside sd_bus_process, and leaves its reason in that thread's LastFailure().
struct Ask {
  bool Answered = false;
  int Fd = -1;
};

std::string WhyNoInhibitor(const sd_bus_error* error, int r) {
  if (sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
      sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
    return "no systemd-logind on the system bus";
  if (r == -ETIMEDOUT || sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY))
    return std::string("systemd-logind did not answer (") + std::strerror(ETIMEDOUT) + ")";
  return std::string("systemd-logind gave no inhibitor (") + (error && error->message ? error->message : std::strerror(-r)) + ")";
}

int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  Ask& ask = *static_cast<Ask*>(userdata);
  ask.Answered = true;
  if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
    Failed(WhyNoInhibitor(error, -sd_bus_message_get_errno(reply)));
    return 0;
  }
  int fd = -1;
  // The reply owns its fd; ours must outlive it.
  if (sd_bus_message_read(reply, "h", &fd) >= 0) ask.Fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (ask.Fd < 0) Failed("systemd-logind gave no inhibitor");
  return 0;
}

// Opened for the one call and closed again: the fd is all that holds the inhibitor, and a
// connection kept for days would need its messages served. The call is queued while the
// connection is still being made, and the steps run until the reply or the bound. The
// inhibitor's fd; -1, with the reason in LastFailure(), when there is none.
int TakeInhibitor() {
  const uint64_t deadline = NowUs() + AskBoundUs;
  Ask ask;
  sd_bus* bus = nullptr;
  int r = sd_bus_new(&bus);
  if (r >= 0) r = sd_bus_set_address(bus, SystemBusAddress().c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus, AskBoundUs);
  if (r >= 0) r = sd_bus_start(bus);
  if (r >= 0)
    r = sd_bus_call_method_async(bus, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", "Inhibit", OnReply, &ask, "ssss",
                                 "sleep:idle", "momiro", "記録中", "block");
  if (r < 0) {
    sd_bus_close_unref(bus);
    return Fail(-1, std::string("no system bus (") + std::strerror(-r) + ")");
  }
  while (!ask.Answered) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) break;
    if (r > 0) continue;
    const uint64_t now = NowUs();
    if (now >= deadline) {
      r = -ETIMEDOUT;
      break;
    }
    if ((r = sd_bus_wait(bus, deadline - now)) < 0) break;
  }
  if (!ask.Answered) {
    // A bus that took the connection, the authentication and the call and gave no answer
    // in time is logind's silence; one that never got that far is the bus daemon's.
    if (r == -ETIMEDOUT && sd_bus_is_ready(bus) > 0)
      Failed(std::string("systemd-logind did not answer (") + std::strerror(ETIMEDOUT) + ")");
    else if (r == -ETIMEDOUT)
      Failed(std::string("the system bus did not answer (") + std::strerror(ETIMEDOUT) + ")");
    else
      Failed(std::string("no system bus (") + std::strerror(-r) + ")");
  }
  // Closed, not flushed: nothing is left to send that matters.
  sd_bus_close_unref(bus);
  return ask.Fd;
}

void AskTheBus() {
  const int fd = TakeInhibitor();
  Inhibitor& held = Held();
  {
    const std::lock_guard<std::mutex> lock(held.Lock);
    held.Asking = false;
    if (fd >= 0 && held.Wanted && held.Fd < 0) held.Fd = fd;
    else if (fd >= 0) close(fd);  // let go while it was asked for
  }
  if (fd < 0) ReportKeepAwakeFailure(LastFailure());
}

}  // namespace

bool SystemKeepAwake(bool on) {
  Inhibitor& held = Held();
  const std::lock_guard<std::mutex> lock(held.Lock);
  held.Wanted = on;
  if (!on) {
    if (held.Fd >= 0) close(held.Fd);
    held.Fd = -1;
    return true;
  }
  if (held.Fd >= 0 || held.Asking) return true;
  try {
    std::thread(AskTheBus).detach();
  } catch (const std::system_error& e) {
    return Failed(std::string("no thread to ask the system bus (") + e.what() + ")");
  }
  held.Asking = true;
  return true;
}
