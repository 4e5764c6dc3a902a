// The sensor link kept while the program runs. When the port's device disappears (a USB
// adapter pulled out: sends and receives fail with the device gone), the port is closed,
// the readings pause (the displays keep their last values), and the same port is opened
// again about once a second; with the default port mapping that is the first adapter found
// then. Once it opens, the identification is sent once more and the readings resume.
//
// This goes beyond opening the port once at start-up: a pupil tripping over the cable must
// not end a lesson's recording. A box that is there but does not identify itself is left
// alone: nothing is repeated for it.
#pragma once

#include <cstdint>

// The link's exchange (link.h), watching the device: -1 without touching the line while the
// device is gone; a receive that finds it gone closes the port.
int StartReadingKeepingLink(int channel);
int LookForReadingKeepingLink();
void TakeStrayBytesKeepingLink();
// True from the moment the device was found gone until it is open again.
bool LinkLost();
// Changes whenever LinkLost changes.
int LinkWatchGeneration();
void ResetLinkWatch();

constexpr const char* LinkLostText = "もみろが接続されていません";
constexpr int ReopenEveryMs = 1000;
