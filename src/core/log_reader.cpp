// Reading a log back: a log of this program, or a CSV with its four columns saved again by
// a spreadsheet. The file is read in pieces and its lines parsed as they come, so a log of
// days of tenth seconds (a recording left running) is read in bounded memory: the samples
// beyond the last slot replace the one in it, as the recording did.
//
// Only the lines that fill a slot are parsed. Beyond the last slot a line is found and
// counted, no more (a three-day tenth-second log is 2.6 million lines, and parsing each only
// to count it made the window wait); the last few are kept, and the newest of them that reads
// as a sample is the recording's last.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log_format.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "core/sjis.h"
#include "platform/os/appendfile.h"
#include "platform/os/errors.h"
#include "platform/os/clock.h"
#include "platform/os/utf8.h"

namespace {

// A line of a log is some 40 bytes: one of many kilobytes is no line of a recording, and is
// not kept whole.
constexpr size_t LongestLine = 4096;
// The lines beyond the last slot kept to find the newest sample among (a crash tears at most
// the last one; a few more stand for lines an editor spoiled).
constexpr int TailLinesKept = 16;

std::string_view TrimField(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

bool Blank(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// The fields of a line, at most Max of them: Count says how many there are (Max + 1 for more).
template <size_t Max>
struct Fields {
  std::array<std::string_view, Max> Field;
  size_t Count = 0;
};
template <size_t Max>
Fields<Max> SplitFields(std::string_view line) {
  Fields<Max> f;
  for (;;) {
    const size_t comma = line.find(',');
    if (f.Count == Max) {
      ++f.Count;
      return f;
    }
    f.Field[f.Count++] = TrimField(line.substr(0, comma));
    if (comma == std::string_view::npos) return f;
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

int DaysInMonth(int year, int month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : Days[month - 1];
}

// "YYYY-MM-DD HH:MM:SS", with tenths (or more digits) after a point, or as a spreadsheet
// saves it again ("YYYY/MM/DD HH:MM", seconds optional). hasFraction tells the tenths. A day
// the month does not have (2026-02-31) is no date.
bool ParseDateTime(std::string_view s, double& dateTime, bool& hasFraction) {
  static constexpr double PowersOfTen[7] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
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
    fraction = f / PowersOfTen[digits];
    hasFraction = true;
  }
  if (!s.empty() || y < 1900 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 ||
      mi > 59 || sec > 59)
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

struct Sample {
  double Time = 0;
  float Temp = 0, Press = 0;
  int Zikan = 1;
};

// One line of samples; false when it is none.
bool ParseSample(std::string_view line, Sample& out) {
  const Fields<4> f = SplitFields<4>(line);
  double elapsed = 0;
  bool tenths = false;
  if (f.Count != 4 || !ParseDateTime(f.Field[0], out.Time, tenths) || !ParseReal(f.Field[1], 0, 1e9, elapsed) ||
      !ParseValue(f.Field[2], -1000, 1000, out.Temp) || !ParseValue(f.Field[3], 0, 2000, out.Press))
    return false;
  // A spreadsheet that saved a tenth-second log again may show its date-times in whole
  // seconds; the elapsed seconds keep their tenths.
  out.Zikan = tenths || f.Field[1].find('.') != std::string_view::npos ? 0 : 1;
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
  // Beyond the last slot: the newest lines, not parsed yet (a ring), and how many were counted.
  std::array<std::string, TailLinesKept> Tail;
  int TailFirst = 0, TailCount = 0;
  int64_t Counted = 0;

  bool SlotsFull() const { return Out.Times.size() == SampleSlots; }

  void Store(const Sample& s) {
    Out.Zikan = s.Zikan;  // the mode of the last line: an interval changed goes on in the new one
    if (SlotsFull()) {
      Out.Times.back() = s.Time;
      Out.Temp.back() = s.Temp;
      Out.Press.back() = s.Press;
      return;
    }
    Out.Times.push_back(s.Time);
    Out.Temp.push_back(s.Temp);
    Out.Press.push_back(s.Press);
  }

  // A line beyond the last slot: counted, and kept among the newest.
  void Count(std::string_view line) {
    ++Counted;
    if (TailCount < TailLinesKept) {
      Tail[static_cast<size_t>((TailFirst + TailCount++) % TailLinesKept)].assign(line);
    } else {
      Tail[static_cast<size_t>(TailFirst)].assign(line);
      TailFirst = (TailFirst + 1) % TailLinesKept;
    }
  }

  // One whole line without its LF; false, with the reason, when the file is no recording.
  bool Take(std::string_view line) {
    if (!HeaderSeen) return TakeHeader(line);
    Out.GoodBytes = Pos;
    if (line.size() > LongestLine) {
      ++Out.Skipped;
      return true;
    }
    if (Blank(line)) return true;
    if (SlotsFull()) {
      Count(line);
      return true;
    }
    Sample s;
    if (!ParseSample(line, s)) {
      ++Out.Skipped;
      return true;
    }
    ++Out.Lines;
    Store(s);
    return true;
  }

  bool TakeHeader(std::string_view line) {
    HeaderSeen = true;
    Ours = line.substr(0, 3) == LogBom;
    if (Ours) line.remove_prefix(3);
    std::string header(line);
    if (!ValidUtf8(header)) header = SjisToUtf8(header);  // saved again by a spreadsheet
    const Fields<4> names = SplitFields<4>(header);
    bool isLog = names.Count == 4;
    for (size_t i = 0; isLog && i < 4; ++i) isLog = names.Field[i] == LogHeaderFields[i];
    Out.GoodBytes = Pos;
    return isLog || Failed("not a recording (its first line is not 日時,経過(秒),温度(℃),気圧(hPa))");
  }

  bool Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const char* const lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
      const size_t end = lf ? static_cast<size_t>(lf - bytes.data()) : std::string_view::npos;
      const std::string_view piece = bytes.substr(0, end);
      Pos += static_cast<int64_t>(piece.size());
      if (!lf) {
        // The line goes on in the next piece.
        if (!Overlong) Partial.append(piece);
        if (Partial.size() > LongestLine) {
          Partial.clear();
          Overlong = true;
        }
        return true;
      }
      ++Pos;
      bytes.remove_prefix(end + 1);
      bool isLog = true;
      if (Overlong) {
        Overlong = false;
        if (!HeaderSeen) return TakeHeader("");
        Out.GoodBytes = Pos;
        ++Out.Skipped;
      } else if (Partial.empty()) {
        isLog = Take(piece);  // the whole line in this piece: taken where it stands
      } else {
        if (Partial.size() + piece.size() > LongestLine) {
          Partial.clear();
          Partial.resize(LongestLine + 1);  // one too long, skipped as such
        } else {
          Partial.append(piece);
        }
        isLog = Take(Partial);
      }
      Partial.clear();
      if (!isLog) return false;
    }
    return true;
  }

  // The newest kept line that reads as a sample is the last slot's; the lines after it are
  // no samples.
  void TakeTail() {
    if (Counted == 0) return;
    Out.Lines += Counted;
    for (int i = TailCount - 1; i >= 0; --i) {
      Sample s;
      if (ParseSample(Tail[static_cast<size_t>((TailFirst + i) % TailLinesKept)], s)) {
        Store(s);
        return;
      }
      --Out.Lines;
      ++Out.Skipped;
    }
  }

  // After every piece was fed and taken: true when a sample was read, else false with why.
  bool Finish() {
    if (!HeaderSeen) {
      if (Pos == 0 || (!Overlong && (Partial.empty() || Partial == LogBom))) return Failed("the file is empty");
      if (!TakeHeader(Overlong ? "" : Partial)) return false;
      return Failed("no samples");
    }
    TakeTail();
    // A last line without its line end was cut by a crash: even if it reads as numbers,
    // they may be cut short ("101" of "1013").
    if (Overlong || !TrimField(Partial).empty()) ++Out.Skipped;
    return !Out.Times.empty() || Failed("no samples");
  }
};

void ReadMarkerBeside(const std::string& path, LoadedLog& out) {
  AppendFile marker;
  if (OpenToRead(marker, MarkerOf(path), false)) {
    char text[2048];
    const int64_t n = ReadSome(marker, text, sizeof text);
    if (n > 0) ParseRecordedSettings(std::string_view(text, static_cast<size_t>(n)), out.Settings);
    CloseFile(marker);
  }
}

// Reads the file through the parser: up to its end, or only until its first sample. False,
// with the reason, when it cannot be read or is no recording.
bool ReadThrough(const std::string& path, LineParser& parser, bool ofTheFolder, bool toFirstSample, bool& whole) {
  whole = false;
  AppendFile file;
  if (!OpenToRead(file, path, !ofTheFolder)) return false;
  const int64_t size = OpenFileSize(file);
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
      return false;
    }
    // A CSV of a spreadsheet is never that large: said at once, from the file's size.
    if (parser.HeaderSeen && !parser.Ours && std::max(parser.Pos, size) > ForeignLogLimit) {
      CloseFile(file);
      return Failed("larger than 64 MiB, more than a CSV not written by momiro may be");
    }
    if (toFirstSample && !parser.Out.Times.empty()) {
      CloseFile(file);
      return true;
    }
  }
  CloseFile(file);
  whole = true;
  return true;
}

}  // namespace

bool ParseRecordingLog(std::string_view bytes, LoadedLog& out) {
  return ParseRecordingLogPieces({bytes}, out);
}

bool ParseRecordingLogPieces(const std::vector<std::string_view>& pieces, LoadedLog& out) {
  out = LoadedLog{};
  LineParser parser(out);
  for (const std::string_view piece : pieces)
    if (!parser.Feed(piece)) return false;
  return parser.Finish();
}

bool ReadRecordingLog(const std::string& path, LoadedLog& out, bool ofTheFolder) {
  out = LoadedLog{};
  LineParser parser(out);
  bool whole = false;
  if (!ReadThrough(path, parser, ofTheFolder, false, whole) || !parser.Finish()) return false;
  // The settings the recording ran with, when its marker is beside it.
  ReadMarkerBeside(path, out);
  return true;
}

bool CheckRecordingLog(const std::string& path) {
  LoadedLog log;
  LineParser parser(log);
  bool whole = false;
  if (!ReadThrough(path, parser, false, true, whole)) return false;
  return !whole || parser.Finish();  // a file read to its end says all of it
}

std::string MarkerOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) name.resize(name.size() - 4);
  return folder + "." + name + ".open";
}
