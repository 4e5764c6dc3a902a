// A file that must be new (F12's pictures): made and written whole, never one that is there,
// and nothing left behind when it cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/appendfile.h"
#include "platform/os/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NewFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = testfolder::MakeTempFolder("momiro-newfile");
  }
  void TearDown() override {
    SetFileFault("");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(NewFileTest, WritesAllOfANewFile) {
  const std::string data(300000, 'p');  // more than one write of a pipe's or a chunk's size
  EXPECT_EQ(WriteNewFile((dir / "a.png").string(), data), NewFile::Written) << LastFailure();
  EXPECT_EQ(Contents(dir / "a.png"), data);
}

TEST_F(NewFileTest, AFileThatIsThereIsTakenAndLeftAsItIs) {
  std::ofstream(dir / "a.png", std::ios::binary) << "finished log";
  EXPECT_EQ(WriteNewFile((dir / "a.png").string(), "picture"), NewFile::Taken);
  EXPECT_EQ(Contents(dir / "a.png"), "finished log");
}

TEST_F(NewFileTest, AFailureSaysWhyAndLeavesNoFile) {
  const struct {
    const char* Fault;
    const char* Words;
  } cases[] = {{"full", "No space left on device"}, {"readonly", "Permission denied"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    SetFileFault(c.Fault);
    EXPECT_EQ(WriteNewFile((dir / "a.png").string(), "picture"), NewFile::Failed);
    EXPECT_EQ(LastFailure(), c.Words);
    EXPECT_FALSE(fs::exists(dir / "a.png"));
  }
  SetFileFault("");
  ClearFailure();
  EXPECT_EQ(WriteNewFile((dir / "missing-folder" / "a.png").string(), "picture"), NewFile::Failed);
  EXPECT_FALSE(LastFailure().empty());
}

}  // namespace
