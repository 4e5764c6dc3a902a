/*
 * Puts the prefixed text on standard error first, so the line is out before any box can block.
 */
#include "platform/os/fatal.h"

#include "platform/os/errors.h"

namespace {

bool BoxAllowed = true;

}  // namespace

void SetFatalMessageBox(bool allowed) { BoxAllowed = allowed; }

void ReportFatal(const std::string& text) {
  const std::string line = "momiro: " + text;
  WriteErrorLine(line);
  if (BoxAllowed) ShowFatalWhereUnseen(line);
}
