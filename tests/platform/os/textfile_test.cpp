/*
 * Checks how text is cut into lines and items, and how a whole file is brought into memory. The
 * reader tests work on strings alone: a helper reads until the first non-zero result, so one
 * comparison covers both the pieces and the place where reading stops. The file tests write real
 * files into a folder made fresh for each test, then check the result code and, where it matters,
 * the contents.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/textfile.h"
#include "platform/os/temp_folder.h"

namespace {

// Any non-zero result ends the loop, not just ErrPastEnd, so an unexpected error shows up as a
// list that is too short.
std::vector<std::string> AllLines(std::string_view contents) {
  TextReader reader = OpenText(contents);
  std::vector<std::string> lines;
  std::string line;
  while (ReadTextLine(reader, line) == 0) lines.push_back(line);
  return lines;
}

std::vector<std::string> AllItems(std::string_view contents) {
  TextReader reader = OpenText(contents);
  std::vector<std::string> items;
  std::string item;
  while (ReadTextItem(reader, item) == 0) items.push_back(item);
  return items;
}

using Strings = std::vector<std::string>;

TEST(ReadTextLine, SplitsLinesAsMsDosDoes) {
  struct Row {
    std::string In;
    Strings Out;
  } rows[] = {
      {"", {}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},                // the last line needs no line end
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},                // a CR inside a line is part of it
      {"a\r", {"a"}},
      {"a\nb\x1A" "c\nd\n", {"a", "b"}},   // 0x1A ends the file
      {"\x1A" "abc", {}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"\x82\xA0\x82\xA2\r\n", {"\x82\xA0\x82\xA2"}},  // Shift-JIS bytes kept as they are
  };
  // EXPECT lets the remaining rows run after a mismatch, and the trace names the input that
  // failed.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.In);
    EXPECT_EQ(AllLines(row.In), row.Out);
  }
}

TEST(ReadTextLine, FailsPastTheEndAndLeavesTheLine) {
  TextReader reader = OpenText("only\n");
  std::string line;
  EXPECT_EQ(ReadTextLine(reader, line), 0);
  // The line end closes "only" and does not open an empty second line, so the reader is at its end
  // after one read.
  EXPECT_TRUE(AtEnd(reader));
  EXPECT_EQ(ReadTextLine(reader, line), ErrPastEnd);
  EXPECT_EQ(line, "only");

  TextReader empty = OpenText("");
  EXPECT_TRUE(AtEnd(empty));
  EXPECT_EQ(ReadTextLine(empty, line), ErrPastEnd);
}

// Blanks are cut only at the edges of an item: " 1 " gives "1", while "a b" keeps its inner space.
TEST(ReadTextItem, SplitsAtCommasAndLineEndsInAnyMix) {
  struct Row {
    std::string In;
    Strings Out;
  } rows[] = {
      {"", {}},
      {"1,2,3", {"1", "2", "3"}},
      {"1\n2\r\n3\r\n", {"1", "2", "3"}},
      {" 1 , 2\t,\t3 \r\n", {"1", "2", "3"}},
      {"1,2\n3,4", {"1", "2", "3", "4"}},
      {"1,\r\n2,\r\n", {"1", "2"}},        // a comma at the line end adds no item
      {"1\n\n\n2", {"1", "2"}},            // empty lines are skipped
      {"1,,2", {"1", "", "2"}},            // two commas in a row: an empty item
      {"1,2,", {"1", "2"}},
      {"a b,c", {"a b", "c"}},
      {"1,2\x1A,3", {"1", "2"}},
      {"  \r\n \t ", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.In);
    EXPECT_EQ(AllItems(row.In), row.Out);
  }
}

// Both calls move the same reader: the line read takes the heading whole, comma included, and the
// item reads go on from the 5.
TEST(ReadTextItem, FollowsAHeadingReadAsALine) {
  TextReader reader = OpenText("heading, with comma\r\n5,6\r\n");
  std::string text;
  ASSERT_EQ(ReadTextLine(reader, text), 0);
  EXPECT_EQ(text, "heading, with comma");
  ASSERT_EQ(ReadTextItem(reader, text), 0);
  EXPECT_EQ(text, "5");
  ASSERT_EQ(ReadTextItem(reader, text), 0);
  EXPECT_EQ(text, "6");
  EXPECT_EQ(ReadTextItem(reader, text), ErrPastEnd);
  EXPECT_EQ(text, "6");
}

class ReadWholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testfolder::MakeTempFolder("momiro-textfile");
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // Binary mode keeps CR, LF and 0x1A as given. The temporary stream closes at the end of its
  // statement, so the data is written before the path is returned.
  std::string Write(const std::string& name, const std::string& data) {
    std::string path = (Dir / name).string();
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  std::filesystem::path Dir;
};

TEST_F(ReadWholeFileTest, ReadsTheBytesExactly) {
  // The length is passed because the literal holds a zero byte: without it the string would stop
  // after three of the six bytes.
  std::string data("a\r\n\0\x1A\xFF", 6);
  std::string contents;
  EXPECT_EQ(ReadWholeFile(Write("DATA.TXT", data), contents), 0);
  EXPECT_EQ(contents, data);
}

TEST_F(ReadWholeFileTest, ReportsMissingFiles) {
  // A non-empty start value shows that the failed read did not clear its target.
  std::string contents = "unchanged";
  EXPECT_EQ(ReadWholeFile((Dir / "NONE.TXT").string(), contents), ErrFileNotFound);
  EXPECT_EQ(contents, "unchanged");
}

TEST_F(ReadWholeFileTest, FindsTheFileWhateverTheLetterCase) {
  Write("kiatu.txt", "lower");
  std::string contents;
  EXPECT_EQ(ReadWholeFile((Dir / "KIATU.TXT").string(), contents), 0);
  EXPECT_EQ(contents, "lower");
}

TEST_F(ReadWholeFileTest, ReadsLargeFilesAndRefusesHugeOnes) {
  std::string big(10 << 20, 'x');
  std::string contents;
  EXPECT_EQ(ReadWholeFile(Write("BIG.TXT", big), contents), 0);
  EXPECT_EQ(contents.size(), big.size());

  std::string hugePath = (Dir / "HUGE.TXT").string();
  // One byte over 64 MiB (67108865) must be refused, while the 10 MiB file above is read in full.
  ASSERT_EQ(truncate(Write("HUGE.TXT", "").c_str(), (64 << 20) + 1), 0);  // sparse, no disk
  EXPECT_EQ(ReadWholeFile(hugePath, contents), ErrFileAccess);
}

}  // namespace
