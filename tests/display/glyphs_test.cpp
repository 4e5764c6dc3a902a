/*
 * Checks the stroke-drawn characters by the pixels they leave and by where the pen stops. A test
 * places the pen with a colour 0 point, draws, and collects the nonzero pixels as a set, which is
 * then measured relative to the start or compared with another set. The single glyphs are checked
 * first; numbers and unit symbols are then compared with those glyphs placed side by side. Screen,
 * pen and drawing colour carry over from one drawing to the next, so loops set the graphics mode
 * and the pen again for each case.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "display/glyphs.h"
#include "platform/screen/graphics.h"

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Colour 0 counts as empty, so a drawing must use another colour to be seen. The scan covers the
// whole screen, which also catches stray pixels far from the glyph.
PixelSet Inked() {
  PixelSet s;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (PixelAt(x, y) != 0) s.insert({x, y});
  return s;
}

// The result may hold positions off the screen; a caller that compares it with a real drawing has
// to drop them first.
PixelSet Shifted(const PixelSet& s, int dx, int dy) {
  PixelSet out;
  for (auto [x, y] : s) out.insert({x + dx, y + dy});
  return out;
}

// The bounds start inverted so that the first pixel sets all four. For an empty set they stay that
// way, with X0 above X1.
struct Extent {
  int X0 = INT_MAX, X1 = INT_MIN, Y0 = INT_MAX, Y1 = INT_MIN;
};
Extent Measure(const PixelSet& s, int px, int py) {
  Extent e;
  for (auto [x, y] : s) {
    e.X0 = std::min(e.X0, x - px), e.X1 = std::max(e.X1, x - px);
    e.Y0 = std::min(e.Y0, y - py), e.Y1 = std::max(e.Y1, y - py);
  }
  return e;
}

// Far enough from the edges that nothing drawn here is clipped: the widest number, -32768,
// advances 62 pixels.
constexpr int X0 = 200, Y0 = 200;  // where each glyph starts

class Glyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGraphicsMode();
    // Colour 0 moves the pen to the start without leaving ink that Inked would count.
    PlotPoint(X0, Y0, 0);
  }
};

// Unused string slots are null and are skipped. The strokes take the colour already set, so
// callers draw "C 15" first.
void DrawRow(const GlyphRow& row) {
  for (const char* s : row.Strings)
    if (s) DrawStrokes(s);
}

// ---- The table ------------------------------------------------------------------------

TEST_F(Glyphs, EveryGlyphHasItsAdvanceAndExtent) {
  // Ink may reach beyond the advance: 'S' advances 16 but inks up to column 20, so a following
  // glyph can overlap it. The advance alone decides where that glyph starts.
  struct Row {
    char Character;
    int Advance;
    int X0, X1;  // columns relative to the starting x
    int Y0, Y1;  // rows relative to the starting row
  } rows[] = {
      {'0', 11, 3, 11, -6, 9}, {'1', 9, 3, 7, -6, 9},   {'2', 10, 2, 10, -6, 9},
      {'3', 10, 2, 10, -6, 9}, {'4', 10, 1, 10, -6, 9}, {'5', 11, 3, 11, -6, 9},
      {'6', 11, 3, 11, -6, 9}, {'7', 10, 2, 10, -6, 9}, {'8', 11, 3, 11, -6, 9},
      {'9', 11, 3, 11, -6, 9}, {'-', 10, 2, 8, -1, 0},  {'S', 16, 3, 20, -8, 9},
      {'C', 14, 3, 17, -8, 9}, {'M', 16, 3, 20, -7, 10}, {'H', 17, 5, 21, -7, 9},
      {'D', 16, 6, 16, -6, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("glyph ") + r.Character);
    const GlyphRow* glyph = FindGlyph(r.Character);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Advance, r.Advance);
    SetGraphicsMode();
    PlotPoint(X0, Y0, 0);
    DrawStrokes("C 15");
    DrawRow(*glyph);
    EXPECT_EQ(PenX(), X0 + r.Advance);
    // Glyphs end on the row they started from; otherwise a row of them would climb or sink.
    EXPECT_EQ(PenY(), Y0);
    const Extent e = Measure(Inked(), X0, Y0);
    EXPECT_EQ(e.X0, r.X0);
    EXPECT_EQ(e.X1, r.X1);
    EXPECT_EQ(e.Y0, r.Y0);
    EXPECT_EQ(e.Y1, r.Y1);
  }
}

TEST_F(Glyphs, BlankDrawsNothingAndAdvancesSix) {
  const GlyphRow* blank = FindGlyph(' ');
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->Advance, 6);
  DrawStrokes("C 15");
  DrawRow(*blank);
  EXPECT_TRUE(Inked().empty());
  EXPECT_EQ(PenX(), X0 + 6);
  EXPECT_EQ(PenY(), Y0);
}

TEST_F(Glyphs, TableHoldsEachCharacterOnce) {
  const std::string expected = "0123456789 -SCMHD";
  std::string got;
  // Joining the characters in table order makes one comparison cover missing, repeated and
  // reordered rows.
  for (const GlyphRow& row : GlyphTable) got += row.Character;
  EXPECT_EQ(got, expected);
  // The lookup is case-sensitive, and an unknown character gives a null pointer that callers must
  // check.
  EXPECT_EQ(FindGlyph('s'), nullptr);
  EXPECT_EQ(FindGlyph('+'), nullptr);
}

// ---- Numbers --------------------------------------------------------------------------

TEST_F(Glyphs, NumberAdvances) {
  // A number that is not negative starts with the blank (6), a negative one with the bar (10). So
  // 15 takes 6 + 9 + 11 = 26 and -5 takes 10 + 11 = 21. The value -32768 is included because its
  // magnitude does not fit an int16_t.
  struct Row {
    int16_t Value;
    int Advance;
  } rows[] = {
      {0, 17},  {15, 26},   {-5, 21},       {9, 17},         {100, 6 + 9 + 11 + 11},
      {-1, 19}, {32767, 57}, {-32768, 62}, {-10, 10 + 9 + 11}, {4, 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Value);
    SetGraphicsMode();
    PlotPoint(X0, Y0, 0);
    DrawNumberGlyphs(r.Value, 15);
    EXPECT_EQ(PenX(), X0 + r.Advance);
    EXPECT_EQ(PenY(), Y0);
    EXPECT_FALSE(Inked().empty());
  }
}

TEST_F(Glyphs, NumberIsItsGlyphsSideBySide) {
  struct Row {
    int16_t Value;
    const char* Text;
  } rows[] = {{0, " 0"}, {15, " 15"}, {-5, "-5"}, {-32768, "-32768"}, {2024, " 2024"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Value);
    SetGraphicsMode();
    PlotPoint(X0, Y0, 0);
    DrawNumberGlyphs(r.Value, 15);
    const PixelSet drawn = Inked();

    // The expected picture is the union of the single glyphs, each drawn alone on a cleared screen
    // and placed by the advances before it. A union is needed because neighbours may share pixels.
    PixelSet expected;
    int x = X0;
    for (const char* p = r.Text; *p; ++p) {
      const GlyphRow* glyph = FindGlyph(*p);
      ASSERT_NE(glyph, nullptr);
      SetGraphicsMode();
      PlotPoint(x, Y0, 0);
      DrawStrokes("C 15");
      DrawRow(*glyph);
      const PixelSet one = Inked();
      expected.insert(one.begin(), one.end());
      x += glyph->Advance;
    }
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(Glyphs, ZeroStartsWithTheBlank) {
  DrawNumberGlyphs(0, 15);
  const Extent e = Measure(Inked(), X0, Y0);
  // The blank's advance of 6 is added to the columns 3 to 11 that '0' inks.
  EXPECT_EQ(e.X0, 6 + 3);
  EXPECT_EQ(e.X1, 6 + 11);
  EXPECT_EQ(PenX(), X0 + 17);
}

TEST_F(Glyphs, FifteenFirstInksNinePixelsRight) {
  DrawNumberGlyphs(15, 15);
  // 6 for the blank plus the 3 columns that '1' leaves empty on its left.
  EXPECT_EQ(Measure(Inked(), X0, Y0).X0, 9);
  EXPECT_EQ(PenX(), X0 + 26);
}

TEST_F(Glyphs, MinusFiveDrawsTheBarThenTheFive) {
  DrawNumberGlyphs(-5, 15);
  const PixelSet drawn = Inked();
  PixelSet bar;
  for (int y = Y0 - 1; y <= Y0; ++y)
    for (int x = X0 + 2; x <= X0 + 8; ++x) bar.insert({x, y});
  // Checking the bar first names a missing pixel by its offset; the comparison of whole sets at
  // the end also rules out extra ink.
  for (Pixel p : bar) EXPECT_TRUE(drawn.count(p)) << p.first - X0 << "," << p.second - Y0;

  SetGraphicsMode();
  PlotPoint(X0 + 10, Y0, 0);
  DrawStrokes("C 15");
  DrawRow(*FindGlyph('5'));
  PixelSet expected = Inked();
  expected.insert(bar.begin(), bar.end());
  EXPECT_EQ(drawn, expected);
}

TEST_F(Glyphs, NumbersDrawInTheirColour) {
  // A colour folds to its low four bits: 20 becomes 4 and -1 becomes 15.
  struct Row {
    int Colour, Drawn;
  } rows[] = {{15, 15}, {12, 12}, {1, 1}, {20, 4}, {-1, 15}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Colour);
    SetGraphicsMode();
    PlotPoint(X0, Y0, 0);
    DrawNumberGlyphs(-38, r.Colour);
    const PixelSet drawn = Inked();
    ASSERT_FALSE(drawn.empty());
    for (auto [x, y] : drawn) ASSERT_EQ(PixelAt(x, y), r.Drawn) << x << "," << y;
  }
}

TEST_F(Glyphs, NumberClipsAtTheEdgeAndThePenEndsWhereComputed) {
  // Drawn clear of the edges, this copy is the reference for the clipped ones.
  DrawNumberGlyphs(88, 15);
  const PixelSet inside = Inked();

  struct Row {
    int X, Y;
  } rows[] = {{630, 5}, {-10, 395}, {620, 398}, {0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X << "," << r.Y);
    SetGraphicsMode();
    PlotPoint(r.X, r.Y, 0);
    DrawNumberGlyphs(88, 15);
    // 6 + 11 + 11 = 28. The advance counts in full even where the ink is cut off, so from x 630
    // the pen ends at 658, past the right edge.
    EXPECT_EQ(PenX(), r.X + 28);
    EXPECT_EQ(PenY(), r.Y);
    PixelSet expected;
    for (auto [x, y] : Shifted(inside, r.X - X0, r.Y - Y0))
      if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) expected.insert({x, y});
    EXPECT_EQ(Inked(), expected);
  }
}

// ---- Symbols --------------------------------------------------------------------------

TEST_F(Glyphs, EmptySymbolTextSetsTheColourOnly) {
  DrawSymbolGlyphs("", 9);
  EXPECT_TRUE(Inked().empty());
  EXPECT_EQ(PenX(), X0);
  EXPECT_EQ(PenY(), Y0);
  // The empty text leaves no pixel to inspect, so a stroke of length zero plots the pen's own
  // point and shows which colour was set.
  DrawStrokes("R0");
  EXPECT_EQ(PixelAt(X0, Y0), 9);
}

TEST_F(Glyphs, SymbolsOtherThanTheUnitsDrawNothing) {
  // Digits, the bar and the blank have glyphs in the table, yet in a symbol text they neither draw
  // nor move the pen, and neither do lower-case letters. "DxH" therefore ends at 16 + 17 = 33, the
  // same as "DH".
  struct Row {
    const char* Symbols;
    const char* Same;  // draws exactly as this
    int Advance;
  } rows[] = {
      {"s", "", 0},      {"sD", "D", 16},  {"DxH", "DH", 33},     {"0", "", 0},
      {"d h", "", 0},    {" S", "S", 16},  {"DHS", "DHS", 49},    {"C", "C", 14},
      {"M-", "M", 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Symbols);
    SetGraphicsMode();
    PlotPoint(X0, Y0, 0);
    DrawSymbolGlyphs(r.Same, 15);
    const PixelSet expected = Inked();
    SetGraphicsMode();
    PlotPoint(X0, Y0, 0);
    DrawSymbolGlyphs(r.Symbols, 15);
    EXPECT_EQ(Inked(), expected);
    EXPECT_EQ(PenX(), X0 + r.Advance);
    EXPECT_EQ(PenY(), Y0);
  }
}

TEST_F(Glyphs, SymbolFollowsANumberOnItsBaseline) {
  DrawNumberGlyphs(12, 15);
  DrawSymbolGlyphs("H", 15);
  // The number 12 takes 6 + 9 + 10 = 25 pixels and 'H' another 17. The symbol needs no move of its
  // own, because it starts where the number left the pen.
  EXPECT_EQ(PenX(), X0 + 6 + 9 + 10 + 17);
  EXPECT_EQ(PenY(), Y0);
  const PixelSet drawn = Inked();
  for (auto [x, y] : drawn) EXPECT_EQ(PixelAt(x, y), 15);
  EXPECT_EQ(Measure(drawn, X0, Y0).X1, 6 + 9 + 10 + 21);
}

}  // namespace
