// The text screen behind the windows: status lines wrapped at 80 cells, full-width
// characters over two cells, scrolling when full, and each line echoed on standard error.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/font.h"
#include "platform/screen/compose.h"
#include "platform/screen/textplane.h"

namespace {

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadFont()) << LastFailure();
    ResetTextPlane();
  }
  void TearDown() override { ResetTextPlane(); }
  static std::u32string Row(int row) {
    std::u32string text;
    for (int col = 0; col < TextColumns; ++col) {
      const ScreenChar& c = TextScreenChar(row, col);
      if (!c.RightHalf) text += c.Char == 0 ? U' ' : c.Char;
    }
    return text.substr(0, text.find_last_not_of(U' ') + 1);
  }
};

TEST_F(TextScreen, PrintsLineAfterLineAndEchoesThemOnStandardError) {
  testing::internal::CaptureStderr();
  PrintStatusLine("基本数値設定中");
  PrintStatusLine("設定終了");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "基本数値設定中\n設定終了\n");
  EXPECT_EQ(Row(0), U"基本数値設定中");
  EXPECT_EQ(Row(1), U"設定終了");
  EXPECT_TRUE(TextScreenChar(0, 1).RightHalf);  // 基 takes cells 0 and 1
  EXPECT_EQ(TextScreenChar(0, 2).Char, U'本');
}

TEST_F(TextScreen, AFullWidthCharacterThatWouldStraddleTheEdgeStartsTheNextRow) {
  testing::internal::CaptureStderr();
  PrintStatusLine(std::string(79, 'a') + "温");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Row(0), std::u32string(79, U'a'));
  EXPECT_EQ(Row(1), U"温");
}

TEST_F(TextScreen, ScrollsUpWhenFull) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < TextRows + 2; ++i) PrintStatusLine("line " + std::to_string(i));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Row(0), U"line 2");
  EXPECT_EQ(Row(TextRows - 1), U"line 26");
  ClearTextScreen();
  EXPECT_EQ(Row(TextRows - 1), U"");
}

TEST_F(TextScreen, CellsOutsideThePlaneReadEmpty) {
  for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {TextRows, 0}, {0, TextColumns}}) {
    const TextCell& c = CellAt(row, col);
    EXPECT_EQ(c.Char, 0u);
    EXPECT_FALSE(c.Window);
  }
}

}  // namespace
