// The whole per-minute recording on the virtual clock, its floor, composing a frame and the
// peak memory of the recording run; the program's main prints the table of measured bars.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "core/tables.h"
#include "platform/os/clock.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "forms/forms.h"
#include "platform/screen/graphics.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "../tests/app/virtual_recording.h"

namespace {

constexpr int64_t RecordingMs = 200LL * 3600 * 1000 + 60 * 1000;  // to the 12000th sample
void RecordingPresent() { TakeDirtyRect(); }

// Start-up in an empty directory with the room scenario, a click on Start, then 200 hours of
// the real event loop: every reading tick, every sample, all drawing.
void RunWholeRecording() {
  virtualrun::Program program("room", RecordingPresent);
  program.ClickStart();
  TakeWireLog();
  program.RunFor(RecordingMs);
  if (State.SampleCount != SampleLimit) std::fprintf(stderr, "recording ended at %g samples\n", State.SampleCount);
}

// The same with every frame composed as the window composes it (the panel's cells drawn,
// the changed rectangles turned into pixels), only the copy to the screen left out.
std::vector<uint32_t> ComposedFrame(ScreenWidth* ScreenHeight);
void ComposingPresent() {
  UpdateTextPlane();
  DirtyRect rects[MaxDirtyRects];
  const int n = TakeDirtyRects(rects, MaxDirtyRects);
  for (int i = 0; i < n; ++i) ComposeFrame(ComposedFrame.data(), rects[i]);
}

void BM_WholeMinuteRecordingComposed(benchmark::State& bench) {
  LoadFont();
  for (auto _ : bench) {
    virtualrun::Program program("room", ComposingPresent);
    program.ClickStart();
    program.RunFor(RecordingMs);
  }
}
BENCHMARK(BM_WholeMinuteRecordingComposed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same with the recording log written as a real run writes it (kiroku/ of the run's
// scratch folder): a line and a sync to the disk for every one of the 12000 samples, which a
// real per-minute recording spreads over 200 hours.
void BM_WholeMinuteRecordingLogged(benchmark::State& bench) {
  for (auto _ : bench) {
    ConfigureRecordingLog(true, DefaultLogFolder);
    {
      virtualrun::Program program("room", RecordingPresent);
      program.ClickStart();
      program.RunFor(RecordingMs);
    }
    ConfigureRecordingLog(false, DefaultLogFolder);
  }
}
BENCHMARK(BM_WholeMinuteRecordingLogged)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WholeMinuteRecording(benchmark::State& bench) {
  for (auto _ : bench) RunWholeRecording();
  bench.counters["virtual_x_real"] = benchmark::Counter(
      static_cast<double>(RecordingMs) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WholeMinuteRecording)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: only the table lookups and number-to-text conversions the recording needs, one
// of each per reading tick (Timer1 every 200 ms, Timer4 every 300 ms, for 200 hours).
constexpr int64_t FloorTicks = RecordingMs / 200 + RecordingMs / 300;

void BM_RecordingFloor(benchmark::State& bench) {
  LoadBuiltinTables();
  for (auto _ : bench) {
    for (int64_t i = 0; i < FloorTicks; ++i) {
      const CalibrationTable& table = (i & 1) ? State.PressTable1 : State.LiquidTempTable;
      std::string text = NumberToText(static_cast<float>(table[static_cast<uint8_t>(i * 7)]));
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_RecordingFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ComposeFrame(benchmark::State& bench) {
  LoadFont();
  static std::vector<uint32_t> frame(ScreenWidth * ScreenHeight);
  const DirtyRect all{0, 0, ScreenWidth - 1, ScreenHeight - 1};
  for (auto _ : bench) {
    ComposeFrame(frame.data(), all);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// The panel's temperature display changing, as a reading that flips between two values
// does: the cells of the text box drawn again.
void BM_PanelTextChange(benchmark::State& bench) {
  LoadFont();
  ResetForms();
  static const ControlDef controls[] = {
      {ControlKind::Label, "Label7", "", 1, 0, 3, 5, "温度", 14, -1, FlagDisabled},
      {ControlKind::TextBox, "Text1", "", 0, 4, 3, 7, "Text1", 14, -1, FlagSingleBorder | FlagDisabled},
      {ControlKind::Label, "Label4", "", 1, 11, 3, 5, "℃", 14, -1, FlagDisabled},
      {ControlKind::CommandButton, "Start", "", 17, 2, 3, 11, "スタート", 7, 4, FlagNone}};
  static const WindowDef window{"Panel", "温度と気圧", 0, 63, 25, 17, 2, true, 7, 0, controls, 4};
  CreateWindow(window);
  ShowWindow("Panel");
  const ControlId text = Ctl("Panel", "Text1");
  int i = 0;
  for (auto _ : bench) {
    SetProperty(text, Prop::Text, (++i & 1) ? " 22" : " 23");
    UpdateTextPlane();
    benchmark::DoNotOptimize(TakeDirtyRect());
  }
}
BENCHMARK(BM_PanelTextChange);

// Collects the results for the closing table while the console shows them as usual.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Run> Runs;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) Runs[r.benchmark_name()] = r;
    ConsoleReporter::ReportRuns(runs);
  }
};

double Ms(const benchmark::BenchmarkReporter::Run& r) {
  return r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
         benchmark::GetTimeUnitMultiplier(r.time_unit);
}

// Peak resident memory of one whole recording, in a child process of its own so that the
// benchmark library and the other runs do not count.
double RecordingPeakMiB() {
  const pid_t child = fork();
  if (child == 0) {
    RunWholeRecording();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto find = [&](const char* name) -> const benchmark::BenchmarkReporter::Run* {
    for (const auto& [key, run] : reporter.Runs)
      if (key == name || key.rfind(std::string(name) + "/", 0) == 0) return &run;
    return nullptr;
  };
  const auto* recording = find("BM_WholeMinuteRecording");
  const auto* floor = find("BM_RecordingFloor");
  const double peak = RecordingPeakMiB();
  bool ok = true;
  std::printf("\n%-48s %16s %14s\n", "measure", "result", "bar");
  auto row = [&](const char* what, const std::string& result, const char* bar, bool met) {
    std::printf("%-48s %16s %14s  %s\n", what, result.c_str(), bar, met ? "met" : (*bar ? "MISSED" : ""));
    if (*bar && !met) ok = false;
  };
  char buffer[64];
  if (recording && floor) {
    const double speed = RecordingMs / Ms(*recording);
    std::snprintf(buffer, sizeof buffer, "%.0f x", speed);
    row("per-minute recording, 12000 samples, 200 h", buffer, ">= 250000 x", speed >= 250000);
    std::snprintf(buffer, sizeof buffer, "%.0f ms", Ms(*recording));
    row("  wall time of the recording", buffer, "", true);
    std::snprintf(buffer, sizeof buffer, "%.0f ms", Ms(*floor));
    row("  floor: lookups + number texts of every tick", buffer, "", true);
    const double ratio = Ms(*recording) / Ms(*floor);
    std::snprintf(buffer, sizeof buffer, "%.2f x", ratio);
    row("  recording over floor", buffer, "<= 3 x", ratio <= 3);
    if (const auto* composed = find("BM_WholeMinuteRecordingComposed")) {
      std::snprintf(buffer, sizeof buffer, "%.0f x", RecordingMs / Ms(*composed));
      row("  the same with every frame composed", buffer, "", true);
    }
    if (const auto* logged = find("BM_WholeMinuteRecordingLogged")) {
      std::snprintf(buffer, sizeof buffer, "%.0f x", RecordingMs / Ms(*logged));
      row("  the same with the log synced at every sample", buffer, "", true);
    }
  }
  for (const char* name : {"BM_DrawOverview12000", "BM_RedrawFullGraphPage", "BM_RecordOneSample", "BM_ComposeFrame"}) {
    if (const auto* r = find(name)) {
      std::snprintf(buffer, sizeof buffer, "%.3f ms", Ms(*r));
      row(name + 3, buffer, "", true);
    }
  }
  std::snprintf(buffer, sizeof buffer, "%.1f MiB", peak);
  row("peak memory of the whole recording run", buffer, "", true);
  return ok ? 0 : 1;
}
