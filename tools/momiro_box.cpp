// momiro-box: the simulated sensor box served on a pseudo-terminal, so the real serial
// driver can be tried without the hardware:
//
//   $ momiro-box --scenario storm &
//   /dev/pts/7
//   $ momiro --com 1=/dev/pts/7
//
// The first line of standard output is the device to give momiro. The box answers until it
// gets SIGTERM or SIGINT; clients may come and go meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/simbox.h"

namespace {

volatile std::sig_atomic_t Ending = 0;

void OnSignal(int) { Ending = 1; }

const char Usage[] =
    "usage: momiro-box [--scenario NAME] [--id good|bad|none] [--help]\n"
    "Serves the simulated Momiro sensor box on a pseudo-terminal and prints its device path.\n"
    "  --scenario NAME  readings follow room (default), cooling or storm\n"
    "  --id MODE        identification answered right (good), wrong from its third\n"
    "                   character (bad) or not at all (none)\n";

[[noreturn]] void BadOption(const std::string& message) {
  std::fprintf(stderr, "momiro-box: %s (see --help)\n", message.c_str());
  std::exit(2);
}

int64_t BoxMs(std::chrono::steady_clock::time_point start) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return false;
    } else if (Ending) {
      return false;
    }
  }
  return true;
}

void ParseOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(Usage, stdout);
      std::exit(0);
    } else if (arg == "--scenario" || arg.rfind("--scenario=", 0) == 0) {
      value = arg == "--scenario" ? (hasValue ? argv[++i] : "") : arg.substr(11);
      if (!SetSimBoxScenario(value)) BadOption("unknown scenario '" + value + "'");
    } else if (arg == "--id" || arg.rfind("--id=", 0) == 0) {
      value = arg == "--id" ? (hasValue ? argv[++i] : "") : arg.substr(5);
      std::string error;
      if (value.empty() || !SimBoxCommand("id " + value, error)) BadOption("--id takes good, bad or none");
    } else {
      BadOption("unknown option '" + arg + "'");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ResetSimBox();
  ParseOptions(argc, argv);

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "momiro-box: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  const char* name = ptsname(master);
  if (name == nullptr) {
    std::fprintf(stderr, "momiro-box: no pseudo-terminal name: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string path = name;
  // Holding the slave side open keeps the master from seeing a hang-up whenever a client
  // closes the port, so the next client finds the box still there.
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    std::fprintf(stderr, "momiro-box: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  termios tio{};
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }

  struct sigaction action{};
  action.sa_handler = OnSignal;  // no SA_RESTART: poll returns at once with EINTR
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", path.c_str());
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> reply;
  uint8_t buffer[256];
  while (!Ending) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EIO)) {
      // EIO: no slave open at this moment (cannot happen while we hold one, but harmless).
      if (errno == EIO) usleep(10000);
      continue;
    }
    if (n <= 0) break;
    reply.clear();
    for (ssize_t i = 0; i < n; ++i) SimBoxReceive(buffer[i], BoxMs(start), reply);
    if (!WriteAll(master, reply)) break;
  }
  close(slave);
  close(master);
  return 0;
}
