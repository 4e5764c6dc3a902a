// Only a regular file is read as a settings or table file: a directory, a FIFO (whose open
// would wait for a writer for ever) and a device count as missing, at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/textfile.h"
#include "platform/os/temp_folder.h"

namespace {

TEST(ReadWholeFilePosix, AnythingButARegularFileIsMissing) {
  const testfolder::TempFolder folder("momiro-textfile-posix");
  const std::filesystem::path dir = folder.Path;
  const std::string fifo = (dir / "KIATU.TXT").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir.string(), fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    std::string contents = "unchanged";
    EXPECT_EQ(ReadWholeFile(path, contents), ErrFileNotFound);
    EXPECT_EQ(contents, "unchanged");
  }
  // Also when found under another letter case.
  std::string contents;
  EXPECT_EQ(ReadWholeFile((dir / "kiatu.txt").string(), contents), ErrFileNotFound);
  std::filesystem::remove_all(dir);
}

}  // namespace
