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
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/os/wait.h"
#include "sim/simbox.h"

namespace {

volatile std::sig_atomic_t Ending = 0;

void OnSignal(int) { Ending = 1; }

std::string Usage() {
  return std::string(
    "usage: momiro-box [--scenario NAME] [--id good|bad|none] [--silent] [--late MS] [--flood]\n"
    "                  [--help]\n"
    "Serves the simulated Momiro sensor box on a pseudo-terminal and prints its device path.\n"
    "  --scenario NAME  readings follow ") + SimBoxScenarioList(" (default)") + "\n" +
    "  --id MODE        identification answered right (good), wrong from its third\n"
    "                   character (bad) or not at all (none)\n"
    "  --silent         identifies itself, then answers no reading\n"
    "  --late MS        each reading is sent MS ms after its command (the identification\n"
    "                   at once)\n"
    "  --flood          once identified, the box sends the byte 0x55 without end\n";
}

// Faults of a box, for trying the program's side of the line.
int64_t LateMs = 0;
bool Flood = false;
constexpr uint8_t FloodByte = 0x55;

// Replies waiting for their time.
struct Pending {
  int64_t DueMs;
  std::vector<uint8_t> Bytes;
};

[[noreturn]] void BadOption(const std::string& message) {
  WriteErrorLine("momiro-box: " + message + " (see --help)");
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
      std::fputs(Usage().c_str(), stdout);
      std::exit(0);
    } else if (arg == "--scenario" || arg.rfind("--scenario=", 0) == 0) {
      value = arg == "--scenario" ? (hasValue ? argv[++i] : "") : arg.substr(11);
      if (!SetSimBoxScenario(value)) BadOption("unknown scenario '" + value + "' (" + SimBoxScenarioList() + ")");
    } else if (arg == "--late" || arg.rfind("--late=", 0) == 0) {
      value = arg == "--late" ? (hasValue ? argv[++i] : "") : arg.substr(7);
      char* end = nullptr;
      LateMs = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || LateMs < 0 || LateMs > 60000) BadOption("--late takes 0 to 60000 ms");
    } else if (arg == "--silent") {
      SimBoxCommand("silent on");
    } else if (arg == "--flood") {
      Flood = true;
    } else if (arg == "--id" || arg.rfind("--id=", 0) == 0) {
      value = arg == "--id" ? (hasValue ? argv[++i] : "") : arg.substr(5);
      if (value.empty() || !SimBoxCommand("id " + value)) BadOption("--id takes good, bad or none");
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
    WriteErrorLine(std::string("momiro-box: cannot open a pseudo-terminal: ") + std::strerror(errno));
    return 1;
  }
  // Writes never block: a flood stops when the line is full, and commands still come in.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const char* name = ptsname(master);
  if (name == nullptr) {
    WriteErrorLine(std::string("momiro-box: no pseudo-terminal name: ") + std::strerror(errno));
    return 1;
  }
  const std::string path = name;
  // Holding the slave side open keeps the master from seeing a hang-up whenever a client
  // closes the port, so the next client finds the box still there.
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    WriteErrorLine("momiro-box: cannot open " + path + ": " + std::strerror(errno));
    return 1;
  }
  termios tio{};
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }

  struct sigaction action{};
  action.sa_handler = OnSignal;  // no SA_RESTART: the wait returns at once
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", path.c_str());
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> reply;
  std::vector<Pending> later;
  const std::vector<uint8_t> flood(256, FloodByte);
  bool flooding = false;
  uint8_t buffer[256];
  int64_t restUntil = 0;  // the line is left alone until then (see EIO below)
  while (!Ending) {
    // The box's one wait, the program's own (wait.h): for a command, the next late reply's
    // time and, while it floods, room on the line. A flood fills the line as fast as it
    // takes bytes: the box waits only until it can write again, or a command comes.
    const int64_t now = BoxMs(start);
    int64_t timeout = 1000;
    if (!later.empty()) timeout = std::max<int64_t>(0, later.front().DueMs - now);
    const bool resting = now < restUntil;
    if (resting) timeout = std::min(timeout, restUntil - now);
    WaitOn line{master, nullptr, false, flooding};
    WaitForSources(&line, resting ? 0 : 1, timeout);
    const bool command = !resting && line.Readable;
    const bool room = !resting && line.Room;
    while (!later.empty() && later.front().DueMs <= BoxMs(start)) {
      if (!WriteAll(master, later.front().Bytes)) Ending = 1;
      later.erase(later.begin());
    }
    if (flooding && room) {
      if (write(master, flood.data(), flood.size()) < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    if (!command) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EIO)) {
      // EIO: no slave open at this moment (cannot happen while we hold one, but harmless):
      // the line is looked at again 10 ms later rather than at once.
      if (errno == EIO) restUntil = BoxMs(start) + 10;
      continue;
    }
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      reply.clear();
      SimBoxReceive(buffer[i], BoxMs(start), reply);
      const bool reading = IsReadCommand(buffer[i]);
      if (buffer[i] == IdentifyCommand && Flood) flooding = true;
      if (reading && flooding) continue;  // the flood is all it sends
      if (reading && LateMs > 0) later.push_back({BoxMs(start) + LateMs, reply});
      else if (!WriteAll(master, reply)) Ending = 1;
    }
  }
  close(slave);
  close(master);
  return 0;
}
