// Timers and the event loop. The timers are the toolkit's only reader of the clock, so on the
// virtual clock every timer behaviour is exact and repeatable.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/os/exit.h"
#include "platform/os/clock.h"
#include "forms/forms.h"
#include "forms/forms_internal.h"
#include "platform/os/errors.h"
#include "platform/os/wait.h"

namespace {

[[gnu::hot]] bool TimerRuns(const Control& c) {
  return !c.Dead && !c.IsWindow && c.Kind == ControlKind::Timer && c.Enabled && c.Interval > 0;
}

// The first due time after now on the timer's grid (due + k * interval), so a late or
// overrunning timer skips the ticks it missed instead of firing them in a burst, and never
// drifts off its grid.
[[gnu::hot]] int64_t NextDue(int64_t due, int64_t interval, int64_t now) {
  if (due > now) return due;
  return due + ((now - due) / interval + 1) * interval;
}

int64_t FiringDueMs = -1;  // the due time of the tick being fired (TickDueMs)

// Clears the busy mark however the handler ends (a close request unwinds through it), and
// gives back the due time of a tick this one was fired within.
struct BusyMark {
  ControlId Timer;
  int64_t OuterDueMs = -1;
  ~BusyMark() {
    if (ValidControl(Timer)) ControlRef(Timer).Busy = false;
    FiringDueMs = OuterDueMs;
  }
};

// The timers among the controls, found again only when controls come or go: the loop asks
// for them several times per tick.
[[gnu::hot]] const std::vector<ControlId>& TimerIds() {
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

// During an exchange on the virtual clock, or where the window cannot wait on the exchange's
// source, the loop looks at the input at least this often, so a close request is handled
// within this time and anything else right after the exchange.
constexpr int64_t ServeEveryMs = 50;

[[gnu::hot]] bool MayFireNow(const Control& c) { return !Forms.Exchanging || (c.Flags & FlagTimerWaits) == 0; }

}  // namespace

[[gnu::hot]] int64_t TickDueMs() { return FiringDueMs; }

void RestartTimer(Control& timer) { timer.Due = NowMs() + timer.Interval; }

namespace {

// The timers due by now, in due order.
[[gnu::hot]] void FireTimersDueBy(int64_t now) {
  for (;;) {
    ControlId next = -1;
    for (ControlId id : TimerIds()) {
      const Control& c = Forms.Controls[id];
      if (!TimerRuns(c) || c.Busy || c.Due > now || !MayFireNow(c)) continue;
      if (next < 0 || c.Due < Forms.Controls[next].Due) next = id;  // ties: creation order
    }
    if (next < 0) return;
    int64_t due = 0;
    {
      Control& timer = ControlRef(next);
      timer.Due = NextDue(timer.Due, timer.Interval, now);
      due = timer.Due - timer.Interval;  // the latest grid time not after now: this tick's
      timer.Busy = true;
    }
    const ControlId outer = Forms.FiringTimer;
    const int64_t outerNow = Forms.FiringNow;
    Forms.FiringTimer = next;
    Forms.FiringNow = now;
    {
      struct Restore {
        ControlId Outer;
        int64_t OuterNow;
        ~Restore() {
          Forms.FiringTimer = Outer;
          Forms.FiringNow = OuterNow;
        }
      } restore{outer, outerNow};
      BusyMark mark{next, FiringDueMs};
      FiringDueMs = due;
      Raise(next, Event::Timer);
      // A timer whose handler started an exchange stays busy until the loop has ended it.
      if (Forms.Exchanging && Forms.ExchangeTimer == next) mark.Timer = -1;
    }
    if (ValidControl(next) && TimerRuns(ControlRef(next))) {
      Control& timer = ControlRef(next);
      timer.Due = NextDue(timer.Due, timer.Interval, NowMs());
    }
  }
}

}  // namespace

// Only what is due now: a timer fired here is due again after now, so each fires at most
// once per call and input is never starved by slow handlers.
[[gnu::hot]] void FireDueTimers() { FireTimersDueBy(NowMs()); }

// On the real clock, timers that fall due within this many ms of the first one are fired in
// the same wake-up, at the latest of their due times (timer slack, as operating systems
// allow their own timers). Recording ten samples a second then wakes up 16 times a second
// instead of 25; a tick is at most this late, and every timer stays on its own grid. The
// virtual clock fires every timer exactly on time.
constexpr int64_t TimerSlackMs = 32;

[[gnu::hot]] int64_t MsUntilNextTimer() {
  const int64_t now = NowMs();
  int64_t first = INT64_MAX;
  for (ControlId id : TimerIds()) {
    const Control& c = Forms.Controls[id];
    if (TimerRuns(c) && !c.Busy && MayFireNow(c)) first = std::min(first, c.Due);
  }
  if (first == INT64_MAX) return -1;
  int64_t wake = first;
  // During an exchange every timer is fired on time: its end must not wait for a slack.
  if (!UsingVirtualClock() && !Forms.Exchanging) {
    for (ControlId id : TimerIds()) {
      const Control& c = Forms.Controls[id];
      if (TimerRuns(c) && !c.Busy && c.Due <= first + TimerSlackMs) wake = std::max(wake, c.Due);
    }
  }
  return std::max<int64_t>(0, wake - now);
}

namespace {

// The exchange under way: its time when it must be looked at anyway (-1: none).
[[gnu::hot]] int64_t ExchangeLookMs() {
  if (!Forms.Exchanging) return -1;
  int64_t at = Forms.Exchange.DeadlineMs();
  if (Forms.Exchange.ReplyDueMs) {
    const int64_t reply = Forms.Exchange.ReplyDueMs();
    if (reply >= 0) at = std::min(at, reply);
  }
  return at;
}

[[gnu::hot]] WaitOn ExchangeSource() {
  if (!Forms.Exchanging || !Forms.Exchange.Source) return {};
  WaitOn on = Forms.Exchange.Source();
  on.Readable = false;
  return on;
}

// Ends the exchange when Look says so: its timer fires next on its grid after now.
// Look may start the next exchange itself (a reading after a reading): that one stays.
// Once it has ended, the timers it held that were due when its own timer fired fire now, as
// if its handler had only now returned; the others fire at the loop's next step, after a
// look at the input.
[[gnu::hot]] bool LookAtExchange() {
  if (!Forms.Exchanging) return false;
  const unsigned started = Forms.ExchangesStarted;
  const ControlId timer = Forms.ExchangeTimer;
  const int64_t firedAt = Forms.ExchangeFiredAt;
  // An exchange Look starts belongs to no timer, whatever timer's dialog the loop runs in.
  const ControlId firing = Forms.FiringTimer;
  Forms.FiringTimer = -1;
  const bool ended = Forms.Exchange.Look();
  Forms.FiringTimer = firing;
  if (!ended) return false;
  if (Forms.ExchangesStarted == started) {
    Forms.Exchanging = false;
    Forms.ExchangeTimer = -1;
  }
  if (ValidControl(timer) && timer != Forms.ExchangeTimer) {
    Control& c = ControlRef(timer);
    c.Busy = false;
    if (TimerRuns(c)) c.Due = NextDue(c.Due, c.Interval, NowMs());
  }
  if (!Forms.Exchanging) FireTimersDueBy(firedAt);
  return true;
}

// Input is delivered as it comes, also during an exchange: the window answers while a reply
// or clear-to-send is awaited. A dialog it opens runs the loop, which ends the exchange there.
[[gnu::hot]] void TakeInput(const InputEvent& event) { DeliverInput(event); }

void RunWakeHandlers() {
  TakeLoopWake();
  // Copied: a handler may add another.
  const std::vector<void (*)()> handlers = Forms.WakeHandlers;
  for (void (*handler)() : handlers) handler();
}

[[gnu::hot]] const DisplayBackend& Backend() {
  const DisplayBackend& backend = CurrentDisplayBackend();
  if (!backend.WaitEvent) {
    WriteErrorLine("forms: no display backend: call SetDisplayBackend before running the event loop");
    std::abort();
  }
  return backend;
}

// What the one wait waits on besides the input, on the real clock: the wake-up, and the
// exchange's source or else the other sources. Sources[i] of Forms.Sources, or -1.
constexpr int MostWaited = 8;
struct Waited {
  WaitOn On[MostWaited];
  int Source[MostWaited];
  int Count = 0;
  void Add(const WaitOn& on, int source) {
    if (!Waitable(on) || Count == MostWaited) return;
    On[Count] = on;
    On[Count].Readable = false;
    Source[Count++] = source;
  }
};
constexpr int WakeSource = -1, ExchangeSourceId = -2;

[[gnu::hot]] Waited WhatToWaitOn() {
  Waited w;
  w.Add(LoopWakeSource(), WakeSource);
  if (Forms.Exchanging) {
    w.Add(ExchangeSource(), ExchangeSourceId);
    return w;
  }
  for (int id = 0; id < static_cast<int>(Forms.Sources.size()); ++id)
    if (Forms.Sources[id].On) w.Add(Forms.Sources[id].On(), id);
  return w;
}

[[gnu::hot]] void AfterWait(const Waited& w) {
  for (int i = 0; i < w.Count; ++i) {
    if (!w.On[i].Readable) continue;
    if (w.Source[i] == WakeSource) RunWakeHandlers();
    else if (w.Source[i] == ExchangeSourceId) LookAtExchange();
    else if (w.Source[i] < static_cast<int>(Forms.Sources.size()) && Forms.Sources[w.Source[i]].Ready)
      Forms.Sources[w.Source[i]].Ready();
  }
}

// The one wait on the virtual clock during an exchange: the clock is moved on (a real line's
// wait takes the real time it took, counted on the clock), the script's input is not read,
// and input a backend has already is looked at without waiting.
void WaitOnTheVirtualClock(const DisplayBackend& backend, int64_t timeoutMs) {
  const int64_t slice = timeoutMs < 0 ? ServeEveryMs : std::min(timeoutMs, ServeEveryMs);
  if (WaitOn on = ExchangeSource(); Waitable(on)) {
    const int64_t began = MonotonicMs();
    WaitForSources(&on, 1, slice);
    AdvanceVirtualClock(MonotonicMs() - began);
    if (on.Readable) LookAtExchange();
  } else {
    AdvanceVirtualClock(slice);
  }
  InputEvent event;
  if (backend.PollEvent && backend.PollEvent(event)) TakeInput(event);
}

[[gnu::hot]] void WaitOnce(int64_t timeoutMs) {
  const DisplayBackend& backend = Backend();
  InputEvent event;
  if (UsingVirtualClock()) {
    if (Forms.Exchanging) WaitOnTheVirtualClock(backend, timeoutMs);
    else if (backend.WaitEvent(event, timeoutMs)) TakeInput(event);
    return;
  }
  Waited w = WhatToWaitOn();
  if (backend.WaitEventOr) {
    if (backend.WaitEventOr(event, timeoutMs, w.On, w.Count)) TakeInput(event);
    AfterWait(w);
    return;
  }
  // A backend that waits on its input only (a browser's): its own wait, cut to short slices
  // while there are sources besides the wake-up, and a look at the sources after it.
  const int64_t wait = w.Count > 1 ? (timeoutMs < 0 ? ServeEveryMs : std::min(timeoutMs, ServeEveryMs)) : timeoutMs;
  if (backend.WaitEvent(event, wait)) TakeInput(event);
  WaitForSources(w.On, w.Count, 0);
  AfterWait(w);
}

}  // namespace

[[gnu::hot]] int64_t RunDueWork() {
  const DisplayBackend& backend = Backend();
  // A reply that has come is taken before the timers due at the same moment; an exchange
  // whose time is up ends after them.
  bool ended = false;
  if (Forms.Exchanging && Forms.Exchange.ReplyDueMs) {
    const int64_t reply = Forms.Exchange.ReplyDueMs();
    if (reply >= 0 && reply <= NowMs()) ended = LookAtExchange();
  }
  if (!ended) {
    FireDueTimers();
    if (Forms.Exchanging && NowMs() >= Forms.Exchange.DeadlineMs()) LookAtExchange();
  }
  if (backend.Present) backend.Present();
  int64_t next = MsUntilNextTimer();
  if (const int64_t look = ExchangeLookMs(); look >= 0) {
    const int64_t in = std::max<int64_t>(0, look - NowMs());
    next = next < 0 ? in : std::min(next, in);
  }
  return next;
}

void RunLoopStep() { WaitOnce(RunDueWork()); }

void AwaitExchange(const LoopExchange& exchange) {
  ++Forms.ExchangesStarted;
  Forms.Exchange = exchange;
  Forms.Exchanging = true;
  Forms.ExchangeTimer = Forms.FiringTimer;
  Forms.ExchangeFiredAt = Forms.FiringTimer >= 0 ? Forms.FiringNow : NowMs();
}

bool ExchangeUnderWay() { return Forms.Exchanging; }

int AddLoopSource(const LoopSource& source) {
  Forms.Sources.push_back(source);
  return static_cast<int>(Forms.Sources.size()) - 1;
}

void RemoveLoopSource(int id) {
  if (id >= 0 && id < static_cast<int>(Forms.Sources.size())) Forms.Sources[id] = LoopSource{};
}

void OnLoopWake(void (*handler)()) {
  if (std::find(Forms.WakeHandlers.begin(), Forms.WakeHandlers.end(), handler) == Forms.WakeHandlers.end())
    Forms.WakeHandlers.push_back(handler);
}

void RunEventLoop() {
  for (;;) RunLoopStep();
}

void SetCloseHandler(void (*handler)()) { Forms.CloseHandler = handler; }

void SetCloseButtonHandler(void (*handler)()) { Forms.CloseButtonHandler = handler; }

void DeliverCloseRequest(const InputEvent& event) {
  // The close button's question is a dialog like any other: an exchange under way ends
  // inside it, as inside any dialog a handler opens.
  if (event.ByUser && Forms.CloseButtonHandler) {
    Forms.CloseButtonHandler();
    return;
  }
  if (Forms.CloseHandler) {
    Forms.CloseHandler();
    return;
  }
  throw ProgramExit{0};
}
