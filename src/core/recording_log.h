// The recording log: every sample, the moment it is stored, appended as a line to a CSV file
// of its own recording, so a lesson's data outlives the program. One file per recording,
// named by its start (YYYYMMDD-HHMMSS.csv) in a folder beside the settings file; UTF-8 with
// a byte-order mark and CR LF line ends, so a double click opens it in the spreadsheets of a
// Japanese desktop.
//
// The file is always the prefix of the recording: a line that could not be written is
// written with the next one that can, and a sample that replaces the last one at the limit
// adds a line that replaces it on reading. A marker file beside the log says that its
// recording has not ended on purpose (reset or quit answered Yes); the next start-up offers
// such a log for loading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// After a sample was stored at index (the values as the displays showed them). Writes its
// line, opening the recording's file first when none is open; syncs at least once a second
// and after every per-minute sample. A failure is said once (standard error and the
// window's title, RecordingLogError) and the write is tried again at the next sample.
void LogSample(int index, float tempC, float pressHpa);
// Puts the lines written so far on the disk (a stop or a pause: no sample may follow soon).
void SyncRecordingLog();
// The same once a second has passed since the last sync (the reading ticks call it).
void SyncRecordingLogWhenDue();
// The recording ended on purpose (reset or quit answered Yes): synced, closed, unmarked.
// The next sample begins a new file.
void CloseRecordingLog();
// Forgets the open log without closing it properly, as a crash would (the scripts' crash).
void AbandonRecordingLog();

std::string RecordingLogPath();   // the recording's file, "" before its first sample
std::string RecordingLogError();  // "" while writes work, else what went wrong
// Changes whenever the path or the error changes, so the title is rebuilt only then.
int RecordingLogGeneration();

// A recording read back from a log (or any CSV with the same four columns).
struct LoadedLog {
  int Zikan = 1;               // 0 when the last line's date-time carries tenths of a second
  std::vector<double> Times;   // date-time of each sample slot
  std::vector<float> Temp;     // degC
  std::vector<float> Press;    // hPa
  int Skipped = 0;             // bad or torn lines left out
  int64_t GoodBytes = 0;       // length of the file up to the end of its last whole line
};
// "" when at least one sample was read, else the one-line reason.
std::string ParseRecordingLog(std::string_view bytes, LoadedLog& out);
std::string ReadRecordingLog(const std::string& path, LoadedLog& out);

// Takes over a loaded recording: its samples are those of slots 0..n-1. With a path the next
// samples go on into that file (after its last whole line); without one they begin a new
// file, which gets the loaded samples first.
void AdoptLoadedLog(const LoadedLog& log, const std::string& path);

// Logs of the folder whose recording did not end on purpose, newest first.
std::vector<std::string> UnendedLogs();
// The user declined to load it: it stays as it is and is not offered again.
void MarkLogSeen(const std::string& path);
