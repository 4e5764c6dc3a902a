// Files the program writes while it runs: the recording logs, appended a line at a time and
// synced to the disk, with the small marker files beside them, and the pictures. A call that
// fails answers false and leaves a short reason in LastFailure() (the system's message, or
// the real reason where the system's words would mislead), never an exception: a log that
// cannot be written must not stop the measurement.
//
// Files of the log folder are made the way databases make theirs: created exclusively (a
// name that is taken is never truncated or written into), opened relative to the folder's
// own descriptor without following a link at the file's name and checked to be a regular
// file, synced, and the folder synced after a new name appears in it; a file rewritten as
// a whole goes to a temporary file that is renamed over it. The folder itself may be a
// link (a teacher's choice of where the logs go); a link at a file's name is refused.
//
// Paths are "FOLDER/NAME": the folder part is opened as it is, NAME is the file of that
// folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

struct AppendFile {
  intptr_t Handle = -1;  // a descriptor (POSIX) or a HANDLE (Win32); -1 when closed
};

// Creates the folder when it is missing (one level). True when it exists afterwards.
bool MakeFolder(const std::string& path);

// A new file at path, exclusively (O_CREAT | O_EXCL, CREATE_NEW), held as OpenAppend holds
// it; the folder is synced so the new name outlives a power cut. Fails with ExistsText when
// anything stands at the name (a file, a folder, a link, even a dangling one), which is
// never touched. The pictures and the logs are made with it.
bool CreateLogFolderFile(AppendFile& file, const std::string& path);
constexpr const char* ExistsText = "exists already";
// Opens an existing regular file for appending (never through a link). keepBytes >= 0 cuts
// what lies beyond that length (a line torn by a crash or by a failed write) before
// anything is added. The file is the opener's alone while it is open: a second opener
// (another momiro in the same folder) fails with InUseText.
bool OpenAppend(AppendFile& file, const std::string& path, int64_t keepBytes);
// Cuts an open file of this program back to keepBytes: what lies beyond is a line torn by a
// failed write of this run, or by a crash before this program took the file.
bool CutFile(AppendFile& file, int64_t keepBytes);
// Some program holds the file open for appending (OpenAppend, CreateLogFolderFile).
bool FileInUse(const std::string& path);
constexpr const char* InUseText = "in use by another program";
constexpr const char* LinkText = "a symbolic link there, not followed";
// A file with a second name (a hard link: a backup made with cp -al or rsync --link-dest
// shares the file with another folder) is not this program's: never written, cut or removed.
constexpr const char* LinkedText = "a file with more than one link, not this program's";
// Writes all of bytes, or fails (a short write is a failure: the caller cuts it off later).
bool AppendBytes(AppendFile& file, std::string_view bytes);
// Puts what was written on the disk (fdatasync; FlushFileBuffers on Windows).
bool SyncFile(AppendFile& file);
void CloseFile(AppendFile& file);
bool IsOpen(const AppendFile& file);
// The open file has no name any more (it or its folder was removed).
bool FileUnlinked(const AppendFile& file);
// The name still leads to the open file (not after a USB stick was pulled out and put back,
// or the file was replaced under its name).
bool FileStillNamed(const AppendFile& file, const std::string& path);

// What stands at a name, looked at without following a link.
// HardLinked: a regular file with more than one name.
enum class FileKind { Missing, Regular, Link, Folder, Other, HardLinked };
FileKind KindAt(const std::string& path);
// "a symbolic link", "a folder", ... for the messages.
const char* KindName(FileKind kind);

bool FileExists(const std::string& path);  // a regular file (or a link to one)
// Removes a file of the folder by the name itself, checked on a handle of that name: only a
// regular file with no other name; a link, a folder or a hard-linked file stays (LinkText,
// LinkedText, ...), and a link's target is never touched. Nothing at the name: done. False,
// with the reason, when it stays.
bool RemoveFile(const std::string& path);
// A new file written whole (created exclusively, synced).
bool WriteSmallFile(const std::string& path, std::string_view data);
// The file at path replaced by data in one step: written to a temporary file beside it,
// synced, renamed over it, the folder synced. A link at path is replaced, never followed.
// The temporary file is made new, exclusively: PATH.tmp (one left there by a crash, a
// regular file of one name, is removed first), or PATH.tmp-2, -3 ... when something else
// stands at that name. failed, when given, names the file that failed.
bool ReplaceSmallFile(const std::string& path, std::string_view data,
                      std::string* failed = nullptr);
// The temporary names ReplaceSmallFile tries, in order (n from 1).
std::string TemporaryName(const std::string& path, int n);
constexpr int TemporaryNames = 10;
// Makes a file that must be new (F12's pictures) and writes all of data into it: Taken when a
// file of that name exists (it is left as it is), Failed when it cannot be made or written
// whole, and then the file made is removed again, so a failed picture leaves nothing behind.
enum class NewFile { Written, Taken, Failed };
NewFile WriteNewFile(const std::string& path, std::string_view data);
// Names of the entries of a folder (no "." or ".."), in name order; empty when unreadable.
std::vector<std::string> FolderEntries(const std::string& path);

// Reading in pieces, so a file of any length is read in bounded memory. followLink: a file
// the user named on the command line may be a link; a file of the log folder is not. The
// reasons name what stands there: "no such file", "a FIFO, not a file", "a device, not a
// file", "a folder, not a file", LinkText.
bool OpenToRead(AppendFile& file, const std::string& path, bool followLink);
// Bytes read into buffer, 0 at the end, -1 on failure (its reason in LastFailure).
int64_t ReadSome(AppendFile& file, char* buffer, size_t size);
int64_t OpenFileSize(const AppendFile& file);

// A fault the file operations above fail with until it is cleared (scenario scripts, tests):
// "readonly" (permission denied), "full" (no space left) or "" for none.
bool SetFileFault(std::string_view fault);
// For the two realisations: the fault in force as an errno (0 for none).
int FileFault();
// Faults of one step, for the tests: the step fails with err once `after` more calls of it
// have worked, and on until cleared (SetFileFault("") clears them too): a write that fails
// after others succeeded, a sync that fails alone, EINVAL from a folder's fsync. Every call
// of a step is counted, so a test sees that a folder was synced.
enum class FileStep { Write, Sync, FolderSync };
void SetStepFault(FileStep step, int err, int after = 0);
int StepCalls(FileStep step);  // calls so far
// For the realisations: counts the call and gives the errno it is to fail with, 0 for none.
int StepFault(FileStep step);
