// The program's folder (where the font is looked up first) and opening files by UTF-8 names,
// which on Windows are not the bytes the system takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/paths.h"
#include "platform/os/temp_folder.h"

namespace {

TEST(Paths, ExecutableFolderHoldsTheRunningProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
  const std::filesystem::path dir = std::filesystem::u8path(folder);
  EXPECT_TRUE(std::filesystem::exists(dir / "momiro_tests") || std::filesystem::exists(dir / "momiro_tests.exe"))
      << folder;
}

TEST(Paths, OpensAFileInAFolderNamedInJapanese) {
  const testfolder::TempFolder folder("momiro-paths");
  const std::filesystem::path dir = folder / std::filesystem::u8path(u8"もみろ-paths-テスト");
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / std::filesystem::u8path(u8"温度.hex");
  std::ofstream(file, std::ios::binary) << "a\r\nb\n";
  const std::u8string name = file.u8string();
  std::FILE* f = OpenFileForReading(std::string(name.begin(), name.end()));
  ASSERT_NE(f, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 5u);  // binary: the CR stays
  EXPECT_EQ(std::string(buffer), "a\r\nb\n");
  std::fclose(f);
  EXPECT_EQ(OpenFileForReading((dir / "missing").string()), nullptr);
  std::filesystem::remove_all(dir);
}

// The title, the questions and the error lines show a path with the host's separator.
TEST(Paths, ShownWithTheHostsSeparator) {
#ifdef _WIN32
  EXPECT_EQ(NativePath("kiroku/20261221-103700.csv"), "kiroku\\20261221-103700.csv");
  EXPECT_EQ(NativePath("D:/授業/kiroku/a.csv"), "D:\\授業\\kiroku\\a.csv");
#else
  EXPECT_EQ(NativePath("kiroku/20261221-103700.csv"), "kiroku/20261221-103700.csv");
#endif
}

}  // namespace
