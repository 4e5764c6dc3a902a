// The page's loop wake-up, for the canvas's wait (window/canvas), which awaits the input and
// the port in one promise and must see a wake-up before it waits.
#pragma once

bool LoopWokenOnPage();
