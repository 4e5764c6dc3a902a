// The cell plane, the text screen behind the windows, the font and the composed frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/test_backend.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "platform/screen/picture.h"
#include "forms/forms_internal.h"

using namespace formstest;

namespace {

class PlaneTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_TRUE(LoadFont()) << LastFailure();
  }
};

// ---- Font ----

TEST_F(PlaneTest, MissingFontNamesTheDebianPackage) {
  EXPECT_FALSE(LoadFontFile("/nonexistent/unifont_jp.hex"));
  EXPECT_NE(LastFailure().find("unifont"), std::string::npos) << LastFailure();
  EXPECT_NE(LastFailure().find("/nonexistent/unifont_jp.hex"), std::string::npos) << LastFailure();
  // The font already loaded stays.
  const uint16_t* rows = nullptr;
  int width = 0;
  EXPECT_TRUE(GlyphBits(U'A', rows, width));
}

TEST_F(PlaneTest, GlyphWidthsGiveTheCellsACharacterTakes) {
  const struct {
    char32_t Ch;
    int Width;
  } rows[] = {{U'A', 8}, {U'温', 16}, {U'ス', 16}, {U'─', 8}, {U'═', 8}, {U'■', 8}, {U'　', 16}, {U'１', 16}, {U'℃', 8}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<uint32_t>(row.Ch));
    const uint16_t* bits = nullptr;
    int width = 0;
    ASSERT_TRUE(GlyphBits(row.Ch, bits, width));
    EXPECT_EQ(width, row.Width);
    EXPECT_EQ(CharCells(row.Ch), row.Width / 8);
  }
  const uint16_t* bits = nullptr;
  int width = 0;
  EXPECT_FALSE(GlyphBits(0x10FFFD, bits, width));
}

TEST_F(PlaneTest, HexLinesOfBothWidthsParse) {
  const std::string path = std::string(MOMIRO_BINARY_DIR) + "/forms_test_font.hex";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("0041:000000182424427E4242424200000000\n", f);  // 8 x 16
  std::fputs("not a glyph line\n", f);
  std::fputs("0042:0018\n", f);  // too short: skipped
  std::fputs(("6E29:FFFF" + std::string(56, '0') + "0080\r\n").c_str(), f);  // 16 x 16, CR LF
  std::fclose(f);
  ASSERT_TRUE(LoadFontFile(path)) << LastFailure();
  const uint16_t* rows = nullptr;
  int width = 0;
  ASSERT_TRUE(GlyphBits(U'A', rows, width));
  EXPECT_EQ(width, 8);
  EXPECT_EQ(rows[3], 0x1800);  // bit 15 is the leftmost pixel
  ASSERT_TRUE(GlyphBits(U'温', rows, width));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(rows[0], 0xFFFF);
  EXPECT_EQ(rows[15], 0x0080);
  EXPECT_FALSE(GlyphBits(U'B', rows, width));
  ASSERT_TRUE(LoadFontFile("/usr/share/unifont/unifont_jp.hex")) << LastFailure();
}

// ---- Text screen ----

TEST_F(PlaneTest, TextScreenLinesAreTheNonBlankLinesOutsideWindows) {
  PrintStatusLine("データファイルを読み込んでいます。");
  PrintStatusLine("");
  PrintStatusLine("  two leading blanks");
  PrintStatusLine(std::string(70, 'a') + "bcdefghijklmn");  // 83 characters: wraps
  EXPECT_EQ(TextScreenLines(), (std::vector<std::string>{"データファイルを読み込んでいます。", "  two leading blanks",
                                                         std::string(70, 'a') + "bcdefghijk", "lmn"}));
  CreateWindow(MainWindow);  // covers columns 63..79
  ShowWindow("Momiro");
  EXPECT_EQ(TextScreenLines()[2], std::string(63, 'a'));
  ClearTextScreen();
  EXPECT_TRUE(TextScreenLines().empty());
}

TEST_F(PlaneTest, TextScreenScrollsUpWhenFull) {
  for (int i = 0; i < 30; ++i) PrintStatusLine("line " + std::to_string(i));
  const std::vector<std::string> lines = TextScreenLines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines.front(), "line 5");
  EXPECT_EQ(lines.back(), "line 29");
  EXPECT_EQ(CellAt(24, 5).Char, U'2');
  PrintStatusLine("next");
  EXPECT_EQ(TextScreenLines().back(), "next");
}

TEST_F(PlaneTest, FullWidthCharactersTakeTwoCells) {
  PrintStatusLine("温度abc");
  EXPECT_EQ(CellAt(0, 0).Char, U'温');
  EXPECT_TRUE(CellAt(0, 1).RightHalf);
  EXPECT_EQ(CellAt(0, 2).Char, U'度');
  EXPECT_EQ(CellAt(0, 4).Char, U'a');
  EXPECT_FALSE(CellAt(0, 4).Window);
  // In a window too: "温度" of Label7 at client (1, 0), the window at (0, 63).
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  EXPECT_EQ(CellAt(2, 64).Char, U'温');
  EXPECT_TRUE(CellAt(2, 65).RightHalf);
  EXPECT_EQ(CellAt(2, 66).Char, U'度');
  EXPECT_TRUE(CellAt(2, 65).Window);
}

TEST_F(PlaneTest, InvalidUtf8ShowsReplacementCharacters) {
  const struct {
    std::string Bytes;
    std::u32string Shown;
  } rows[] = {
      {"a\xFF" "b", U"a\uFFFDb"},
      {"\xC3", U"\uFFFD"},                 // cut short
      {"\xE6\xB8" "x", U"\uFFFD\uFFFDx"},  // cut short before another character
      {"\xC0\xAF", U"\uFFFD\uFFFD"},       // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE6\xB8\xA9", U"温"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Bytes);
    ClearTextScreen();
    PrintStatusLine(row.Bytes);
    int col = 0;
    for (char32_t ch : row.Shown) {
      EXPECT_EQ(CellAt(0, col).Char, ch) << col;
      col += CharCells(ch);
    }
  }
}

// ---- Windows and controls in the plane ----

TEST_F(PlaneTest, WindowBordersCaptionAndControlBox) {
  CreateWindow(MainWindow);
  CreateWindow(SettingsWindow);
  ShowWindow("Momiro");
  EXPECT_EQ(CellAt(0, 63).Char, U'┌');
  EXPECT_EQ(CellAt(0, 79).Char, U'┐');
  EXPECT_EQ(CellAt(24, 63).Char, U'└');
  EXPECT_EQ(CellAt(12, 79).Char, U'│');
  EXPECT_EQ(CellAt(0, 65).Char, U'■');
  HideWindow("Momiro");
  ShowWindow("Fsettei");
  EXPECT_EQ(CellAt(2, 5).Char, U'╔');
  EXPECT_EQ(CellAt(24, 76).Char, U'╝');
  EXPECT_EQ(CellAt(10, 76).Char, U'║');
  // The caption centred in the top border.
  std::u32string caption;
  int first = -1;
  for (int col = 6; col < 76; ++col) {
    const TextCell& cell = CellAt(2, col);
    if (cell.Char != 0 && cell.Char != U'═' && cell.Char != U' ') {
      if (first < 0) first = col;
      caption += cell.Char;
    }
  }
  EXPECT_EQ(caption, U"温度計と気圧計の設定");
  const int left = first - 6, right = 76 - (first + 20);
  EXPECT_LE(std::abs(left - right), 1) << left << " " << right;
}

TEST_F(PlaneTest, ControlsLookAsTheirKindAndState) {
  CreateWindow(SettingsWindow);
  ShowWindow("Fsettei");
  // Frame3 at client (0, 0): screen (3, 6); Check1 inside it at (1, 0): screen (5, 7).
  EXPECT_EQ(CellAt(3, 6).Char, U'┌');
  EXPECT_EQ(CellAt(5, 7).Char, U'[');
  EXPECT_EQ(CellAt(5, 8).Char, U' ');
  SetProperty(Ctl("Fsettei", "Check1"), Prop::Value, 1);
  EXPECT_EQ(CellAt(5, 8).Char, U'X');
  // Frame children take the frame's colour.
  EXPECT_EQ(CellAt(5, 8).Back, 6);
  // Option2 in Frame2 (10, 0): screen (3 + 10 + 1 + 3, 7) = (17, 7).
  EXPECT_EQ(CellAt(17, 7).Char, U'(');
  EXPECT_EQ(CellAt(17, 8).Char, U' ');
  SetProperty(Ctl("Fsettei", "Option2"), Prop::Value, -1);
  EXPECT_EQ(CellAt(17, 8).Char, U'●');
  // A hidden control is not drawn: what lies beneath shows.
  SetProperty(Ctl("Fsettei", "Option2"), Prop::Visible, 0);
  EXPECT_EQ(CellAt(17, 7).Char, 0u);
  EXPECT_EQ(CellAt(17, 7).Back, 6);
}

TEST_F(PlaneTest, FocusedButtonIsMarkedAndDisabledLabelLooksEnabled) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  // Start at client (17, 2): screen rows 18..20, columns 66..76.
  SetFocus(Ctl("Momiro", "Owari"));
  const TextCell plain = CellAt(18, 66);
  SetFocus(Ctl("Momiro", "Start"));
  EXPECT_NE(CellAt(18, 66).Char, plain.Char);
  EXPECT_NE(CellAt(19, 68).Back, CellAt(22, 68).Back);  // the caption row of Start vs Owari

  // Label7 "温度" is created disabled; an enabled one looks the same.
  const TextCell disabled = CellAt(2, 64);
  SetProperty(Ctl("Momiro", "Label7"), Prop::Enabled, -1);
  const TextCell enabled = CellAt(2, 64);
  EXPECT_EQ(disabled.Char, enabled.Char);
  EXPECT_EQ(disabled.Fore, enabled.Fore);
  EXPECT_EQ(disabled.Back, enabled.Back);
}

TEST_F(PlaneTest, TextBoxesShowTheirTextAndTheFocusedOneACursor) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  // Text1 at client (0, 4) 3 x 7 with a border: its text line is screen row 2 from column 69.
  SetProperty(Ctl("Momiro", "Text1"), Prop::Text, " 22.5");
  EXPECT_EQ(CellAt(1, 68).Char, U'┌');
  EXPECT_EQ(CellAt(2, 70).Char, U'2');
  EXPECT_EQ(CellAt(2, 73).Char, U'5');
  EXPECT_EQ(CellAt(2, 70).Fore, 0);  // disabled, shown normally
  EXPECT_EQ(CellAt(2, 70).Back, 14);

  CreateWindow(SettingsWindow);
  ShowWindow("Fsettei");
  // Text1 of the settings window: Frame3 inside (4, 7), the box at (2, 19): text at (7, 27).
  const ControlId box = Ctl("Fsettei", "Text1");
  SetFocus(box);
  DeliverInput(Text("35"));
  EXPECT_EQ(CellAt(7, 27).Char, U'3');
  EXPECT_EQ(CellAt(7, 28).Char, U'5');
  EXPECT_EQ(CellAt(7, 29).Back, 0);  // the cursor: inverse
  EXPECT_EQ(CellAt(7, 29).Fore, 6);
  DeliverInput(Text("1234567"));     // longer than the box: its end stays in view
  EXPECT_EQ(CellAt(7, 27).Char, U'3');
  EXPECT_EQ(CellAt(7, 31).Char, U'7');
  EXPECT_EQ(CellAt(7, 32).Back, 0);
}

TEST_F(PlaneTest, MultiLineTextBoxWraps) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  const ControlId alarm = Ctl("Momiro", "Text2");
  SetProperty(alarm, Prop::Text, "温度が３０度をこえました。窓をあけましょう。");
  EXPECT_EQ(CellAt(9, 65).Char, 0u);  // hidden: the window's back shows
  SetProperty(alarm, Prop::Visible, -1);
  // Inside the border: screen rows 9.., columns 65..77 (13 cells, 6 full-width characters).
  EXPECT_EQ(CellAt(9, 65).Char, U'温');
  EXPECT_EQ(CellAt(10, 65).Char, U'を');
  EXPECT_EQ(CellAt(9, 65).Back, 11);
}

// What the row shows from the column, over the width, as UTF-8 without trailing blanks.
std::string ShownText(int row, int col, int width) {
  std::u32string text;
  for (int c = col; c < col + width; ++c) {
    const TextCell& cell = CellAt(row, c);
    if (!cell.RightHalf) text += cell.Char == 0 ? U' ' : cell.Char;
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  std::string out;
  for (char32_t ch : text) {
    if (ch < 0x80) out += static_cast<char>(ch);
    else if (ch < 0x800) out += {static_cast<char>(0xC0 | ch >> 6), static_cast<char>(0x80 | (ch & 0x3F))};
    else out += {static_cast<char>(0xE0 | ch >> 12), static_cast<char>(0x80 | (ch >> 6 & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))};
  }
  return out;
}

TEST_F(PlaneTest, LabelsBreakLinesAtLineEndsBlanksAndPunctuation) {
  const struct {
    const char* Text;
    int Width;
    std::vector<std::string> Lines;
  } rows[] = {
      {"a\r\nb\rc\nd", 10, {"a", "b", "c", "d"}},
      {"1234567890", 4, {"1234", "5678", "90"}},
      {"abc def ghi", 8, {"abc def", "ghi"}},
      {"あいうえお。かきく", 10, {"あいうえ", "お。かきく"}},  // no line starts with "。"
      {"電源を確認して下さい。現在は", 24, {"電源を確認して下さい。", "現在は"}},
      {"せってい：めもりの、センサーの", 20, {"せってい：めもりの、", "センサーの"}},
      {"温度\r", 10, {"温度", ""}},  // a last line end adds no line
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    ResetForms();
    const ControlDef label{ControlKind::Label, "L", "", 0, 0, 5, row.Width, row.Text, 7, -1, FlagNone};
    const WindowDef w{"W", "", 0, 0, 7, 40, 2, false, 7, 0, &label, 1};
    CreateWindow(w);
    ShowWindow("W");
    std::vector<std::string> shown;
    for (size_t i = 0; i < row.Lines.size(); ++i) shown.push_back(ShownText(1 + static_cast<int>(i), 1, row.Width));
    EXPECT_EQ(shown, row.Lines);
    EXPECT_EQ(ShownText(1 + static_cast<int>(row.Lines.size()), 1, row.Width), "");
  }
}

TEST_F(PlaneTest, LaterControlsLieOnTop) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  // Label7 (1, 0) 3 x 5 lies under Text1 (0, 4): column 4 of the client is Text1's border.
  EXPECT_EQ(CellAt(2, 68).Char, U'│');
  EXPECT_EQ(CellAt(2, 68).Back, 14);
}

// ---- The composed frame ----

uint32_t Rgb(int code) { return ((code >> 8 & 15) * 17u) << 16 | ((code >> 4 & 15) * 17u) << 8 | (code & 15) * 17u; }

TEST_F(PlaneTest, ComposedPixelsOfWindowEmptyAndTextScreenCells) {
  FillBox(0, 0, ScreenWidth - 1, ScreenHeight - 1, 6);
  SetPaletteEntry(6, 0x333);  // a dimmed graphics palette does not dim the windows
  PrintStatusLine("A");
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  std::vector<uint32_t> frame(ScreenWidth * ScreenHeight, 0xDEADBEEF);
  ComposeFrame(frame.data(), DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1});
  auto at = [&](int x, int y) { return frame[static_cast<size_t>(y) * ScreenWidth + x]; };

  // An empty cell: the graphics through the palette.
  EXPECT_EQ(at(300, 200), Rgb(0x333));
  // The text screen's "A": glyph pixels white, the rest graphics.
  const uint16_t* glyph = nullptr;
  int width = 0;
  ASSERT_TRUE(GlyphBits(U'A', glyph, width));
  for (int y = 0; y < CellHeight; ++y)
    for (int x = 0; x < CellWidth; ++x)
      ASSERT_EQ(at(x, y), (glyph[y] << x) & 0x8000 ? 0xFFFFFFu : Rgb(0x333)) << x << "," << y;
  // A window cell: the window's back colour 7 (0xCCC) whatever the palette; yellow panel.
  EXPECT_EQ(at(64 * CellWidth + 4, 23 * CellHeight + 4), Rgb(0xCCC));
  EXPECT_EQ(at(64 * CellWidth + 2, 1 * CellHeight + 1), Rgb(0xFF0));
  // "温" of Label7 at cell (2, 64): black glyph pixels over yellow.
  ASSERT_TRUE(GlyphBits(U'温', glyph, width));
  for (int y = 0; y < CellHeight; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(at(64 * CellWidth + x, 2 * CellHeight + y), (glyph[y] << x) & 0x8000 ? Rgb(0x000) : Rgb(0xFF0))
          << x << "," << y;
}

TEST_F(PlaneTest, ComposeWritesOnlyTheRectangle) {
  std::vector<uint32_t> frame(ScreenWidth * ScreenHeight, 0x123456);
  ComposeFrame(frame.data(), DirtyRect{10, 20, 11, 21});
  int written = 0;
  for (uint32_t p : frame) written += p != 0x123456;
  EXPECT_EQ(written, 4);
  EXPECT_EQ(frame[20 * ScreenWidth + 10], 0u);
}

TEST_F(PlaneTest, DirtyRectangleCoversOnlyWhatChanged) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  UpdateTextPlane();
  TakeDirtyRect();
  UpdateTextPlane();
  EXPECT_TRUE(TakeDirtyRect().Empty());  // nothing changed: nothing to present

  // Label3, the status line: client (6, 0) 1 x 15, screen row 7, columns 64..78.
  SetProperty(Ctl("Momiro", "Label3"), Prop::Caption, "１分ごとに測定");
  UpdateTextPlane();
  const DirtyRect r = TakeDirtyRect();
  ASSERT_FALSE(r.Empty());
  EXPECT_GE(r.X0, 64 * CellWidth);
  EXPECT_LE(r.X1, 79 * CellWidth - 1);
  EXPECT_EQ(r.Y0, 7 * CellHeight);
  EXPECT_EQ(r.Y1, 8 * CellHeight - 1);

  // The same text again changes nothing.
  SetProperty(Ctl("Momiro", "Label3"), Prop::Caption, "１分ごとに測定");
  UpdateTextPlane();
  EXPECT_TRUE(TakeDirtyRect().Empty());
}

// The window backend composes only the dirty rectangle onto the frame it already shows; the
// result must be the frame a full composition gives.
TEST_F(PlaneTest, ComposingOnlyTheDirtyRectangleGivesTheWholeNewFrame) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  const DirtyRect all{0, 0, ScreenWidth - 1, ScreenHeight - 1};
  std::vector<uint32_t> shown(ScreenWidth * ScreenHeight), full(ScreenWidth * ScreenHeight);
  const char* captions[] = {"ストップ", "スタート", "abc", "温度と気圧ｈ", ""};
  UpdateTextPlane();
  TakeDirtyRect();
  ComposeFrame(shown.data(), all);
  for (const char* caption : captions) {
    SCOPED_TRACE(caption);
    SetProperty(Ctl("Momiro", "Start"), Prop::Caption, caption);
    UpdateTextPlane();
    const DirtyRect r = TakeDirtyRect();
    if (!r.Empty()) ComposeFrame(shown.data(), r);
    ComposeFrame(full.data(), all);
    EXPECT_TRUE(shown == full);
  }
}

// Only the cells of a changed caption are drawn again; after any mix of changes the plane must
// be the one a drawing of everything gives.
TEST_F(PlaneTest, RedrawingOnlyChangedCellsGivesTheSamePlaneAsDrawingEverything) {
  CreateWindow(MainWindow);
  CreateWindow(SettingsWindow);
  ShowWindow("Momiro");
  PrintStatusLine("もみろが接続されていません!");
  const char* texts[] = {"", " 22", "-10.5", "温度", "ｈＰａ", "1時間0分", "abcdefghijklmnopqrstuvwxyz", "℃"};
  const char* targets[][2] = {{"Momiro", "Text1"}, {"Momiro", "Text3"}, {"Momiro", "Label3"},
                              {"Momiro", "Start"}, {"Momiro", "Text2"}, {"Momiro", ""},
                              {"Fsettei", "Text1"}, {"Fsettei", "Frame3"}};
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const auto& target = targets[next(std::size(targets))];
    const ControlId id = Ctl(target[0], target[1]);
    switch (next(8)) {
      case 0: SetProperty(id, Prop::Visible, next(2) ? -1 : 0); break;
      case 1:
        if (next(4) == 0) {
          if (WindowShown(Ctl("Fsettei", ""))) HideWindow("Fsettei");
          else ShowWindow("Fsettei");
        }
        break;
      default: SetProperty(id, target[1][0] == 'T' && target[1][1] == 'e' ? Prop::Text : Prop::Caption,
                           texts[next(std::size(texts))]);
    }
    UpdateTextPlane();
    std::vector<TextCell> incremental;
    for (int r = 0; r < TextRows; ++r)
      for (int c = 0; c < TextColumns; ++c) incremental.push_back(CellAt(r, c));
    TouchPlane();
    UpdateTextPlane();
    for (int r = 0; r < TextRows; ++r)
      for (int c = 0; c < TextColumns; ++c) {
        const TextCell& a = incremental[r * TextColumns + c];
        const TextCell& b = CellAt(r, c);
        ASSERT_TRUE(a.Char == b.Char && a.Fore == b.Fore && a.Back == b.Back && a.Window == b.Window &&
                    a.RightHalf == b.RightHalf && a.Underline == b.Underline)
            << "cell " << r << "," << c;
      }
  }
}

TEST_F(PlaneTest, ScreenshotIsAPng) {
  const std::string path = std::string(MOMIRO_BINARY_DIR) + "/forms_test_shot.png";
  ASSERT_TRUE(SaveScreenshot(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char head[24] = {};
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[2], 'N');
  EXPECT_EQ(head[3], 'G');
  EXPECT_EQ(head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19], ScreenWidth);
  EXPECT_EQ(head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23], ScreenHeight);
  EXPECT_FALSE(SaveScreenshot("/nonexistent/dir/shot.png"));
}

}  // namespace
