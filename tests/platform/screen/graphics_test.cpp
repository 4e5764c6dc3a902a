/*
 * Runs the drawing calls on the 640 by 400 frame and reads back pixels, pen position, palette and
 * changed area. Expected results are either written out in tables or computed by a slower, simpler
 * method, such as the step-by-step line walk and the queue search for fills. The frame, pen and
 * palette outlive a single test, so the fixture enters graphics mode again before each one, and
 * most table loops do the same for each row. Changed-area tests also have to take the mark which
 * that mode change leaves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen/graphics.h"

namespace {

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

// Every pixel that is not colour 0.
PixelSet Inked() {
  // The set orders pixels by x and then y, so begin() is a leftmost pixel and rbegin() a rightmost
  // one; the circle test relies on this. Drawing in colour 0 is invisible here.
  PixelSet s;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (PixelAt(x, y) != 0) s.insert({x, y});
  return s;
}

// Gives a failing comparison a readable list of points. Equal sets give equal strings, because the
// set fixes the order.
std::string Show(const PixelSet& s) {
  std::string out;
  for (auto [x, y] : s) out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return out;
}

// The textbook Bresenham walked step by step from the first point over the whole length,
// dropping off-screen pixels: what the clipped line must draw.
PixelSet ReferenceLine(int x0, int y0, int x1, int y1) {
  PixelSet s;
  const int64_t adx = std::llabs(int64_t{x1} - x0), ady = std::llabs(int64_t{y1} - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  // The sign of d decides whether the minor axis steps before the next pixel. For (0,0) to (4,1)
  // it starts at 2 - 4 = -2, is 0 at x = 1 and 2 at x = 2, so y steps there and the pixels are
  // (0,0), (1,0), (2,0), (3,1), (4,1). Testing d > 0 and not d >= 0 is what keeps a tie on the
  // current row.
  int64_t d = 2 * minor - major;
  int x = x0, y = y0;
  for (int64_t i = 0; i <= major; ++i) {
    // Off-screen steps are skipped but still walked, so d arrives at the screen edge with the
    // value the whole line gives it. Starting afresh at the edge could shift the visible pixels.
    if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) s.insert({x, y});
    if (d > 0) {
      if (xMajor) y += sy; else x += sx;
      d -= 2 * major;
    }
    d += 2 * minor;
    if (xMajor) x += sx; else y += sy;
  }
  return s;
}

class Graphics : public ::testing::Test {
 protected:
  // The mode change marks the whole screen as changed; taking that mark here lets a test see just
  // its own drawing.
  void SetUp() override {
    SetGraphicsMode();
    TakeDirtyRect();
  }
};

// ---- Palette --------------------------------------------------------------------------

TEST_F(Graphics, ModeLoadsTheStandardColours) {
  const int expected[16] = {0x000, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xCCC,
                            0x777, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF};
  // SetUp has already loaded the standard colours, so one entry is altered first; otherwise a mode
  // change that left the palette alone would pass.
  SetPaletteEntry(4, 0x123);
  SetGraphicsMode();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteEntry(i), expected[i]) << "entry " << i;
}

TEST_F(Graphics, PaletteEntryTakesTwelveBitCodes) {
  SetPaletteEntry(3, 0x123);
  EXPECT_EQ(PaletteEntry(3), 0x123);
  SetPaletteEntry(3 + 16, 0x1456);  // folded entry, code kept to 12 bits
  EXPECT_EQ(PaletteEntry(3), 0x456);
}

TEST_F(Graphics, ModeClearsTheFrameAndPen) {
  FillBox(0, 0, 639, 399, 9);
  SetGraphicsMode();
  EXPECT_TRUE(Inked().empty());
  EXPECT_EQ(PenX(), 0);
  EXPECT_EQ(PenY(), 0);
}

// ---- Rounding and points --------------------------------------------------------------

TEST_F(Graphics, RealCoordinatesRoundHalvesToEven) {
  // Halves go to the even neighbour: 174.5 gives 174 but 175.5 gives 176, and -0.5 gives 0, which
  // is still on the screen. The same value serves as x and y, so it has to stay below 400.
  struct Row {
    float In;
    int Out;
  } rows[] = {
      {174.5f, 174}, {175.5f, 176}, {2.5f, 2},     {3.5f, 4},     {174.275f, 174},
      {0.49f, 0},    {0.51f, 1},    {-0.5f, 0},    {398.9f, 399}, {260.0f, 260},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.In);
    SetGraphicsMode();
    PlotPoint(r.In, r.In, 15);
    EXPECT_EQ(PenX(), r.Out);
    EXPECT_EQ(PenY(), r.Out);
    EXPECT_EQ(Inked(), (PixelSet{{r.Out, r.Out}}));
  }
}

TEST_F(Graphics, ColourNumbersFoldIntoSixteen) {
  struct Row {
    int In, Out;
  } rows[] = {{0, 0}, {15, 15}, {16, 0}, {17, 1}, {-1, 15}, {255, 15}, {-32768, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.In);
    // Colour 3 is none of the expected results, so a PlotPoint that did nothing would be noticed
    // even where 0 is expected.
    PlotPoint(5, 5, 3);
    PlotPoint(5, 5, r.In);
    EXPECT_EQ(PixelAt(5, 5), r.Out);
  }
}

TEST_F(Graphics, OffScreenPointsDropButMoveThePen) {
  // 639.5 belongs here because it rounds to the even 640, one column past the right edge.
  struct Row {
    float X, Y;
  } rows[] = {{-1, 0}, {640, 0}, {0, -1}, {0, 400}, {639.5f, 10}, {-1e9f, 5e9f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X << "," << r.Y);
    PlotPoint(r.X, r.Y, 15);
    EXPECT_TRUE(Inked().empty());
    // For the huge coordinates only the absence of ink is checked, not where the pen ends up.
    if (std::fabs(r.X) < 1e6f) {
      EXPECT_EQ(PenX(), std::nearbyint(r.X));
    }
  }
  EXPECT_EQ(PixelAt(-1, 0), -1);
  EXPECT_EQ(PixelAt(0, 400), -1);
}

TEST_F(Graphics, NaNCoordinatesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PlotPoint(nan, 10, 15);
  DrawLine(nan, nan, 10, 10, 15);
  FillBox(nan, 0, 10, 10, 15);
  // The limit leaves room for NaN being taken as 0: point, line and box would then all lie within
  // (0,0)-(10,10), which is 121 pixels.
  EXPECT_TRUE(Inked().size() <= 11u * 11u);  // whatever it does, it stays in the frame
}

// ---- Lines ----------------------------------------------------------------------------

TEST_F(Graphics, LinesDrawBothEndPixels) {
  // The ends of a line may not be swapped inside DrawLine. Between (0,0) and (4,1) the ideal line
  // is half way between rows at x = 2, and the pixel there is in row 0 when drawn from the left
  // but in row 1 when drawn from the right.
  struct Row {
    int X1, Y1, X2, Y2;
    PixelSet Expected;
  } rows[] = {
      {3, 4, 3, 4, {{3, 4}}},
      {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {6, 5, 2, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {7, 1, 7, 4, {{7, 1}, {7, 2}, {7, 3}, {7, 4}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      // A tie (the ideal line passes exactly between two rows) keeps the current row.
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X1 << "," << r.Y1 << " - " << r.X2 << "," << r.Y2);
    SetGraphicsMode();
    DrawLine(r.X1, r.Y1, r.X2, r.Y2, 12);
    EXPECT_EQ(Show(Inked()), Show(r.Expected));
    EXPECT_EQ(PenX(), r.X2);
    EXPECT_EQ(PenY(), r.Y2);
    EXPECT_EQ(PixelAt(r.X1, r.Y1), 12);
  }
}

TEST_F(Graphics, LinesRoundTheirEndpoints) {
  // The ends round to (10,4) and (13,4), so a slightly sloping line becomes a plain row of four
  // pixels.
  DrawLine(10.5f, 3.5f, 13.4f, 3.6f, 1);
  EXPECT_EQ(Show(Inked()), Show({{10, 4}, {11, 4}, {12, 4}, {13, 4}}));
  EXPECT_EQ(PenX(), 13);
  EXPECT_EQ(PenY(), 4);
}

TEST_F(Graphics, ClippedLinesKeepTheirPixelsAndMoveThePen) {
  // The rows include a line wholly left of the screen, which must leave no ink, and one starting
  // at (639,399) and heading outwards, of which the first pixel alone is visible. The pen must
  // still reach the unclipped end each time.
  struct Row {
    int X1, Y1, X2, Y2;
  } rows[] = {
      {-100, 10, 100, 10},  {700, -50, -30, 420}, {-5, -5, -50, 700},
      {320, -1000, 321, 1400}, {-3000, 399, 3000, 0}, {639, 399, 2000, 1800},
      {-7, 3, 5, 100},     {650, 20, 630, 410},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X1 << "," << r.Y1 << " - " << r.X2 << "," << r.Y2);
    SetGraphicsMode();
    DrawLine(r.X1, r.Y1, r.X2, r.Y2, 15);
    EXPECT_EQ(Inked(), ReferenceLine(r.X1, r.Y1, r.X2, r.Y2));
    EXPECT_EQ(PenX(), r.X2);
    EXPECT_EQ(PenY(), r.Y2);
  }
}

TEST_F(Graphics, RandomLinesMatchTheReferenceWalk) {
  std::mt19937 rng(7);
  // The ranges reach far past the frame on all sides, giving lines that are cut at one end, at
  // both or not visible at all. The expected pixels are computed for each line, so other random
  // values would serve as well.
  std::uniform_int_distribution<int> xs(-1500, 2100), ys(-1200, 1600);
  for (int n = 0; n < 300; ++n) {
    const int x1 = xs(rng), y1 = ys(rng), x2 = xs(rng), y2 = ys(rng);
    SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " - " << x2 << "," << y2);
    SetGraphicsMode();
    DrawLine(x1, y1, x2, y2, 15);
    ASSERT_EQ(Inked(), ReferenceLine(x1, y1, x2, y2));
  }
}

TEST_F(Graphics, HugeLinesStillDrawTheirVisiblePart) {
  // Each axis spans 2,000,000,000, which fits 32 signed bits, but twice that, as the decision term
  // needs, does not. The diagonal is written out below because the reference would take two
  // billion steps.
  DrawLine(-1e9f, -1e9f, 1e9f, 1e9f, 15);
  PixelSet diagonal;
  for (int i = 0; i < ScreenHeight; ++i) diagonal.insert({i, i});
  EXPECT_EQ(Inked(), diagonal);
}

// ---- Boxes ----------------------------------------------------------------------------

TEST_F(Graphics, BoxesIncludeBothCornersInAnyOrder) {
  struct Row {
    float X1, Y1, X2, Y2;
  } rows[] = {{10, 20, 15, 24}, {15, 24, 10, 20}, {15, 20, 10, 24}, {10, 24, 15, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.X1 << "," << r.Y1 << " - " << r.X2 << "," << r.Y2);
    SetGraphicsMode();
    DrawBox(r.X1, r.Y1, r.X2, r.Y2, 5);
    PixelSet outline;
    for (int y = 20; y <= 24; ++y)
      for (int x = 10; x <= 15; ++x)
        if (x == 10 || x == 15 || y == 20 || y == 24) outline.insert({x, y});
    EXPECT_EQ(Show(Inked()), Show(outline));
    // The pen goes to the second corner as the caller gave it, not to the lower right one, even
    // though the pixels are the same for all four orders.
    EXPECT_EQ(PenX(), r.X2);
    EXPECT_EQ(PenY(), r.Y2);

    SetGraphicsMode();
    FillBox(r.X1, r.Y1, r.X2, r.Y2, 5);
    PixelSet filled;
    for (int y = 20; y <= 24; ++y)
      for (int x = 10; x <= 15; ++x) filled.insert({x, y});
    EXPECT_EQ(Show(Inked()), Show(filled));
    EXPECT_EQ(PixelAt(12, 22), 5);
    EXPECT_EQ(PenX(), r.X2);
    EXPECT_EQ(PenY(), r.Y2);
  }
}

TEST_F(Graphics, BoxesClipAtTheScreenEdges) {
  FillBox(-10, -10, 5, 3, 2);
  PixelSet filled;
  for (int y = 0; y <= 3; ++y)
    for (int x = 0; x <= 5; ++x) filled.insert({x, y});
  EXPECT_EQ(Inked(), filled);
  EXPECT_EQ(PenX(), 5);

  SetGraphicsMode();
  DrawBox(-10, -10, 5, 3, 2);  // top and left edges lie off the screen
  // Clipping must not pull the missing edges inwards: row 0 and column 0 stay empty except where
  // the right and bottom edges meet them.
  PixelSet outline;
  for (int x = 0; x <= 5; ++x) outline.insert({x, 3});
  for (int y = 0; y <= 3; ++y) outline.insert({5, y});
  EXPECT_EQ(Inked(), outline);

  SetGraphicsMode();
  FillBox(-5, -5, 700, 500, 11);
  EXPECT_EQ(Inked().size(), size_t{ScreenWidth} * ScreenHeight);
  EXPECT_EQ(PixelAt(639, 399), 11);
  // The pen keeps the corner that was asked for, 700 and 500, although the filled area ended at
  // 639 and 399.
  EXPECT_EQ(PenX(), 700);
  EXPECT_EQ(PenY(), 500);

  SetGraphicsMode();
  // Both boxes miss by a single column: the first starts at 640, the second has its right edge at
  // -1.
  FillBox(640, 0, 700, 399, 11);
  DrawBox(-20, -20, -1, 399, 11);
  EXPECT_TRUE(Inked().empty());
}

// ---- Circle and flood fill ------------------------------------------------------------

TEST_F(Graphics, CircleIsASymmetricRingOfRadiusEight) {
  DrawCircle(100, 100, 8, 4);
  const PixelSet ring = Inked();
  EXPECT_EQ(PenX(), 100);
  EXPECT_EQ(PenY(), 100);
  for (auto [x, y] : ring) {
    const int dx = x - 100, dy = y - 100;
    // Mirroring in x and swapping the axes together generate all eight symmetries of the circle,
    // so these two checks on every pixel are enough.
    EXPECT_TRUE(ring.count({100 - dx, 100 + dy}) && ring.count({100 + dy, 100 + dx}))
        << "asymmetric at " << x << "," << y;
    const double d = std::sqrt(double(dx * dx + dy * dy));
    EXPECT_NEAR(d, 8.0, 0.6) << x << "," << y;
  }
  for (Pixel p : {Pixel{92, 100}, Pixel{108, 100}, Pixel{100, 92}, Pixel{100, 108}})
    EXPECT_TRUE(ring.count(p)) << p.first << "," << p.second;
  EXPECT_EQ(ring.begin()->first, 92);
  EXPECT_EQ(ring.rbegin()->first, 108);
}

TEST_F(Graphics, FloodFillInsideTheCircleFillsItAndStopsAtTheRing) {
  DrawCircle(100, 100, 8, 4);
  const PixelSet ring = Inked();
  FloodFill(100, 100, 12, 4);
  EXPECT_EQ(PenX(), 100);
  int inside = 0;
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const int p = PixelAt(x, y);
      const int dx = x - 100, dy = y - 100;
      // Pixels fall into zones: the ring keeps 4, anything nearer than 7 must be filled, anything
      // beyond 9 must be empty. Between them either is accepted; the offset (5,5), for example,
      // has a squared distance of 50, neither below 49 nor above 81.
      if (ring.count({x, y})) {
        EXPECT_EQ(p, 4) << x << "," << y;
      } else if (dx * dx + dy * dy < 7 * 7) {
        EXPECT_EQ(p, 12) << "not filled at " << x << "," << y;
        ++inside;
      } else if (dx * dx + dy * dy > 9 * 9) {
        EXPECT_EQ(p, 0) << "leaked to " << x << "," << y;
      } else if (p == 12) {
        ++inside;
      }
    }
  // Every filled pixel has only fill or ring pixels as 4-neighbours: the fill is complete.
  for (int y = 85; y <= 115; ++y)
    for (int x = 85; x <= 115; ++x)
      if (PixelAt(x, y) == 12) {
        for (Pixel n : {Pixel{x + 1, y}, Pixel{x - 1, y}, Pixel{x, y + 1}, Pixel{x, y - 1}})
          EXPECT_NE(PixelAt(n.first, n.second), 0) << "hole beside " << x << "," << y;
      }
  // 145 pixels lie nearer than 7 to the centre, so passing 150 takes at least six filled pixels
  // from the zone between them and the ring as well.
  EXPECT_GT(inside, 150);
}

TEST_F(Graphics, CircleAtTheEdgeIsClipped) {
  DrawCircle(0, 0, 8, 4);
  const PixelSet ring = Inked();
  EXPECT_TRUE(ring.count({8, 0}));
  EXPECT_TRUE(ring.count({0, 8}));
  for (auto [x, y] : ring) EXPECT_LE(x * x + y * y, 9 * 9);
  // The quarter ring encloses this corner only together with the screen edges, so the fill has to
  // stop at both.
  FloodFill(1, 1, 12, 4);
  EXPECT_EQ(PixelAt(20, 20), 0);
  EXPECT_EQ(PixelAt(2, 2), 12);
}

TEST_F(Graphics, FloodFillDoesNotCrossADiagonalLine) {
  DrawLine(0, 60, 60, 0, 3);  // 8-connected only: diagonal steps
  // The fill may spread only to the four direct neighbours. Stepping diagonally it could pass from
  // (29,30) to (30,31) between two line pixels and reach the other side, where (40,40) lies.
  FloodFill(5, 5, 9, 3);
  EXPECT_EQ(PixelAt(10, 10), 9);
  EXPECT_EQ(PixelAt(40, 40), 0);
  EXPECT_EQ(PixelAt(600, 300), 0);
}

TEST_F(Graphics, FloodFillLeaksThroughAGapAndStopsAtScreenEdges) {
  DrawBox(100, 100, 200, 150, 3);
  PlotPoint(150, 100, 0);  // one-pixel gap in the top edge
  FloodFill(150, 120, 9, 3);
  EXPECT_EQ(PixelAt(0, 0), 9);
  EXPECT_EQ(PixelAt(639, 399), 9);
  EXPECT_EQ(PixelAt(100, 100), 3);
}

TEST_F(Graphics, FloodFillOfAnEmptyScreenFillsEveryPixel) {
  // Border colour 15 occurs nowhere on the cleared screen, so nothing but the screen edges limits
  // the fill.
  FloodFill(320, 200, 6, 15);
  EXPECT_EQ(Inked().size(), size_t{ScreenWidth} * ScreenHeight);
}

TEST_F(Graphics, FloodFillStartingOnBorderFillOrOffScreenDoesNothing) {
  DrawBox(10, 10, 20, 20, 3);
  FloodFill(10, 15, 9, 3);   // on the border
  FloodFill(-1, 15, 9, 3);   // off the screen
  FloodFill(15, 400, 9, 3);
  // One pixel inside the box and one outside are tested, so a fill that started from the border in
  // either direction would show.
  EXPECT_EQ(PixelAt(15, 15), 0);
  EXPECT_EQ(PixelAt(0, 0), 0);
  FillBox(30, 30, 40, 40, 9);
  FloodFill(35, 35, 9, 3);  // already the fill colour
  EXPECT_EQ(PixelAt(50, 50), 0);
}

TEST_F(Graphics, FloodFillMatchesA4ConnectedSearchOnRandomObstacles) {
  struct Row {
    unsigned Seed;
    int Percent;  // border density
  } rows[] = {{1, 30}, {2, 40}, {3, 45}, {4, 55}, {5, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "seed " << r.Seed << " density " << r.Percent);
    SetGraphicsMode();
    std::mt19937 rng(r.Seed);
    std::uniform_int_distribution<int> pct(0, 99), other(0, 15);
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) {
        const int roll = pct(rng);
        const int c = other(rng);
        // Obstacles in the border colour 3, the rest scattered colours (never the fill 9).
        PlotPoint(x, y, roll < r.Percent ? 3 : (c == 3 || c == 9 ? 0 : c));
      }
    // Clears the start pixel, since a random obstacle there would make the fill do nothing and the
    // row prove little.
    PlotPoint(320, 200, 0);
    // Copied before the fill, because the search below needs the same starting picture and changes
    // its copy as it goes.
    std::vector<uint8_t> expected(GraphicsPixels(), GraphicsPixels() + ScreenWidth * ScreenHeight);
    std::queue<Pixel> todo;
    auto visit = [&](int x, int y) {
      if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
      uint8_t& p = expected[y * ScreenWidth + x];
      // Colour 9 never occurs in the pattern, so finding it means the pixel was already visited.
      // It is set before queueing, so each pixel enters the queue once at most.
      if (p == 3 || p == 9) return;
      p = 9;
      todo.push({x, y});
    };
    visit(320, 200);
    while (!todo.empty()) {
      auto [x, y] = todo.front();
      todo.pop();
      visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    FloodFill(320, 200, 9, 3);
    const std::vector<uint8_t> got(GraphicsPixels(), GraphicsPixels() + ScreenWidth * ScreenHeight);
    // Compares colours over the whole frame, so the scattered pixels that the fill could not reach
    // must keep theirs.
    ASSERT_TRUE(got == expected);
  }
}

// ---- Strokes --------------------------------------------------------------------------

TEST_F(Graphics, StrokeCommands) {
  // The rows fix the stroke language: U, D, L and R move straight, E, F, G and H diagonally from
  // up-right clockwise to up-left. A missing count means 1, and 0 still draws the pen's pixel.
  // Blanks and tabs are skipped even inside a number, so "R1 2" moves 12. Case does not matter,
  // and unknown characters are passed over. B makes the next movement invisible, while C sets the
  // colour.
  struct Row {
    const char* Commands;
    PixelSet Expected;  // drawn from the pen at (10, 10)
    int PenX, PenY;
  } rows[] = {
      {"", {}, 10, 10},
      {"R0", {{10, 10}}, 10, 10},
      {"EUEU", {{10, 10}, {11, 9}, {11, 8}, {12, 7}, {12, 6}}, 12, 6},
      {"BRR9", {{11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {16, 10}, {17, 10},
                {18, 10}, {19, 10}, {20, 10}}, 20, 10},
      {"R2BU", {{10, 10}, {11, 10}, {12, 10}}, 12, 9},
      {"r2 d 3", {{10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}, {12, 13}}, 12, 13},
      {"\tL\t2 ", {{8, 10}, {9, 10}, {10, 10}}, 8, 10},
      {"BBR3R1", {{13, 10}, {14, 10}}, 14, 10},  // the prefix covers one movement only
      {"BR3 R1", {{13, 10}, {14, 10}}, 14, 10},
      {"b3d1", {}, 10, 11},  // a stray digit after B does not use up the prefix
      {"X R2 ?", {{10, 10}, {11, 10}, {12, 10}}, 12, 10},
      {"R1 2", {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {16, 10},
                {17, 10}, {18, 10}, {19, 10}, {20, 10}, {21, 10}, {22, 10}}, 22, 10},
      {"F2G2H2E2", {{10, 10}, {11, 11}, {12, 12}, {11, 13}, {10, 14}, {9, 13}, {8, 12},
                    {9, 11}}, 10, 10},
      {"ULDR", {{10, 10}, {10, 9}, {9, 9}, {9, 10}}, 10, 10},
      {"BH3G1", {{7, 7}, {6, 8}}, 6, 8},
      {"BE2bF2", {}, 14, 10},
      {"BC 2R1", {}, 11, 10},  // a colour change in between leaves the prefix for the move
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Commands);
    SetGraphicsMode();
    // Plotting in colour 0 on the empty screen places the pen without leaving ink, so the expected
    // sets hold stroke pixels only.
    PlotPoint(10, 10, 0);
    DrawStrokes(r.Commands);
    EXPECT_EQ(Show(Inked()), Show(r.Expected));
    EXPECT_EQ(PenX(), r.PenX);
    EXPECT_EQ(PenY(), r.PenY);
  }
}

TEST_F(Graphics, StrokeColourCommand) {
  // Colours fold as elsewhere, so 20 gives 4. In the row with BR1 the move to (11,10) draws
  // nothing, and R0 then colours that one pixel with 2.
  struct Row {
    const char* Commands;
    int Colour;  // of the pixel at (11, 10) after drawing from (10, 10)
  } rows[] = {
      {"C 15R1", 15}, {"C15R1", 15}, {"c 3 r1", 3}, {"C 20R1", 4},
      {"C5R1C 12R1", 12}, {"C 9 BR1 C 2 R0", 2}, {"C\t1\t4R1", 14},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Commands);
    SetGraphicsMode();
    PlotPoint(10, 10, 0);
    DrawStrokes(r.Commands);
    EXPECT_EQ(PixelAt(11, 10), r.Colour);
  }
  SetGraphicsMode();
  PlotPoint(10, 10, 0);
  DrawStrokes("C5R1C 12R1");
  // The second movement draws its starting pixel again, so (11,10) turns to 12 and only (10,10)
  // still shows colour 5.
  EXPECT_EQ(PixelAt(10, 10), 5);
  EXPECT_EQ(PixelAt(12, 10), 12);
}

TEST_F(Graphics, SetStrokeColourIsUsedByTheNextStrokes) {
  SetStrokeColour(10);
  // Placing the pen in colour 0 must not disturb the stroke colour, which is still expected to be
  // 10 below.
  PlotPoint(3, 3, 0);
  DrawStrokes("R1");
  EXPECT_EQ(PixelAt(4, 3), 10);
  SetStrokeColour(33);
  DrawStrokes("R1");
  EXPECT_EQ(PixelAt(5, 3), 1);
}

TEST_F(Graphics, StrokesClipAndThePenLeavesTheScreen) {
  PlotPoint(637, 10, 0);
  DrawStrokes("C 15R5");
  EXPECT_EQ(Show(Inked()), Show({{637, 10}, {638, 10}, {639, 10}}));
  EXPECT_EQ(PenX(), 642);
  // From 642 the hidden move leads to 652, D2 goes down to row 12 and L15 back to 637, so a stroke
  // that begins off the screen must reappear in columns 639 to 637.
  DrawStrokes("BR10D2L15");
  EXPECT_EQ(PenX(), 637);
  EXPECT_EQ(PenY(), 12);
  EXPECT_EQ(PixelAt(639, 12), 15);
  EXPECT_EQ(PixelAt(637, 12), 15);

  SetGraphicsMode();
  PlotPoint(5, 5, 0);
  DrawStrokes("C 15L99999999999999R2");  // an absurd count saturates without harm
  // The count is too large for 32 bits and has to be limited, not wrapped round to some small or
  // positive value. The final R2 moves the pen back by just two.
  EXPECT_LT(PenX(), -1000000);
  EXPECT_EQ(PixelAt(0, 5), 15);
  EXPECT_EQ(PixelAt(5, 5), 15);
}

// ---- Dirty rectangle ------------------------------------------------------------------

struct Rect {
  int X0, Y0, X1, Y1;
  bool operator==(const Rect&) const = default;
};
// Turns every empty result into the single value (0,0)-(-1,-1), so that tests can compare with
// Nothing whatever numbers an empty DirtyRect holds.
Rect Take() {
  const DirtyRect d = TakeDirtyRect();
  if (d.Empty()) return {0, 0, -1, -1};
  return {d.X0, d.Y0, d.X1, d.Y1};
}
// GoogleTest uses this operator to print a failed comparison; it finds it because it stands in the
// same namespace as Rect.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.X0 << "," << r.Y0 << ")-(" << r.X1 << "," << r.Y1 << ")";
}
constexpr Rect Nothing{0, 0, -1, -1};
constexpr Rect Whole{0, 0, ScreenWidth - 1, ScreenHeight - 1};

TEST_F(Graphics, DirtyRectangleBoundsWhatChanged) {
  // The expected rectangles follow the pixels really altered, not the arguments. The clipped line
  // from (-100,10) to (100,12) is half way at x = 0, so its rectangle starts in row 11. In the
  // strokes row, R5 covers columns 10 to 15 of row 10, and after the hidden move L2 draws in row
  // 19.
  struct Row {
    const char* Name;
    void (*Draw)();
    Rect Expected;
  } rows[] = {
      {"nothing", [] {}, Nothing},
      {"one point", [] { PlotPoint(5, 6, 1); }, {5, 6, 5, 6}},
      {"two points", [] { PlotPoint(5, 6, 1); PlotPoint(30, 2, 1); }, {5, 2, 30, 6}},
      {"point in the colour already there", [] { PlotPoint(5, 6, 0); }, Nothing},
      {"off-screen drawing",
       [] {
         // The order matters at the end: strokes begin at the pen, which the circle leaves at its
         // centre (-20,-20). The hidden move goes to -70 and R20 draws as far as -50, still off
         // the screen.
         PlotPoint(-1, 5, 1);
         DrawLine(-10, -10, -10, 500, 1);
         FillBox(700, 0, 800, 399, 1);
         DrawCircle(-20, -20, 8, 1);
         DrawStrokes("BM BL50 R20");
       },
       Nothing},
      {"clipped line", [] { DrawLine(-100, 10, 100, 12, 1); }, {0, 11, 100, 12}},
      {"clipped box", [] { FillBox(600, 390, 700, 500, 1); }, {600, 390, 639, 399}},
      {"outline", [] { DrawBox(10, 20, 30, 40, 1); }, {10, 20, 30, 40}},
      {"circle", [] { DrawCircle(50, 50, 8, 1); }, {42, 42, 58, 58}},
      {"strokes", [] { PlotPoint(10, 10, 0); DrawStrokes("C 1R5BD9L2"); }, {10, 10, 15, 19}},
      {"palette change", [] { SetPaletteEntry(2, 0x123); }, Whole},
      {"graphics mode", [] { SetGraphicsMode(); }, Whole},
      {"mark clipped", [] { MarkDirty(-5, -5, 3, 3); }, {0, 0, 3, 3}},
      {"mark reversed", [] { MarkDirty(9, 8, 4, 2); }, {4, 2, 9, 8}},
      {"mark off-screen", [] { MarkDirty(640, 0, 700, 10); }, Nothing},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    SetGraphicsMode();
    TakeDirtyRect();
    r.Draw();
    EXPECT_EQ(Take(), r.Expected);
    EXPECT_EQ(Take(), Nothing);  // taking empties it
  }
}

TEST_F(Graphics, ClearScreenDirtiesOnlyWhatWasDrawn) {
  FillBox(100, 100, 120, 130, 3);
  PlotPoint(5, 300, 3);
  TakeDirtyRect();
  ClearScreen();
  // One rectangle has to hold both the box and the single point at (5,300), hence column 5 on the
  // left and row 300 at the bottom. The second clear finds nothing left to change.
  EXPECT_EQ(Take(), (Rect{5, 100, 120, 300}));
  EXPECT_TRUE(Inked().empty());
  ClearScreen();
  EXPECT_EQ(Take(), Nothing);
}

TEST_F(Graphics, RefillingPartOfABoxDirtiesOnlyTheChangedSpan) {
  FillBox(0, 0, 639, 399, 6);
  TakeDirtyRect();
  PlotPoint(200, 50, 1);
  PlotPoint(260, 70, 1);
  // Drops the marks made by plotting the two points; the refill must find again by itself that
  // only these pixels differ from colour 6.
  TakeDirtyRect();
  FillBox(0, 0, 639, 399, 6);
  EXPECT_EQ(Take(), (Rect{200, 50, 260, 70}));
}

}  // namespace
