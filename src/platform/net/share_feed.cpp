// The program's side of the shared screen: the rectangles each frame takes, composed as
// colour numbers into the hub under its lock, and the recording's lines.
#include <algorithm>

#include "platform/net/share.h"
#include "platform/net/share_hub.h"
#include "platform/screen/textplane.h"

namespace {

// The hub, and whether the sharing runs (the program's thread alone reads and sets that).
struct ShareFeed {
  bool Running = false;
  ShareHub Hub;
};
ShareFeed Feed;

// A rectangle more than the hub can list joins the one it grows least.
void AddChanged(ShareHub& hub, const DirtyRect& r) {
  for (int i = 0; i < hub.ChangedCount; ++i) {
    DirtyRect& c = hub.Changed[i];
    if (r.X0 >= c.X0 && r.Y0 >= c.Y0 && r.X1 <= c.X1 && r.Y1 <= c.Y1) return;
  }
  if (hub.ChangedCount < MaxDirtyRects) {
    hub.Changed[hub.ChangedCount++] = r;
    return;
  }
  DirtyRect& c = hub.Changed[0];
  c = DirtyRect{std::min(c.X0, r.X0), std::min(c.Y0, r.Y0), std::max(c.X1, r.X1), std::max(c.Y1, r.Y1)};
}

void Compose(ShareHub& hub, const DirtyRect& r) {
  for (int y = r.Y0; y <= r.Y1; ++y) ComposeIndexRow(hub.Screen.data() + static_cast<size_t>(y) * ScreenWidth, y, r.X0, r.X1);
  AddChanged(hub, r);
}

// Every frame's rectangles, as the window took them. The text plane is up to date where a
// window took them; a headless run takes them without, so it is brought up to date here
// (what that changes is taken with the next frame).
void Tap(const DirtyRect* rects, int count) {
  UpdateTextPlane();
  ShareHub& hub = Hub();
  bool wake = false;
  {
    std::lock_guard<std::mutex> hold(hub.Lock);
    for (int i = 0; i < count; ++i) Compose(hub, rects[i]);
    ComposedPalette(hub.Palette);
    wake = !hub.Posted;
    hub.Posted = true;
  }
  if (wake) WakeShareServer();
}

}  // namespace

ShareHub& Hub() { return Feed.Hub; }

bool StartSharing(const std::string& address, int port) {
  if (Feed.Running) return true;
  {
    // The whole screen as it stands is every page's first frame.
    ShareHub& hub = Hub();
    UpdateTextPlane();
    std::lock_guard<std::mutex> hold(hub.Lock);
    for (int y = 0; y < ScreenHeight; ++y) ComposeIndexRow(hub.Screen.data() + static_cast<size_t>(y) * ScreenWidth, y, 0, ScreenWidth - 1);
    ComposedPalette(hub.Palette);
    hub.ChangedCount = 0;
    hub.Posted = false;
  }
  if (!StartShareServer(address, port)) return false;
  SetDirtyTap(Tap);
  Feed.Running = true;
  return true;
}

void StopSharing() {
  if (!Feed.Running) return;
  SetDirtyTap(nullptr);
  StopShareServer();
  Feed.Running = false;
}

bool SharingRuns() { return Feed.Running; }
int SharedPort() { return Feed.Running ? ShareServerPort() : 0; }

std::vector<std::string> SharedUrls() {
  std::vector<std::string> urls;
  if (!Feed.Running) return urls;
  const std::string port = std::to_string(ShareServerPort());
  const std::string bound = ShareServerAddress();
  std::vector<std::string> addresses;
  if (bound != "0.0.0.0" && !bound.empty()) {
    addresses.push_back(bound);
  } else {
    std::vector<std::string> others;
    HostAddresses(addresses, others);
    if (addresses.empty()) addresses = others;
    if (addresses.empty()) addresses.push_back("127.0.0.1");
  }
  for (const std::string& a : addresses) urls.push_back("http://" + a + ":" + port + "/");
  return urls;
}

void ShareRecordingHeader(std::string_view header) {
  ShareHub& hub = Hub();
  std::lock_guard<std::mutex> hold(hub.Lock);
  hub.CsvHeader = header;
}

void ShareRecordingLine(int index, std::string_view line) {
  if (index < 0 || index > MaxSharedLines) return;
  ShareHub& hub = Hub();
  std::lock_guard<std::mutex> hold(hub.Lock);
  const size_t i = static_cast<size_t>(index);
  if (i < hub.LineStarts.size()) {
    hub.CsvLines.resize(hub.LineStarts[i]);
    hub.LineStarts.resize(i);
  }
  // A recording continued from a log it did not write here begins past 0: the lines before
  // stay empty.
  hub.LineStarts.resize(i, static_cast<uint32_t>(hub.CsvLines.size()));
  hub.LineStarts.push_back(static_cast<uint32_t>(hub.CsvLines.size()));
  hub.CsvLines += line;
}

void ClearSharedRecording() {
  ShareHub& hub = Hub();
  std::lock_guard<std::mutex> hold(hub.Lock);
  hub.CsvLines.clear();
  hub.LineStarts.clear();
}

void SetSharedPanel(int x0, int y0, int x1, int y1) {
  ShareHub& hub = Hub();
  std::lock_guard<std::mutex> hold(hub.Lock);
  hub.Panel[0] = x0, hub.Panel[1] = y0, hub.Panel[2] = x1, hub.Panel[3] = y1;
}
