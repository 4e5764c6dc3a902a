// The host's one wait on POSIX, for a descriptor waited on for room to write as well as for
// bytes (momiro-box's flood): a pipe stands for the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/os/wait.h"

namespace {

struct Pipe {
  int Read = -1, Write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) return;
    Read = fds[0];
    Write = fds[1];
    fcntl(Write, F_SETFL, fcntl(Write, F_GETFL) | O_NONBLOCK);
  }
  ~Pipe() {
    close(Read);
    close(Write);
  }
};

}  // namespace

TEST(WaitPosix, RoomIsSaidOnlyWhenAskedForAndOnlyWhileThereIsSome) {
  Pipe line;
  ASSERT_GE(line.Read, 0);
  WaitOn plain{line.Write, nullptr, false};
  EXPECT_FALSE(WaitForSources(&plain, 1, 0)) << "room is not a reason to wake one that did not ask for it";
  EXPECT_FALSE(plain.Room);

  WaitOn room{line.Write, nullptr, false, true};
  ASSERT_TRUE(WaitForSources(&room, 1, 0));
  EXPECT_TRUE(room.Room);
  EXPECT_FALSE(room.Readable) << "room is not bytes";

  const std::vector<char> chunk(4096, 'U');
  while (write(line.Write, chunk.data(), chunk.size()) > 0) {
  }
  EXPECT_FALSE(WaitForSources(&room, 1, 20)) << "a full line has no room";
  EXPECT_FALSE(room.Room);

  // Bytes on the other end, and room again once the reader took some.
  WaitOn bytes{line.Read, nullptr, false, true};
  ASSERT_TRUE(WaitForSources(&bytes, 1, 0));
  EXPECT_TRUE(bytes.Readable);
  std::vector<char> taken(65536);
  ASSERT_GT(read(line.Read, taken.data(), taken.size()), 4096);
  ASSERT_TRUE(WaitForSources(&room, 1, 0));
  EXPECT_TRUE(room.Room);
}
