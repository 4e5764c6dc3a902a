// The screen shared over the classroom network: a small web server on a thread of its own
// that serves one page, the screen as a stream of changed rectangles (WebSocket, binary
// frames), and the recording so far as CSV. Read-only: nothing a client sends reaches the
// program; the fixed paths below are all there is.
//
// The program's thread hands each frame's changed rectangles over (composed as colour
// numbers into a buffer shared under a short lock, see SetDirtyTap); the server's thread
// compares them with what the pages already have, encodes what differs once for every page
// and queues it to each. A page that falls behind by more than StreamQueueLimit bytes, or
// whose oldest frame waits StreamStallMs, is dropped, never waited for: the recording goes
// on at its rate whatever the clients do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

constexpr int DefaultSharePort = 48620;  // unassigned by IANA, outside the usual dev ports

// What the server allows (each a bound against a client that misbehaves or a crowd).
constexpr int MaxShareConnections = 100;         // at once, pages and streams together
constexpr int MaxShareConnectionsPerAddress = 8;  // one pupil's device, a few tabs
constexpr int ShareHeaderLimit = 8 * 1024;        // bytes of a request's line and headers
constexpr int ShareRequestMs = 5000;              // to send the whole request
constexpr int64_t StreamQueueLimit = 512 * 1024;  // bytes queued to one page
constexpr int64_t StreamStallMs = 10000;          // the oldest queued frame at most this old
constexpr int ShareMessageLimit = 256;            // bytes of anything a page sends on its stream
constexpr int StreamSendBuffer = 64 * 1024;       // the system's send buffer of a stream
// Frames go to the pages at most this often: each frame is a write to every page, which
// for a class of 40 cost more than all the rest of the program; the last change always
// follows within this time.
constexpr int64_t ShareFrameGapMs = 200;

// The fixed paths.
constexpr const char* SharePagePath = "/";
constexpr const char* ShareStreamPath = "/stream";
constexpr const char* ShareCsvPath = "/kiroku.csv";

// Serves on address ("" or "0.0.0.0": every interface) and port (0: one the system picks).
// Returns false with a one-line reason in LastFailure (the port taken, the address unknown). The screen's
// present state is the first frame of every page.
bool StartSharing(const std::string& address, int port);
// Closes every connection and the listening socket; the thread has ended when it returns.
void StopSharing();
bool SharingRuns();
int SharedPort();  // the port served on, 0 when not sharing
// The addresses the pupils' devices open ("http://192.168.1.20:48620/"): the address
// served on, or where that is every interface, each address of the interfaces on the
// default route (every one where there are several), else every non-loopback address, else
// the loopback's.
std::vector<std::string> SharedUrls();

// The recording so far, as the log's lines (LogHeader, LogLine): the header once, then the
// line of sample index (a sample at an index at or below the last one replaces it and drops
// those after it: a reset begins again at 0). Kept whatever the sharing does, so a page
// opened later gets the whole recording.
void ShareRecordingHeader(std::string_view header);
void ShareRecordingLine(int index, std::string_view line);
constexpr int MaxSharedLines = 20000;  // indices above are not kept (a recording has 12001)
void ClearSharedRecording();
// The teacher's control panel on the screen (inclusive pixels), which the page can hide.
void SetSharedPanel(int x0, int y0, int x1, int y1);

// [SECTION] For the server and its tests and fuzzer: what a request gets.
enum class ShareRoute { Page, Stream, Csv, NotFound, BadMethod, BadRequest };
// The route of a request's method and target: fixed paths, compared byte for byte (no
// decoding: "/%2e%2e/" and "/../" are simply not found), GET (HEAD too, but for the stream).
ShareRoute RouteShareRequest(std::string_view method, std::string_view target, bool upgrade);
// Parses raw request bytes as the server does (its limits), then routes them.
ShareRoute RouteShareBytes(std::string_view bytes);
// The page itself (HTML with its script and style inside).
std::string_view SharePage();

// Encoding of the stream's frames (little-endian): byte 1; a byte of flags (1: the palette
// follows: 32 colours of 3 bytes R, G, B); a u16 count of rectangles; each rectangle u16 x,
// y, w, h, u32 n and n bytes: its w x h colour numbers row by row, run-length coded (a
// byte c < 128: c + 1 numbers follow as they are; c >= 128: the next number c - 126 times).
void AppendPackedRun(std::string& out, const uint8_t* pixels, int count);
// The rectangle (x, y, w, h) of a 640-wide screen of colour numbers, as above.
void AppendSharedRect(std::string& out, const uint8_t* screen, int x, int y, int w, int h);
// The picture of a frame's rectangles decoded again onto screen (tests, fuzzer); false for
// a frame that is not one.
bool ApplySharedFrame(std::string_view frame, uint8_t* screen, uint32_t* palette);
