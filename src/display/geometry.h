// Screen regions, value-to-pixel transforms, the two palette tables and the pen. All
// arithmetic is single precision; results are real pixel coordinates.
#pragma once

#include <array>

extern const std::array<int, 16>& NormalPaletteTable;  // 12-bit codes
extern const std::array<int, 16> DimmedPaletteTable;

// The graph between the instruments: samples run from x 70 to 400, the scales from y 350
// (minimum) up to y 20 (maximum).
constexpr float GraphLeftX = 70.0f;      // x of the first sample
constexpr float GraphRightX = 400.0f;    // x of the right edge of the graph
constexpr float ScaleTopY = 20.0f;       // y of the scale maximum
constexpr float ScaleBottomY = 350.0f;   // y of the scale minimum
constexpr float OverviewWidth = 330.0f;  // px the whole recording spans in the overview
constexpr float PageStep = 1.1f;         // px per sample in the page view

// The overview's horizontal divisor: a short recording is spread as if it had 10 samples,
// so its first points do not stretch across the whole graph.
float OverviewDivisor();

float TempToY(float v);    // degC -> y
float PressToY(float p);   // hPa -> y
float PageX(float i);      // sample index -> x in the page view
float OverviewX(float i);  // sample index -> x in the overview
void DimPalette();
void NormalPalette();
void MovePen(float x, float y);  // a point in GrphBack; leaves the pen there
