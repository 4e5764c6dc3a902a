// Scenario scripts: one command a line, run on the virtual clock with the headless display.
// Lines before a "start" line configure the simulated box and the clock; "start" runs the
// start-up sequence (without a "start" line it runs before the first line). After that each
// command is taken when the program waits for input, in its event loop or inside a modal
// dialog, so a dialog is answered by the commands that follow it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "forms/forms.h"

// One line of a script, read but not yet run. What a line names in the running program (a
// control, a state field) is looked up when it runs; everything else is checked here.
struct ScriptLine {
  enum class Kind { Blank, Start, Date, Box, Wait, Click, Mouse, Key, Type, Close, Print, Screenshot, Crash, Restart, Disk, Cut };
  enum class PrintWhat { State, Pixel, Palette, Focus, Dialog, TextScreen, Wire, Clock, Property, Title, Log, Logs, Frame, Awake };
  Kind What = Kind::Blank;    // Blank: an empty line or a comment
  std::string Command;        // the command word as written
  std::string Text;           // Box: its command; Click: WINDOW.CONTROL; Type: the text;
                              // Screenshot: the file; Print: the state field or WINDOW[.CONTROL],
                              // or the log's file name ("" the current one); Disk: the fault
  int64_t Ms = 0;             // Wait, 0 or more; Cut: bytes
  bool Sleep = false;         // Wait: a "sleep", real time passing as well
  double Date = 0;            // Date, as the clock counts days
  InputEvent Event;           // Mouse, Key, Type
  PrintWhat Print = PrintWhat::Focus;
  Prop Property = Prop::Caption;  // Print Property
  long long X = 0, Y = 0;     // Print Pixel; Print Palette: X is the entry, 0 to 15
};

// Reads one line of a script. False, with the message, for a line that is no command.
bool ReadScriptLine(std::string_view line, ScriptLine& out, std::string& error);

// Runs the script text. Prints go to out. Returns the exit status: 0 when the script ended
// or the program quit by itself, 2 after a bad line (with a message naming it on stderr).
int RunScript(const std::string& text, const std::string& name, std::ostream& out);

// Bounds for running scripts nobody wrote by hand (the fuzzer), kept until changed: all the
// "wait" lines of one script together pass at most maxTotalWaitMs of virtual time (a wait
// past it is cut short; -1 sets no bound, the default), and with writeScreenshots false a
// "screenshot" line composes the frame but writes no file.
void SetScriptLimits(int64_t maxTotalWaitMs, bool writeScreenshots);

// A script run on a real serial line (--com): its waits take real time as well, so the
// virtual clock never runs ahead of the line (a reply that is late by the clock must be
// late on the line too).
void SetScriptOnRealLine(bool on);
