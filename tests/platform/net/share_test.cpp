/*
 * Checks the screen sharing from its encoding up to its listening port. Rectangles of a screen are
 * packed into a frame and applied to a second buffer, which must then match pixel for pixel, and
 * damaged frames must be turned down. Request routing is tried twice, on method, target and
 * upgrade flag already taken apart and on raw bytes. The last tests open real loopback ports.
 * Sharing is state common to the whole process, started and stopped through free functions, so
 * these tests stop it before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/net/share.h"
#include "platform/net/share_hub.h"

namespace {

// The frame calls are given no screen size, so these must agree with the size they work with.
// Pixels lie row by row, one byte each, at y * W + x.
constexpr int W = 640, H = 400;

// A screen through a rectangle's frame and back: the colour numbers come back unchanged.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& screen, int x, int y, int w, int h) {
  // The header is appended byte by byte because a plain literal would end at its first NUL.
  std::string frame = "\1";
  frame += '\0';
  frame += '\1';
  frame += '\0';
  AppendSharedRect(frame, screen.data(), x, y, w, h);
  // The screens hold colours 0 to 31, so a 99 left in the buffer marks a pixel the frame did not
  // write.
  std::vector<uint8_t> back(size_t{W} * H, 99);
  uint32_t palette[32] = {};
  // ASSERT_TRUE cannot be used here, since it returns without a value.
  EXPECT_TRUE(ApplySharedFrame(frame, back.data(), palette));
  return back;
}

TEST(SharedFrame, RectanglesComeBackAsTheyWere) {
  // The fixed seed gives the same screens on every run.
  std::mt19937 random(7);
  struct Case {
    const char* Name;
    int RunLength;  // 0: every pixel random
  } cases[] = {{"flat", 100000}, {"noise", 0}, {"runs of 2", 2}, {"runs of 128", 128}, {"runs of 129", 129},
               {"runs of 130", 130}, {"runs of 127", 127}};
  for (const Case& c : cases) {
    std::vector<uint8_t> screen(size_t{W} * H);
    uint8_t v = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
      // The test for 0 comes first, which also keeps the remainder from dividing by zero. Runs are
      // counted over the whole screen and not per row: runs of 128 fit a row five times, while
      // runs of 129 start at shifting columns.
      if (c.RunLength == 0 || i % c.RunLength == 0) v = static_cast<uint8_t>(random() % 32);
      screen[i] = v;
    }
    // The third rectangle ends exactly at the right and bottom edges (600 + 40, 390 + 10), and the
    // last is 129 wide, one more than 128.
    const int rects[][4] = {{0, 0, W, H}, {1, 1, 1, 1}, {600, 390, 40, 10}, {13, 7, 129, 3}};
    for (const auto& r : rects) {
      const std::vector<uint8_t> back = RoundTrip(screen, r[0], r[1], r[2], r[3]);
      for (int y = r[1]; y < r[1] + r[3]; ++y)
        for (int x = r[0]; x < r[0] + r[2]; ++x)
          ASSERT_EQ(back[size_t(y) * W + x], screen[size_t(y) * W + x]) << c.Name << " at " << x << "," << y;
      // The full screen alone starts at 0,0: its index comes to 256000 - 1 + 1 - 1 = 255999, the
      // last pixel, which must equal the screen's. The other rectangles leave out pixel 0, so it
      // must still be 99.
      EXPECT_EQ(back[r[0] == 0 && r[1] == 0 ? size_t{W} * H - 1 + (r[2] == W ? 1 : 0) - 1 : 0],
                r[0] == 0 && r[1] == 0 ? screen[size_t{W} * H - 1] : 99)
          << c.Name << ": outside the rectangle nothing is touched";
    }
  }
}

TEST(SharedFrame, AFlatScreenIsSmall) {
  const std::vector<uint8_t> screen(size_t{W} * H, 3);
  std::string frame;
  AppendSharedRect(frame, screen.data(), 0, 0, W, H);
  // 400 rows of 10 bytes make 4000, which leaves up to 99 for what precedes the pixels.
  EXPECT_LT(frame.size(), 4100u);  // each row: five runs of two bytes
}

TEST(SharedFrame, WhatIsNoFrameIsRefused) {
  std::vector<uint8_t> screen(size_t{W} * H, 1);
  std::string good("\1\0\1\0", 4);
  AppendSharedRect(good, screen.data(), 10, 10, 20, 20);
  std::vector<uint8_t> back(size_t{W} * H);
  uint32_t palette[32];
  // The undamaged frame has to pass first, so that a refusal below is due to the change made to
  // it.
  ASSERT_TRUE(ApplySharedFrame(good, back.data(), palette));
  std::string outside = good;
  // x is stored low byte first: 0x80 + 2 * 256 = 640, one past the last column.
  outside[4] = static_cast<char>(0x80), outside[5] = 2;  // x = 640
  const std::string cases[] = {"", "\2", good.substr(0, good.size() - 1), good + "x", outside,
                               std::string("\1\1", 2) + std::string(10, '\0')};
  for (const std::string& bad : cases) EXPECT_FALSE(ApplySharedFrame(bad, back.data(), palette)) << bad.size();
}

TEST(ShareRoutes, FixedPathsOnlyAndGetOnly) {
  struct Case {
    const char* Method;
    const char* Target;
    bool Upgrade;
    ShareRoute Route;
  } cases[] = {
      {"GET", "/", false, ShareRoute::Page},
      {"HEAD", "/", false, ShareRoute::Page},
      {"GET", "/kiroku.csv", false, ShareRoute::Csv},
      {"GET", "/stream", true, ShareRoute::Stream},
      {"GET", "/stream", false, ShareRoute::BadRequest},
      {"HEAD", "/stream", true, ShareRoute::BadRequest},
      {"POST", "/", false, ShareRoute::BadMethod},
      {"PUT", "/kiroku.csv", false, ShareRoute::BadMethod},
      {"DELETE", "/", false, ShareRoute::BadMethod},
      {"OPTIONS", "*", false, ShareRoute::BadMethod},
      {"get", "/", false, ShareRoute::BadMethod},
      {"GET", "/../KIATU.TXT", false, ShareRoute::NotFound},
      {"GET", "/%2e%2e/KIATU.TXT", false, ShareRoute::NotFound},
      {"GET", "/kiroku/../kiroku.csv", false, ShareRoute::NotFound},
      {"GET", "//", false, ShareRoute::NotFound},
      {"GET", "/kiroku.csv?x=1", false, ShareRoute::NotFound},
      {"GET", "/%6biroku.csv", false, ShareRoute::NotFound},
      {"GET", "http://host/", false, ShareRoute::NotFound},
      {"GET", "", false, ShareRoute::NotFound},
  };
  // Targets must match as written: %6b is a k, yet the encoded name is not found, and neither is a
  // known path with a query. A wrong method is reported even where the target is no path, as with
  // OPTIONS *.
  for (const Case& c : cases)
    EXPECT_EQ(RouteShareRequest(c.Method, c.Target, c.Upgrade), c.Route) << c.Method << " " << c.Target;
}

TEST(ShareRoutes, RawRequestsAsTheServerReadsThem) {
  // The value alone exceeds the limit, whatever the rest of the request adds.
  const std::string big(ShareHeaderLimit + 1, 'a');
  struct Case {
    // A std::string, because one request contains a NUL that would cut a C string short.
    std::string Bytes;
    ShareRoute Route;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", ShareRoute::Page},
      {"GET /kiroku.csv HTTP/1.0\r\n\r\n", ShareRoute::Csv},
      {"GET /stream HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       ShareRoute::Stream},
      {"GET / HTTP/1.1\r\nHost: x\r\n", ShareRoute::BadRequest},                      // cut off
      {"GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n", ShareRoute::BadRequest},           // too long
      {"GARBAGE\r\n\r\n", ShareRoute::BadRequest},
      {"POST / HTTP/1.1\r\nHost: x\r\n\r\n", ShareRoute::BadMethod},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", ShareRoute::BadRequest},  // no body is read
      {"GET /../../etc/passwd HTTP/1.1\r\n\r\n", ShareRoute::NotFound},
      {std::string("GET /\0 HTTP/1.1\r\n\r\n", 20), ShareRoute::BadRequest},
  };
  // The cut keeps the oversized request from flooding the failure message.
  for (const Case& c : cases) EXPECT_EQ(RouteShareBytes(c.Bytes), c.Route) << c.Bytes.substr(0, 60);
}

TEST(Sharing, APortThatIsListenedOnIsRefusedWithItsReason) {
  ASSERT_TRUE(StartSharing("127.0.0.1", 0)) << LastFailure();
  // Port 0 let the system choose a free port. The number is kept because SharedPort() falls back
  // to 0 once sharing stops.
  const int port = SharedPort();
  // A second server on the same port (another momiro, or anything else listening there).
  EXPECT_FALSE(StartShareServer("127.0.0.1", port));
  EXPECT_NE(LastFailure().find("cannot serve on 127.0.0.1:" + std::to_string(port)), std::string::npos) << LastFailure();
  EXPECT_EQ(SharedPort(), port);  // the first goes on
  StopSharing();
  // And once it stopped, the port can be served on again at once.
  ASSERT_TRUE(StartSharing("127.0.0.1", port)) << LastFailure();
  StopSharing();
}

TEST(Sharing, StartsOnAPortOfItsOwnAndStops) {
  ASSERT_TRUE(StartSharing("127.0.0.1", 0)) << LastFailure();
  const int port = SharedPort();
  EXPECT_GT(port, 0);
  // One address was given, so one URL is expected; the assertion also guards the [0] below.
  ASSERT_EQ(SharedUrls().size(), 1u);
  EXPECT_EQ(SharedUrls()[0], "http://127.0.0.1:" + std::to_string(port) + "/");
  StopSharing();
  EXPECT_FALSE(SharingRuns());
  EXPECT_EQ(SharedPort(), 0);
  // A failed start must give its reason and leave sharing off.
  EXPECT_FALSE(StartSharing("no.such.address", 1234));
  EXPECT_NE(LastFailure().find("no IP address"), std::string::npos) << LastFailure();
  EXPECT_FALSE(SharingRuns());
}

}  // namespace
