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
  // After 79 cells one is left, and 温 needs two.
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

// A note in a span of a row: what stood there goes, the rest of the row stays, a full-width
// character that does not fit is left out, nothing is echoed and the print cursor stays.
TEST_F(TextScreen, ANoteFillsItsSpanOnly) {
  testing::internal::CaptureStderr();
  PrintStatusLine("もみろが接続されていません!");
  struct Span {
    int Column, Cells;
    const char* Text;
    std::u32string Shown;
  } spans[] = {
      {28, 35, "画像を保存しました", U"もみろが接続されていません! 画像を保存しました"},
      {28, 35, "", U"もみろが接続されていません!"},
      {0, 28, "", U""},
      {0, 5, "あいう", U"あい"},  // the third would straddle the span's end
      {76, 10, "abcdefgh", U"あい" + std::u32string(72, U' ') + U"abcd"},
  };
  for (const Span& span : spans) {
    SetTextScreenSpan(0, span.Column, span.Cells, span.Text);
    EXPECT_EQ(Row(0), span.Shown) << span.Column << " " << span.Text;
  }
  PrintStatusLine("next");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "もみろが接続されていません!\nnext\n");
  EXPECT_EQ(Row(1), U"next");
}

TEST_F(TextScreen, CellsOutsideThePlaneReadEmpty) {
  for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {TextRows, 0}, {0, TextColumns}}) {
    const TextCell& c = CellAt(row, col);
    EXPECT_EQ(c.Char, 0u);
    EXPECT_FALSE(c.Window);
  }
}

}  // namespace
