/*
 * Writes the program's last words and requested output to the standard streams first, then hands
 * them to the host's box unless SetFatalMessageBox has turned boxes off.
 */
#include "platform/os/fatal.h"

#include <cstdio>

#include "platform/os/errors.h"

namespace {

bool BoxAllowed = true;

}  // namespace

void SetFatalMessageBox(bool allowed) { BoxAllowed = allowed; }

void ReportOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed before the box, which can hold the program until it is closed.
  std::fflush(stdout);
  if (BoxAllowed) ShowOutputWhereUnseen(text);
}

void ReportFatal(const std::string& text, const std::string& words) {
  const std::string line = "momiro: " + text;
  WriteErrorLine(line);
  if (BoxAllowed) ShowFatalWhereUnseen(words.empty() ? line : words + "\r\n\r\n" + line);
}
