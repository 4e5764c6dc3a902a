// The thermometer and the barometer.
#pragma once

void DrawThermometer();
void DrawBarometer();
// The liquid column moves to the value, which must lie on the scale: only the strip between
// the old and the new level is painted.
void DrawTemperatureColumn(float v);  // degC
void DrawPressureColumn(float p);     // hPa
