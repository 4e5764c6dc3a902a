// The log files on Windows: the same operations with Win32 calls, file names in UTF-8
// turned into UTF-16, and failures in the same words as on POSIX.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/appendfile.h"
#include "platform/os/win32/utf16_win32.h"

namespace {

// The Win32 failures the logs meet, as the errno of the same meaning.
int ErrnoOf(DWORD e) {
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

bool FailWin32(std::string& error) { return FailWithErrno(ErrnoOf(GetLastError()), error); }

HANDLE H(const AppendFile& file) { return reinterpret_cast<HANDLE>(file.Handle); }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool MakeFolder(const std::string& path, std::string& error) {
  if (FileFault() == EACCES) return FailWithErrno(FileFault(), error);
  if (CreateDirectoryW(Utf8ToUtf16(path).c_str(), nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return IsFolder(path) || FailWithErrno(ENOTDIR, error);
  return FailWin32(error);
}

bool OpenAppend(AppendFile& file, const std::string& path, int64_t keepBytes, std::string& error) {
  CloseFile(file);
  if (FileFault() != 0) return FailWithErrno(FileFault(), error);
  // Shared for reading only: a second writer fails with a sharing violation.
  const HANDLE h = CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_SHARING_VIOLATION) return FailWin32(error);
    error = InUseText;
    return false;
  }
  LARGE_INTEGER size{};
  if (keepBytes >= 0 && GetFileSizeEx(h, &size) && size.QuadPart > keepBytes) {
    LARGE_INTEGER keep{};
    keep.QuadPart = keepBytes;
    if (!SetFilePointerEx(h, keep, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      const bool failed = FailWin32(error);
      CloseHandle(h);
      return failed;
    }
  }
  file.Handle = reinterpret_cast<intptr_t>(h);
  return true;
}

bool AppendBytes(AppendFile& file, std::string_view bytes, std::string& error) {
  if (!IsOpen(file)) return FailWithErrno(EBADF, error);
  if (FileFault() != 0) return FailWithErrno(FileFault(), error);
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(H(file), zero, nullptr, FILE_END)) return FailWin32(error);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(H(file), bytes.data(), chunk, &written, nullptr)) return FailWin32(error);
    if (written == 0) return FailWithErrno(ENOSPC, error);
    bytes.remove_prefix(written);
  }
  return true;
}

bool SyncFile(AppendFile& file, std::string& error) {
  if (!IsOpen(file)) return FailWithErrno(EBADF, error);
  if (FileFault() != 0) return FailWithErrno(FileFault(), error);
  if (!FlushFileBuffers(H(file))) return FailWin32(error);
  return true;
}

void CloseFile(AppendFile& file) {
  if (IsOpen(file)) CloseHandle(H(file));
  file.Handle = -1;
}

bool IsOpen(const AppendFile& file) { return file.Handle != -1; }

// A file held open on Windows cannot lose its name: its folder cannot be removed meanwhile.
bool FileUnlinked(const AppendFile&) { return false; }

bool FileInUse(const std::string& path) {
  const HANDLE h = CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveFile(const std::string& path) { DeleteFileW(Utf8ToUtf16(path).c_str()); }

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Utf8ToUtf16(path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf16ToUtf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}
