// Looking at the graphics screen in the instrument and graph tests: a copy of the screen,
// and whether a box of it shows a colour exactly where some expected ink is.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/screen/graphics.h"

namespace gaugetest {

using Screen = std::vector<uint8_t>;

inline Screen Snapshot() {
  const uint8_t* p = GraphicsPixels();
  return Screen(p, p + ScreenWidth * ScreenHeight);
}
inline int At(const Screen& s, int x, int y) { return s[y * ScreenWidth + x]; }

// Inside the box, a pixel shows the colour exactly where the ink is.
inline ::testing::AssertionResult ShowsInk(const Screen& shown, const Screen& ink, int colour, int x0,
                                           int y0, int x1, int y1) {
  int wrong = 0;
  std::string first;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if ((At(shown, x, y) == colour) != (At(ink, x, y) != 0)) {
        if (wrong++ == 0)
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") shows " + std::to_string(At(shown, x, y));
      }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
}

inline std::set<int> RowsOfColour(const Screen& s, int x, int colour) {
  std::set<int> rows;
  for (int y = 0; y < ScreenHeight; ++y)
    if (At(s, x, y) == colour) rows.insert(y);
  return rows;
}

}  // namespace gaugetest
