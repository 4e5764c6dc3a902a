// The soak: a whole per-minute recording of 200 hours through the real event loop (every
// reading tick, all drawing, the frame composed as a window would), with the heap in use
// measured along the way. In CI it also runs under AddressSanitizer and UBSan.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes in use (its header is not installed with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "core/ondo.h"
#include "platform/clock.h"
#include "platform/compose.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/serial.h"
#include "platform/simbox.h"

namespace {

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

int64_t EndAt = 0;
std::vector<uint32_t> Frame(ScreenWidth* ScreenHeight);

bool SoakWait(InputEvent&, int64_t timeoutMs) {
  if (NowMs() >= EndAt) throw ProgramExit{0};
  AdvanceVirtualClock(timeoutMs < 0 ? EndAt - NowMs() : std::min(timeoutMs, EndAt - NowMs()));
  return false;
}

// As a window presents: the changed rectangles composed into a frame.
void SoakPresent() {
  UpdateTextPlane();
  DirtyRect rects[MaxDirtyRects];
  const int n = TakeDirtyRects(rects, MaxDirtyRects);
  for (int i = 0; i < n; ++i) ComposeFrame(Frame.data(), rects[i]);
}

void RunFor(int64_t ms) {
  EndAt = NowMs() + ms;
  try {
    RunEventLoop();
  } catch (const ProgramExit&) {
  }
}

TEST(Soak, TwoHundredHoursKeepTheHeapFlat) {
  const auto former = std::filesystem::current_path();
  char pattern[] = "/tmp/momiro-soak-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::current_path(pattern);
  std::string error;
  ASSERT_TRUE(LoadFont(error)) << error;
  ResetForms();
  UseSimulatedBox();
  ResetSimBox();
  SetSimBoxScenario("storm");
  UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
  DisplayBackend backend;
  backend.WaitEvent = SoakWait;
  backend.Present = SoakPresent;
  SetDisplayBackend(backend);
  EndAt = 0;
  try {
    Startup();
  } catch (const ProgramExit&) {
  }
  int x = 0, y = 0;
  ASSERT_TRUE(ControlCentre(Ctl("Momiro", "Start"), x, y));
  InputEvent click;
  click.Type = InputEvent::MouseDown;
  click.X = x;
  click.Y = y;
  DeliverInput(click);

  constexpr int64_t Hour = 3600 * 1000;
  RunFor(20 * Hour);  // the first hours fill the wire log, caches and buffers to their size
  const size_t settled = HeapInUse();
  size_t highest = settled;
  for (int block = 1; block < 10; ++block) {
    RunFor(20 * Hour);
    highest = std::max(highest, HeapInUse());
  }
  RunFor(2 * Hour);
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_LE(highest, settled + 64 * 1024) << "the heap grew from " << settled << " to " << highest << " bytes";
  // The storm is in the recording: the pressure fell by about 20 hPa.
  EXPECT_LT(State.PressSamples[11000], State.PressSamples[10] - 150);

  SerialClose();
  std::filesystem::current_path(former);
  std::filesystem::remove_all(pattern);
}

}  // namespace
