#!/usr/bin/env python3
"""Mutation testing of the suite: small realistic faults put into the code one at a time.

Each mutant of the table below replaces one exact text of one source file. The script
applies it, builds incrementally (the test program and the program), runs the unit tests
(stopping at the first failure) and then the scenario scripts, and puts the file back as
it was, always: also after a failed build, a hang, Ctrl+C or a kill by SIGTERM. A mutant is
caught when the build fails or any test fails; it survived when everything passed.

    tools/harness/mutate.py [--build DIR] [--only WORDS] [--list]

--build DIR   the build folder (default build-mutate, configured here when missing)
--only WORDS  only the mutants whose file or name contains one of the comma-separated words
--list        print the table and exit

Run on demand, not in CI: a whole table takes about ten minutes. The score is the share of
the mutants that apply (a mutant whose text is no longer in its file is listed as stale,
so a change of the code shows as a row to mend, never as a silent pass). The rows marked
`K` are the thirteen faults that once survived the whole suite; each must be caught.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))

# (key, file, text, replacement, the fault as a teacher would meet it). A key starting with
# K marks one of the thirteen. Where the code was rewritten since, text and replacement are
# tuples of the forms the fault takes in each version: the first found is used.
MUTANTS = [
    # The recording and its restore.
    ("K1", "src/core/recording.cpp", "for (int i = 0; i <= last; ++i) {", "for (int i = 0; i < last; ++i) {",
     "fitting the scales ignores the newest sample"),
    ("K2", "src/core/recording.cpp", "static_cast<float>(last / PageSamples * PageSamples)",
     "static_cast<float>(n / PageSamples * PageSamples)", "a restored log of exactly 300 samples starts a page too far"),
    ("rec-slot", "src/core/recording.cpp", "if (!(index > 0)) return 0;", "if (index < 0) return 0;",
     "a NaN index is taken for a slot"),
    ("rec-page", "src/core/recording.cpp", "return State.SampleCount - State.PageStart >= PageSamples;",
     "return State.SampleCount - State.PageStart > PageSamples;", "a page takes 301 samples"),
    ("rec-back", "src/core/recording.cpp", "if (SteppedBack || State.SampleCount <= 0) return;",
     "if (State.SampleCount <= 0) return;", "a pause steps back twice"),
    ("rec-alarm", "src/core/recording.cpp", "(State.TempAlarmCount > 0 || State.PressAlarmCount > 0)",
     "(State.TempAlarmCount > 0)", "pressure alarms alone never fire"),
    # The sensor link.
    ("K3", "src/core/link.cpp", " || err == ErrDeviceUnavailable;", ";",
     "a busy or forbidden port gives no prompt and no line"),
    ("link-cts", "src/core/link.cpp", "return err == ErrDeviceTimeout || ", "return ",
     "clear-to-send down gives no prompt"),
    # The log's writer.
    ("K4", "src/core/log_writer.cpp",
     ("    if (!SyncFile(W.File, error)) return Failed(W.Path, error);\n", "    if (!SyncFile(Writer.File)) return CannotWrite(Writer.Path);\n"),
     ("", ""),
     "the log is never synced"),
    ("K5", "src/core/log_writer.cpp",
     ("if (!AppendBytes(W.File, text, error)) return Failed(W.Path, error);", "if (!AppendBytes(Writer.File, text)) return CannotWrite(Writer.Path);"),
     ("AppendBytes(W.File, text, error);", "AppendBytes(Writer.File, text);"),
     "a write failing mid-recording goes unnoticed, its bytes counted"),
    ("K6", "src/core/log_writer.cpp",
     ("if (W.Enabled) OpenAppend(W.File, W.Path, W.GoodBytes, error);",
      "    OpenAppend(Writer.File, Writer.Path, -1);\n  }\n  if (IsOpen(Writer.File) && CutFile(Writer.File, Writer.GoodBytes)) return;"),
     ("(void)error;", "  }\n  if (IsOpen(Writer.File) && CutFile(Writer.File, Writer.GoodBytes)) return;"),
     "an adopted log is neither locked nor cut at once"),
    ("lw-marker", "src/core/log_writer.cpp",
     ("if (W.MarkerOwed && !WriteMarker(error)) {", "if (Writer.MarkerOwed && !WriteMarker(failed)) {"), ("if (false) {",) * 2,
     "a log without a marker passes for a finished one"),
    ("lw-owed", "src/core/log_writer.cpp",
     ("for (int i = std::min(W.Last, W.Written); i <= W.Last; ++i)", "for (int i = std::min(Writer.Last, Writer.Written); i <= Writer.Last; ++i)"),
     ("for (int i = W.Last; i <= W.Last; ++i)", "for (int i = Writer.Last; i <= Writer.Last; ++i)"),
     "lines owed after a failure are lost"),
    ("lw-sync-due", "src/core/log_writer.cpp",
     ("NowMs() - W.LastSyncMs >= SyncEveryMs;", "NowMs() - Writer.LastSyncMs >= SyncEveryMs;"), ("false;",) * 2,
     "tenth seconds are never written until a pause"),
    # The log's reader.
    ("K7", "src/core/log_reader.cpp", ("d > 31", "d > DaysInMonth(y, mo)"), ("d >= 31", "d >= DaysInMonth(y, mo)"),
     "every line dated the 31st is skipped"),
    ("K8", "src/core/log_reader.cpp", ("f.size() != 4", "f.Count != 4"), ("f.size() < 4", "f.Count < 4"),
     "lines with a fifth column are taken"),
    ("K9", "src/core/log_reader.cpp",
     ("tenths || f[1].find('.') != std::string_view::npos ? 0 : 1", "tenths || f.Field[1].find('.') != std::string_view::npos ? 0 : 1"),
     ("tenths ? 0 : 1", "tenths ? 0 : 1"), "a tenth-second log re-saved by a spreadsheet reopens per minute"),
    ("lr-date", "src/core/log_reader.cpp", ("d > DaysInMonth(y, mo)",), ("d > 31",), "2026-02-31 is taken (as 3 March)"),
    ("lr-quote", "src/core/log_reader.cpp", "if (s.size() >= 2 && s.front() == '\"'",
     "if (s.size() > 2 && s.front() == '\"'", "an empty field quoted \"\" skips its line"),
    ("lr-torn", "src/core/log_reader.cpp", "if (Overlong || !TrimField(Partial).empty()) ++Out.Skipped;", "",
     "a line torn by a crash is not counted as skipped"),
    ("lr-hour", "src/core/log_reader.cpp", "h > 23", "h > 24", "an hour 24 is taken"),
    ("lr-range", "src/core/log_reader.cpp", ("ParseValue(f[3], 0, 2000, press)", "ParseValue(f.Field[3], 0, 2000, out.Press)"),
     ("ParseValue(f[3], -2000, 2000, press)", "ParseValue(f.Field[3], -2000, 2000, out.Press)"),
     "a negative pressure is taken"),
    # The marker and the unended logs.
    ("mk-version", "src/core/log_recovery.cpp",
     ("if (line != RecordFirstLine) return false;", "if (line != RecordFirstLine) return Torn(settings);"), ("",) * 2,
     "a marker of another version is read"),
    ("mk-crlf", "src/core/log_recovery.cpp", "if (!line.empty() && line.back() == '\\r') line.remove_suffix(1);", "",
     "a marker with CR LF line ends is refused"),
    ("mk-gone", "src/core/log_recovery.cpp",
     ("RemoveFile(marker);  // its log is gone",
      "if (!RemoveMarker(marker)) leftAlone(marker, LastFailure() == LinkText ? FileKind::Link : KindAt(marker));"),
     ("// its log is gone", ""),
     "a marker whose log is gone stays for ever"),
    ("mk-inuse", "src/core/log_recovery.cpp", "if (!FileInUse(csv)) logs.push_back(csv);", "logs.push_back(csv);",
     "a log another momiro writes is offered"),
    # The files of the log folder.
    ("K10", "src/platform/os/posix/appendfile_posix.cpp",
     ("if (fsync(folderFd) != 0 && errno != EINVAL)", "fsync(folderFd) != 0) && errno != EINVAL)"),
     ("if (fsync(folderFd) != 0)", "fsync(folderFd) != 0))"), "where a folder's fsync says EINVAL, no log can be made"),
    ("K11a", "src/platform/os/posix/appendfile_posix.cpp",
     ("    if (parent.Fd >= 0) SyncFolder(parent.Fd, error);\n", "    if (parent.Fd >= 0) SyncFolder(parent.Fd);\n"), ("",) * 2,
     "the parent is not synced after the folder is made"),
    ("K11b", "src/platform/os/posix/appendfile_posix.cpp",
     ("if (!Lock(fd, error) || !SyncFolder(folder.Fd, error)) {", "if (!Lock(fd) || !SyncFolder(folder.Fd)) {"),
     ("if (!Lock(fd, error)) {", "if (!Lock(fd)) {"), "the folder is not synced after the log is made"),
    ("K12", "src/platform/os/posix/appendfile_posix.cpp",
     ("if (fd < 0 && errno == EEXIST && unlinkat(folder.Fd, temporary.c_str(), 0) == 0)",
      "if (fd < 0 && errno == EEXIST && RemoveFile(folderPath + \"/\" + temporary))"), ("if (false)",) * 2,
     "a .tmp left by a crash blocks every later marker write (of ten names now: one at each)"),
    ("af-gone", "src/platform/os/posix/appendfile_posix.cpp",
     ("if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;",
      "AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT || Failed(std::strerror(errno));"),
     ("if (unlink(path.c_str()) == 0) return true;", "AT_SYMLINK_NOFOLLOW) != 0) return Failed(std::strerror(errno));"),
     "removing a marker already gone is an error"),
    ("af-cut", "src/platform/os/posix/appendfile_posix.cpp", "st.st_size > keepBytes &&", "st.st_size > keepBytes + 1 &&",
     "a torn tail of one byte is kept"),
    ("af-lock", "src/platform/os/posix/appendfile_posix.cpp", "if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;",
     "return true;", "two programs write one log"),
    # Numbers, tables, settings: the rules of the screens.
    ("nt-zero", "src/core/numtext.cpp", "if (buf[0] != '-') text += ' ';", "", "numbers lose their leading blank"),
    ("tb-overflow", "src/core/tables.cpp", "number >= -32768.5 && number < 32767.5", "number >= -32768.5 && number < 32768.5",
     "32768 in a table is taken"),
    ("st-fold", "src/core/settings.cpp", "if (top - bottom < leastSpan) top = bottom + leastSpan;", "",
     "too narrow limits stay narrow"),
    ("st-alarms", "src/core/settings.cpp", "if (count < AlarmSlots) ++count;", "++count;", "alarms past the slots overflow"),
    # The pictures on the screen.
    ("gr-grid", "src/display/graph.cpp", "if (State.Max - State.Min < 50) lines(1);", "if (State.Max - State.Min < 40) lines(1);",
     "the graph's fine grid goes at a span of 40-50"),
    ("gg-low", "src/display/gauges.cpp", "if (in.ShownValue < in.LowShownValue) in.LiquidTop", "if (false) in.LiquidTop",
     "a column rising from a very low value is not repainted from the bottom"),
    # The loop.
    ("fl-ties", "src/forms/forms_loop.cpp", "if (next < 0 || c.Due < Forms.Controls[next].Due) next = id;",
     "if (next < 0 || c.Due <= Forms.Controls[next].Due) next = id;", "timers due together fire in reverse order"),
]

restore = {}  # path -> original bytes, while a mutant is in it


def put_back():
    for path, data in list(restore.items()):
        with open(path, "wb") as f:
            f.write(data)
        del restore[path]


def on_signal(signum, _frame):
    put_back()
    print(f"\ninterrupted (signal {signum}): every file is as it was", flush=True)
    sys.exit(130)


def run(cmd, cwd, timeout, log):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=log, stderr=subprocess.STDOUT, timeout=timeout,
                           start_new_session=True)
        return p.returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def first_failure(steps, log):
    """What failed first of the steps (what a failure is called, command, folder, time limit), or None."""
    for what, cmd, cwd, limit in steps:
        rc = run(cmd, cwd, limit, log)
        if rc != 0:
            return what if rc != "timeout" else what + " (timed out)"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build-mutate")
    ap.add_argument("--only", default="")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    rows = MUTANTS
    if args.only:
        words = args.only.split(",")
        rows = [m for m in MUTANTS if any(w in m[0] or w in m[1] for w in words)]
    if args.list:
        for key, path, _, _, what in rows:
            print(f"{key:12} {path:45} {what}")
        return 0
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, on_signal)
    build = os.path.join(ROOT, args.build) if not os.path.isabs(args.build) else args.build
    jobs = os.environ.get("MUTATE_JOBS", "8")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build], check=True, stdout=subprocess.DEVNULL)
    build_cmd = ["cmake", "--build", build, "-j" + jobs, "--target", "momiro_tests", "momiro"]
    unit = [os.path.join(build, "momiro_tests"), "--gtest_brief=1"]
    scenarios = [os.path.join(ROOT, "tests/run_scenarios.sh"), os.path.join(build, "momiro"), os.path.join(ROOT, "tests/scenarios")]
    suite = [("unit tests", unit, build, 300), ("scenarios", scenarios, ROOT, 300)]
    print("building the unmutated code ...", flush=True)
    if subprocess.run(build_cmd, stdout=subprocess.DEVNULL).returncode != 0:
        print("the unmutated code does not build")
        return 2
    logdir = tempfile.mkdtemp(prefix="momiro-mutate-")
    # The tests must pass on the code as it is, or every mutant would pass for caught.
    with open(os.path.join(logdir, "unmutated.log"), "w") as log:
        if first_failure(suite, log):
            print(f"the tests fail on the unmutated code: see {logdir}/unmutated.log")
            return 2
    # A mutant: built, then the unit tests up to the first failure, then the scenarios.
    mutant_steps = [("no build", build_cmd, ROOT, 600), ("unit tests", unit + ["--gtest_fail_fast"], build, 300), suite[1]]
    caught, survived, stale = [], [], []
    started = time.time()
    for key, rel, text, replacement, what in rows:
        path = os.path.join(ROOT, rel)
        with open(path, "rb") as f:
            original = f.read()
        source = original.decode()
        forms = list(zip(text, replacement)) if isinstance(text, tuple) else [(text, replacement)]
        form = next(((t, r) for t, r in forms if source.count(t) == 1), None)
        if form is None:
            stale.append(key)
            print(f"stale    {key:12} {rel}: its text is not there once")
            continue
        log_path = os.path.join(logdir, key + ".log")
        t0 = time.time()
        with open(log_path, "w") as log:
            restore[path] = original
            try:
                with open(path, "wb") as f:
                    f.write(source.replace(form[0], form[1]).encode())
                how = first_failure(mutant_steps, log)
            finally:
                put_back()
        took = time.time() - t0
        if how:
            caught.append(key)
            print(f"caught   {key:12} {what} ({how}, {took:.0f} s)", flush=True)
        else:
            survived.append(key)
            print(f"SURVIVED {key:12} {rel}: {what} ({took:.0f} s; log {log_path})", flush=True)
    # The last mutant's object files are built again from the restored sources.
    subprocess.run(build_cmd, stdout=subprocess.DEVNULL)
    applied = len(caught) + len(survived)
    print()
    print(f"caught {len(caught)} of {applied} ({100 * len(caught) // max(applied, 1)} %), survived {len(survived)}"
          f"{', stale ' + str(len(stale)) if stale else ''}; {time.time() - started:.0f} s")
    if survived:
        print("survived: " + " ".join(survived))
    known = [k for k in survived if k.startswith("K")]
    if known:
        print("of the thirteen, survived: " + " ".join(known))
    print(f"logs in {logdir}")
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())
