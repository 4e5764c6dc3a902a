// libFuzzer target for the box side of the protocol: whatever bytes arrive, at whatever
// times, the box answers within its protocol and never misbehaves.
//
// Input: one byte choosing the box's switches, then an optional script line ("box" command
// without the word) ending at a line feed when bit 7 of the first byte is set, then records
// of nine bytes: the byte received and the box time (int64, little-endian).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "sim/simbox.h"
#include "targets.h"

namespace {

[[noreturn]] void Fail() { __builtin_trap(); }

const char* const IdModes[] = {"id good", "id bad", "id none", "id good"};

}  // namespace

int FuzzBox(const uint8_t* data, size_t size) {
  ResetSimBox();
  if (size == 0) return 0;
  const uint8_t switches = data[0];
  if (!SimBoxCommand(IdModes[switches & 3])) Fail();
  // Two bits choose the scenario, the fourth value the default once more.
  if (!SetSimBoxScenario(SimBoxScenarios[((switches >> 2) & 3) % std::size(SimBoxScenarios)])) Fail();
  const bool silent = switches & 0x10;
  const bool garbage = switches & 0x20;
  if (!SimBoxCommand(silent ? "silent on" : "silent off")) Fail();
  if (!SimBoxCommand(garbage ? "garbage on" : "garbage off")) Fail();
  const bool good = (switches & 3) == 0 || (switches & 3) == 3;
  const bool none = (switches & 3) == 2;
  size_t pos = 1;

  if (switches & 0x80) {
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + pos, '\n', size - pos));
    const size_t length = end ? static_cast<size_t>(end - (data + pos)) : size - pos;
    const std::string_view line(reinterpret_cast<const char*>(data + pos), length);
    ClearFailure();
    const bool accepted = SimBoxCommand(line);
    if (!accepted && LastFailure().empty()) Fail();  // a refused line always says why
    // Only these commands change what the invariants below rely on; skip them.
    if (accepted && (line.rfind("id", 0) == 0 || line.rfind("silent", 0) == 0 ||
                     line.rfind("garbage", 0) == 0))
      return 0;
    pos += length + (end ? 1 : 0);
  }

  std::vector<uint8_t> reply;
  for (; pos + 9 <= size; pos += 9) {
    const uint8_t byte = data[pos];
    uint64_t raw = 0;
    for (int i = 0; i < 8; ++i) raw |= static_cast<uint64_t>(data[pos + 1 + i]) << (8 * i);
    int64_t timeMs;
    std::memcpy(&timeMs, &raw, sizeof timeMs);
    reply.clear();
    SimBoxReceive(byte, timeMs, reply);
    const size_t extra = garbage ? 3 : 0;  // at most three garbage bytes before a reply
    if (byte == 0xFF) {
      if (none && !reply.empty()) Fail();
      if (!none && (reply.size() < 6 || reply.size() > 6 + extra)) Fail();
      if (good && std::memcmp(reply.data() + reply.size() - 6, IdentificationText, 6) != 0) Fail();
      if (!good && !none && reply[reply.size() - 4] == static_cast<uint8_t>(IdentificationText[2]))
        Fail();
    } else if (byte == 0xF2 || byte == 0xF3) {
      if (silent && !reply.empty()) Fail();
      if (!silent && (reply.empty() || reply.size() > 1 + extra)) Fail();
    } else if (!reply.empty()) {
      Fail();
    }
  }
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzBox(data, size); }
#endif
