// The folder's files as the logs and the pictures use them: made exclusively, never through
// what stands at the name, replaced in one step, read in pieces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/appendfile.h"
#include "platform/os/temp_folder.h"

namespace {

class AppendFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testfolder::MakeTempFolder("momiro-files");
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

// A marker's rewrite goes on after a crash in the middle of one: the temporary file it left
// beside the marker stops no later rewrite, and none is left behind.
TEST_F(AppendFileTest, ATemporaryFileLeftByACrashBlocksNoLaterReplacement) {
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/.m.open", "one\n")) << LastFailure();
  std::ofstream(Dir / ".m.open.tmp") << "half of a rewr";
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/.m.open", "two\n")) << LastFailure();
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/.m.open", "three\n")) << LastFailure();
  EXPECT_EQ(Read(Dir / ".m.open"), "three\n");
  std::vector<std::string> names = FolderEntries(Folder);
  names.erase(std::remove(names.begin(), names.end(), ".m.open.tmp"), names.end());
  EXPECT_EQ(names, std::vector<std::string>{".m.open"});
  // Left at every temporary name (a crash in each of as many rewrites), they stop none either.
  for (int n = 1; n <= TemporaryNames; ++n) std::ofstream(TemporaryName(Folder + "/.m.open", n)) << "half of a rewr";
  ASSERT_TRUE(ReplaceSmallFile(Folder + "/.m.open", "four\n")) << LastFailure();
  EXPECT_EQ(Read(Dir / ".m.open"), "four\n");
}

// Removing what is already gone is done, not a failure (a marker removed by another
// program, or by the user, meanwhile).
TEST_F(AppendFileTest, RemovingANameAlreadyGoneIsNoFailure) {
  ClearFailure();
  EXPECT_TRUE(RemoveFile(Folder + "/.gone.open"));
  EXPECT_EQ(LastFailure(), "");
}

// A new name in the folder outlives a power cut: the folder is synced when it is made (its
// parent holds the name), when a file is made in it and when a file is renamed in it.
TEST_F(AppendFileTest, TheFolderIsSyncedAfterEveryNewName) {
#ifdef _WIN32
  GTEST_SKIP() << "folders are synced by POSIX hosts only";
#else
  struct Step {
    const char* What;
    std::function<bool()> Do;
  } steps[] = {
      {"a folder made", [&] { return MakeFolder(Folder + "/kiroku"); }},
      {"a log made", [&] {
         AppendFile file;
         const bool made = CreateLogFolderFile(file, Folder + "/kiroku/a.csv");
         CloseFile(file);
         return made;
       }},
      {"a marker renamed", [&] { return ReplaceSmallFile(Folder + "/kiroku/.a.open", "x"); }},
  };
  for (const Step& step : steps) {
    const int before = StepCalls(FileStep::FolderSync);
    ASSERT_TRUE(step.Do()) << step.What << ": " << LastFailure();
    EXPECT_EQ(StepCalls(FileStep::FolderSync), before + 1) << step.What;
  }
  // A folder that is there already is no new name.
  const int before = StepCalls(FileStep::FolderSync);
  EXPECT_TRUE(MakeFolder(Folder + "/kiroku"));
  EXPECT_EQ(StepCalls(FileStep::FolderSync), before);
#endif
}

// Where the file system cannot sync a folder it says EINVAL (some network and FUSE file
// systems): the files are made all the same. Any other failure of the sync is one.
TEST_F(AppendFileTest, AFolderThatCannotBeSyncedStillTakesFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "folders are synced by POSIX hosts only";
#else
  AppendFile file;
  SetStepFault(FileStep::FolderSync, EINVAL);
  EXPECT_TRUE(MakeFolder(Folder + "/kiroku")) << LastFailure();
  ASSERT_TRUE(CreateLogFolderFile(file, Folder + "/kiroku/a.csv")) << LastFailure();
  CloseFile(file);
  EXPECT_TRUE(ReplaceSmallFile(Folder + "/kiroku/.a.open", "x")) << LastFailure();
  SetStepFault(FileStep::FolderSync, EIO);
  EXPECT_FALSE(CreateLogFolderFile(file, Folder + "/kiroku/b.csv"));
  EXPECT_EQ(LastFailure(), std::strerror(EIO));
  EXPECT_FALSE(IsOpen(file));
#endif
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
