#include "platform/os/appendfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

int Fd(const AppendFile& file) { return static_cast<int>(file.Handle); }

}  // namespace

bool MakeFolder(const std::string& path, std::string& error) {
  if (FileFault() == EACCES) return FailWithErrno(FileFault(), error);
  if (mkdir(path.c_str(), 0755) == 0) return true;
  const int err = errno;
  struct stat st{};
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  return FailWithErrno(err == EEXIST ? ENOTDIR : err, error);
}

bool OpenAppend(AppendFile& file, const std::string& path, int64_t keepBytes, std::string& error) {
  CloseFile(file);
  if (FileFault() != 0) return FailWithErrno(FileFault(), error);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return FailWithErrno(errno, error);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    error = InUseText;
    return false;
  }
  struct stat st{};
  if (keepBytes >= 0 && fstat(fd, &st) == 0 && st.st_size > keepBytes &&
      ftruncate(fd, static_cast<off_t>(keepBytes)) != 0) {
    const int err = errno;
    close(fd);
    return FailWithErrno(err, error);
  }
  file.Handle = fd;
  return true;
}

bool AppendBytes(AppendFile& file, std::string_view bytes, std::string& error) {
  if (file.Handle < 0) return FailWithErrno(EBADF, error);
  if (FileFault() != 0) return FailWithErrno(FileFault(), error);
  while (!bytes.empty()) {
    const ssize_t n = write(Fd(file), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailWithErrno(errno, error);
    }
    if (n == 0) return FailWithErrno(ENOSPC, error);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool SyncFile(AppendFile& file, std::string& error) {
  if (file.Handle < 0) return FailWithErrno(EBADF, error);
  if (FileFault() != 0) return FailWithErrno(FileFault(), error);
  if (fdatasync(Fd(file)) != 0) return FailWithErrno(errno, error);
  return true;
}

void CloseFile(AppendFile& file) {
  if (file.Handle >= 0) close(Fd(file));
  file.Handle = -1;
}

bool IsOpen(const AppendFile& file) { return file.Handle >= 0; }

bool FileUnlinked(const AppendFile& file) {
  struct stat st{};
  return file.Handle >= 0 && fstat(Fd(file), &st) == 0 && st.st_nlink == 0;
}

bool FileInUse(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}
