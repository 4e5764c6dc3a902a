// The log files on Windows: the same operations with Win32 calls, file names in UTF-8
// turned into UTF-16, and failures in the same words as on POSIX. A name is opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so a link there is opened itself and refused by its
// attributes, never followed; a file held open cannot lose its name, and the folder's
// entries are durable once the file is flushed.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/appendfile.h"
#include "platform/os/win32/utf16_win32.h"

namespace {

// The Win32 failures the logs meet, as the errno of the same meaning.
int ErrnoOf(DWORD e) {
  // ERROR_SHARING_VIOLATION becomes EACCES here, so a caller that wants to tell "in use" apart
  // must test for it before this mapping.
  switch (e) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    default: return EIO;
  }
}

bool FailWin32() { return Failed(std::strerror(ErrnoOf(GetLastError()))); }

// Handle stores the HANDLE as an integer; -1 is the value of INVALID_HANDLE_VALUE and marks a
// closed file.
HANDLE H(const AppendFile& file) { return reinterpret_cast<HANDLE>(file.Handle); }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(Utf8ToUtf16(path).c_str()); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  // The failure value has all bits set, the directory bit included, so it must be ruled out first
  // or a missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An opened handle is a plain file: no link (reparse point), no folder, no device.
bool CheckRegular(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) {
    return Failed("a device, not a file");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return FailWin32();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Failed(LinkText);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Failed("a folder, not a file");
  return true;
}

HANDLE OpenAt(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all; without it the call
  // fails before CheckRegular can say that the name is a folder.
  return CreateFileW(Utf8ToUtf16(path).c_str(), access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Shared for reading only: a second writer fails with a sharing violation.
constexpr DWORD WriterShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The folder part of "FOLDER/NAME" (either separator), "." for a name alone.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::wstring FinalPathOf(HANDLE h) {
  std::wstring name(1024, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  if (n == 0 || n >= name.size()) return {};
  name.resize(n);
  return name;
}

// The handle is of the file at the name itself, not of what a link there leads to. Windows
// opens a link itself under FILE_FLAG_OPEN_REPARSE_POINT and marks it a reparse point; wine
// opens a Unix link's target and marks nothing, but names the target as the handle's final
// path. So the handle's final path must be the folder's own final path (the folder itself
// may be a link) and the name.
bool IsTheNameItself(HANDLE h, const std::string& path) {
  // Where the file system names no final path (some network drives), the reparse point's
  // attribute is all there is to go by, and Windows sets it.
  const std::wstring final = FinalPathOf(h);
  if (final.empty()) return true;
  const HANDLE folder = CreateFileW(Utf8ToUtf16(FolderOf(path)).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = FinalPathOf(folder);
  CloseHandle(folder);
  if (expected.empty()) return true;
  const size_t slash = path.find_last_of("/\\");
  if (!expected.empty() && expected.back() != L'\\') expected += L'\\';
  expected += Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
  return CompareStringOrdinal(final.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A handle opened at a file of the folder that is to be written or removed: a plain file of
// one name, the name's own.
bool CheckOwn(HANDLE h, const std::string& path) {
  if (!CheckRegular(h)) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return FailWin32();
  if (info.nNumberOfLinks > 1) return Failed(LinkedText);
  if (!IsTheNameItself(h, path)) return Failed(LinkText);
  return true;
}

}  // namespace

bool MakeFolder(const std::string& path) {
  if (FileFault() == EACCES) return Failed(std::strerror(FileFault()));
  if (CreateDirectoryW(Utf8ToUtf16(path).c_str(), nullptr)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return FailWin32();
  return IsFolder(path) || Failed(std::strerror(ENOTDIR));
}

bool CreateLogFolderFile(AppendFile& file, const std::string& path) {
  CloseFile(file);
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  const HANDLE h = OpenAt(path, GENERIC_WRITE, WriterShare, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return FailWin32();
    return Failed(ExistsText);
  }
  file.Handle = reinterpret_cast<intptr_t>(h);
  return true;
}

bool OpenAppend(AppendFile& file, const std::string& path, int64_t keepBytes) {
  CloseFile(file);
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  const HANDLE h = OpenAt(path, GENERIC_WRITE, WriterShare, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_SHARING_VIOLATION) return FailWin32();
    return Failed(InUseText);
  }
  if (!CheckOwn(h, path)) {
    CloseHandle(h);
    return false;
  }
  file.Handle = reinterpret_cast<intptr_t>(h);
  if (keepBytes >= 0 && !CutFile(file, keepBytes)) {
    CloseFile(file);
    return false;
  }
  return true;
}

bool CutFile(AppendFile& file, int64_t keepBytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(H(file), &size)) return FailWin32();
  if (size.QuadPart <= keepBytes) return true;
  LARGE_INTEGER keep{};
  keep.QuadPart = keepBytes;
  if (!SetFilePointerEx(H(file), keep, nullptr, FILE_BEGIN) || !SetEndOfFile(H(file))) return FailWin32();
  return true;
}

bool AppendBytes(AppendFile& file, std::string_view bytes) {
  if (!IsOpen(file)) return Failed(std::strerror(EBADF));
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  if (const int fault = StepFault(FileStep::Write)) return Failed(std::strerror(fault));
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(H(file), zero, nullptr, FILE_END)) return FailWin32();
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(H(file), bytes.data(), chunk, &written, nullptr)) return FailWin32();
    if (written == 0) return Failed(std::strerror(ENOSPC));
    bytes.remove_prefix(written);
  }
  return true;
}

bool SyncFile(AppendFile& file) {
  if (!IsOpen(file)) return Failed(std::strerror(EBADF));
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  if (const int fault = StepFault(FileStep::Sync)) return Failed(std::strerror(fault));
  if (!FlushFileBuffers(H(file))) return FailWin32();
  return true;
}

void CloseFile(AppendFile& file) {
  if (IsOpen(file)) CloseHandle(H(file));
  // Resetting to -1 makes a second close do nothing. The open functions close first, so the
  // AppendFile passed to them must hold -1 or a handle it owns.
  file.Handle = -1;
}

bool IsOpen(const AppendFile& file) { return file.Handle != -1; }

// A file held open on Windows cannot lose its name: its folder cannot be removed meanwhile.
bool FileUnlinked(const AppendFile&) { return false; }

bool FileStillNamed(const AppendFile& file, const std::string& path) {
  const HANDLE named = OpenAt(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = IsOpen(file) && GetFileInformationByHandle(H(file), &a) && GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

bool FileInUse(const std::string& path) {
  // Leaving out FILE_SHARE_WRITE makes this open collide with any handle that has write access,
  // such as OpenAppend's. Other failures, a missing file among them, count as not in use.
  const HANDLE h = OpenAt(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

FileKind KindAt(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
  // A link wine shows as the file it leads to, and a file of several names, are told by a
  // handle of the name.
  const HANDLE h = OpenAt(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return FileKind::Regular;
  BY_HANDLE_FILE_INFORMATION info{};
  FileKind kind = FileKind::Regular;
  if (!IsTheNameItself(h, path)) kind = FileKind::Link;
  else if (GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1) kind = FileKind::HardLinked;
  CloseHandle(h);
  return kind;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removed through a handle of the name itself, checked on that handle: deleting by the name
// (DeleteFileW) under wine removed a link's target.
bool RemoveFile(const std::string& path) {
  if (FileFault() == EACCES) return Failed(std::strerror(EACCES));
  const HANDLE h = OpenAt(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || FailWin32();
  }
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  bool ok = CheckOwn(h, path);
  if (ok && !SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose)) ok = FailWin32();
  CloseHandle(h);
  return ok;
}

bool ReplaceSmallFile(const std::string& path, std::string_view data, std::string* failed) {
  if (failed) *failed = path;
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  // A new temporary name: one left by a crash (the writer's own: it holds the log) is
  // removed; what else stands at a name is passed by.
  AppendFile file;
  std::string temporary;
  for (int n = 1; n <= TemporaryNames && !IsOpen(file); ++n) {
    temporary = TemporaryName(path, n);
    if (failed) *failed = temporary;
    if (CreateLogFolderFile(file, temporary)) break;
    if (LastFailure() != ExistsText) return false;
    if (!RemoveFile(temporary)) {
      Failed(ExistsText);  // the leftover stays: its own reason is not this call's
      continue;
    }
    if (CreateLogFolderFile(file, temporary)) break;
  }
  if (!IsOpen(file)) return false;
  bool ok = AppendBytes(file, data) && SyncFile(file);
  CloseFile(file);
  if (ok && !MoveFileExW(Utf8ToUtf16(temporary).c_str(), Utf8ToUtf16(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = FailWin32();
    if (failed) *failed = path;
  }
  if (!ok) {
    const std::string why = LastFailure();
    RemoveFile(temporary);
    return Failed(why);
  }
  return true;
}

NewFile WriteNewFile(const std::string& path, std::string_view data) {
  if (FileFault() != 0) {
    Failed(std::strerror(FileFault()));
    return NewFile::Failed;
  }
  const std::wstring name = Utf8ToUtf16(path);
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) return NewFile::Taken;
    Failed(std::strerror(ErrnoOf(e)));
    return NewFile::Failed;
  }
  int err = 0;
  while (!data.empty() && err == 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 20));
    if (!WriteFile(h, data.data(), chunk, &written, nullptr)) err = ErrnoOf(GetLastError());
    else if (written == 0) err = ENOSPC;
    else data.remove_prefix(written);
  }
  if (!CloseHandle(h) && err == 0) err = ErrnoOf(GetLastError());
  if (err == 0) return NewFile::Written;
  DeleteFileW(name.c_str());
  Failed(std::strerror(err));
  return NewFile::Failed;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Utf8ToUtf16(path + "\\*").c_str(), &found);
  // A folder that is missing or cannot be listed gives the same empty result as one without
  // entries.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf16ToUtf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The order of a Windows search depends on the file system; sorting makes it the byte order of
  // the UTF-8 names.
  std::sort(names.begin(), names.end());
  return names;
}

bool OpenToRead(AppendFile& file, const std::string& path, bool followLink) {
  CloseFile(file);
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE h = CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Failed("no such file");
    return FailWin32();
  }
  bool ok = CheckRegular(h);
  if (ok && !followLink && !IsTheNameItself(h, path)) {
    Failed(LinkText);  // a file of the folder is read only as the name's own, never a link's target
    ok = false;
  }
  if (!ok) {
    CloseHandle(h);
    return false;
  }
  file.Handle = reinterpret_cast<intptr_t>(h);
  return true;
}

int64_t ReadSome(AppendFile& file, char* buffer, size_t size) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!ReadFile(H(file), buffer, want, &got, nullptr)) {
    FailWin32();
    return -1;
  }
  return got;
}

int64_t OpenFileSize(const AppendFile& file) {
  LARGE_INTEGER size{};
  return IsOpen(file) && GetFileSizeEx(H(file), &size) ? size.QuadPart : -1;
}
