// F10, the overlay with the address and its QR code, the title's part, the recording's lines.
#include "ui/share.h"

#include <qrcodegen.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/ondo.h"
#include "core/recording_log.h"
#include "forms/forms.h"
#include "platform/net/share.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/screen/text.h"
#include "platform/screen/compose.h"
#include "platform/screen/font.h"
#include "platform/screen/textplane.h"
#include "ui/keeping.h"
#include "ui/ondokei.h"

namespace {

struct Sharing {
  std::string Address;  // "" every interface
  int Port = DefaultSharePort;
  std::string Title;
  int Generation = 0;
  bool HeaderGiven = false;
};
Sharing Share;

// [The overlay] Black on white over the whole screen: the QR code at the left, a few lines
// beside it, the addresses large below. At 9 screen pixels a module the code of an address
// is about 330 pixels wide, 53 cm of a 2 m projection: read from the back of a classroom.
constexpr uint32_t Paper = 0xFFFFFF, Ink = 0x000000;

struct Canvas {
  int W = ScreenWidth, H = ScreenHeight;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(size_t{ScreenWidth} * ScreenHeight, Paper);
  void Fill(int x, int y, int w, int h, uint32_t c) {
    for (int j = std::max(0, y); j < std::min(H, y + h); ++j)
      for (int i = std::max(0, x); i < std::min(W, x + w); ++i) Pixels[static_cast<size_t>(j) * W + i] = c;
  }
  // The text in the font of the text plane, each pixel a k x k block; returns its width.
  int Text(int x, int y, const std::string& text, int k) {
    int at = x;
    for (char32_t ch : DecodeUtf8(text)) {
      const uint16_t* rows = nullptr;
      int width = 8;
      if (!GlyphBits(ch, rows, width)) {
        at += 8 * k;
        continue;
      }
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < width; ++c)
          if ((rows[r] << c) & 0x8000) Fill(at + c * k, y + r * k, k, k, Ink);
      at += width * k;
    }
    return at - x;
  }
};

const char* const OverlayLines[] = {
    "画面を共有しています",
    "",
    "生徒の端末のカメラで",
    "このQRコードを読むか、",
    "ブラウザで下のアドレスを",
    "開いてください。",
    "",
    "F10: 共有をやめる",
    "キーかクリックで閉じます",
};

std::vector<uint32_t> OverlayPicture(const std::vector<std::string>& urls) {
  Canvas c;
  const int shownUrls = std::min<int>(static_cast<int>(urls.size()), 3);
  const int urlHeight = 36;
  const int margin = 12;
  const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeText(urls.empty() ? "" : urls[0].c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
  const int modules = qr.getSize() + 8;  // four modules of white all round
  const int room = ScreenHeight - 2 * margin - shownUrls * urlHeight;
  const int k = std::clamp(room / modules, 1, 9);
  for (int y = 0; y < qr.getSize(); ++y)
    for (int x = 0; x < qr.getSize(); ++x)
      if (qr.getModule(x, y)) c.Fill(margin + (x + 4) * k, margin + (y + 4) * k, k, k, Ink);
  const int textX = margin + modules * k + 8;
  int y = margin + 4 * k;
  for (const char* line : OverlayLines) {
    c.Text(textX, y, line, 1);
    y += 20;
  }
  y = margin + modules * k + 4;
  for (int i = 0; i < shownUrls; ++i, y += urlHeight) {
    // Twice the font's size where it fits across the screen, else as it is.
    const int k2 = static_cast<int>(urls[i].size()) * 16 <= ScreenWidth - 2 * margin ? 2 : 1;
    c.Text(margin, y, urls[i], k2);
  }
  return std::move(c.Pixels);
}

bool TakeAwayOverlay(const InputEvent& event) {
  if (event.Type != InputEvent::KeyDown && event.Type != InputEvent::MouseDown && event.Type != InputEvent::TextInput)
    return false;
  // F12 takes a picture of it (for a printed handout); F10 goes on to stop the sharing;
  // anything else only closes the picture.
  if (event.Type == InputEvent::KeyDown && event.KeyCode == KeyF12) return false;
  ClearScreenOverlay();
  SetInputFilter(nullptr);
  return !(event.Type == InputEvent::KeyDown && event.KeyCode == KeyF10);
}

// The lines are kept only while sharing (a recording of 12000 samples is half a MiB): what
// was recorded before comes from the log, synced first, as the pages' download begins.
void ShareRecordingSoFar() {
  ClearSharedRecording();
  if (RecordingLogPath().empty()) return;
  SyncRecordingLog();
  LoadedLog log;
  if (!ReadRecordingLog(RecordingLogPath(), log, true)) return;
  for (size_t i = 0; i < log.Times.size(); ++i)
    ShareRecordingLine(static_cast<int>(i), LogLine(log.Times[i], static_cast<int>(i), State.Zikan, log.Temp[i], log.Press[i]));
}

void SetTitle(const std::string& title) {
  if (title == Share.Title) return;
  Share.Title = title;
  ++Share.Generation;
  RefreshWindowTitle();
}

}  // namespace

bool ParseShareOption(const std::string& value, std::string& address, int& port, std::string& error) {
  address.clear();
  port = DefaultSharePort;
  if (value.empty()) return true;
  const size_t colon = value.rfind(':');
  const std::string portText = colon == std::string::npos ? value : value.substr(colon + 1);
  if (colon != std::string::npos) address = value.substr(0, colon);
  char* end = nullptr;
  const long p = std::strtol(portText.c_str(), &end, 10);
  if (portText.empty() || *end != '\0' || p < 0 || p > 65535) {
    error = "--share takes [ADDRESS:]PORT with PORT from 0 to 65535";
    return false;
  }
  if (colon != std::string::npos && address.empty()) {
    error = "--share takes [ADDRESS:]PORT: the address before ':' is missing";
    return false;
  }
  port = static_cast<int>(p);
  return true;
}

void ConfigureSharing(const std::string& address, int port) {
  Share.Address = address;
  Share.Port = port;
}

void StartSharingNow() {
  if (SharingRuns()) return;
  if (!Share.HeaderGiven) {
    ShareRecordingHeader(LogHeader());
    Share.HeaderGiven = true;
  }
  const WindowDef& panel = MomiroWindow;
  SetSharedPanel(panel.Col * CellWidth, panel.Row * CellHeight, (panel.Col + panel.Cols) * CellWidth - 1,
                 (panel.Row + panel.Rows) * CellHeight - 1);
  ShareRecordingSoFar();
  if (!StartSharing(Share.Address, Share.Port)) {
    const std::string error = LastFailure();  // a copy, whatever the clearing meets
    ClearSharedRecording();
    WriteErrorLine("momiro: cannot share the screen: " + error);
    ShowTitleNotice("画面を共有できません (" + error + ")");
    return;
  }
  const std::vector<std::string> urls = SharedUrls();
  std::string title = "共有中";
  for (const std::string& url : urls) title += " " + url;
  SetTitle(title);
  ShowScreenOverlay(0, 0, ScreenWidth, ScreenHeight, OverlayPicture(urls));
  SetInputFilter(TakeAwayOverlay);
}

void StopSharingNow() {
  if (ScreenOverlayShown()) {
    ClearScreenOverlay();
    SetInputFilter(nullptr);
  }
  if (!SharingRuns()) return;
  StopSharing();
  ClearSharedRecording();
  SetTitle("");
}

void ToggleSharing() {
  if (SharingRuns()) StopSharingNow();
  else StartSharingNow();
}

std::string SharingTitle() { return Share.Title; }
int SharingGeneration() { return Share.Generation; }

void ShareSample(int index, double dateTime, float tempC, float pressHpa) {
  if (SharingRuns()) ShareRecordingLine(index, LogLine(dateTime, index, State.Zikan, tempC, pressHpa));
}
