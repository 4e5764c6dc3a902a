// The controls a window's code writes, looked up by name once, when the window is created,
// into a record of ids: a name that is missing shows at creation (and in the ui tests),
// never as a failed lookup in the middle of a lesson.
#pragma once

#include <cstddef>
#include <string>

#include "forms/forms.h"

template <typename Ids>
struct NamedControl {
  const char* Name;
  ControlId Ids::*Id;
};

// Fills ids from the window's controls and returns the names it lacks, as
// "Window.Control ..." ("" when every one is there). A missing control's id is -1, which
// every property call ignores.
template <typename Ids, size_t N>
std::string LookUpControls(const char* window, const NamedControl<Ids> (&names)[N], Ids& ids) {
  std::string missing;
  for (const NamedControl<Ids>& n : names) {
    ids.*n.Id = FindControl(window, n.Name);
    if (ids.*n.Id >= 0) continue;
    // Appended piece by piece: GCC 12's -Wrestrict misreads a sum of strings here at -O3.
    if (!missing.empty()) missing += ' ';
    missing += window;
    if (*n.Name) missing += '.';
    missing += n.Name;
  }
  return missing;
}
