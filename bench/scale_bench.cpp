// The window's scaler: a whole frame brought to the window's size, at a whole-number scale
// (each pixel a block) and at fractional full-screen sizes (edges mixed), into the fixed band.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/window/window_frame.h"

namespace {

uint64_t Sink = 0;
void Take(const uint32_t* pixels, int, int, int width, int height) {
  Sink += pixels[static_cast<size_t>(width) * height - 1];
}

void BM_ScaleWholeFrame(benchmark::State& bench) {
  std::vector<uint32_t> frame(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = (i / 3 + i / 1000) % 2 ? 0xAAAA00 : 0x000000;
  const int w = static_cast<int>(bench.range(0)), h = static_cast<int>(bench.range(1));
  LayoutPicture(w, h);
  for (auto _ : bench) PutScaled(frame.data(), WindowRect{0, 0, w, h}, Take);
  benchmark::DoNotOptimize(Sink);
}
BENCHMARK(BM_ScaleWholeFrame)->Args({1280, 800})->Args({1024, 768})->Args({1366, 768})->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
