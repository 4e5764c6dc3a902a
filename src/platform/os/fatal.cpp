#include "platform/os/fatal.h"

#include <cstdio>

namespace {

bool BoxAllowed = true;

}  // namespace

void SetFatalMessageBox(bool allowed) { BoxAllowed = allowed; }

void ReportFatal(const std::string& text) {
  const std::string line = "momiro: " + text;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (BoxAllowed) ShowFatalWhereUnseen(line);
}
