// The window backends' shared rules: where the picture goes in the window, how it is scaled
// there and mapped back for the mouse, and when a frame of timer changes goes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/textplane.h"
#include "platform/window/window_frame.h"

namespace {

TEST(FitPicture, LimitingSideFilledCentred) {
  const struct {
    int W, H;
    PictureFit Fit;  // Scale, OffsetX, OffsetY, Width, Height
  } rows[] = {
      {640, 400, {1, 0, 0, 640, 400}},        {1280, 800, {2, 0, 0, 1280, 800}},
      {2560, 1600, {4, 0, 0, 2560, 1600}},    {1024, 768, {1, 0, 64, 1024, 640}},
      {1366, 768, {1, 68, 0, 1229, 768}},     {1920, 1080, {2, 96, 0, 1728, 1080}},
      {1400, 900, {2, 0, 12, 1400, 875}},     {1279, 800, {1, 0, 0, 1279, 799}},
      {3840, 2160, {5, 192, 0, 3456, 2160}},  {300, 200, {1, 0, 6, 300, 188}},
  };
  for (const auto& r : rows) {
    const PictureFit fit = FitPicture(r.W, r.H);
    EXPECT_EQ(fit.Scale, r.Fit.Scale) << r.W << " x " << r.H;
    EXPECT_EQ(fit.OffsetX, r.Fit.OffsetX) << r.W << " x " << r.H;
    EXPECT_EQ(fit.OffsetY, r.Fit.OffsetY) << r.W << " x " << r.H;
    EXPECT_EQ(fit.Width, r.Fit.Width) << r.W << " x " << r.H;
    EXPECT_EQ(fit.Height, r.Fit.Height) << r.W << " x " << r.H;
  }
}

TEST(OpeningSize, WholeScaleElseTheLargestPictureThatFits) {
  const struct {
    int Scale, AreaW, AreaH, W, H;
  } rows[] = {
      {2, 1400, 870, 1280, 800},  // the asked scale fits
      {8, 1400, 870, 1280, 800},  // the largest whole number that fits
      {4, 2560, 1570, 1920, 1200},
      {2, 1366, 740, 1184, 740},  // not even 2 fits: the picture's height fills the area
      {2, 1024, 740, 1024, 640},
      {1, 1366, 740, 640, 400},   // scale 1 asked for
      {2, 600, 380, 640, 400},    // never below the screen
  };
  for (const auto& r : rows) {
    int w = 0, h = 0;
    OpeningSize(r.Scale, r.AreaW, r.AreaH, w, h);
    EXPECT_EQ(w, r.W) << r.Scale << " in " << r.AreaW << " x " << r.AreaH;
    EXPECT_EQ(h, r.H) << r.Scale << " in " << r.AreaW << " x " << r.AreaH;
  }
}

// The frame scaled into a window of w x h, kept whole here only to look at it.
struct Scaled {
  int W = 0, H = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * W + x]; }
};
Scaled* Target = nullptr;
void Keep(const uint32_t* pixels, int x, int y, int width, int height) {
  for (int row = 0; row < height; ++row)
    std::copy(pixels + static_cast<size_t>(row) * width, pixels + static_cast<size_t>(row + 1) * width,
              Target->Pixels.begin() + static_cast<size_t>(y + row) * Target->W + x);
}
Scaled ScaleWhole(const std::vector<uint32_t>& frame, int w, int h) {
  Scaled s;
  s.W = w;
  s.H = h;
  s.Pixels.assign(static_cast<size_t>(w) * h, 0xDEADBE);
  Target = &s;
  LayoutPicture(w, h);
  PutScaled(frame.data(), WindowRect{0, 0, w, h}, Keep);
  Target = nullptr;
  return s;
}

// A frame of 2 x 2 checks in two colours: an edge every second pixel, the worst case.
std::vector<uint32_t> Checks(uint32_t a, uint32_t b) {
  std::vector<uint32_t> frame(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) frame[static_cast<size_t>(y) * ScreenWidth + x] = ((x / 2 + y / 2) % 2) ? b : a;
  return frame;
}

TEST(PutScaled, WholeScaleCopiesEachPixelExactly) {
  const std::vector<uint32_t> frame = Checks(0xFF0000, 0x00FF00);
  for (const int scale : {1, 2, 3}) {
    const Scaled s = ScaleWhole(frame, ScreenWidth * scale, ScreenHeight * scale);
    for (int y = 0; y < s.H; ++y)
      for (int x = 0; x < s.W; ++x)
        ASSERT_EQ(s.At(x, y), frame[static_cast<size_t>(y / scale) * ScreenWidth + x / scale])
            << "scale " << scale << " at " << x << ", " << y;
  }
}

TEST(PutScaled, FractionalScaleMixesOnlyAtEdges) {
  const uint32_t a = 0xFF0000, b = 0x0000FF;
  const std::vector<uint32_t> frame = Checks(a, b);
  for (const auto& size : {std::pair{1024, 768}, std::pair{1366, 768}, std::pair{1920, 1080}, std::pair{700, 450}}) {
    const Scaled s = ScaleWhole(frame, size.first, size.second);
    const PictureFit& fit = CurrentPicture();
    int exact = 0, margin = 0;
    for (int y = 0; y < s.H; ++y)
      for (int x = 0; x < s.W; ++x) {
        const uint32_t p = s.At(x, y);
        if (p == 0xDEADBE) { ++margin; continue; }  // left to the backend
        if (p == a || p == b) { ++exact; continue; }
        // A mix of the two, never anything else: red and blue add up to one colour's worth.
        ASSERT_EQ(p & 0x00FF00, 0u) << x << ", " << y;
        ASSERT_NEAR(static_cast<int>((p >> 16) + (p & 0xFF)), 255, 1) << x << ", " << y;
      }
    EXPECT_EQ(margin, s.W * s.H - fit.Width * fit.Height) << size.first;
    // Each of the 319 edges between columns of checks (199 between rows) spoils at most one
    // window column (row): every other pixel is one of the two colours exactly.
    EXPECT_GE(exact, (fit.Width - 319) * (fit.Height - 199)) << size.first;
  }
}

TEST(PutScaled, AChangedRectangleScalesAsTheWholeDoes) {
  // The same window pixels whether scaled whole or through one changed rectangle, edges too.
  std::vector<uint32_t> frame = Checks(0x000000, 0xFFFFFF);
  const Scaled before = ScaleWhole(frame, 1366, 768);
  const DirtyRect r{101, 57, 180, 90};
  for (int y = r.Y0; y <= r.Y1; ++y)
    for (int x = r.X0; x <= r.X1; ++x) frame[static_cast<size_t>(y) * ScreenWidth + x] = 0x55FF55;
  const Scaled whole = ScaleWhole(frame, 1366, 768);
  Scaled part = before;
  Target = &part;
  PutScaled(frame.data(), PictureRect(r), Keep);
  Target = nullptr;
  EXPECT_TRUE(part.Pixels == whole.Pixels);
  EXPECT_FALSE(before.Pixels == whole.Pixels);
}

TEST(WindowToScreen, MapsBackThroughTheSameGeometry) {
  LayoutPicture(1366, 768);  // 1229 x 768 at x 68
  int x = -1, y = -1;
  EXPECT_FALSE(WindowToScreen(67, 300, x, y));  // the black margin
  EXPECT_FALSE(WindowToScreen(68 + 1229, 300, x, y));
  ASSERT_TRUE(WindowToScreen(68, 0, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ASSERT_TRUE(WindowToScreen(68 + 1228, 767, x, y));
  EXPECT_EQ(x, ScreenWidth - 1);
  EXPECT_EQ(y, ScreenHeight - 1);
  // Every frame pixel's window pixels map back to it, wherever one lies wholly inside it.
  for (int sx = 0; sx < ScreenWidth; ++sx) {
    const WindowRect w = PictureRect(DirtyRect{sx, 200, sx, 200});
    ASSERT_TRUE(WindowToScreen(w.X + w.W / 2, w.Y + w.H / 2, x, y));
    EXPECT_EQ(x, sx);
    EXPECT_EQ(y, 200);
  }
}

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    // What earlier tests left on the text plane is taken first, with the screen's changes.
    UpdateTextPlane();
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
