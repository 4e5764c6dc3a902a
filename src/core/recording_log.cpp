#include "core/recording_log.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/sjis.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/os/textfile.h"

namespace {

constexpr const char* Bom = "\xEF\xBB\xBF";
constexpr const char* HeaderFields[4] = {"日時", "経過(秒)", "温度(℃)", "気圧(hPa)"};
constexpr int64_t SyncEveryMs = 1000;
// A value as the displays write it, without their leading blank. The last text of each
// column is kept: a reading stays the same for many samples, and turning a single into text
// is the dearest part of a line.
struct ValueText {
  uint32_t Bits = 0;
  bool Known = false;
  std::string Text;
};
ValueText TempText, PressText;

const std::string& Value(ValueText& memo, float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  if (!memo.Known || memo.Bits != bits) {
    memo.Text = NumberToText(v);
    if (!memo.Text.empty() && memo.Text.front() == ' ') memo.Text.erase(0, 1);
    memo.Bits = bits;
    memo.Known = true;
  }
  return memo.Text;
}

std::string_view TrimField(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = line.find(',');
    fields.push_back(TrimField(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// Digits at the front of s, at most maxDigits, as a number; false when there are none.
bool TakeNumber(std::string_view& s, int maxDigits, int& value, int* digits = nullptr) {
  int n = 0;
  value = 0;
  while (n < maxDigits && n < static_cast<int>(s.size()) && s[n] >= '0' && s[n] <= '9')
    value = value * 10 + (s[n++] - '0');
  s.remove_prefix(static_cast<size_t>(n));
  if (digits) *digits = n;
  return n > 0;
}

bool TakeChar(std::string_view& s, std::string_view allowed) {
  if (s.empty() || allowed.find(s.front()) == std::string_view::npos) return false;
  s.remove_prefix(1);
  return true;
}

// "YYYY-MM-DD HH:MM:SS", with tenths (or more digits) after a point, or as a spreadsheet
// saves it again ("YYYY/MM/DD HH:MM", seconds optional). hasFraction tells the tenths.
bool ParseDateTime(std::string_view s, double& dateTime, bool& hasFraction) {
  int y, mo, d, h, mi, sec = 0;
  if (!TakeNumber(s, 4, y) || !TakeChar(s, "-/") || !TakeNumber(s, 2, mo) || !TakeChar(s, "-/") ||
      !TakeNumber(s, 2, d) || !TakeChar(s, " T") || !TakeNumber(s, 2, h) || !TakeChar(s, ":") ||
      !TakeNumber(s, 2, mi))
    return false;
  if (TakeChar(s, ":") && !TakeNumber(s, 2, sec)) return false;
  hasFraction = false;
  double fraction = 0;
  if (TakeChar(s, ".")) {
    int digits = 0, f = 0;
    if (!TakeNumber(s, 6, f, &digits)) return false;
    fraction = f / std::pow(10.0, digits);
    hasFraction = true;
  }
  if (!s.empty() || y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59)
    return false;
  dateTime = MakeDateTime(y, mo, d, 0, 0, 0) + (h * 3600.0 + mi * 60.0 + sec + fraction) / 86400.0;
  return true;
}

bool ParseReal(std::string_view s, double low, double high, double& value) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value) && value >= low &&
         value <= high;
}

struct Writer {
  bool Enabled = false;
  std::string Folder = DefaultLogFolder;
  std::string Path, Marker;  // the recording's file and its marker; "" before its first sample
  AppendFile File;
  int Written = 0;          // sample lines in the file
  int64_t GoodBytes = -1;   // bytes of whole lines in the file; -1: the file is still to begin
  bool Unsynced = false;
  int64_t LastSyncMs = 0;
  std::string Error;
  int Generation = 0;
  // Every stored sample as it went into the log, so lines not written yet can follow later.
  std::vector<double> Times;
  std::vector<float> Temp, Press;
};
Writer W;

std::string MarkerOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) name.resize(name.size() - 4);
  return folder + "." + name + ".open";
}

void EnsureSlots() {
  if (W.Times.size() == SampleSlots) return;
  W.Times.assign(SampleSlots, 0.0);
  W.Temp.assign(SampleSlots, 0.0f);
  W.Press.assign(SampleSlots, 0.0f);
}

std::string LineOf(int i) { return LogLine(W.Times[i], i, State.Zikan, W.Temp[i], W.Press[i]); }

void Failed(const std::string& what, const std::string& error) {
  const std::string message = NativePath(what) + ": " + error;
  if (W.Error.empty()) std::cerr << "momiro: cannot write the recording log " << message << '\n';
  if (W.Error != message) ++W.Generation;
  W.Error = message;
  CloseFile(W.File);
}

void Succeeded() {
  if (W.Error.empty()) return;
  std::cerr << "momiro: the recording log " << NativePath(W.Path) << " is written again\n";
  W.Error.clear();
  ++W.Generation;
}

// A name of its own for a new file: the recording's start, and -2, -3 ... when a file of
// that second exists already (a reset and a start within one second).
std::string NewLogPath(double start) {
  const std::string stem = W.Folder + "/" + DateTimeStem(start);
  std::string path = stem + ".csv";
  for (int n = 2; FileExists(path) || FileExists(MarkerOf(path)); ++n)
    path = stem + "-" + std::to_string(n) + ".csv";
  return path;
}

bool Sync() {
  std::string error;
  if (!SyncFile(W.File, error)) {
    Failed(W.Path, error);
    return false;
  }
  W.Unsynced = false;
  W.LastSyncMs = NowMs();
  return true;
}

}  // namespace

std::string LogHeader() {
  std::string header = Bom;
  for (int i = 0; i < 4; ++i) header += std::string(i ? "," : "") + HeaderFields[i];
  return header + "\r\n";
}

std::string DateTimeStem(double dateTime) {
  const CivilTime c = CivilOf(dateTime, 1);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second);
  return buffer;
}

std::string LogLine(double dateTime, int index, int zikan, float tempC, float pressHpa) {
  char buffer[64];
  if (zikan == 1) {
    const CivilTime c = CivilOf(dateTime, 1);
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d,%d,", c.Year, c.Month, c.Day, c.Hour,
                  c.Minute, c.Second, index * 60);
  } else {
    const CivilTime c = CivilOf(dateTime, 10);
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%d,%d.%d,", c.Year, c.Month,
                  c.Day, c.Hour, c.Minute, c.Second, c.Fraction, index / 10, index % 10);
  }
  std::string line = buffer;
  line += Value(TempText, tempC);
  line += ',';
  line += Value(PressText, pressHpa);
  line += "\r\n";
  return line;
}

void ConfigureRecordingLog(bool enabled, const std::string& folder) {
  AbandonRecordingLog();
  W.Enabled = enabled;
  W.Folder = folder.empty() ? DefaultLogFolder : folder;
  while (W.Folder.size() > 1 && W.Folder.back() == '/') W.Folder.pop_back();
}

bool RecordingLogEnabled() { return W.Enabled; }
const std::string& RecordingLogFolder() { return W.Folder; }

void LogSample(int index, float tempC, float pressHpa) {
  if (!W.Enabled || index < 0 || index > SampleLimit) return;
  EnsureSlots();
  W.Times[index] = NowDateTime();
  W.Temp[index] = tempC;
  W.Press[index] = pressHpa;

  std::string error;
  if (W.Path.empty()) {
    if (!MakeFolder(W.Folder, error)) return Failed(W.Folder, error);
    W.Path = NewLogPath(W.Times[0]);
    W.Marker = MarkerOf(W.Path);
    W.Written = 0;
    W.GoodBytes = -1;
    ++W.Generation;
  }
  const bool syncDue = State.Zikan == 1 || NowMs() - W.LastSyncMs >= SyncEveryMs;
  if (syncDue && FileUnlinked(W.File)) {
    // The folder or the file was removed under the open file: writing on would go into a
    // file nobody can find. It begins again, with every sample so far. (Looked at when a
    // sync is due, not at every sample: the lines since the last look are written again.)
    CloseFile(W.File);
    W.GoodBytes = -1;
  }
  std::string text;
  if (!IsOpen(W.File)) {
    // A folder removed while the program runs is made again.
    if (!MakeFolder(W.Folder, error)) return Failed(W.Path, error);
    if (!OpenAppend(W.File, W.Path, std::max<int64_t>(W.GoodBytes, 0), error)) return Failed(W.Path, error);
    if (W.GoodBytes < 0) {
      // The marker goes first: a file without one would be taken for a finished recording.
      if (!WriteSmallFile(W.Marker, "", error)) return Failed(W.Path, error);
      text = LogHeader();
      W.GoodBytes = 0;
      W.Written = 0;
    }
  }
  const int from = index < W.Written ? index : W.Written;
  for (int i = from; i <= index; ++i) text += LineOf(i);
  if (!AppendBytes(W.File, text, error)) return Failed(W.Path, error);
  W.GoodBytes += static_cast<int64_t>(text.size());
  W.Written = std::max(W.Written, index + 1);
  W.Unsynced = true;
  if (syncDue && !Sync()) return;
  Succeeded();
}

void SyncRecordingLog() {
  if (IsOpen(W.File) && W.Unsynced) Sync();
}

void SyncRecordingLogWhenDue() {
  if (W.Unsynced && IsOpen(W.File) && NowMs() - W.LastSyncMs >= SyncEveryMs) Sync();
}

void CloseRecordingLog() {
  SyncRecordingLog();
  CloseFile(W.File);
  if (!W.Marker.empty()) RemoveFile(W.Marker);
  const bool changed = !W.Path.empty() || !W.Error.empty();
  W.Path.clear();
  W.Marker.clear();
  W.Written = 0;
  W.GoodBytes = -1;
  W.Error.clear();
  if (changed) ++W.Generation;
}

void AbandonRecordingLog() {
  CloseFile(W.File);
  W.Path.clear();
  W.Marker.clear();
  W.Written = 0;
  W.GoodBytes = -1;
  W.Unsynced = false;
  W.Error.clear();
  ++W.Generation;
}

std::string RecordingLogPath() { return W.Path; }
std::string RecordingLogError() { return W.Error; }
int RecordingLogGeneration() { return W.Generation; }

std::string ParseRecordingLog(std::string_view bytes, LoadedLog& out) {
  out = LoadedLog{};
  size_t pos = bytes.substr(0, 3) == Bom ? 3 : 0;
  const size_t headerEnd = bytes.find('\n', pos);
  if (pos >= bytes.size()) return "the file is empty";
  std::string header(bytes.substr(pos, headerEnd == std::string_view::npos ? std::string_view::npos
                                                                         : headerEnd - pos));
  if (!ValidUtf8(header)) header = SjisToUtf8(header);  // saved again by a spreadsheet
  const std::vector<std::string_view> names = SplitFields(header);
  bool isLog = names.size() == 4;
  for (size_t i = 0; isLog && i < 4; ++i) isLog = names[i] == HeaderFields[i];
  if (!isLog) return "not a recording (its first line is not 日時,経過(秒),温度(℃),気圧(hPa))";
  if (headerEnd == std::string_view::npos) return "no samples";
  pos = headerEnd + 1;
  out.GoodBytes = static_cast<int64_t>(pos);

  while (pos < bytes.size()) {
    const size_t end = bytes.find('\n', pos);
    const std::string_view line = bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) {
      // A last line without its line end was cut by a crash: even if it reads as numbers,
      // they may be cut short ("101" of "1013").
      if (!TrimField(line).empty()) ++out.Skipped;
      break;
    }
    out.GoodBytes = static_cast<int64_t>(pos);
    if (TrimField(line).empty()) continue;
    const std::vector<std::string_view> f = SplitFields(line);
    double time = 0, elapsed = 0, temp = 0, press = 0;
    bool tenths = false;
    if (f.size() != 4 || !ParseDateTime(f[0], time, tenths) || !ParseReal(f[1], 0, 1e9, elapsed) ||
        !ParseReal(f[2], -1000, 1000, temp) || !ParseReal(f[3], 0, 2000, press)) {
      ++out.Skipped;
      continue;
    }
    // The mode of the last line: a recording whose interval was changed in the settings
    // window goes on in the mode it had last.
    out.Zikan = tenths || f[1].find('.') != std::string_view::npos ? 0 : 1;
    // Beyond the last slot every sample replaced the one before, as the recording did.
    if (out.Times.size() == SampleSlots) {
      out.Times.pop_back();
      out.Temp.pop_back();
      out.Press.pop_back();
    }
    out.Times.push_back(time);
    out.Temp.push_back(static_cast<float>(temp));
    out.Press.push_back(static_cast<float>(press));
  }
  if (out.Times.empty()) return "no samples";
  return {};
}

std::string ReadRecordingLog(const std::string& path, LoadedLog& out) {
  std::string bytes;
  const int err = ReadWholeFile(path, bytes);
  if (err == ErrFileNotFound) return "no such file";
  if (err != 0) return "cannot read it";
  return ParseRecordingLog(bytes, out);
}

void AdoptLoadedLog(const LoadedLog& log, const std::string& path) {
  AbandonRecordingLog();
  EnsureSlots();
  const size_t n = std::min<size_t>(log.Times.size(), SampleSlots);
  std::copy_n(log.Times.begin(), n, W.Times.begin());
  std::copy_n(log.Temp.begin(), n, W.Temp.begin());
  std::copy_n(log.Press.begin(), n, W.Press.begin());
  if (!path.empty()) {
    W.Path = path;
    W.Marker = MarkerOf(path);
    W.Written = static_cast<int>(n);
    W.GoodBytes = log.GoodBytes;
    // Taken at once (and its torn tail cut), so no other momiro offers it meanwhile; a
    // failure here is met again, and said, at the next sample.
    std::string error;
    if (W.Enabled) OpenAppend(W.File, W.Path, W.GoodBytes, error);
  }
}

std::vector<std::string> UnendedLogs() {
  std::vector<std::string> logs;
  for (const std::string& name : FolderEntries(W.Folder)) {
    if (name.size() < 7 || name[0] != '.' || name.compare(name.size() - 5, 5, ".open") != 0) continue;
    const std::string csv = W.Folder + "/" + name.substr(1, name.size() - 6) + ".csv";
    if (!FileExists(csv)) {
      RemoveFile(W.Folder + "/" + name);  // its log is gone: nothing to offer
      continue;
    }
    // A log another momiro in the same folder is writing has not ended: it is not offered.
    if (!FileInUse(csv)) logs.push_back(csv);
  }
  std::reverse(logs.begin(), logs.end());
  return logs;
}

void MarkLogSeen(const std::string& path) { RemoveFile(MarkerOf(path)); }
