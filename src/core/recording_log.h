// The recording log: every sample, the moment it is stored, appended as a line to a CSV file
// of its own recording, so a lesson's data outlives the program. One file per recording,
// named by its start (YYYYMMDD-HHMMSS.csv) in a folder beside the settings file; UTF-8 with
// a byte-order mark and CR LF line ends, so a double click opens it in the spreadsheets of a
// Japanese desktop.
//
// The file is always the prefix of the recording: a line that could not be written is
// written with the next one that can, and a sample that replaces the last one at the limit
// adds a line that replaces it on reading. A marker file beside the log says that its
// recording has not ended on purpose (reset or quit answered Yes) and keeps the settings it
// runs with; the next start-up offers such a log for loading.
//
// Three files: log_writer.cpp (the lines, the file and its marker), log_reader.cpp (reading
// a log back in pieces), log_recovery.cpp (the unended logs and the kept settings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AppendFile;

constexpr const char* DefaultLogFolder = "kiroku";

// The line texts.
std::string LogHeader();  // byte-order mark, "日時,経過(秒),温度(℃),気圧(hPa)", CR LF
// "2026-12-21 10:05:00,300,22.5,1013" and CR LF; the tenth-second mode writes the date-time
// and the elapsed seconds with tenths ("2026-12-21 10:00:01.5,1.5,22.5,1013").
std::string LogLine(double dateTime, int index, int zikan, float tempC, float pressHpa);
// "20261221-100000": the date-time to the second, as the files of the folder are named.
std::string DateTimeStem(double dateTime);

// Where logs go (off until configured: tests and fuzzers write no files).
void ConfigureRecordingLog(bool enabled, const std::string& folder);
bool RecordingLogEnabled();
const std::string& RecordingLogFolder();

// After a sample was stored at index (the values as the displays showed them, NaN for a
// display that shows no reading: an empty field). The line is written, with the lines
// before it not yet written, in one write just before the sync, which comes at least once a
// second and after every per-minute sample; the recording's file is made at its first
// sample. A failure is said once (standard error and the window's title, RecordingLogWrites)
// and the write is tried again at the next sample.
// dateTime: the sample's date-time (the moment its tick was due); without it, now.
// A sample in another interval than the file's lines (the interval changed between a stop
// and the next start) ends that file and begins a new one with this sample: one file holds
// one recording of one interval, its elapsed seconds counted from its first line.
void LogSample(int index, float tempC, float pressHpa);
void LogSample(int index, double dateTime, float tempC, float pressHpa);
// Puts the lines so far on the disk (a stop or a pause: no sample may follow soon).
void SyncRecordingLog();
// The same once a second has passed since the last sync (the reading ticks call it); a
// change of the settings is recorded beside the log then.
void SyncRecordingLogWhenDue();
// The recording ended on purpose (reset or quit answered Yes): synced, closed, unmarked.
// The next sample begins a new file.
void CloseRecordingLog();
// Forgets the open log without closing it properly, as a crash would (the scripts' crash):
// lines not yet written are lost with it. The writer's reset: its record as fresh, but for
// whether there is a log and its folder (the command line's) and the samples stored.
void AbandonRecordingLog();

std::string RecordingLogPath();   // the recording's file, "" before its first sample
// True while the log's writes work; false while they fail, with what went wrong in
// LastFailure().
bool RecordingLogWrites();
// Changes whenever the path or the error changes, so the title is rebuilt only then.
int RecordingLogGeneration();

// The settings a recording runs with, kept in its marker as key=value lines, so a recovered
// recording goes on through the same tables and on the same scales.
struct RecordedSettings {
  bool Present = false;   // the marker held them (an older marker is empty)
  bool Torn = false;      // the marker held something, but no whole, sound record
  bool AirTable = false;  // the air sensor's table converts the readings, else the liquid's
  bool PressTable2 = false;  // the 2 hPa table, else the 1 hPa table
  float Kion = 0, Zidou = 0, Max = 0, Min = 0;      // as in ProgramState
  float Kiatu = 0, Zidou2 = 0, Max2 = 0, Min2 = 0;
  int16_t Zikan = 1;
  bool operator==(const RecordedSettings&) const = default;
};
RecordedSettings CurrentRecordedSettings();
std::string RecordedSettingsText(const RecordedSettings& settings);
// False when the text is no record: settings unchanged but for Torn, which is set unless
// the text is empty (an older marker). A record is read as the settings window takes its
// values: every key once, each value one the window can set, the limits clamped to the
// window's ranges and made a sound pair; anything else (an unknown key or value, a number
// that is none, a key twice or missing) is a torn record.
bool ParseRecordedSettings(std::string_view text, RecordedSettings& settings);
// Into ProgramState: the tables made active and the scales as recorded (the mode is the
// loaded recording's to set, with its timers).
void ApplyRecordedSettings(const RecordedSettings& settings);

// A recording read back from a log (or any CSV with the same four columns).
struct LoadedLog {
  int Zikan = 1;               // 0 when the last line's date-time carries tenths of a second
  std::vector<double> Times;   // date-time of each sample slot
  std::vector<float> Temp;     // degC, NaN where the field was empty (no reading)
  std::vector<float> Press;    // hPa, NaN where the field was empty
  int Skipped = 0;             // bad or torn lines left out
  int64_t GoodBytes = 0;       // length of the file up to the end of its last whole line
  int64_t Lines = 0;           // sample lines read (beyond the slots too)
  RecordedSettings Settings;   // from the marker beside the file, when there is one
};
// True when at least one sample was read; false, with the one-line reason in LastFailure().
bool ParseRecordingLog(std::string_view bytes, LoadedLog& out);
// The same bytes as they come in pieces (a file read in parts): the same result wherever the
// pieces are cut.
bool ParseRecordingLogPieces(const std::vector<std::string_view>& pieces, LoadedLog& out);
// The file read in pieces, in bounded memory: a log of this program (its byte-order mark
// and header) of any length, another CSV up to ForeignLogLimit bytes. ofTheFolder: a log of
// the log folder, never read through a link; a file named by the user may be one. The
// settings come from the file's marker, when it has one. As ParseRecordingLog, true or
// false with the reason.
bool ReadRecordingLog(const std::string& path, LoadedLog& out, bool ofTheFolder = false);
constexpr int64_t ForeignLogLimit = 64ll << 20;
// What ReadRecordingLog would refuse, read only up to the file's first sample: true when it
// holds one; else false, with the one-line reason ReadRecordingLog gives. So a file to open
// is refused before any window appears, and read whole only once the window shows.
bool CheckRecordingLog(const std::string& path);

// Takes over a loaded recording: its samples are those of slots 0..n-1. With a path the next
// samples go on into that file (after its last whole line); without one they begin a new
// file, which gets the loaded samples first. held: the log's file, opened for appending
// (and so locked) before it was read, passed on to the writer.
void AdoptLoadedLog(const LoadedLog& log, const std::string& path, AppendFile* held = nullptr);

// Logs of the folder whose recording did not end on purpose, newest first. A marker that is
// no regular file is left alone and named on standard error; one whose log is gone is
// removed; a log another momiro writes is not listed (inUse, when given, gets those), nor is
// a log with more than one link (named on standard error).
std::vector<std::string> UnendedLogs(std::vector<std::string>* inUse = nullptr);
// The recording is not to be offered again (declined, unreadable, or older than the one
// offered): its file stays as it is and its marker is removed, with the log's lock held so
// no writer's marker goes (held: the lock already held by the caller). False, with why the
// marker stays in LastFailure, when it stays.
bool MarkLogSeen(const std::string& path, AppendFile* held = nullptr);
// A marker removed, and with it a temporary file of its rewrite left by a crash.
bool RemoveMarker(const std::string& marker);
// The marker beside a log: "kiroku/.20261221-100000.open".
std::string MarkerOf(const std::string& path);
