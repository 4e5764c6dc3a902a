/*
 * Checks that FormatStateField finds a field of the global State by a textual path such as
 * TempAlarms[0].Threshold and writes its value as text, and that it returns false for a path it
 * cannot resolve.
 */
#include <gtest/gtest.h>

#include "core/ondo.h"
#include "core/state_fields.h"

namespace {

TEST(StateFields, PrintsFieldsByName) {
  State = ProgramState{};
  State.Max = 100;
  // 0.825 has no exact float, so the expected text is the short decimal form.
  State.PressPixelsPerHpa = 0.825f;
  State.TempSamples[3] = 2250;
  State.ActiveTempTable[39] = -10;
  State.TempAlarms[0].Threshold = 2500;
  State.TempAlarms[1].Message = "\x89\xb7\x93\x78";  // 温度 in Shift-JIS
  State.NotConnected = -1;
  const struct {
    const char* Name;
    const char* Value;
  } rows[] = {{"Max", "100"},
              {"PressPixelsPerHpa", "0.825"},
              {"TempSamples[3]", "2250"},
              {"ActiveTempTable[39]", "-10"},
              {"TempAlarms[0].Threshold", "2500"},
              {"TempAlarms[1].Message", "温度"},
              {"NotConnected", "-1"},
              {"SampleCount", "0"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    std::string out;
    ASSERT_TRUE(FormatStateField(r.Name, out));
    EXPECT_EQ(out, r.Value);
  }
}

TEST(StateFields, RejectsUnknownNamesAndIndicesOutOfRange) {
  // ActiveTempTable has 256 entries, so index 256 is the first one past its end. The last two
  // paths break the bracket syntax.
  const char* bad[] = {"Nothing", "Max[0]", "TempSamples", "TempSamples[12001]",
                       "ActiveTempTable[256]", "TempAlarms[31].Threshold", "TempAlarms[0].Colourx",
                       "TempSamples[-1]", "TempSamples[1", "TempSamples[1]x"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    std::string out;
    EXPECT_FALSE(FormatStateField(name, out));
  }
}

}  // namespace
