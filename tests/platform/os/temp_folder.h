// A folder of the test's own: made fresh under the system's temp folder with a name nobody
// else has (mkdtemp), removed with everything in it when the test ends. Two suites at once,
// or two tests of one, never meet in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testfolder {

inline std::filesystem::path MakeTempFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a folder " << pattern;
    return {};
  }
  return std::filesystem::path(pattern);
}

struct TempFolder {
  explicit TempFolder(const std::string& stem) : Path(MakeTempFolder(stem)) {}
  ~TempFolder() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path operator/(const std::filesystem::path& name) const { return Path / name; }
  std::filesystem::path Path;
};

}  // namespace testfolder
