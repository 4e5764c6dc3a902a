// A test inside a fresh empty directory of its own (the system looks its files up in the
// current directory), with a zero ProgramState and an empty text screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ondo.h"
#include "forms/forms.h"
#include "platform/os/temp_folder.h"

namespace coretest {

class EmptyDirTest : public ::testing::Test {
 protected:
  explicit EmptyDirTest(const char* name) : Name(name) {}
  void SetUp() override {
    Old = std::filesystem::current_path();
    Dir = testfolder::MakeTempFolder(Name);
    std::filesystem::current_path(Dir);
    static const ProgramState Zero{};
    State = Zero;
    ClearTextScreen();
  }
  void TearDown() override {
    std::filesystem::current_path(Old);
    std::filesystem::remove_all(Dir);
  }
  static void Write(const std::string& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
  }
  // The lines printed on the text screen, without the blanks that fill them out.
  static std::vector<std::string> Printed() {
    std::vector<std::string> lines = TextScreenLines();
    for (std::string& line : lines) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    return lines;
  }
  std::string Name;
  std::filesystem::path Old, Dir;
};

}  // namespace coretest
