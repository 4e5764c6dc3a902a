#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/errors.h"
#include "platform/os/textfile.h"
#include "platform/os/temp_folder.h"

namespace {

TEST(Fail, ReturnsTheNumberAndKeepsTheReasonUntilTheNext) {
  EXPECT_EQ(Fail(ErrFileAccess, "first"), ErrFileAccess);
  EXPECT_EQ(LastFailure(), "first");
  EXPECT_EQ(Fail(ErrPastEnd, "second"), ErrPastEnd);
  EXPECT_EQ(LastFailure(), "second");
}

TEST(Fail, FailedIsFalseWithItsReason) {
  EXPECT_FALSE(Failed("a symbolic link there, not followed"));
  EXPECT_EQ(LastFailure(), "a symbolic link there, not followed");
  ClearFailure();
  EXPECT_EQ(LastFailure(), "");
}

// A picture is written on a thread of its own: its failure is its own, and the loop's reason,
// read meanwhile, stays the loop's.
TEST(Fail, EachThreadKeepsItsOwnReason) {
  Failed("the loop's");
  std::string seen;
  std::thread picture([&seen] {
    seen = LastFailure();
    Failed("the picture's");
  });
  picture.join();
  EXPECT_EQ(seen, "");
  EXPECT_EQ(LastFailure(), "the loop's");
}

// Each way a whole-file read fails leaves a reason that names the file and what is wrong.
TEST(Fail, AFailedReadSaysWhichFileAndWhy) {
  const testfolder::TempFolder folder("momiro-errors");
  const std::filesystem::path dir = folder.Path;
  std::ofstream(dir / "big", std::ios::binary).close();
  std::filesystem::resize_file(dir / "big", (64u << 20) + 1);
  struct Row {
    std::string Name;
    int Err;
    std::string Why;  // part of the reason
  } rows[] = {
      {"missing.txt", ErrFileNotFound, "missing.txt: "},
      {"big", ErrFileAccess, "big: too large"},
  };
  for (const Row& r : rows) {
    Fail(0, "");
    std::string contents;
    const std::string path = (dir / r.Name).string();
    EXPECT_EQ(ReadWholeFile(path, contents), r.Err) << r.Name;
    EXPECT_NE(LastFailure().find(r.Why), std::string::npos) << r.Name << ": " << LastFailure();
  }
  std::filesystem::remove_all(dir);
}

TEST(WriteErrorLine, WritesOneWholeLine) {
  testing::internal::CaptureStderr();
  WriteErrorLine("momiro: KIATU.TXT: no such file");
  // An empty text still ends its line, hence the second newline expected.
  WriteErrorLine("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "momiro: KIATU.TXT: no such file\n\n");
}

}  // namespace
