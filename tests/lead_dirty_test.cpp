/*
 * Checks the record of changed screen areas that drawing leaves for the next present. Each test
 * sets graphics mode, empties the record, draws, and then takes the rectangles, which must be few
 * and small yet cover each changed pixel. Taking them also clears them, so a test has to collect
 * its result in one call.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/graphics.h"

namespace {

// Both corners belong to the rectangle, hence the + 1 in the area sum below.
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
  // Allows exactly the two shapes' own boxes, 55 + 1824 = 1879 pixels. One box around both would
  // be 531 x 89 = 47259.
  EXPECT_LT(area, 11 * 5 + 57 * 32 + 1);
  EXPECT_EQ(TakeDirtyRects(rects, MaxDirtyRects), 0);  // taken
}

TEST(DirtyRects, EveryChangedPixelIsInsideSomeRectangle) {
  // A fixed seed, so a failing round repeats on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    SetGraphicsMode();
    TakeDirtyRect();
    std::vector<uint8_t> before(GraphicsPixels(), GraphicsPixels() + ScreenWidth * ScreenHeight);
    const int shapes = 1 + static_cast<int>(random() % 30);
    for (int s = 0; s < shapes; ++s) {
      // Starts at -30, so some shapes lie partly or wholly off the screen and clipping is covered
      // too.
      const float x = static_cast<float>(random() % 700) - 30, y = static_cast<float>(random() % 460) - 30;
      if (random() % 2) DrawLine(x, y, x + static_cast<float>(random() % 40), y + static_cast<float>(random() % 40), 1 + s % 15);
      else PlotPoint(x, y, 1 + s % 15);
    }
    DirtyRect rects[MaxDirtyRects];
    const int n = TakeDirtyRects(rects, MaxDirtyRects);
    ASSERT_LE(n, MaxDirtyRects);
    const uint8_t* after = GraphicsPixels();
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) {
        if (after[y * ScreenWidth + x] == before[y * ScreenWidth + x]) continue;
        bool covered = false;
        for (int i = 0; i < n && !covered; ++i) covered = Inside(rects[i], x, y);
        ASSERT_TRUE(covered) << x << "," << y;
      }
  }
}

TEST(DirtyRects, APaletteChangeSendsTheWholeScreenOnce) {
  SetGraphicsMode();
  TakeDirtyRect();
  PlotPoint(3, 3, 5);
  // The point's small rectangle must be absorbed: one rectangle comes back, not two.
  SetPaletteEntry(6, 0x440);
  DirtyRect rects[MaxDirtyRects];
  ASSERT_EQ(TakeDirtyRects(rects, MaxDirtyRects), 1);
  EXPECT_EQ(rects[0].X0, 0);
  EXPECT_EQ(rects[0].Y1, ScreenHeight - 1);
}

}  // namespace
