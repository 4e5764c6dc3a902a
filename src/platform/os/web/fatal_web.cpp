// The error that ends the program, on the page itself: a browser's console is where nobody
// at the classroom's computer looks.
#include <emscripten.h>

#include <string>

#include "platform/os/fatal.h"

EM_JS(void, momiro_show_fatal, (const char* line), {
  if (Module.momiroPage && Module.momiroPage.showFatal) Module.momiroPage.showFatal(UTF8ToString(line));
});

void ShowFatalWhereUnseen(const std::string& line) { momiro_show_fatal(line.c_str()); }

// --help and --version: the page's console has them (standard output); nothing more to show.
void ShowOutputWhereUnseen(const std::string&) {}
