// Reading a log back: a log of this program, or a CSV with its four columns saved again by
// a spreadsheet. The file is read in pieces and its lines parsed as they come, so a log of
// days of tenth seconds (a recording left running) is read in bounded memory: the samples
// beyond the last slot replace the one in it, as the recording did.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/log_format.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "core/sjis.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/utf8.h"

namespace {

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

// An empty field is a display that showed no reading.
bool ParseValue(std::string_view s, double low, double high, float& value) {
  double v = 0;
  if (s.empty()) {
    value = std::nanf("");
    return true;
  }
  if (!ParseReal(s, low, high, v)) return false;
  value = static_cast<float>(v);
  return true;
}

// The lines of a file as they come, in any pieces.
struct LineParser {
  explicit LineParser(LoadedLog& out) : Out(out) {}
  LoadedLog& Out;
  bool HeaderSeen = false;
  bool Ours = false;  // the byte-order mark and the header exactly as the writer writes them
  int64_t Pos = 0;    // bytes of the file taken so far
  std::string Partial;    // the line so far, when a piece ended inside it
  bool Overlong = false;  // the line so far was too long to be one of a recording
  std::string Error;

  // One line without its LF; false when the file is no recording.
  bool Take(std::string_view line) {
    if (!HeaderSeen) return TakeHeader(line);
    Out.GoodBytes = Pos;
    if (TrimField(line).empty()) return true;
    const std::vector<std::string_view> f = SplitFields(line);
    double time = 0, elapsed = 0;
    float temp = 0, press = 0;
    bool tenths = false;
    if (f.size() != 4 || !ParseDateTime(f[0], time, tenths) || !ParseReal(f[1], 0, 1e9, elapsed) ||
        !ParseValue(f[2], -1000, 1000, temp) || !ParseValue(f[3], 0, 2000, press)) {
      ++Out.Skipped;
      return true;
    }
    ++Out.Lines;
    // The mode of the last line: a recording whose interval was changed in the settings
    // window goes on in the mode it had last.
    Out.Zikan = tenths || f[1].find('.') != std::string_view::npos ? 0 : 1;
    // Beyond the last slot every sample replaced the one before, as the recording did.
    if (Out.Times.size() == SampleSlots) {
      Out.Times.back() = time;
      Out.Temp.back() = temp;
      Out.Press.back() = press;
      return true;
    }
    Out.Times.push_back(time);
    Out.Temp.push_back(temp);
    Out.Press.push_back(press);
    return true;
  }

  bool TakeHeader(std::string_view line) {
    HeaderSeen = true;
    Ours = line.substr(0, 3) == LogBom;
    if (Ours) line.remove_prefix(3);
    std::string header(line);
    if (!ValidUtf8(header)) header = SjisToUtf8(header);  // saved again by a spreadsheet
    const std::vector<std::string_view> names = SplitFields(header);
    bool isLog = names.size() == 4;
    for (size_t i = 0; isLog && i < 4; ++i) isLog = names[i] == LogHeaderFields[i];
    if (!isLog) Error = "not a recording (its first line is not 日時,経過(秒),温度(℃),気圧(hPa))";
    Out.GoodBytes = Pos;
    return isLog;
  }

  bool Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (!Overlong) Partial.append(piece);
      // A line of a log is some 40 bytes: one of many kilobytes is no line of a recording,
      // and is not kept whole.
      if (Partial.size() > 4096) {
        Partial.clear();
        Overlong = true;
      }
      Pos += static_cast<int64_t>(piece.size());
      if (end == std::string_view::npos) return true;
      ++Pos;
      bytes.remove_prefix(end + 1);
      if (Overlong) {
        Overlong = false;
        if (!HeaderSeen) return TakeHeader("");
        Out.GoodBytes = Pos;
        ++Out.Skipped;
      } else if (!Take(Partial)) {
        return false;
      }
      Partial.clear();
    }
    return true;
  }

  std::string Finish() {
    if (!Error.empty()) return Error;
    if (!HeaderSeen) {
      if (Pos == 0 || (!Overlong && (Partial.empty() || Partial == LogBom))) return "the file is empty";
      if (!TakeHeader(Overlong ? "" : Partial)) return Error;
      return "no samples";
    }
    // A last line without its line end was cut by a crash: even if it reads as numbers,
    // they may be cut short ("101" of "1013").
    if (Overlong || !TrimField(Partial).empty()) ++Out.Skipped;
    if (Out.Times.empty()) return "no samples";
    return {};
  }
};

}  // namespace

bool ParseRecordingLog(std::string_view bytes, LoadedLog& out) {
  out = LoadedLog{};
  LineParser parser(out);
  if (!parser.Feed(bytes)) return Failed(parser.Error);
  const std::string error = parser.Finish();
  return error.empty() || Failed(error);
}

bool ReadRecordingLog(const std::string& path, LoadedLog& out, bool ofTheFolder) {
  out = LoadedLog{};
  AppendFile file;
  if (!OpenToRead(file, path, !ofTheFolder)) return false;
  LineParser parser(out);
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const int64_t n = ReadSome(file, buffer.data(), buffer.size());
    if (n < 0) {
      CloseFile(file);
      return Failed("cannot read it (" + LastFailure() + ")");
    }
    if (n == 0) break;
    if (!parser.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      CloseFile(file);
      return Failed(parser.Error);
    }
    if (!parser.Ours && parser.Pos > ForeignLogLimit) {
      CloseFile(file);
      return Failed("larger than 64 MiB, more than a CSV not written by momiro may be");
    }
  }
  CloseFile(file);
  if (const std::string e = parser.Finish(); !e.empty()) return Failed(e);
  // The settings the recording ran with, when its marker is beside it.
  AppendFile marker;
  if (OpenToRead(marker, MarkerOf(path), false)) {
    char text[2048];
    const int64_t n = ReadSome(marker, text, sizeof text);
    if (n > 0) ParseRecordedSettings(std::string_view(text, static_cast<size_t>(n)), out.Settings);
    CloseFile(marker);
  }
  return true;
}

std::string MarkerOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) name.resize(name.size() - 4);
  return folder + "." + name + ".open";
}
