// The fuzz targets' bodies on every file of their seed corpora, so the ordinary build checks
// the parsers and the box against the inputs the fuzzers start from (a broken promise
// aborts the test program, naming nothing: the failing file is the one traced last).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles(const char* name) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(MOMIRO_SOURCE_DIR) / "fuzz" / "corpus" / name))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Target {
  const char* Name;
  const char* Corpus;
  int (*Body)(const uint8_t*, size_t);
};

// The script reader starts from the scripts' seeds.
constexpr Target Targets[] = {
    {"settings", "settings", FuzzSettings},
    {"tables", "tables", FuzzTables},
    {"box", "box", FuzzBox},
    {"script", "script", FuzzScript},
    {"script_reader", "script", FuzzScriptReader},
    {"log_reader", "log", FuzzLogReader},
    {"marker", "marker", FuzzMarker},
    {"share_request", "share_request", FuzzShareRequest},
};
static_assert(std::size(Targets) == 8);

void PrintTo(const Target& target, std::ostream* os) { *os << target.Name; }

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EverySeedPasses) {
  const std::vector<fs::path> files = CorpusFiles(GetParam().Corpus);
  ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().Corpus;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::fprintf(stderr, "seed %s\n", file.c_str());
    const std::string data = Contents(file);
    EXPECT_EQ(GetParam().Body(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
  }
}

// The empty input and a few bytes that are no file of any kind.
TEST_P(FuzzCorpus, DegenerateInputsPass) {
  const std::string inputs[] = {"", std::string(1, '\0'), "\xff\xfe\r\n%%\n\x81", std::string(300, '\n')};
  for (const std::string& data : inputs) {
    SCOPED_TRACE(testing::PrintToString(data));
    EXPECT_EQ(GetParam().Body(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
