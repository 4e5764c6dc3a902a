#include "platform/os/fatal.h"

#include "platform/os/errors.h"

namespace {

bool BoxAllowed = true;

}  // namespace

void SetFatalMessageBox(bool allowed) { BoxAllowed = allowed; }

void ReportFatal(const std::string& text, const std::string& words) {
  const std::string line = "momiro: " + text;
  WriteErrorLine(line);
  if (BoxAllowed) ShowFatalWhereUnseen(words.empty() ? line : words + "\r\n\r\n" + line);
}
