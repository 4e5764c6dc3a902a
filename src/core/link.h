// The sensor link: opening the port with the port-number dialog, identifying the box, and
// the one exchange the system needs while measuring.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/protocol.h"

// The box's identification is an exchange as a reading is: once the identify command has
// gone out, StartIdentification reads the reply up to the first byte that is wrong or
// missing, each byte awaited ReplyWaitMs after the one before; the event loop completes it
// (LookForIdentification) once the port has a byte, the next byte is due or its wait is
// over. Where the line's waits take no time on the clock it ends at once. Under the error
// guard (as it was when it started) a byte that did not come is stored in LastError.
// True once it has ended (IdentifiedBox then says how); false while under way. The
// opening's (OpenSensorLink) sets NotConnected at its end and drops what is left of a wrong
// reply.
bool StartIdentification(bool opening = false);
bool LookForIdentification();
bool IdentificationUnderWay();
bool IdentifiedBox();

// How the link asks the user for another port number: shows the prompt under the title and
// returns the typed text ("" when cancelled). The application sets it before OpenSensorLink.
using PortPrompt = std::string (*)(std::string_view prompt, std::string_view title);
void SetPortPrompt(PortPrompt prompt);

// Opens COM<Port>, asking for another port number while it cannot be used, and starts the
// box's identification. NotConnected is 0 once the box identified itself, -1 otherwise (and
// while the identification is under way: IdentificationUnderWay, completed by the loop
// through LookForIdentification or, for a reading tick, LookForReading).
void OpenSensorLink();
// The opening is an exchange too where clear-to-send is down when the port opens: it is
// awaited a second in the loop before the first byte. Under way until the identification
// has ended; LookForOpening (which never waits) is true once it has.
bool OpeningUnderWay();
bool LookForOpening();
// A reading is an exchange: StartReading sends the command of the channel and the event
// loop completes it (LookForReading) once the port has a byte, its reply is due or the
// reply's wait is over; the link itself never waits. The result is the reading byte 0..255,
// or -1 when no reading came: the reply did not come within its wait, came with more bytes
// than the one a reading is, or the command was not sent because the line was not quiet,
// another exchange was under way, or the channel is resting after replies that did not
// come (see link.cpp).
constexpr int ReadingPending = -2;
// The reading, -1, or ReadingPending when the command went out and its reply is on its way
// (a reply that is there at once, the simulated box's, is taken at once; where the line's
// waits take no time on the clock, one that comes within its wait is too).
int StartReading(int channel);
bool ReadingUnderWay();
// When the reply's wait ends (on NowMs's clock); of an identification under way as well.
int64_t ReadingDeadlineMs();
// When the reply is due where the port has no descriptor to wait on (the simulated box), or
// -1: the loop then looks at the deadline, or when the port's descriptor is readable.
int64_t ReadingReplyDueMs();
// Takes the reply when it has come, without waiting; ReadingPending while it is still on
// its way and its wait not over.
int LookForReading();
// The port had bytes while no exchange was under way: a late reply, or noise. They are
// dropped, and the line must stay quiet before the next command.
void TakeStrayBytes();
// An event loop that waits on the port between the exchanges asks before each wait whether
// to wait on it this time, and calls TakeStrayBytes when bytes come: after a wait that
// watched it the link need not look at the line before a command itself. Not while the line
// must stay quiet after noise: the link then takes what comes at each reading's start, so a
// line that keeps sending costs a look per reading tick, not a wake-up per read.
bool LoopWatchesForStrayBytes();
// Forgets the quiet times and the resting channels (a fresh start of the program).
void ResetLinkTiming();
// Texts of the port-number dialog (UTF-8).
extern const char* const PortDialogTitle;
std::string PortDialogPrompt(int port);
