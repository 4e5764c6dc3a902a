// The page's window: a canvas that fills the browser's window (or the screen, full screen),
// the composed 640 x 400 frame scaled by window_frame's scaler into its device pixels, centred,
// black around it, put with putImageData a changed rectangle at a time. The page's script
// (canvas.js) keeps the canvas, turns key presses and clicks into events and holds the one
// wait: a promise that input, the serial port's bytes, a new size or the timeout resolves,
// awaited through Asyncify, so the event loop, the modal dialogs and the reading exchange run
// here unchanged.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/os/wait.h"
#include "platform/os/web/wait_web.h"
#include "platform/screen/compose.h"
#include "platform/screen/graphics.h"
#include "platform/window/display.h"
#include "platform/window/window_frame.h"

namespace {

// The canvas's state, one record: CloseDisplay resets it.
struct CanvasState {
  bool Open = false;
  std::vector<uint32_t> Frame = std::vector<uint32_t>(static_cast<size_t>(ScreenWidth) * ScreenHeight);  // 0x00RRGGBB
  std::vector<uint32_t> Band;  // a band of scaled pixels in the canvas's byte order
  int Width = 0, Height = 0;   // the canvas's device pixels
  FramePacing Pacing;
};
CanvasState Canvas;

EM_JS(void, momiro_canvas_open, (int fullscreen), { Module.momiroCanvas.open(!!fullscreen); });
EM_JS(void, momiro_canvas_size, (int* size), {
  const s = Module.momiroCanvas.size();
  HEAP32[size >> 2] = s[0];
  HEAP32[(size >> 2) + 1] = s[1];
});
EM_JS(int, momiro_canvas_resized, (), { return Module.momiroCanvas.resized ? 1 : 0; });
EM_JS(void, momiro_canvas_put, (const uint32_t* pixels, int x, int y, int w, int h), {
  Module.momiroCanvas.put(HEAPU8.subarray(pixels, pixels + w * h * 4), x, y, w, h);
});
EM_JS(void, momiro_canvas_clear, (), { Module.momiroCanvas.clear(); });
EM_JS(void, momiro_canvas_title, (const char* title), { Module.momiroCanvas.title(UTF8ToString(title)); });
// 1: input has come, 2: the port has bytes, 0: the time is up.
EM_ASYNC_JS(int, momiro_canvas_wait, (double timeoutMs, int withPort), {
  return await Module.momiroCanvas.wait(timeoutMs, !!withPort);
});
// The next input event into fields (kind, key, shift, alt, x, y) and text; false when none.
EM_JS(int, momiro_canvas_take, (int* fields, char* text, int size), {
  const e = Module.momiroCanvas.take();
  if (!e) return 0;
  const f = fields >> 2;
  HEAP32[f] = e.kind; HEAP32[f + 1] = e.key || 0; HEAP32[f + 2] = e.shift ? 1 : 0;
  HEAP32[f + 3] = e.alt ? 1 : 0; HEAP32[f + 4] = e.x || 0; HEAP32[f + 5] = e.y || 0;
  stringToUTF8(e.text || "", text, size);
  return 1;
});

// Kinds of canvas.js's events.
enum : int { JsKey = 1, JsText = 2, JsMouse = 3 };

void Layout() {
  int size[2];
  momiro_canvas_size(size);
  Canvas.Width = size[0];
  Canvas.Height = size[1];
  LayoutPicture(Canvas.Width, Canvas.Height);
  Canvas.Pacing.NeedsFullRedraw = true;
}

// One band of scaled pixels (0x00RRGGBB) onto the canvas (bytes R, G, B, A).
void PutBand(const uint32_t* pixels, int x, int y, int width, int height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (Canvas.Band.size() < n) Canvas.Band.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    Canvas.Band[i] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  momiro_canvas_put(Canvas.Band.data(), x, y, width, height);
}

void CanvasPresent() {
  const int64_t now = static_cast<int64_t>(emscripten_get_now());
  const bool whole = Canvas.Pacing.NeedsFullRedraw;
  DirtyRect rects[MaxDirtyRects];
  const int count = TakeFrameRects(Canvas.Pacing, now, rects);
  if (count == 0) return;
  if (whole) momiro_canvas_clear();
  for (int i = 0; i < count; ++i) {
    ComposeFrame(Canvas.Frame.data(), rects[i]);
    PutScaled(Canvas.Frame.data(), PictureRect(rects[i]), PutBand);
  }
  FrameShown(Canvas.Pacing, now);
}

bool Translate(const int* f, const char* text, InputEvent& event) {
  event = InputEvent{};
  switch (f[0]) {
    case JsKey:
      event.Type = InputEvent::KeyDown;
      event.KeyCode = f[1];
      event.Shift = f[2] != 0;
      event.Alt = f[3] != 0;
      return true;
    case JsText:
      event.Type = InputEvent::TextInput;
      event.Text = text;
      return !event.Text.empty();
    case JsMouse:
      event.Type = InputEvent::MouseDown;
      return WindowToScreen(f[4], f[5], event.X, event.Y);
    default:
      return false;
  }
}

// Takes the input that has come; true with the first event the toolkit wants.
bool TakeInput(InputEvent& event) {
  int fields[6];
  char text[64];
  while (momiro_canvas_take(fields, text, sizeof text)) {
    Canvas.Pacing.InputSinceFrame = true;
    if (Translate(fields, text, event)) return true;
  }
  return false;
}

// The one wait: input, the port's bytes (when the port is among the sources), the loop's
// wake-up (a flag on the page: os/web/wait_web.cpp) or the timeout.
bool CanvasWait(InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) {
  timeoutMs = WaitForFrame(Canvas.Pacing, static_cast<int64_t>(emscripten_get_now()), timeoutMs);
  const double start = emscripten_get_now();
  WaitOn* also = nullptr;
  for (int i = 0; i < count; ++i) {
    sources[i].Readable = false;
    if (sources[i].Fd == WebSerialFd) also = &sources[i];
  }
  const bool port = also != nullptr;
  for (;;) {
    if (TakeInput(event)) return true;
    if (LoopWokenOnPage()) {
      for (int i = 0; i < count; ++i) sources[i].Readable = sources[i].Fd == LoopWakeSource().Fd;
      return false;
    }
    if (momiro_canvas_resized()) {  // a new size shows at once
      Layout();
      CanvasPresent();
    }
    double left = -1;
    if (timeoutMs >= 0) {
      left = static_cast<double>(timeoutMs) - (emscripten_get_now() - start);
      if (left <= 0) return false;
    }
    const int woke = momiro_canvas_wait(left, port);
    if (woke == 2) {
      also->Readable = true;
      return false;
    }
    if (woke == 0) return false;
  }
}

}  // namespace

bool UseWindowDisplay(int, bool fullscreen) {
  momiro_canvas_open(fullscreen);
  Canvas.Open = true;
  Layout();
  DisplayBackend backend;
  backend.WaitEvent = [](InputEvent& event, int64_t timeoutMs) { return CanvasWait(event, timeoutMs, nullptr, 0); };
  backend.Present = CanvasPresent;
  backend.PollEvent = [](InputEvent& event) { return TakeInput(event); };
  backend.WaitEventOr = CanvasWait;
  backend.ShowTitle = [](const std::string& title) { momiro_canvas_title(title.c_str()); };
  backend.CurrentScale = [] { return CurrentPicture().Scale; };
  SetDisplayBackend(backend);
  momiro_canvas_title(WindowTitle().c_str());
  return true;
}

void CloseDisplay() {
  if (Canvas.Open) Canvas = CanvasState{};
}
