// A systemd-logind inhibitor over the system bus: logind hands out the write end of a pipe
// and keeps the PC from sleeping (and the session from going idle) until it is closed, also
// when the program dies.
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/errors.h"
#include "platform/os/inhibit.h"

namespace {

// Start waits for the answer: a bus or a logind that hangs must not hold the window longer
// than a blink.
constexpr uint64_t CallTimeoutUs = 250 * 1000;

int InhibitorFd = -1;

std::string SystemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address && *address ? address : "unix:path=/run/dbus/system_bus_socket";
}

// Opened for the one call and closed again: the fd is all that holds the inhibitor, and a
// connection kept for days would need its messages served.
std::string TakeInhibitor() {
  sd_bus* bus = nullptr;
  int r = sd_bus_new(&bus);
  if (r >= 0) r = sd_bus_set_address(bus, SystemBusAddress().c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
  if (r >= 0) r = sd_bus_set_method_call_timeout(bus, CallTimeoutUs);
  if (r >= 0) r = sd_bus_start(bus);
  if (r < 0) {
    sd_bus_unref(bus);
    return std::string("no system bus (") + std::strerror(-r) + ")";
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", "sleep:idle",
                         "momiro", "記録中", "block");
  std::string why;
  if (r < 0) {
    if (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
        sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
      why = "no systemd-logind on the system bus";
    else if (r == -ETIMEDOUT)
      why = std::string("systemd-logind did not answer (") + std::strerror(ETIMEDOUT) + ")";
    else
      why = std::string("systemd-logind gave no inhibitor (") + (error.message ? error.message : std::strerror(-r)) + ")";
  } else {
    int fd = -1;
    r = sd_bus_message_read(reply, "h", &fd);
    // The reply owns its fd; ours must outlive it.
    if (r >= 0) InhibitorFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (InhibitorFd < 0) why = "systemd-logind gave no inhibitor";
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return why;
}

}  // namespace

bool SystemKeepAwake(bool on) {
  if (!on) {
    if (InhibitorFd >= 0) close(InhibitorFd);
    InhibitorFd = -1;
    return true;
  }
  if (InhibitorFd >= 0) return true;
  const std::string why = TakeInhibitor();
  return why.empty() || Failed(why);
}
