// A real short write: the file-size limit stops the write of a new file half-way, as a disk
// that fills up does, and the half-written file is removed.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/os/appendfile.h"
#include "platform/os/temp_folder.h"

namespace {

TEST(NewFilePosix, AWriteCutShortLeavesNoFile) {
  const testfolder::TempFolder folder("momiro-newfile-short");
  const std::filesystem::path path = folder / "short.png";
  // In a child: the limit holds for the whole process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    const rlimit limit{10000, 10000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const NewFile made = WriteNewFile(path.string(), std::string(100000, 'p'));
    _exit(made == NewFile::Failed && LastFailure() == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
