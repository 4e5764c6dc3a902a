// The sensor link: opening the port with the port-number dialog, identifying the box, and
// the one exchange the system needs while measuring.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The six-byte identification text the box sends and the system expects.
constexpr char IdentificationText[] = "MOMIRO";
// Reads the reply to the identify command up to the first byte that is wrong or missing;
// under the error guard a failed receive is stored in LastError.
bool BoxIdentified();

// How the link asks the user for another port number: shows the prompt under the title and
// returns the typed text ("" when cancelled). The application sets it before OpenSensorLink.
using PortPrompt = std::string (*)(std::string_view prompt, std::string_view title);
void SetPortPrompt(PortPrompt prompt);

// Opens COM<Port>, asking for another port number while it cannot be opened, and identifies
// the box. NotConnected is 0 afterwards when the box identified itself, -1 otherwise.
void OpenSensorLink();
// Sends 0xF1 + channel and returns the reading byte 0..255, or -1 when no reading came: the
// reply did not come within its wait, came with more bytes than the one a reading is, or the
// command was not sent because the line was not quiet, another exchange was under way, or
// the channel is resting after replies that did not come (see link.cpp).
int ReadChannel(int channel);
// While ReadChannel waits for its reply it lends the program's thread: it waits at most
// UntilNeeded() ms at a time and calls Serve between (the event loop's timers and input).
// Without them set it simply waits.
struct LinkWaitHooks {
  int64_t (*UntilNeeded)() = nullptr;
  void (*Serve)() = nullptr;
};
void SetLinkWaitHooks(const LinkWaitHooks& hooks);
// Forgets the quiet times and the resting channels (a fresh start of the program).
void ResetLinkTiming();
// Texts of the port-number dialog (UTF-8).
extern const char* const PortDialogTitle;
std::string PortDialogPrompt(int port);
