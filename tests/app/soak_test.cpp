// The soak: a whole per-minute recording of 200 hours through the real event loop (every
// reading tick, all drawing, the frame composed as a window would), with the heap in use
// measured along the way. In CI it also runs under AddressSanitizer and UBSan.
#include <gtest/gtest.h>
#include <malloc.h>

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes in use (its header is not installed with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "core/ondo.h"
#include "platform/os/clock.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "forms/forms.h"
#include "platform/screen/graphics.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "app/virtual_recording.h"

namespace {

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::vector<uint32_t> Frame(ScreenWidth* ScreenHeight);

// As a window presents: the changed rectangles composed into a frame.
void SoakPresent() {
  UpdateTextPlane();
  DirtyRect rects[MaxDirtyRects];
  const int n = TakeDirtyRects(rects, MaxDirtyRects);
  for (int i = 0; i < n; ++i) ComposeFrame(Frame.data(), rects[i]);
}

TEST(Soak, TwoHundredHoursKeepTheHeapFlat) {
  ASSERT_TRUE(LoadFont()) << LastFailure();
  virtualrun::Program program("storm", SoakPresent);
  program.ClickStart();

  constexpr int64_t Hour = 3600 * 1000;
  program.RunFor(20 * Hour);  // the first hours fill the wire log, caches and buffers to their size
  const size_t settled = HeapInUse();
  size_t highest = settled;
  for (int block = 1; block < 10; ++block) {
    program.RunFor(20 * Hour);
    highest = std::max(highest, HeapInUse());
  }
  program.RunFor(2 * Hour);
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_LE(highest, settled + 64 * 1024) << "the heap grew from " << settled << " to " << highest << " bytes";
  // The storm is in the recording: the pressure fell by about 20 hPa.
  EXPECT_LT(State.PressSamples[11000], State.PressSamples[10] - 150);
}

}  // namespace
