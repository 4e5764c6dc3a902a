// The live instrument shared with the pupils' devices: F10 and --share start and stop it;
// while it starts, the address and its QR code stand over the screen until a key or a click,
// and the window's title names the address while it runs.
#pragma once

#include <string>

// "--share[=[ADDRESS:]PORT]": the value after "=", "" for the default. False with a reason
// for a value that is none.
bool ParseShareOption(const std::string& value, std::string& address, int& port, std::string& error);
// Where F10 serves (the option's, else every interface on DefaultSharePort).
void ConfigureSharing(const std::string& address, int port);
// Starts sharing with the overlay; a failure is said on standard error and in the title.
void StartSharingNow();
void ToggleSharing();  // F10
void StopSharingNow();
// The title's part while sharing ("共有中 http://192.168.1.20:48620/"), else "".
std::string SharingTitle();
int SharingGeneration();  // changes whenever SharingTitle does
// After a sample was stored at index, as the log got it (NaN: an empty field).
void ShareSample(int index, double dateTime, float tempC, float pressHpa);
