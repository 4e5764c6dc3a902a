// The sensor link: opening the port with the port-number dialog, identifying the box, and
// the one exchange the system needs while measuring.
#pragma once

#include <string>
#include <string_view>

// The six-byte identification text the box sends and the system expects.
constexpr char IdentificationText[] = "MOMIRO";

// How the link asks the user for another port number: shows the prompt under the title and
// returns the typed text ("" when cancelled). The application sets it before OpenSensorLink.
using PortPrompt = std::string (*)(std::string_view prompt, std::string_view title);
void SetPortPrompt(PortPrompt prompt);

// Opens COM<Port>, asking for another port number while it cannot be opened, and identifies
// the box. NotConnected is 0 afterwards when the box identified itself, -1 otherwise.
void OpenSensorLink();
// Sends 0xF1 + channel and returns the reading byte 0..255, or -1 when no byte came.
int ReadChannel(int channel);
// Texts of the port-number dialog (UTF-8).
extern const char* const PortDialogTitle;
std::string PortDialogPrompt(int port);
