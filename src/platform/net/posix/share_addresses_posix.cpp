// The addresses a pupil's device can reach: IPv4 of the interfaces on the default route
// (Linux's routing table in /proc/net/route), and of the other interfaces that are up.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net/share_hub.h"

namespace {

// Interfaces with a route to 0.0.0.0/0 (destination and mask 00000000).
std::set<std::string> DefaultRouteInterfaces() {
  std::set<std::string> names;
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refs, use, metric, mask;
    if (fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask &&
        destination == "00000000" && mask == "00000000")
      names.insert(name);
  }
  return names;
}

}  // namespace

void HostAddresses(std::vector<std::string>& onDefaultRoute, std::vector<std::string>& others) {
  const std::set<std::string> routed = DefaultRouteInterfaces();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
      continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    std::vector<std::string>& to = routed.count(a->ifa_name) ? onDefaultRoute : others;
    if (std::find(to.begin(), to.end(), text) == to.end()) to.push_back(text);
  }
  freeifaddrs(list);
}
