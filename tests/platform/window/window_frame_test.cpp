// The window backends' shared rules: where the picture goes in the window, and when a frame
// of timer changes goes out.
#include <gtest/gtest.h>

#include "platform/screen/graphics.h"
#include "platform/window/window_frame.h"

namespace {

TEST(FitPicture, LargestWholeScaleCentred) {
  const struct {
    int W, H;
    PictureFit Fit;
  } rows[] = {
      {640, 400, {1, 0, 0}},      {1280, 800, {2, 0, 0}},   {1400, 900, {2, 60, 50}},
      {1279, 800, {1, 319, 200}}, {1920, 1080, {2, 320, 140}}, {3840, 2160, {5, 320, 80}},
      {300, 200, {1, -170, -100}},  // smaller than the picture: scale 1, its middle in the middle
  };
  for (const auto& r : rows) {
    const PictureFit fit = FitPicture(r.W, r.H);
    EXPECT_EQ(fit.Scale, r.Fit.Scale) << r.W << " x " << r.H;
    EXPECT_EQ(fit.OffsetX, r.Fit.OffsetX) << r.W << " x " << r.H;
    EXPECT_EQ(fit.OffsetY, r.Fit.OffsetY) << r.W << " x " << r.H;
  }
}

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeDirtyRects(rects_, MaxDirtyRects);
    FrameShown(pacing_, 1000);  // a frame went out at 1000 ms; nothing since
  }
  FramePacing pacing_;
  DirtyRect rects_[MaxDirtyRects];
};

TEST_F(Pacing, TimerChangesWaitForTheFrameTime) {
  PlotPoint(10, 10, 3);
  EXPECT_EQ(TakeFrameRects(pacing_, 1050, rects_), 0);
  EXPECT_TRUE(pacing_.FramePending);
  // The wait is cut so the pending change shows at the latest one frame time late.
  EXPECT_EQ(WaitForFrame(pacing_, 1050, -1), 150);
  EXPECT_EQ(WaitForFrame(pacing_, 1050, 40), 40);
  ASSERT_EQ(TakeFrameRects(pacing_, 1100, rects_), 1);
  EXPECT_FALSE(pacing_.FramePending);
  EXPECT_EQ(rects_[0].X0, 10);
  EXPECT_EQ(rects_[0].Y1, 10);
}

TEST_F(Pacing, InputAndAFullRedrawShowAtOnce) {
  PlotPoint(20, 20, 3);
  pacing_.InputSinceFrame = true;
  EXPECT_EQ(TakeFrameRects(pacing_, 1001, rects_), 1);
  FrameShown(pacing_, 1001);
  pacing_.NeedsFullRedraw = true;
  ASSERT_EQ(TakeFrameRects(pacing_, 1002, rects_), 1);
  EXPECT_EQ(rects_[0].X1, ScreenWidth - 1);
  EXPECT_EQ(rects_[0].Y1, ScreenHeight - 1);
}

TEST_F(Pacing, NothingChangedNoFrame) {
  EXPECT_EQ(TakeFrameRects(pacing_, 5000, rects_), 0);
  EXPECT_FALSE(pacing_.FramePending);
  EXPECT_EQ(WaitForFrame(pacing_, 5000, -1), -1);
}

}  // namespace
