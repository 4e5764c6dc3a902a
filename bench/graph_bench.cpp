// The two costly graph operations: the overview of a full recording (shown when measuring
// stops and after every dialog) and the redraw of a full page (after a rescale and after
// every dialog while measuring).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/ondo.h"
#include "display/graph.h"
#include "ui/ticks.h"
#include "platform/screen/graphics.h"

namespace {

// Default colours and limits, factors as the instrument redraws leave them, and a recording
// of slowly changing temperature and pressure.
void PrepareRecording(int samples) {
  SetGraphicsMode();
  State = ProgramState{};
  State.OndokeiEki = 12;
  State.KiatukeiEki = 9;
  State.GrphBack = 6;
  State.GrphMemori = 0;
  State.GrphYokoMozi = 15;
  State.Min = State.DrawnMin = -10;
  State.Max = State.DrawnMax = 100;
  State.Min2 = State.DrawnMin2 = 800;
  State.Max2 = State.DrawnMax2 = 1200;
  State.TempPixelsPerDegree = 330.0f / 110;
  State.PressPixelsPerHpa = 330.0f / 400;
  State.Zikan = 1;
  State.StartTime = 45000.5;
  for (int i = 0; i < SampleSlots; ++i) {
    const float t = static_cast<float>(i);
    State.TempSamples[i] = (20.0f + 8.0f * std::sin(t / 700.0f)) * 100.0f;
    State.PressSamples[i] = (1013.0f - 15.0f * std::cos(t / 1900.0f)) * 10.0f;
  }
  State.SampleCount = static_cast<float>(samples);
}

void BM_DrawOverview12000(benchmark::State& bench) {
  PrepareRecording(SampleLimit);
  for (auto _ : bench) {
    DrawOverview();
    benchmark::DoNotOptimize(TakeDirtyRect());
  }
}
BENCHMARK(BM_DrawOverview12000);

// The last page of a recording in the tenth-second mode: 300 samples from 11700.
void BM_RedrawFullGraphPage(benchmark::State& bench) {
  PrepareRecording(11999);
  State.Zikan = 0;
  State.PageStart = 11700;
  for (auto _ : bench) {
    RedrawGraphPage();
    benchmark::DoNotOptimize(TakeDirtyRect());
  }
}
BENCHMARK(BM_RedrawFullGraphPage);

// The common case: one sample recorded mid-page, four line segments.
void BM_RecordOneSample(benchmark::State& bench) {
  PrepareRecording(150);
  State.Zikan = 0;
  RedrawGraphPage();
  for (auto _ : bench) {
    State.SampleCount = 150;
    RecordPressure(1013.5f);
    RecordTemperature(21.25f);
    benchmark::DoNotOptimize(TakeDirtyRect());
  }
}
BENCHMARK(BM_RecordOneSample);

}  // namespace

// Weak, so that another benchmark file of the program may bring the one main instead.
__attribute__((weak)) int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
