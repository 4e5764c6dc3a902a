// The error numbers of the original platform that the system tests and stores in LastError.
// The drivers return them, so they live at the bottom; every layer above names them from here.
#pragma once

constexpr int ErrOverflow = 6;
constexpr int ErrTypeMismatch = 13;       // an item that is no number where a number is read
constexpr int ErrDeviceTimeout = 24;      // clear-to-send down for 1000 ms, or no reply in time
constexpr int ErrBadFileName = 52;        // no such device, or a port that is not open
constexpr int ErrFileNotFound = 53;
constexpr int ErrPastEnd = 62;            // a read past the end of a file
constexpr int ErrDeviceUnavailable = 68;  // the port is busy or not permitted
constexpr int ErrFileAccess = 75;         // the file exists but cannot be read (or is far too large)

#include <string>
#include <string_view>

// One way to fail: a platform call returns the error number and leaves its reason, in words
// a user understands ("kiatu.txt: Permission denied"), here, as `return Fail(err, why)`. The
// reason stays until the next failure of the same thread; the caller decides whether anyone
// sees it.
int Fail(int err, std::string reason);
// The same for a call that answers true or false: `return Failed(why)` leaves why and is false.
bool Failed(std::string reason);
const std::string& LastFailure();  // "" before any failure
void ClearFailure();  // before a call whose own reason is wanted: "" unless it fails with one

// Writes one line to standard error (the line end added). Every error line of the program
// goes through here, so they never interleave half-written with one another.
void WriteErrorLine(std::string_view text);
