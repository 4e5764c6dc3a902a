// The 640 x 400 graphics screen: an indexed frame of colour numbers 0..15, a palette of 16
// 12-bit colour codes (red bits 8-11, green 4-7, blue 0-3) and the pen.
//
// Real coordinates round to the nearest pixel, halves to even (std::nearbyint in the default
// rounding mode). Pixels off the screen are dropped and raise no error; the pen still moves.
// Every operation that takes points leaves the pen on the last point given. Colour numbers
// outside 0..15 are folded into 0..15 (n AND 15). The screen keeps a dirty rectangle of what
// changed since the window backend last took it; a palette change dirties the whole screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 400;

// The 16 standard colours as 12-bit codes: what the graphics mode starts with, the toolkit's
// fixed colours, and the system's normal palette.
extern const std::array<int, 16> StandardPalette;

// Palette entries 0..15 set to the normal table, frame and text screen cleared.
void SetGraphicsMode();
// Graphics screen to colour 0 and text screen blank.
void ClearScreen();
void SetPaletteEntry(int entry, int code);
int PaletteEntry(int entry);  // the 12-bit code
const std::array<int, 16>& PaletteCodes();  // all 16, for a caller that compares them

void DrawLine(float x1, float y1, float x2, float y2, int colour);  // both end pixels
void DrawBox(float x1, float y1, float x2, float y2, int colour);   // outline, both corners
void FillBox(float x1, float y1, float x2, float y2, int colour);   // filled, outline included
void PlotPoint(float x, float y, int colour);
// Circle outline of the given radius in x and y around the centre; closed, so a 4-connected
// FloodFill from the centre stops at it.
void DrawCircle(float cx, float cy, int radius, int colour);
// Fills the 4-connected area around the seed up to pixels of the border colour.
void FloodFill(float x, float y, int fillColour, int borderColour);
// Interprets stroke commands from the pen: U D L R E F G H with optional counts, the B
// prefix (move without drawing), C n (stroke colour); blanks skipped, either letter case.
void DrawStrokes(std::string_view commands);
void SetStrokeColour(int colour);

int PenX();
int PenY();
int PixelAt(int x, int y);         // colour number; -1 off the screen
const uint8_t* GraphicsPixels();   // ScreenWidth x ScreenHeight colour numbers, row by row

struct DirtyRect {
  int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;  // inclusive; empty when X1 < X0
  bool Empty() const { return X1 < X0 || Y1 < Y0; }
};
void MarkDirty(int x0, int y0, int x1, int y1);  // also used by the text plane
DirtyRect TakeDirtyRect();                       // all of it as one rectangle; empties it
constexpr int MaxDirtyRects = 8;
// What changed as at most max rectangles (which may overlap); returns their count and
// empties the record. A window backend sends only these to the screen.
int TakeDirtyRects(DirtyRect* rects, int max);
// Called with what each take above took (not empty), after the text plane's changes are in
// it where the taker brought it up to date first; nullptr: none. The shared screen composes
// the same rectangles for the pupils' pages.
using DirtyTap = void (*)(const DirtyRect* rects, int count);
void SetDirtyTap(DirtyTap tap);
