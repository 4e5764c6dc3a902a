// The serial port COM1..COM4 at 9600 bits/s 8N1, single bytes. Two backends, chosen once at
// start-up: the machine's port (the POSIX termios driver, or the Win32 communications
// driver) and the simulated box. The line is raw: every byte
// 0..255 passes as it is, and closing the port sends nothing.
//
// Failures return the error numbers the system tests: 52 no such device (or a port that is
// not open), 68 busy or not permitted, 24 clear-to-send down for 1000 ms or a reply byte
// that did not come within 250 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os/errors.h"

constexpr int ReplyWaitMs = 250;

// The machine's port. mapping gives the device of COMn (--com n=PATH); on POSIX, ports
// without a mapping take the USB serial adapters found (/dev/ttyUSB*, then /dev/ttyACM*, in
// name order) and then /dev/ttyS0..3; on Windows they are the system's COMn.
void UseSerialDevices(const std::map<int, std::string>& mapping);
std::string SerialDevicePath(int port);  // the device COMn maps to ("" when none)
// (POSIX) The device of COMn given the explicit mapping and the names found in /dev: mapped ports
// keep their device; the others take, in port order, the USB adapters (ttyUSB*, then
// ttyACM*, by number) and then ttyS0..3, skipping devices already mapped explicitly.
std::string AssignSerialDevice(int port, const std::map<int, std::string>& mapping,
                               const std::vector<std::string>& devNames);

int SerialOpen(int port);             // 1..4; 0 or an error number
int SerialSend(uint8_t byte);         // 0 or an error number
int SerialReceive(uint8_t& byte);     // waits at most ReplyWaitMs; 0 or an error number
// The same with a wait of its own (0: only a byte that has come), so a caller can wait for
// a reply in slices and do other work between them.
int SerialReceiveWithin(uint8_t& byte, int waitMs);
// Takes the bytes that have come, up to cap, waiting at most waitMs for the first (0: only
// what has come); got is how many. One read of the machine's port, however many came: a
// reply and whatever followed it are looked at together. Only the first two bytes taken are
// logged (a reply, and the extra byte that makes it no reading).
int SerialReceiveSome(uint8_t* bytes, int cap, int& got, int waitMs);
// What the event loop waits on for the open port's bytes along with its input: a POSIX
// descriptor, or the Windows event of a read under way; none for the simulated box, whose
// waits are its own (SerialReceiveSome).
struct SerialWaitable {
  int Fd = -1;
  void* Event = nullptr;
};
SerialWaitable SerialWaitSource();
// Whether the open port may send now, asked without waiting: the machine's port asks its
// clear-to-send line (at most once a second while it stays up; a device without modem lines
// is always clear). The link waits for it in the loop before a reading's command, so the
// send then never waits for it. A port that is not open counts as clear (its send fails).
bool SerialClearToSend();
// For a port without a descriptor (the simulated box): when its next byte comes, on NowMs's
// clock (-1: none on its way, or a port whose bytes the loop waits for on its descriptor).
int64_t SerialNextByteMs();
// The port's waits take no time on the clock (the simulated box on a virtual clock that
// does not count its waits): a reply that comes within its wait is there at once.
bool SerialWaitsTakeNoTime();
void SerialClose();
bool SerialIsOpen();
// The open port's device is no longer there (a send or receive failed with 52: a USB adapter
// pulled out, the far end of a pseudo-terminal closed). Cleared by the next open.
bool SerialDeviceGone();

// Drops the bytes that have already arrived (a late reply to an earlier command, noise), at
// most DiscardLimit of them, and returns how many it dropped: a line that keeps sending
// costs one bounded call, and the caller learns that it is not quiet. The limit is what a
// terminal's input buffer holds, so one call takes all a real line has gathered in seconds.
// Dropped bytes are not logged.
constexpr int DiscardLimit = 4096;
int SerialDiscardInput();

// A failed SerialOpen or SerialSend leaves why in LastFailure, in words for the user
// ("/dev/ttyS0: no such device"): the backend's own (return Fail(err, why)), or what its
// error number means where it gave none.

// The bytes sent and received since the start or the last call, as ">00 >FF <4D ...".
// Only the newest WireLogLimit bytes are kept, so a program left running for days does not
// grow without bound.
constexpr size_t WireLogLimit = 1 << 16;
std::string TakeWireLog();

// One backend: the functions serial.cpp dispatches to. serial.cpp keeps whether a port is
// open, so Send and Receive are called only on an open port and Open only on a closed one.
// The machine's port waits in real time, each Receive at most waitMs; on a virtual clock
// serial.cpp counts the real time its Send and Receive took on that clock.
struct SerialBackend {
  int (*Open)(int port);                      // 0 or an error number
  int (*Send)(uint8_t byte);                  // 0 or an error number
  int (*Receive)(uint8_t& byte, int waitMs);  // waits at most waitMs (0: only what has come)
  void (*Close)();
  // Up to cap bytes in one go, waiting at most waitMs for the first; unset: Receive byte by byte.
  int (*ReceiveSome)(uint8_t* bytes, int cap, int& got, int waitMs) = nullptr;
  SerialWaitable (*WaitSource)() = nullptr;  // unset: none
  int64_t (*NextByteMs)() = nullptr;         // unset: -1
  bool (*WaitsTakeNoTime)() = nullptr;       // unset: false
  // Asks clear-to-send without waiting (see SerialClearToSend); unset: always clear.
  bool (*ClearToSend)() = nullptr;
};
// Puts another backend on the port (the simulated box does, sim/simbox.h), closing the port.
void UseSerialBackend(const SerialBackend& backend);
// The machine's own ports: serial_termios.cpp on POSIX, serial_win32.cpp on Windows.
extern const SerialBackend DeviceBackend;
void SetDeviceMapping(const std::map<int, std::string>& mapping);
