// The thermometer and the barometer.
#pragma once

void DrawThermometer();
void ShowTemperature(float v);  // degC
void DrawBarometer();
void ShowPressure(float p);     // hPa
