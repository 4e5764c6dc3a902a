// The termios backend: COMn is a character device of the machine, opened raw at 9600 8N1.
// No termios type leaves this file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/os/serial.h"
#include "platform/os/wait.h"

namespace {


int64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A device that is not there (or is no terminal) is a bad name; anything else that keeps
// us from using it, busy or not permitted, is an unavailable device. A serial port without
// hardware behind it (an empty /dev/ttyS3) answers EIO, and a USB adapter that was pulled
// out fails with EIO as well: both mean the device is not there.
int ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case ENOTTY:
    case ENAMETOOLONG:
    case EIO:
      return ErrBadFileName;
    default:
      return ErrDeviceUnavailable;
  }
}

// The number after the prefix ("ttyUSB10" -> 10) so adapters sort 2 before 10.
long DeviceNumber(const std::string& name, size_t prefixLength) {
  return std::strtol(name.c_str() + prefixLength, nullptr, 10);
}

std::vector<std::string> AdaptersWithPrefix(const std::vector<std::string>& devNames,
                                            const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& name : devNames)
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      found.push_back(name);
  std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
    const long na = DeviceNumber(a, prefix.size()), nb = DeviceNumber(b, prefix.size());
    return na != nb ? na < nb : a < b;
  });
  for (std::string& name : found) name = "/dev/" + name;
  return found;
}

std::vector<std::string> DevEntries() {
  std::vector<std::string> names;
  if (DIR* dir = opendir("/dev")) {
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// A device without modem lines (a pseudo-terminal, many USB adapters) cannot report
// clear-to-send and counts as always clear; once it has refused, it is not asked again.
// The line is asked before a send at most once a second, and at once after a send failed:
// the original waited for clear-to-send before every byte, but a box that drops it is
// switched off, which shows within a second, and asking at every exchange was a third of
// the program's system calls.
struct ModemLines {
  bool Refused = false;
  int64_t NextAskMs = 0;
};

// The backend's state: the devices COMn stands for (--com), and the open port.
struct Termios {
  std::map<int, std::string> Mapping;
  int Fd = -1;
  ModemLines Lines;  // of the open port
};
Termios Port;

constexpr int AskClearToSendEveryMs = 1000;

bool ClearToSend() {
  if (Port.Lines.Refused) return true;
  int lines = 0;
  if (ioctl(Port.Fd, TIOCMGET, &lines) != 0) {
    Port.Lines.Refused = true;
    return true;
  }
  return (lines & TIOCM_CTS) != 0;
}

// Without waiting: asked at most once a second while it stays up.
bool ClearToSendNow() {
  if (Port.Lines.Refused || RealMs() < Port.Lines.NextAskMs) return true;
  if (!ClearToSend()) return false;
  Port.Lines.NextAskMs = RealMs() + AskClearToSendEveryMs;
  return true;
}

int ConfigureRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return ErrorFromErrno(errno);
  // Raw: no flow control by 17/19, no end-of-file by 26, no translation of line ends in
  // either direction. Every reading byte 0..255 must arrive as it was sent.
  cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;  // reads return at once; the loop's wait waits
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return ErrorFromErrno(errno);
  return 0;
}

// What an errno of open means to someone at the classroom's computer.
std::string ReasonFromErrno(int e) {
  switch (e) {
    case ENOENT: return "no such device (is the adapter plugged in?)";
    case EACCES:
    case EPERM:
      return "permission denied (the user must be in the dialout group: "
             "sudo adduser $USER dialout, then log in again)";
    case EBUSY: return "busy (another program uses it)";
    case ENXIO:
    case ENODEV:
    case EIO: return "no hardware behind it";
    case ENOTTY: return "not a serial port";
    default: return std::strerror(e);
  }
}

int Failed(const std::string& path, const std::string& reason, int err) { return Fail(err, path + ": " + reason); }

int TermiosOpen(int port) {
  const std::string path = SerialDevicePath(port);
  if (path.empty()) return Failed("COM" + std::to_string(port), "no serial device found for it in /dev", ErrBadFileName);
  // Non-blocking so the open does not wait for a carrier; every wait is the loop's.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(path, ReasonFromErrno(errno), ErrorFromErrno(errno));
  // Another program (or another momiro) holding the port makes it busy.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return Failed(path, "busy (another program uses it)", ErrDeviceUnavailable);
  }
  if (!isatty(fd)) {
    close(fd);
    return Failed(path, "not a serial port", ErrBadFileName);
  }
  if (const int err = ConfigureRaw(fd); err != 0) {
    const int e = errno;
    close(fd);
    return Failed(path, ReasonFromErrno(e), err);
  }
  ioctl(fd, TIOCEXCL);
  tcflush(fd, TCIOFLUSH);  // bytes from before the open belong to nobody
  int lines = TIOCM_RTS | TIOCM_DTR;
  ioctl(fd, TIOCMBIS, &lines);  // fails harmlessly on a device without modem lines
  Port.Fd = fd;
  Port.Lines = ModemLines{};
  return 0;
}

// Clear-to-send has been awaited in the loop (SerialClearToSend) before the link sends; a
// send never waits. An output queue that is full (the line has not taken a byte for
// seconds) is a time-out.
int TermiosSend(uint8_t byte) {
  for (;;) {
    const ssize_t n = write(Port.Fd, &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      Port.Lines.NextAskMs = 0;  // the next send asks the modem lines first
      return ErrorFromErrno(errno);
    }
    return Fail(ErrDeviceTimeout, "the line takes no byte (is the box switched on and its cable in?)");
  }
}

// One read for whatever has come. The program never has the driver wait (waitMs 0: the
// loop waits on the port's descriptor); a wait given (the driver's tests) is the host's one
// wait on that descriptor, as the loop's. With VMIN 0 a read of a quiet line returns 0, as
// does one of a line that hung up: a terminal that hung up refuses the question how much
// has come.
int TermiosReceiveSome(uint8_t* bytes, int cap, int& got, int waitMs) {
  got = 0;
  const int64_t deadline = RealMs() + waitMs;
  for (;;) {
    const ssize_t n = read(Port.Fd, bytes, static_cast<size_t>(cap));
    if (n > 0) {
      got = static_cast<int>(n);
      return 0;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return ErrorFromErrno(errno);
    int waiting = 0;
    if (ioctl(Port.Fd, FIONREAD, &waiting) != 0 && errno == EIO) return ErrBadFileName;
    const int64_t left = deadline - RealMs();
    if (left <= 0) return ErrDeviceTimeout;
    WaitOn port{Port.Fd, nullptr, false};
    WaitForSources(&port, 1, left);  // the time that is up is found above, after one more read
  }
}

int TermiosReceive(uint8_t& byte, int waitMs) {
  int got = 0;
  return TermiosReceiveSome(&byte, 1, got, waitMs);
}

void TermiosClose() {
  // Nothing is sent: the box must not take a closing byte for a command.
  ioctl(Port.Fd, TIOCNXCL);
  close(Port.Fd);
  Port.Fd = -1;
}

}  // namespace

const SerialBackend DeviceBackend = {TermiosOpen, TermiosSend, TermiosReceive, TermiosClose,
                                     TermiosReceiveSome, [] { return SerialWaitable{Port.Fd, nullptr}; },
                                     nullptr,            nullptr,
                                     ClearToSendNow};

void SetDeviceMapping(const std::map<int, std::string>& mapping) { Port.Mapping = mapping; }

std::string AssignSerialDevice(int port, const std::map<int, std::string>& mapping,
                               const std::vector<std::string>& devNames) {
  if (const auto it = mapping.find(port); it != mapping.end()) return it->second;
  if (port < 1 || port > 4) return "";
  std::vector<std::string> candidates = AdaptersWithPrefix(devNames, "ttyUSB");
  for (std::string& path : AdaptersWithPrefix(devNames, "ttyACM")) candidates.push_back(path);
  for (int i = 0; i < 4; ++i) candidates.push_back("/dev/ttyS" + std::to_string(i));
  std::erase_if(candidates, [&](const std::string& path) {
    return std::any_of(mapping.begin(), mapping.end(),
                       [&](const auto& entry) { return entry.second == path; });
  });
  size_t next = 0;
  for (int p = 1; p <= 4; ++p) {
    if (mapping.count(p)) continue;
    if (next >= candidates.size()) return "";
    if (p == port) return candidates[next];
    ++next;
  }
  return "";
}

// /dev is read at each call, so an adapter plugged in while the port prompt waits is found
// when the user tries again.
std::string SerialDevicePath(int port) {
  if (const auto it = Port.Mapping.find(port); it != Port.Mapping.end()) return it->second;
  return AssignSerialDevice(port, Port.Mapping, DevEntries());
}
