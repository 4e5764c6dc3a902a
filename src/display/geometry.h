// Screen regions, value-to-pixel transforms, the two palette tables and the pen. All
// arithmetic is single precision; results are real pixel coordinates.
#pragma once

#include <array>

extern const std::array<int, 16>& NormalPaletteTable;  // 12-bit codes
extern const std::array<int, 16> DimmedPaletteTable;

constexpr float PageStep = 1.1f;  // px per sample in the page view

float TempToY(float v);    // degC -> y
float PressToY(float p);   // hPa -> y
float PageX(float i);      // sample index -> x in the page view
float OverviewX(float i);  // sample index -> x in the overview
void DimPalette();
void NormalPalette();
void MovePen(float x, float y);  // a point in GrphBack; leaves the pen there
