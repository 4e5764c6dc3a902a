/*
 * Draws shapes and then checks which areas of the screen are reported as changed, either as a
 * short list from TakeDirtyRects or as one bounding box from TakeDirtyRect. Entering graphics mode
 * marks the whole screen, so each test takes that mark away before the drawing it measures. Taking
 * also empties the record, which lets a test separate its preparation from the call it checks.
 * Rectangles are inclusive at both ends, hence the + 1 in widths and heights.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/screen/graphics.h"

namespace {

bool Inside(const DirtyRect& r, int x, int y) { return x >= r.X0 && x <= r.X1 && y >= r.Y0 && y <= r.Y1; }

TEST(DirtyRects, FarApartChangesStaySeparateAndSmall) {
  SetGraphicsMode();
  TakeDirtyRect();
  DrawLine(70, 100, 80, 104, 12);     // a curve segment in the graph
  FillBox(544, 16, 600, 47, 14);      // the panel's temperature display
  DirtyRect rects[MaxDirtyRects];
  const int n = TakeDirtyRects(rects, MaxDirtyRects);
  ASSERT_EQ(n, 2);
  int64_t area = 0;
  for (int i = 0; i < n; ++i) area += int64_t{rects[i].X1 - rects[i].X0 + 1} * (rects[i].Y1 - rects[i].Y0 + 1);
  // The segment's bounding box is 11 by 5, the panel's 57 by 32, so the sum may reach 55 + 1824 =
  // 1879. One rectangle around both would be 531 by 89, or 47259 pixels.
  EXPECT_LT(area, 11 * 5 + 57 * 32 + 1);
  EXPECT_EQ(TakeDirtyRects(rects, MaxDirtyRects), 0);  // taken
}

TEST(DirtyRects, EveryChangedPixelIsInsideSomeRectangle) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    SetGraphicsMode();
    TakeDirtyRect();
    std::vector<uint8_t> before(GraphicsPixels(), GraphicsPixels() + ScreenWidth * ScreenHeight);
    const int shapes = 1 + static_cast<int>(random() % 30);
    for (int s = 0; s < shapes; ++s) {
      // Start points run from -30 to 669 and from -30 to 429, so shapes also begin beyond each
      // screen edge.
      const float x = static_cast<float>(random() % 700) - 30, y = static_cast<float>(random() % 460) - 30;
      const float w = static_cast<float>(random() % 60), h = static_cast<float>(random() % 60);
      const int colour = 1 + s % 15;
      switch (random() % 7) {
        case 0: DrawLine(x, y, x + w, y + h, colour); break;
        case 1: DrawLine(x, y, x + w, y, colour); break;   // a row
        case 2: DrawLine(x, y, x, y + h, colour); break;   // a column
        case 3: FillBox(x, y, x + w, y + h, colour); break;
        case 4: DrawBox(x, y, x + w, y + h, colour); break;
        case 5: DrawCircle(x, y, 8, colour); break;
        default: PlotPoint(x, y, colour); break;
      }
    }
    for (int f = 0; f < 3; ++f) {  // fills into whatever the shapes enclosed
      FloodFill(static_cast<float>(random() % 640), static_cast<float>(random() % 400), 1 + f, 1 + static_cast<int>(random() % 15));
    }
    DirtyRect rects[MaxDirtyRects];
    const int n = TakeDirtyRects(rects, MaxDirtyRects);
    ASSERT_LE(n, MaxDirtyRects);
    const uint8_t* after = GraphicsPixels();
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) {
        // Only the net difference counts: a pixel drawn over and ending in its old colour needs no
        // cover. A rectangle larger than necessary passes here too.
        if (after[y * ScreenWidth + x] == before[y * ScreenWidth + x]) continue;
        bool covered = false;
        for (int i = 0; i < n && !covered; ++i) covered = Inside(rects[i], x, y);
        ASSERT_TRUE(covered) << x << "," << y;
      }
  }
}

// A filled box over rows that already hold its colour here and there: every pixel gets the
// colour and the dirty rectangle is exactly the box of the pixels that were different, for
// differences at every place within and across runs of eight.
TEST(DirtyRects, FilledBoxMarksExactlyWhatChanged) {
  struct Case {
    int From, To;  // columns of the box
    std::vector<int> Different;  // columns not yet in the box's colour
  };
  const Case cases[] = {
      {0, 639, {0}},           {0, 639, {639}},         {0, 639, {7, 8}},
      {3, 40, {3, 40}},        {3, 40, {11, 12, 13}},   {100, 107, {104}},
      {100, 108, {108}},       {100, 100, {100}},       {5, 300, {6, 299}},
      {5, 300, {}},            {16, 31, {23}},          {17, 33, {17, 24, 25, 33}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.From << ".." << c.To);
    SetGraphicsMode();
    FillBox(0, 10, ScreenWidth - 1, 12, 9);
    for (int x : c.Different) PlotPoint(static_cast<float>(x), 11, 4);
    // Taken after the odd pixels are plotted, so that only the second box can mark anything.
    TakeDirtyRect();
    FillBox(static_cast<float>(c.From), 10, static_cast<float>(c.To), 12, 9);
    for (int x = c.From; x <= c.To; ++x) ASSERT_EQ(GraphicsPixels()[11 * ScreenWidth + x], 9) << x;
    const DirtyRect r = TakeDirtyRect();
    if (c.Different.empty()) {
      EXPECT_TRUE(r.Empty());
      continue;
    }
    // The first and last list entries are the extremes only while each list in the table is in
    // ascending order.
    EXPECT_EQ(r.X0, c.Different.front());
    EXPECT_EQ(r.X1, c.Different.back());
    EXPECT_EQ(r.Y0, 11);
    EXPECT_EQ(r.Y1, 11);
  }
}

TEST(DirtyRects, APaletteChangeSendsTheWholeScreenOnce) {
  SetGraphicsMode();
  TakeDirtyRect();
  PlotPoint(3, 3, 5);
  // The point's own small rectangle must be absorbed by the full-screen mark, leaving one
  // rectangle and not two.
  SetPaletteEntry(6, 0x440);
  DirtyRect rects[MaxDirtyRects];
  ASSERT_EQ(TakeDirtyRects(rects, MaxDirtyRects), 1);
  EXPECT_EQ(rects[0].X0, 0);
  EXPECT_EQ(rects[0].Y1, ScreenHeight - 1);
}

}  // namespace
