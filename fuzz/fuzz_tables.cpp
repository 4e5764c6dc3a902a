// Feeds arbitrary bytes to the table file reader: any EKION.CSV or KIATU1.CSV must read
// without a crash, and a file that reads without failure must have set every entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/ondo.h"
#include "core/tables.h"
#include "targets.h"

int FuzzTables(const uint8_t* data, size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  CalibrationTable a, b;
  a.fill(12345);
  b.fill(-12345);
  State.LastError = 0;
  InstallErrorGuard();
  bool allRead = ReadTableFile(contents, a);
  RemoveErrorGuard();
  if (allRead != (State.LastError == 0)) std::abort();
  // The result depends on the file alone, not on what the table held before.
  if (ReadTableFile(contents, b) != allRead) std::abort();
  if (allRead && a != b) std::abort();
  for (size_t r = 0; r < a.size(); ++r) {
    if (a[r] != b[r] && !(a[r] == 12345 && b[r] == -12345)) std::abort();
  }
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzTables(data, size); }
#endif
