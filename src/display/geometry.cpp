#include "display/geometry.h"

#include "core/ondo.h"
#include "platform/screen/graphics.h"

// The system's normal colours are the standard ones.
const std::array<int, 16>& NormalPaletteTable = StandardPalette;
// The same hues, darker, while a dialog is open.
const std::array<int, 16> DimmedPaletteTable = {
    0x000, 0x004, 0x040, 0x044, 0x400, 0x404, 0x440, 0x444,
    0x222, 0x006, 0x060, 0x066, 0x600, 0x606, 0x660, 0x666,
};

namespace {

constexpr float OverviewMinSamples = 10.0f;

void LoadPalette(const std::array<int, 16>& table) {
  for (int entry = 0; entry < 16; ++entry) SetPaletteEntry(entry, table[entry]);
}

}  // namespace

float TempToY(float v) { return ScaleBottomY - (v - State.Min) * State.TempPixelsPerDegree; }

float PressToY(float p) { return ScaleBottomY - (p - State.Min2) * State.PressPixelsPerHpa; }

float PageX(float i) { return (i - State.PageStart) * PageStep + GraphLeftX; }

float OverviewDivisor() { return State.SampleCount < OverviewMinSamples ? OverviewMinSamples : State.SampleCount; }

float OverviewX(float i) { return i / OverviewDivisor() * OverviewWidth + GraphLeftX; }

void DimPalette() { LoadPalette(DimmedPaletteTable); }

void NormalPalette() { LoadPalette(NormalPaletteTable); }

// The point is drawn on the background colour, so it does not show; it only places the pen.
void MovePen(float x, float y) { PlotPoint(x, y, State.GrphBack); }
