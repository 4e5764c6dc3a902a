#include "platform/window/window_frame.h"

#include <algorithm>

#include "platform/screen/textplane.h"

PictureFit FitPicture(int w, int h) {
  PictureFit fit;
  fit.Scale = std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
  fit.OffsetX = (w - ScreenWidth * fit.Scale) / 2;
  fit.OffsetY = (h - ScreenHeight * fit.Scale) / 2;
  return fit;
}

int TakeFrameRects(FramePacing& pacing, int64_t nowMs, DirtyRect* rects) {
  if (!pacing.NeedsFullRedraw && !pacing.InputSinceFrame && nowMs - pacing.LastFrameMs < FrameMs) {
    pacing.FramePending = true;
    return 0;
  }
  pacing.FramePending = false;
  UpdateTextPlane();
  const int count = TakeDirtyRects(rects, MaxDirtyRects);
  if (!pacing.NeedsFullRedraw) return count;
  rects[0] = DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1};
  return 1;
}

void FrameShown(FramePacing& pacing, int64_t nowMs) {
  pacing.NeedsFullRedraw = false;
  pacing.LastFrameMs = nowMs;
  pacing.InputSinceFrame = false;
}

int64_t WaitForFrame(const FramePacing& pacing, int64_t nowMs, int64_t timeoutMs) {
  if (!pacing.FramePending) return timeoutMs;
  const int64_t untilFrame = std::max<int64_t>(0, 2 * FrameMs - (nowMs - pacing.LastFrameMs));
  return timeoutMs < 0 ? untilFrame : std::min(timeoutMs, untilFrame);
}
