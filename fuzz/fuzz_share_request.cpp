// Feeds arbitrary bytes to the shared screen's request handling as a client's connection
// would bring them (Boost.Beast's parser with the server's limits, then the routes), and to
// the frame decoder the tests check the stream with: neither may crash or read out of
// bounds, and nothing but the three fixed paths may ever be served.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/net/share.h"
#include "targets.h"

int FuzzShareRequest(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ShareRoute route = RouteShareBytes(bytes);
  if (route == ShareRoute::Page || route == ShareRoute::Csv || route == ShareRoute::Stream) {
    // Served only for a request line that names the path exactly.
    const char* path = route == ShareRoute::Page ? " / " : route == ShareRoute::Csv ? " /kiroku.csv " : " /stream ";
    const size_t line = bytes.find('\n');
    if (bytes.substr(0, line).find(path) == std::string_view::npos) std::abort();
  }
  static std::vector<uint8_t> screen(640 * 400);
  uint32_t palette[32];
  ApplySharedFrame(bytes, screen.data(), palette);
  for (uint8_t v : screen)
    if (v > 31) std::abort();
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzShareRequest(data, size); }
#endif
