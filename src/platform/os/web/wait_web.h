// The page's loop wake-up and port, for the canvas's wait (window/canvas), which awaits the
// input and the port in one promise and must see a wake-up before it waits.
#pragma once

bool LoopWokenOnPage();
// What the loop waits on for the port's bytes (no descriptor: the port of
// serial_webserial.cpp), which both the canvas's wait and the page's WaitForSources await.
constexpr int WebSerialFd = 0x5e41;
