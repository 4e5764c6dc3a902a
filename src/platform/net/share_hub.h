// What the program's thread hands the server's thread: the screen composed as colour
// numbers, which rectangles of it changed since the server last took them, the palette,
// and the recording's lines. Everything here is under Lock, held only to copy.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/screen/compose.h"
#include "platform/screen/graphics.h"

struct ShareHub {
  std::mutex Lock;
  std::vector<uint8_t> Screen = std::vector<uint8_t>(size_t{ScreenWidth} * ScreenHeight);
  uint32_t Palette[ComposedColours] = {};
  DirtyRect Changed[MaxDirtyRects];  // since the server's last take
  int ChangedCount = 0;
  bool Posted = false;  // a take is on its way to the server's thread
  std::string CsvHeader;
  std::string CsvLines;            // the lines one after another
  std::vector<uint32_t> LineStarts;  // where the line of each sample index begins in them
  int Panel[4] = {0, 0, -1, -1};
};
ShareHub& Hub();

// The server's side (share_server.cpp), called by the feed.
bool StartShareServer(const std::string& address, int port);
void StopShareServer();
void WakeShareServer();  // a take is due (Hub().Posted was set under the lock)
int ShareServerPort();
std::string ShareServerAddress();

// The host's interfaces (posix/, win32/): IPv4 addresses of the interfaces on the default
// route, then the others that are up and not loopback, as two lists.
void HostAddresses(std::vector<std::string>& onDefaultRoute, std::vector<std::string>& others);
