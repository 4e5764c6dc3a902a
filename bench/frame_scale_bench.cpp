// The window's scaler: a whole frame brought to the window's size, at a whole-number scale
// (each pixel a block) and at fractional full-screen sizes (edges mixed), into the fixed band.
// Named to run first, with its frame mapped and unmapped on its own: the recording runs after
// it, whose peak memory the table reports, see only the band the window keeps.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstdint>

#include "platform/screen/graphics.h"
#include "platform/window/window_frame.h"

namespace {

uint64_t Sink = 0;
void Take(const uint32_t* pixels, int, int, int width, int height) {
  Sink += pixels[static_cast<size_t>(width) * height - 1];
}

void BM_ScaleWholeFrame(benchmark::State& bench) {
  const size_t pixels = static_cast<size_t>(ScreenWidth) * ScreenHeight, bytes = pixels * sizeof(uint32_t);
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    bench.SkipWithError("no memory for the frame");
    return;
  }
  auto* frame = static_cast<uint32_t*>(mapped);
  for (size_t i = 0; i < pixels; ++i) frame[i] = (i / 3 + i / 1000) % 2 ? 0xAAAA00 : 0x000000;
  const int w = static_cast<int>(bench.range(0)), h = static_cast<int>(bench.range(1));
  LayoutPicture(w, h);
  for (auto _ : bench) PutScaled(frame, WindowRect{0, 0, w, h}, Take);
  benchmark::DoNotOptimize(Sink);
  munmap(mapped, bytes);
}
BENCHMARK(BM_ScaleWholeFrame)->Args({1280, 800})->Args({1024, 768})->Args({1366, 768})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
