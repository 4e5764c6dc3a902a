// Timers and the event loop. The timers are the toolkit's only reader of the clock, so on the
// virtual clock every timer behaviour is exact and repeatable.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/os/exit.h"
#include "platform/os/clock.h"
#include "forms/forms.h"
#include "forms/forms_internal.h"
#include "platform/os/errors.h"

namespace {

bool TimerRuns(const Control& c) {
  return !c.Dead && !c.IsWindow && c.Kind == ControlKind::Timer && c.Enabled && c.Interval > 0;
}

// The first due time after now on the timer's grid (due + k * interval), so a late or
// overrunning timer skips the ticks it missed instead of firing them in a burst, and never
// drifts off its grid.
int64_t NextDue(int64_t due, int64_t interval, int64_t now) {
  if (due > now) return due;
  return due + ((now - due) / interval + 1) * interval;
}

// Clears the busy mark however the handler ends (a close request unwinds through it).
struct BusyMark {
  ControlId Timer;
  ~BusyMark() {
    if (ValidControl(Timer)) ControlRef(Timer).Busy = false;
  }
};

// The timers among the controls, found again only when controls come or go: the loop asks
// for them several times per tick.
const std::vector<ControlId>& TimerIds() {
  if (Forms.TimerIdsGeneration != Forms.Generation) {
    Forms.TimerIdsGeneration = Forms.Generation;
    Forms.TimerIds.clear();
    for (ControlId id = 0; id < static_cast<ControlId>(Forms.Controls.size()); ++id) {
      const Control& c = Forms.Controls[id];
      if (!c.IsWindow && c.Kind == ControlKind::Timer) Forms.TimerIds.push_back(id);
    }
  }
  return Forms.TimerIds;
}

// A handler that waits looks at the input at least this often, so a close request is
// handled within this time and anything else right after the handler.
constexpr int64_t ServeEveryMs = 50;

// Forms.Serving is set while a handler waits and lends the loop its time (ServeWhileHandlerWaits).

bool MayFireNow(const Control& c) { return Forms.Serving == 0 || (c.Flags & FlagTimerWaits) == 0; }

}  // namespace

void RestartTimer(Control& timer) { timer.Due = NowMs() + timer.Interval; }

void FireDueTimers() {
  // Only what is due now: a timer fired here is due again after now, so each fires at most
  // once per call and input is never starved by slow handlers.
  const int64_t now = NowMs();
  for (;;) {
    // Input held while a handler waited goes first once it has returned: the timers still
    // due fire after it.
    if (!Forms.HeldInput.empty() && Forms.Serving == 0) return;
    ControlId next = -1;
    for (ControlId id : TimerIds()) {
      const Control& c = Forms.Controls[id];
      if (!TimerRuns(c) || c.Busy || c.Due > now || !MayFireNow(c)) continue;
      if (next < 0 || c.Due < Forms.Controls[next].Due) next = id;  // ties: creation order
    }
    if (next < 0) return;
    {
      Control& timer = ControlRef(next);
      timer.Due = NextDue(timer.Due, timer.Interval, now);
      timer.Busy = true;
    }
    {
      BusyMark mark{next};
      Raise(next, Event::Timer);
    }
    if (ValidControl(next) && TimerRuns(ControlRef(next))) {
      Control& timer = ControlRef(next);
      timer.Due = NextDue(timer.Due, timer.Interval, NowMs());
    }
  }
}

// On the real clock, timers that fall due within this many ms of the first one are fired in
// the same wake-up, at the latest of their due times (timer slack, as operating systems
// allow their own timers). Recording ten samples a second then wakes up 16 times a second
// instead of 25; a tick is at most this late, and every timer stays on its own grid. The
// virtual clock fires every timer exactly on time.
constexpr int64_t TimerSlackMs = 32;

int64_t MsUntilNextTimer() {
  const int64_t now = NowMs();
  int64_t first = INT64_MAX;
  for (ControlId id : TimerIds()) {
    const Control& c = Forms.Controls[id];
    if (TimerRuns(c) && !c.Busy) first = std::min(first, c.Due);
  }
  if (first == INT64_MAX) return -1;
  int64_t wake = first;
  if (!UsingVirtualClock()) {
    for (ControlId id : TimerIds()) {
      const Control& c = Forms.Controls[id];
      if (TimerRuns(c) && !c.Busy && c.Due <= first + TimerSlackMs) wake = std::max(wake, c.Due);
    }
  }
  return std::max<int64_t>(0, wake - now);
}

// What the window waits on along with its input; asked only of a window that can.
WaitOn WatchedSource(const DisplayBackend& backend) {
  if (!Forms.Watch.Source || !backend.WaitEventOr || UsingVirtualClock()) return {};
  WaitOn on = Forms.Watch.Source();
  on.Readable = false;
  return on;
}

bool Waitable(const WaitOn& on) { return on.Fd >= 0 || on.Event; }

void RunLoopStep() {
  FireDueTimers();
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (backend.Present) backend.Present();
  if (!backend.WaitEvent) {
    WriteErrorLine("forms: no display backend: call SetDisplayBackend before running the event loop");
    std::abort();
  }
  if (!Forms.HeldInput.empty()) {
    const InputEvent event = Forms.HeldInput.front();
    Forms.HeldInput.pop_front();
    DeliverInput(event);
    return;
  }
  InputEvent event;
  if (WaitOn on = WatchedSource(backend); Waitable(on)) {
    // The port is waited on with the input: bytes that come between the exchanges wake the
    // loop, so the link needs no look at the line before each command.
    if (backend.WaitEventOr(event, MsUntilNextTimer(), on)) DeliverInput(event);
    else if (on.Readable && Forms.Watch.Readable) Forms.Watch.Readable();
    return;
  }
  if (backend.WaitEvent(event, MsUntilNextTimer())) DeliverInput(event);
}

int64_t MsUntilServeNeeded() {
  // The timers that may fire while a handler waits; an overdue one counts as due now.
  const int64_t now = NowMs();
  int64_t next = ServeEveryMs;
  for (ControlId id : TimerIds()) {
    const Control& c = Forms.Controls[id];
    if (TimerRuns(c) && !c.Busy && (c.Flags & FlagTimerWaits) == 0) next = std::min(next, std::max<int64_t>(0, c.Due - now));
  }
  return next;
}

// The timers other than the waiting one keep their rates (the sampling timer above all),
// the window shows what they drew, and the input is looked at without waiting. Only a
// close request is acted on inside the handler; anything else could open a dialog on top
// of the waiting handler, so it waits for the handler to return. Once something is held
// nothing more is taken, so the input keeps its order.
void ServeWhileHandlerWaits() {
  ++Forms.Serving;
  struct Done {
    ~Done() { --Forms.Serving; }
  } done;
  FireDueTimers();
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (backend.Present) backend.Present();
  if (!Forms.HeldInput.empty() || !backend.PollEvent) return;
  InputEvent event;
  if (!backend.PollEvent(event)) return;
  if (event.Type == InputEvent::CloseRequest) DeliverInput(event);
  else Forms.HeldInput.push_back(event);
}

void SetLoopWatch(const LoopWatch& watch) { Forms.Watch = watch; }

// ms until the next timer that may fire during a wait (an overdue one: 0), or -1.
int64_t MsUntilOtherTimer() {
  const int64_t now = NowMs();
  int64_t next = -1;
  for (ControlId id : TimerIds()) {
    const Control& c = Forms.Controls[id];
    if (TimerRuns(c) && !c.Busy && (c.Flags & FlagTimerWaits) == 0) {
      const int64_t in = std::max<int64_t>(0, c.Due - now);
      next = next < 0 ? in : std::min(next, in);
    }
  }
  return next;
}

// The wait a handler leaves to the loop. Where the window can wait on the source with its
// input, one wait covers the timers, the input and the port: the loop wakes when the byte
// has come, a timer is due or the user did something. Elsewhere (the simulated box, the
// virtual clock, a backend that cannot) the source waits in slices as short as the timers
// and the input ask, the loop serving them between.
void AwaitInLoop(const LoopAwait& await) {
  ++Forms.Serving;
  struct Done {
    ~Done() { --Forms.Serving; }
  } done;
  for (;;) {
    const int64_t left = await.DeadlineMs - NowMs();
    if (left <= 0) {
      if (await.Look(0)) return;
      continue;
    }
    const DisplayBackend& backend = CurrentDisplayBackend();
    if (WaitOn on = WatchedSource(backend); Waitable(on)) {
      // The input is looked at by the wait itself.
      FireDueTimers();
      if (backend.Present) backend.Present();
      const int64_t timers = MsUntilOtherTimer();
      InputEvent event;
      if (backend.WaitEventOr(event, timers < 0 ? left : std::min(timers, left), on)) {
        if (event.Type == InputEvent::CloseRequest) DeliverInput(event);
        else Forms.HeldInput.push_back(event);
      }
      if (on.Readable && await.Look(0)) return;
      continue;
    }
    // A timer due now is served first.
    if (MsUntilServeNeeded() <= 0) ServeWhileHandlerWaits();
    // A slice is at least 1 ms, so that a clock that does not count the line's waits shows
    // itself (Look then waits the rest at once).
    if (await.Look(std::clamp<int64_t>(MsUntilServeNeeded(), 1, left))) return;
    ServeWhileHandlerWaits();
  }
}

void RunEventLoop() {
  for (;;) RunLoopStep();
}

void SetCloseHandler(void (*handler)()) { Forms.CloseHandler = handler; }

void SetCloseButtonHandler(void (*handler)()) { Forms.CloseButtonHandler = handler; }

void DeliverCloseRequest(const InputEvent& event) {
  if (event.ByUser && Forms.CloseButtonHandler) {
    if (Forms.Serving > 0) Forms.HeldInput.push_back(event);
    else Forms.CloseButtonHandler();
    return;
  }
  if (Forms.CloseHandler) {
    Forms.CloseHandler();
    return;
  }
  throw ProgramExit{0};
}
