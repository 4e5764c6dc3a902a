// Scenario scripts: one command a line, run on the virtual clock with the headless display.
// Lines before a "start" line configure the simulated box and the clock; "start" runs the
// start-up sequence (without a "start" line it runs before the first line). After that each
// command is taken when the program waits for input, in its event loop or inside a modal
// dialog, so a dialog is answered by the commands that follow it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// Runs the script text. Prints go to out. Returns the exit status: 0 when the script ended
// or the program quit by itself, 2 after a bad line (with a message naming it on stderr).
int RunScript(const std::string& text, const std::string& name, std::ostream& out);

// Bounds for running scripts nobody wrote by hand (the fuzzer), kept until changed: all the
// "wait" lines of one script together pass at most maxTotalWaitMs of virtual time (a wait
// past it is cut short; -1 sets no bound, the default), and with writeScreenshots false a
// "screenshot" line composes the frame but writes no file.
void SetScriptLimits(int64_t maxTotalWaitMs, bool writeScreenshots);
