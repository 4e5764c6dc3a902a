// The folder's files as the logs and the pictures use them: made exclusively, never through
// what stands at the name, replaced in one step, read in pieces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/appendfile.h"

namespace {

class AppendFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("momiro_files_" + std::to_string(getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    Folder = Dir.string();
  }
  void TearDown() override {
    SetFileFault("");
    std::filesystem::remove_all(Dir);
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path Dir;
  std::string Folder;
};

TEST_F(AppendFileTest, ANewFileIsMadeOnlyWhereNothingStands) {
  AppendFile file;
  ASSERT_TRUE(CreateLogFolderFile(file, Folder + "/a.png")) << LastFailure();
  EXPECT_TRUE(AppendBytes(file, "picture"));
  EXPECT_TRUE(SyncFile(file));
  CloseFile(file);
  EXPECT_EQ(KindAt(Folder + "/a.png"), FileKind::Regular);
  // A second make of the name fails, and leaves the file as it was.
  EXPECT_FALSE(CreateLogFolderFile(file, Folder + "/a.png"));
  EXPECT_EQ(LastFailure(), ExistsText);
  EXPECT_EQ(Read(Dir / "a.png"), "picture");
  std::filesystem::create_directory(Dir / "b.png");
  EXPECT_FALSE(CreateLogFolderFile(file, Folder + "/b.png"));
  EXPECT_EQ(LastFailure(), ExistsText);
  EXPECT_EQ(KindAt(Folder + "/b.png"), FileKind::Folder);
  EXPECT_EQ(KindAt(Folder + "/c.png"), FileKind::Missing);
  // A failing disk makes nothing.
  SetFileFault("full");
  EXPECT_FALSE(CreateLogFolderFile(file, Folder + "/c.png"));
  EXPECT_EQ(KindAt(Folder + "/c.png"), FileKind::Missing);
  SetFileFault("");
  EXPECT_TRUE(RemoveFile(Folder + "/a.png"));
  EXPECT_EQ(KindAt(Folder + "/a.png"), FileKind::Missing);
}

TEST_F(AppendFileTest, AReplacementIsWholeOrNothing) {
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/.m.open", "one\n")) << LastFailure();
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/.m.open", "two\n")) << LastFailure();
  EXPECT_EQ(Read(Dir / ".m.open"), "two\n");
  SetFileFault("full");
  EXPECT_FALSE(ReplaceSmallFile(Folder + "/.m.open", "three\n"));
  SetFileFault("");
  EXPECT_EQ(Read(Dir / ".m.open"), "two\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);
}

// A link at the name is never followed: not made through, not appended to, not read as a
// file of the folder; a replacement replaces the link itself.
TEST_F(AppendFileTest, ALinkAtTheNameIsNeverFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "links are the POSIX test's";
#else
  std::ofstream(Dir / "target") << "keep";
  std::filesystem::create_symlink(Dir / "target", Dir / "link");
  std::filesystem::create_symlink(Dir / "nowhere", Dir / "dangling");
  AppendFile file;
  EXPECT_FALSE(CreateLogFolderFile(file, Folder + "/dangling"));
  EXPECT_EQ(LastFailure(), ExistsText);
  EXPECT_FALSE(std::filesystem::exists(Dir / "nowhere"));
  EXPECT_FALSE(OpenAppend(file, Folder + "/link", -1));
  EXPECT_EQ(LastFailure(), LinkText);
  EXPECT_FALSE(OpenToRead(file, Folder + "/link", false));
  EXPECT_EQ(LastFailure(), LinkText);
  ASSERT_TRUE(OpenToRead(file, Folder + "/link", true));  // a file the user named
  CloseFile(file);
  EXPECT_EQ(KindAt(Folder + "/link"), FileKind::Link);
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/link", "new")) << LastFailure();
  EXPECT_EQ(KindAt(Folder + "/link"), FileKind::Regular);
  EXPECT_EQ(Read(Dir / "target"), "keep");
#endif
}

// The log folder's name as a link says what the link is: to nothing, to a file, a loop.
TEST_F(AppendFileTest, AFolderLinkSaysWhatItLeadsTo) {
#ifdef _WIN32
  GTEST_SKIP() << "links are the POSIX test's";
#else
  std::ofstream(Dir / "file") << "x";
  std::filesystem::create_symlink(Dir / "nowhere", Dir / "dangling");
  std::filesystem::create_symlink(Dir / "file", Dir / "tofile");
  std::filesystem::create_symlink(Dir / "loop", Dir / "loop");
  const struct {
    const char* Name;
    const char* Error;
  } cases[] = {
      {"dangling", "a symbolic link to a folder that does not exist"},
      {"tofile", "a symbolic link to a file, not a folder"},
      {"loop", "a symbolic link that leads back to itself (a loop)"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(MakeFolder(Folder + "/" + c.Name)) << c.Name;
    EXPECT_EQ(LastFailure(), c.Error) << c.Name;
  }
#endif
}

// Removing is by the name itself: a link, a folder and a file of two names stay.
TEST_F(AppendFileTest, OnlyAFileOfOneNameIsRemoved) {
  std::ofstream(Dir / "target") << "keep";
  std::filesystem::create_directory(Dir / "folder");
  std::filesystem::create_hard_link(Dir / "target", Dir / "second");
  EXPECT_FALSE(RemoveFile(Folder + "/second"));
  EXPECT_EQ(LastFailure(), LinkedText);
  EXPECT_FALSE(RemoveFile(Folder + "/folder"));
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "folder"));
#ifndef _WIN32
  std::filesystem::create_symlink(Dir / "target", Dir / "link");
  EXPECT_FALSE(RemoveFile(Folder + "/link"));
  EXPECT_EQ(LastFailure(), LinkText);
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link"));
#endif
  EXPECT_EQ(Read(Dir / "target"), "keep");
  EXPECT_TRUE(RemoveFile(Folder + "/missing"));
  std::filesystem::remove(Dir / "second");
  EXPECT_TRUE(RemoveFile(Folder + "/target"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "target"));
}

}  // namespace
