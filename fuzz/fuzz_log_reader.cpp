// Feeds arbitrary bytes to the recording log reader, as --open and the recovery question
// read a file. Beyond not crashing, the reader keeps its promises:
// - the same result whether the file comes whole or in pieces cut anywhere (a file is read
//   in parts of 64 KiB, a line may be cut between two);
// - at most the kept slots, and GoodBytes the end of a whole line within the file;
// - a recording past its last slot keeps its first 12000 samples and its last: the input
//   is also read after 12000 and more lines of a recording, whose first 12000 must stand
//   in the slots, and the last slot holds the newest sample of the input or, when the input
//   ends in no sample, the recording's own last.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ondo.h"
#include "core/recording_log.h"
#include "platform/os/errors.h"
#include "platform/os/clock.h"
#include "targets.h"

namespace {

bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b)); }

bool SameLog(const LoadedLog& a, const LoadedLog& b) {
  if (a.Zikan != b.Zikan || a.Skipped != b.Skipped || a.GoodBytes != b.GoodBytes || a.Lines != b.Lines ||
      a.Times.size() != b.Times.size())
    return false;
  for (size_t i = 0; i < a.Times.size(); ++i)
    if (a.Times[i] != b.Times[i] || !Same(a.Temp[i], b.Temp[i]) || !Same(a.Press[i], b.Press[i])) return false;
  return true;
}

void Check(bool promise) {
  if (!promise) std::abort();
}

// The input in pieces whose lengths come from its own bytes (1 to 64 bytes), so the fuzzer
// steers where the cuts fall.
std::vector<std::string_view> Pieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  size_t at = 0, i = 0;
  while (at < bytes.size()) {
    const size_t n = 1 + static_cast<unsigned char>(bytes[i++ % bytes.size()]) % 64;
    pieces.push_back(bytes.substr(at, n));
    at += n;
  }
  return pieces;
}

void CheckOne(std::string_view bytes, LoadedLog& whole) {
  const bool read = ParseRecordingLog(bytes, whole);
  const std::string error = read ? "" : LastFailure();
  LoadedLog cut;
  const bool readCut = ParseRecordingLogPieces(Pieces(bytes), cut);
  Check(readCut == read && (read || LastFailure() == error));
  Check(SameLog(whole, cut));
  Check(whole.Times.size() <= static_cast<size_t>(SampleSlots));
  Check(whole.Temp.size() == whole.Times.size() && whole.Press.size() == whole.Times.size());
  Check(read == !whole.Times.empty());
  Check(read || !error.empty());
  if (!read) return;
  Check(whole.GoodBytes > 0 && whole.GoodBytes <= static_cast<int64_t>(bytes.size()));
  Check(bytes[static_cast<size_t>(whole.GoodBytes) - 1] == '\n');
  Check(whole.Lines >= static_cast<int64_t>(whole.Times.size()) && whole.Skipped >= 0);
  for (size_t i = 0; i < whole.Times.size(); ++i) Check(std::isfinite(whole.Times[i]));
}

}  // namespace

int FuzzLogReader(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LoadedLog alone;
  CheckOne(bytes, alone);
  // Once in a while (it takes 12000 lines), the input after a long recording.
  if (size == 0 || data[0] % 8 != 0) return 0;
  const double start = MakeDateTime(2026, 12, 18, 9, 0, 0);
  const int lines = SampleSlots + data[size - 1] % 32;
  std::string file = LogHeader();
  for (int i = 0; i < lines; ++i)
    file += LogLine(start + i / 864000.0, i < SampleLimit ? i : SampleLimit, 0, 20.0f + static_cast<float>(i % 7), 1000.0f);
  // The input's own header, if it has one, is a bad line in the middle of a recording.
  file += bytes;
  LoadedLog big;
  CheckOne(file, big);
  Check(big.Times.size() == static_cast<size_t>(SampleSlots));
  // The recording's date-times come back as written, to the tenth.
  auto near = [](double a, double b) { return std::fabs(a - b) < 0.01 / 86400; };
  for (int i = 0; i < SampleLimit; ++i) Check(near(big.Times[static_cast<size_t>(i)], start + i / 864000.0));
  // The newest of the last 16 lines after the slots that reads as a sample on its own
  // stands in the last slot; with none, the line that filled it.
  std::vector<std::string_view> after;
  for (int i = SampleSlots; i < lines; ++i) after.push_back({});  // the recording's: samples
  std::string_view rest = bytes;
  for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) after.push_back(rest.substr(0, lf));
  double expected = start + SampleLimit / 864000.0;
  bool ofTheRecording = true;
  int kept = 0;
  for (size_t i = after.size(); i-- > 0 && kept < 16;) {
    if (i < static_cast<size_t>(lines - SampleSlots)) {
      expected = start + (SampleSlots + static_cast<int>(i)) / 864000.0;
      break;
    }
    const std::string_view line = after[i];
    if (line.size() > 4096 || line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    ++kept;
    LoadedLog one;
    if (ParseRecordingLog(LogHeader() + std::string(line) + "\n", one)) {
      expected = one.Times[0];
      ofTheRecording = false;
      break;
    }
  }
  Check(ofTheRecording ? near(big.Times.back(), expected) : big.Times.back() == expected);
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzLogReader(data, size); }
#endif
