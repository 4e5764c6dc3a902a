// Keeping the screen on while a recording runs: the Screen Wake Lock API. The browser lets go
// of the lock whenever the page is hidden; web_page.js asks again when it comes back.
#include <emscripten.h>

#include <string>

#include "platform/os/errors.h"
#include "platform/os/inhibit.h"

EM_JS(int, momiro_wake_lock, (int on), {
  if (!Module.momiroPage) return 0;
  return Module.momiroPage.keepAwake(!!on) ? 1 : 0;
});

bool SystemKeepAwake(bool on) {
  return momiro_wake_lock(on) || !on || Failed("the browser has no Screen Wake Lock");
}
