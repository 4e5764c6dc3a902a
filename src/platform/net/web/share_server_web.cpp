// The page cannot listen for other devices (a browser has no server sockets): sharing says
// so and the program goes on, as when a port is taken on the desktop.
#include "platform/net/share_hub.h"

bool StartShareServer(const std::string&, int) {
  return Failed("a page in a browser cannot serve other devices; use the installed program to share");
}
void StopShareServer() {}
void WakeShareServer() {}
int ShareServerPort() { return 0; }
std::string ShareServerAddress() { return {}; }
void HostAddresses(std::vector<std::string>& onDefaultRoute, std::vector<std::string>& others) {
  onDefaultRoute.clear();
  others.clear();
}
