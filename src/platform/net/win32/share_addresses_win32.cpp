// The addresses a pupil's device can reach: IPv4 of the adapters that have a default gateway
// (the default route), and of the other adapters that are up.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/net/share_hub.h"

void HostAddresses(std::vector<std::string>& onDefaultRoute, std::vector<std::string>& others) {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Starting from the overflow code lets the loop run its first round. A call that finds the
  // buffer too small writes the size it needs into size, and the next round grows the buffer to
  // that; the need can rise again if an adapter appears in between, so there are up to three
  // rounds.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return;
  // The list's nodes and the addresses they point to lie inside buffer, so they are read out as
  // text before it goes.
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    std::vector<std::string>& to = a->FirstGatewayAddress ? onDefaultRoute : others;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      if (u->Address.lpSockaddr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
      if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
      // Duplicates are looked for in the chosen list only.
      if (std::find(to.begin(), to.end(), text) == to.end()) to.push_back(text);
    }
  }
}
