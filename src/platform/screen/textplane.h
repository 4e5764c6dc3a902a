// The text plane over the graphics screen, as on the PC-9800: 80 x 25 cells of 8 x 16
// pixels. A cell covered by a window shows the window; an empty cell shows the graphics.
//
// Two things live here: the text screen behind the windows, where start-up and the sensor
// link print their status lines, and the plane of cells that a frame is composed from. The
// forms toolkit draws its windows into the plane through a drawer it registers; the plane is
// drawn when it is looked at (CellAt, composing a frame), so a headless run that shows nothing
// never draws it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int CellWidth = 8;
constexpr int CellHeight = 16;

// Writes the text and a line end on the text screen behind the windows (wrapped at 80 cells,
// scrolling up when full); the same line also goes to standard error.
void PrintStatusLine(std::string_view text);
void ClearTextScreen();
// Writes the text into cells column .. column+cells-1 of a row of the text screen behind the
// windows, blanking the rest of them; what does not fit is left out. Nothing goes to
// standard error and the cursor of PrintStatusLine stays: a note that comes and goes.
void SetTextScreenSpan(int row, int column, int cells, std::string_view text);

// A character of the text screen behind the windows.
struct ScreenChar {
  char32_t Char = 0;       // 0 = blank
  bool RightHalf = false;  // right half of a full-width character
};
const ScreenChar& TextScreenChar(int row, int column);  // row, column in range

// The plane as drawn: per cell a code point (0 = empty, or the right half of a full-width
// character), colours, and whether a window covers it.
struct TextCell {
  char32_t Char = 0;
  uint8_t Fore = 7;
  uint8_t Back = 0;
  bool Window = false;    // covered by a window: opaque, shows Back behind the glyph
  bool RightHalf = false; // right half of a full-width character
  bool Underline = false; // the access-key letter of a caption
};
using TextPlaneCells = std::array<std::array<TextCell, TextColumns>, TextRows>;

// What draws windows into the plane. Draw brings the plane up to date and marks the changed
// pixels dirty (MarkDirty); Invalidate tells it the whole plane must be drawn again (the text
// screen behind the windows changed, or the font did).
struct TextPlaneDrawer {
  void (*Draw)() = nullptr;
  void (*Invalidate)() = nullptr;
};
void SetTextPlaneDrawer(const TextPlaneDrawer& drawer);
void InvalidateTextPlane();
TextPlaneCells& TextPlane();  // for the drawer
// Brings the plane up to date (the drawer's Draw), so the backend presents what changed.
void UpdateTextPlane();
// Out-of-range cells read as an empty cell. Brings the plane up to date first.
const TextCell& CellAt(int row, int column);
// Blank text screen and plane (tests).
void ResetTextPlane();
