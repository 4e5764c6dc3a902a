// Writing the log: the line texts, the file made and kept open while the recording runs,
// its marker with the settings, and the lines owed after a failure.
#include "core/recording_log.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/log_format.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"

namespace {

constexpr int64_t SyncEveryMs = 1000;
// A value as the displays write it, without their leading blank. The last text of each
// column is kept: a reading stays the same for many samples, and turning a single into text
// is the dearest part of a line.
struct ValueText {
  uint32_t Bits = 0;
  bool Known = false;
  std::string Text;
};

[[gnu::hot]] const std::string& Value(ValueText& memo, float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  if (!memo.Known || memo.Bits != bits) {
    memo.Text = NumberToText(v);
    if (!memo.Text.empty() && memo.Text.front() == ' ') memo.Text.erase(0, 1);
    memo.Bits = bits;
    memo.Known = true;
  }
  return memo.Text;
}


// What outlasts the writer's reset (AbandonRecordingLog): the command line's choice, and every
// stored sample as it went into the log, from which a file begun later makes its lines.
struct WriterKept {
  bool Enabled = false;
  std::string Folder = DefaultLogFolder;
  std::vector<double> Times;
  std::vector<float> Temp, Press;
};

struct LogWriter {
  WriterKept Kept;
  std::string Path, Marker;  // the recording's file and its marker; "" before its first sample
  AppendFile File;           // open (and locked) while the file is the writer's
  int Written = 0;           // sample lines in the file, counted from slot 0 (Base of them unwritten)
  int64_t GoodBytes = -1;    // bytes of whole lines in the file; -1: the file is still to make
  // The file's length as this program last knew it while it did not hold the file (a
  // recovered log it could not take at once): a file of another length was written by
  // someone else meanwhile, and is not cut back.
  int64_t KnownBytes = -1;
  // One file, one recording of one interval: the file's first slot (its samples are the
  // slots from Base) and the interval its lines are in.
  int Base = 0;
  int16_t FileZikan = 1;
  int Last = -1;             // the newest sample's index
  // The lines since the last write, written in one piece just before the sync. When Owed,
  // the lines after the Written ones are made again from the samples kept below (after a
  // failure, or a file begun), and Pending is not used.
  std::string Pending;
  bool Owed = false;
  bool MarkerOwed = false;   // the marker is still to write, or the settings changed
  RecordedSettings Recorded;  // as the marker holds them
  int64_t LastSyncMs = 0;
  std::string Error;
  int Generation = 0;  // counts on through the resets
  ValueText TempText, PressText;  // the last text of each column
};
LogWriter Writer;

void EnsureSlots() {
  if (Writer.Kept.Times.size() == SampleSlots) return;
  Writer.Kept.Times.assign(SampleSlots, 0.0);
  Writer.Kept.Temp.assign(SampleSlots, 0.0f);
  Writer.Kept.Press.assign(SampleSlots, 0.0f);
}

void AppendLogLine(std::string& out, double dateTime, int index, int zikan, float tempC, float pressHpa);

// Sample i's line at the end of out, where it is to go: no line of its own is made.
[[gnu::hot]] void AppendLineOf(std::string& out, int i) {
  AppendLogLine(out, Writer.Kept.Times[i], i - Writer.Base, Writer.FileZikan, Writer.Kept.Temp[i], Writer.Kept.Press[i]);
}

// The settings the marker is to hold: those in force, in the file's interval (a change of
// the interval goes into the next file, never into this one's marker).
[[gnu::hot]] RecordedSettings MarkerSettings() {
  RecordedSettings s = CurrentRecordedSettings();
  s.Zikan = Writer.FileZikan;
  return s;
}

// The failure just met (its reason in LastFailure) at what.
void CannotWrite(const std::string& what) {
  const std::string message = NativePath(what) + ": " + LastFailure();
  if (Writer.Error.empty()) WriteErrorLine("momiro: cannot write the recording log " + message);
  if (Writer.Error != message) ++Writer.Generation;
  Writer.Error = message;
  // The file stays open and locked: what a failed write left beyond its whole lines is this
  // run's own, cut off before the lines are written again, and no other program takes the
  // file meanwhile.
  Writer.Owed = true;
  Writer.Pending.clear();
}

void Succeeded() {
  if (Writer.Error.empty()) return;
  WriteErrorLine("momiro: the recording log " + NativePath(Writer.Path) + " is written again");
  Writer.Error.clear();
  ++Writer.Generation;
}

// The recording's file, made with a name of its own: the second of its first sample, and
// -2, -3 ... when that name is taken (a reset and a start within one second, another momiro
// in the folder, a finished log, a link planted there). A taken name is never opened.
bool CreateLogFile() {
  const std::string stem = Writer.Kept.Folder + "/" + DateTimeStem(Writer.Kept.Times[Writer.Base]);
  for (int n = 1; n < 10000; ++n) {
    const std::string path = n == 1 ? stem + ".csv" : stem + "-" + std::to_string(n) + ".csv";
    const std::string marker = MarkerOf(path);
    if (KindAt(marker) != FileKind::Missing) {
      if (KindAt(marker) == FileKind::Link)
        WriteErrorLine("momiro: " + marker + ": " + LinkText + "; the log takes another name");
      continue;
    }
    if (CreateLogFolderFile(Writer.File, path)) {
      if (Writer.Path != path) ++Writer.Generation;
      Writer.Path = path;
      Writer.Marker = marker;
      return true;
    }
    if (LastFailure() != ExistsText) {
      Writer.Path = path;
      return false;
    }
    if (KindAt(path) == FileKind::Link)
      WriteErrorLine("momiro: " + path + ": " + LinkText + "; the log takes another name");
  }
  return Failed("no free name");
}

bool WriteMarker(std::string& failed) {
  const RecordedSettings now = MarkerSettings();
  if (!ReplaceSmallFile(Writer.Marker, RecordedSettingsText(now), &failed)) return false;
  Writer.Recorded = now;
  Writer.MarkerOwed = false;
  return true;
}

// A recovered log this program could not take at once, opened now. It is cut back to its
// last whole line only when nobody wrote into it meanwhile (its length is what this program
// read); otherwise it is another's now, and the recording goes on in a new file of its own,
// with every sample again.
bool TakeBackFile() {
  if (!OpenAppend(Writer.File, Writer.Path, -1)) {
    CannotWrite(Writer.Path);
    return false;
  }
  const int64_t size = OpenFileSize(Writer.File);
  if (size == Writer.GoodBytes || size == Writer.KnownBytes) {
    if (!CutFile(Writer.File, Writer.GoodBytes)) {
      CannotWrite(Writer.Path);
      return false;
    }
    Writer.KnownBytes = -1;
    return true;
  }
  CloseFile(Writer.File);
  WriteErrorLine("momiro: " + NativePath(Writer.Path) + " was written by another program meanwhile; the recording goes on in a new file");
  Writer.Path.clear();
  Writer.KnownBytes = -1;
  Writer.GoodBytes = -1;
  Writer.Written = Writer.Base;
  if (!CreateLogFile()) {
    CannotWrite(Writer.Path.empty() ? Writer.Kept.Folder : Writer.Path);
    return false;
  }
  Writer.GoodBytes = 0;
  Writer.Owed = true;
  Writer.MarkerOwed = true;
  return true;
}

// The file open and marked: made at the recording's first write, opened again after a
// failure, made again when it was removed under the program.
bool EnsureOpen() {
  if (FileUnlinked(Writer.File)) {
    // The folder or the file was removed under the open file: writing on would go into a
    // file nobody can find. It begins again, with every sample so far.
    CloseFile(Writer.File);
    Writer.GoodBytes = -1;
  }
  // Writing failed before: when the name leads elsewhere now (the stick the folder is on was
  // pulled out and put back), the name is taken again, as a recovered log is.
  if (IsOpen(Writer.File) && !Writer.Error.empty() && !FileStillNamed(Writer.File, Writer.Path)) CloseFile(Writer.File);
  if (!IsOpen(Writer.File)) {
    // A folder removed while the program runs is made again.
    if (!MakeFolder(Writer.Kept.Folder)) {
      CannotWrite(Writer.Kept.Folder);
      return false;
    }
    if (Writer.GoodBytes < 0) {
      if (!CreateLogFile()) {
        CannotWrite(Writer.Path.empty() ? Writer.Kept.Folder : Writer.Path);
        return false;
      }
      Writer.GoodBytes = 0;
      Writer.Written = Writer.Base;
      Writer.Owed = true;
      Writer.MarkerOwed = true;
    } else if (!TakeBackFile()) {
      return false;
    }
  }
  // The marker goes before any line: a file with lines and without one would be taken for
  // a finished recording.
  std::string failed;
  if (Writer.MarkerOwed && !WriteMarker(failed)) {
    CannotWrite(failed);
    return false;
  }
  return true;
}

// Everything owed in one write, then one sync.
void Flush() {
  if (!EnsureOpen()) return;
  std::string text;
  if (Writer.GoodBytes == 0) text = LogHeader();  // a file begun: the header first, always
  // What a failed write of this run left beyond the whole lines goes before they are
  // written again.
  if (Writer.Owed && Writer.GoodBytes >= 0 && !CutFile(Writer.File, Writer.GoodBytes)) return CannotWrite(Writer.Path);
  if (Writer.Owed) {
    for (int i = std::min(Writer.Last, Writer.Written); i <= Writer.Last; ++i) AppendLineOf(text, i);
  } else {
    text += Writer.Pending;
  }
  if (!text.empty()) {
    if (!AppendBytes(Writer.File, text)) return CannotWrite(Writer.Path);
    if (!SyncFile(Writer.File)) return CannotWrite(Writer.Path);
  }
  Writer.GoodBytes += static_cast<int64_t>(text.size());
  Writer.Written = std::max(Writer.Written, Writer.Last + 1);
  Writer.Pending.clear();
  Writer.Owed = false;
  Writer.LastSyncMs = NowMs();
  Succeeded();
}

[[gnu::hot]] bool HasUnwritten() { return Writer.Owed ? Writer.Last >= 0 : !Writer.Pending.empty(); }

}  // namespace

std::string LogHeader() {
  std::string header = LogBom;
  for (int i = 0; i < 4; ++i) header += std::string(i ? "," : "") + LogHeaderFields[i];
  return header + "\r\n";
}

// The second the date-time falls in (to the tenth it is written with): a first sample at
// 10:37:00.6 names its file 103700.
std::string DateTimeStem(double dateTime) {
  const CivilTime c = CivilOf(dateTime, 10);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second);
  return buffer;
}

namespace {

// v in decimal, at least width characters, zeros after any sign: what printf's %0*d writes.
// Ten lines a second for days: printf's parsing of its format was most of a line's cost.
[[gnu::hot]] char* PutDigits(char* p, int v, int width) {
  char digits[12];
  char* const end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  const char* first = digits;
  if (*first == '-') {
    *p++ = *first++;
    --width;
  }
  for (int n = static_cast<int>(end - first); n < width; ++n) *p++ = '0';
  return std::copy(first, static_cast<const char*>(end), p);
}

[[gnu::hot]] void AppendLogLine(std::string& out, double dateTime, int index, int zikan, float tempC, float pressHpa) {
  const bool minute = MinuteMode(zikan);
  const CivilTime c = CivilOf(dateTime, minute ? 1 : 10);
  char buffer[128];  // room for every field at its longest
  char* p = PutDigits(buffer, c.Year, 4);
  *p++ = '-';
  p = PutDigits(p, c.Month, 2);
  *p++ = '-';
  p = PutDigits(p, c.Day, 2);
  *p++ = ' ';
  p = PutDigits(p, c.Hour, 2);
  *p++ = ':';
  p = PutDigits(p, c.Minute, 2);
  *p++ = ':';
  p = PutDigits(p, c.Second, 2);
  if (minute) {
    *p++ = ',';
    p = PutDigits(p, index * 60, 1);
  } else {
    *p++ = '.';
    p = PutDigits(p, c.Fraction, 1);
    *p++ = ',';
    p = PutDigits(p, index / 10, 1);
    *p++ = '.';
    p = PutDigits(p, index % 10, 1);
  }
  *p++ = ',';
  out.append(buffer, p);
  if (!std::isnan(tempC)) out += Value(Writer.TempText, tempC);  // an empty field: no reading shown
  out += ',';
  if (!std::isnan(pressHpa)) out += Value(Writer.PressText, pressHpa);
  out += "\r\n";
}

}  // namespace

std::string LogLine(double dateTime, int index, int zikan, float tempC, float pressHpa) {
  std::string line;
  AppendLogLine(line, dateTime, index, zikan, tempC, pressHpa);
  return line;
}

namespace {

// The file's recording ended: its lines synced, its marker removed with the file's lock held
// (a marker is its writer's alone), the file closed.
void EndFile() {
  SyncRecordingLog();
  if (!Writer.Marker.empty() && Writer.GoodBytes >= 0) {
    if (!IsOpen(Writer.File)) OpenAppend(Writer.File, Writer.Path, -1);
    if (!IsOpen(Writer.File))
      WriteErrorLine("momiro: the marker " + Writer.Marker + " stays (its log cannot be taken: " + LastFailure() +
                     "); the next start-up offers the log");
    else if (!RemoveMarker(Writer.Marker))
      WriteErrorLine("momiro: cannot remove the marker " + Writer.Marker + ": " + LastFailure());
  }
  CloseFile(Writer.File);
}

// The interval changed between a stop and this sample: the file so far holds one recording
// of one interval and ends; this sample begins the next file (the buffer on the screen goes
// on as it does).
void BeginFileAt(int index) {
  EndFile();
  Writer.Path.clear();
  Writer.Marker.clear();
  Writer.GoodBytes = -1;
  Writer.KnownBytes = -1;
  Writer.Pending.clear();
  Writer.Owed = false;
  Writer.MarkerOwed = false;
  Writer.Recorded = RecordedSettings{};
  Writer.Base = index;
  Writer.Written = index;
  Writer.FileZikan = State.Zikan;
  ++Writer.Generation;
}

}  // namespace

void ConfigureRecordingLog(bool enabled, const std::string& folder) {
  AbandonRecordingLog();
  Writer.Kept.Enabled = enabled;
  Writer.Kept.Folder = folder.empty() ? DefaultLogFolder : folder;
  while (Writer.Kept.Folder.size() > 1 && Writer.Kept.Folder.back() == '/') Writer.Kept.Folder.pop_back();
}

bool RecordingLogEnabled() { return Writer.Kept.Enabled; }
const std::string& RecordingLogFolder() { return Writer.Kept.Folder; }

[[gnu::hot]] void LogSample(int index, float tempC, float pressHpa) { LogSample(index, NowDateTime(), tempC, pressHpa); }

[[gnu::hot]] void LogSample(int index, double dateTime, float tempC, float pressHpa) {
  if (!Writer.Kept.Enabled || index < 0 || index > SampleLimit) return;
  EnsureSlots();
  if (Writer.Last >= 0 && State.Zikan != Writer.FileZikan) BeginFileAt(index);
  if (Writer.Path.empty() && Writer.Last < Writer.Base) Writer.FileZikan = State.Zikan;
  Writer.Kept.Times[index] = dateTime;
  Writer.Kept.Temp[index] = tempC;
  Writer.Kept.Press[index] = pressHpa;
  Writer.Last = index;
  if (Writer.Path.empty()) {
    // The name the file is to have, for the title and the messages until it is made.
    Writer.Path = Writer.Kept.Folder + "/" + DateTimeStem(Writer.Kept.Times[Writer.Base]) + ".csv";
    Writer.GoodBytes = -1;
    Writer.Written = Writer.Base;
    Writer.Owed = true;
    ++Writer.Generation;
  }
  if (!Writer.Owed) AppendLineOf(Writer.Pending, index);
  if (Writer.GoodBytes >= 0 && !(Writer.Recorded == MarkerSettings())) Writer.MarkerOwed = true;
  // A failing log is tried again at every sample, as it was said it would be.
  const bool due = MinuteMode() || Writer.Owed || Writer.MarkerOwed || NowMs() - Writer.LastSyncMs >= SyncEveryMs;
  if (due) Flush();
}

void SyncRecordingLog() {
  if (HasUnwritten() || (Writer.MarkerOwed && IsOpen(Writer.File))) Flush();
}

[[gnu::hot]] void SyncRecordingLogWhenDue() {
  // Settings confirmed in the settings window are in the marker within a second, also
  // while no sample comes (per-minute mode).
  if (IsOpen(Writer.File) && !(Writer.Recorded == MarkerSettings())) Writer.MarkerOwed = true;
  if ((HasUnwritten() && NowMs() - Writer.LastSyncMs >= SyncEveryMs) || (Writer.MarkerOwed && IsOpen(Writer.File))) Flush();
}


void CloseRecordingLog() {
  EndFile();
  const bool changed = !Writer.Path.empty() || !Writer.Error.empty();
  const int generation = Writer.Generation;
  AbandonRecordingLog();
  Writer.Generation = changed ? generation + 1 : generation;
}

void AbandonRecordingLog() {
  CloseFile(Writer.File);
  WriterKept kept = std::move(Writer.Kept);
  const int generation = Writer.Generation;
  Writer = LogWriter{};
  Writer.Kept = std::move(kept);
  Writer.Generation = generation + 1;
}

std::string RecordingLogPath() { return Writer.Path; }
bool RecordingLogWrites() { return Writer.Error.empty() || Failed(Writer.Error); }
int RecordingLogGeneration() { return Writer.Generation; }

void AdoptLoadedLog(const LoadedLog& log, const std::string& path, AppendFile* held) {
  AbandonRecordingLog();
  Writer.FileZikan = static_cast<int16_t>(log.Settings.Present ? log.Settings.Zikan : log.Zikan);
  EnsureSlots();
  const size_t n = std::min<size_t>(log.Times.size(), SampleSlots);
  std::copy_n(log.Times.begin(), n, Writer.Kept.Times.begin());
  std::copy_n(log.Temp.begin(), n, Writer.Kept.Temp.begin());
  std::copy_n(log.Press.begin(), n, Writer.Kept.Press.begin());
  Writer.Last = static_cast<int>(n) - 1;
  Writer.Written = static_cast<int>(n);
  if (path.empty()) {
    Writer.Written = 0;  // the next sample begins a new file with these first
    return;
  }
  Writer.Path = path;
  Writer.Marker = MarkerOf(path);
  Writer.GoodBytes = log.GoodBytes;
  Writer.Recorded = log.Settings;
  if (!Writer.Kept.Enabled) return;
  // Held since before the question (so nobody else wrote into it since it was read), or
  // taken now; its torn tail is cut. A failure here is met again, and said, at the next
  // sample, when only a file of the length read is taken back.
  if (held && IsOpen(*held)) {
    Writer.File = *held;
    held->Handle = -1;
  } else {
    OpenAppend(Writer.File, Writer.Path, -1);
  }
  if (IsOpen(Writer.File) && CutFile(Writer.File, Writer.GoodBytes)) return;
  if (IsOpen(Writer.File)) {
    Writer.KnownBytes = OpenFileSize(Writer.File);
  } else {
    AppendFile look;
    if (OpenToRead(look, Writer.Path, false)) Writer.KnownBytes = OpenFileSize(look);
    CloseFile(look);
  }
  CloseFile(Writer.File);
}
