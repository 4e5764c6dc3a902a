// Files the program writes while it runs: the recording logs, appended a line at a time and
// synced to the disk, with the small marker files beside them. Failures come back as a short
// text (the system's message), never as an exception: a log that cannot be written must not
// stop the measurement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AppendFile {
  intptr_t Handle = -1;  // a descriptor (POSIX) or a HANDLE (Win32); -1 when closed
};

// Creates the folder when it is missing (one level). True when it exists afterwards.
bool MakeFolder(const std::string& path, std::string& error);
// Opens the file for appending, creating it when missing. keepBytes >= 0 cuts what lies
// beyond that length (a line torn by a crash or by a failed write) before anything is added.
// The file is the opener's alone while it is open: a second opener (another momiro in the
// same folder) fails with "in use by another program".
bool OpenAppend(AppendFile& file, const std::string& path, int64_t keepBytes, std::string& error);
// Some program holds the file open for appending (OpenAppend).
bool FileInUse(const std::string& path);
constexpr const char* InUseText = "in use by another program";
// Writes all of bytes, or fails (a short write is a failure: the caller cuts it off later).
bool AppendBytes(AppendFile& file, std::string_view bytes, std::string& error);
// Puts what was written on the disk (fdatasync).
bool SyncFile(AppendFile& file, std::string& error);
void CloseFile(AppendFile& file);
bool IsOpen(const AppendFile& file);
// The open file has no name any more (it or its folder was removed).
bool FileUnlinked(const AppendFile& file);

bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);
// Writes the whole file at once (small files: markers, pictures' neighbours).
bool WriteSmallFile(const std::string& path, std::string_view data, std::string& error);
// Names of the entries of a folder (no "." or ".."), in name order; empty when unreadable.
std::vector<std::string> FolderEntries(const std::string& path);

// A fault the file operations above fail with until it is cleared (scenario scripts, tests):
// "readonly" (permission denied), "full" (no space left) or "" for none.
bool SetFileFault(std::string_view fault);
// For the two realisations: the fault in force as an errno (0 for none), and a failure said
// in the words of that errno.
int FileFault();
bool FailWithErrno(int err, std::string& error);
