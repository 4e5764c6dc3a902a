/*
 * Creates, opens, cuts, appends to, syncs, replaces and removes files through plain POSIX
 * descriptors. An AppendFile carries one descriptor from CreateLogFolderFile, OpenAppend or
 * OpenToRead through the reads or writes to CloseFile; the two opens for writing also hold a lock
 * on it for that long. Failures leave their reason through Failed, whose false result the
 * functions pass on. FileFault and StepFault can name an errno that is then reported as though a
 * system call had failed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/appendfile.h"

namespace {

int Fd(const AppendFile& file) { return static_cast<int>(file.Handle); }

// The folder part and the name of "FOLDER/NAME".
struct PathParts {
  std::string Folder, Name;
};
// "a/b/log" gives "a/b" and "log", "log" gives "." and "log", and "/log" gives "/" and "log", so
// the folder part can be opened in each case.
PathParts Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The folder's own descriptor, closed when it goes out of scope.
struct Folder {
  int Fd = -1;
  // Nothing runs after the open, so a caller that finds Fd negative can still read the cause in
  // errno.
  explicit Folder(const std::string& path) : Fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() {
    if (Fd >= 0) close(Fd);
  }
  // A copy would close the same descriptor twice.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
};

// The link case is reached only from RemoveFile, which looks at the name itself; fstat on the
// descriptors opened here sees what was opened, not a link.
const char* NotAFileText(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISLNK(mode)) return LinkText;
  return "no regular file";
}

// A descriptor opened at the name (never through a link there) is checked to be a regular
// file: O_NONBLOCK keeps a FIFO from holding the open.
// ownOnly: the file is to be written or removed, so it must have no other name either.
bool CheckRegular(int fd, bool ownOnly = false) {
  // Asked of the descriptor, not the path, so the answer holds for the very file that was opened
  // even if the name changes meanwhile.
  struct stat st{};
  if (fstat(fd, &st) != 0) return Failed(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Failed(NotAFileText(st.st_mode));
  if (ownOnly && st.st_nlink > 1) return Failed(LinkedText);
  return true;
}

// With O_NOFOLLOW, open answers ELOOP when the name itself is a link, so that errno gets the text
// about links.
bool FailOpen(int err) {
  if (err == ELOOP) {
    return Failed(LinkText);
  }
  return Failed(std::strerror(err));
}

// Gives up at once when another holder has the file. The lock belongs to the open descriptor, so
// closing it is what releases the lock.
bool Lock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return Failed(InUseText);
}

bool SyncFolder(int folderFd) {
  // The fault goes into errno so that it takes the same path as a failed fsync, including the pass
  // for EINVAL.
  const int fault = StepFault(FileStep::FolderSync);
  if (fault != 0) errno = fault;
  // Some file systems cannot sync a folder and say EINVAL: the file's own sync is all there is.
  if ((fault != 0 || fsync(folderFd) != 0) && errno != EINVAL) return Failed(std::strerror(errno));
  return true;
}

}  // namespace

bool MakeFolder(const std::string& path) {
  // Only EACCES counts here; with another fault set the folder is still made.
  if (FileFault() == EACCES) return Failed(std::strerror(FileFault()));
  if (mkdir(path.c_str(), 0755) == 0) {
    const PathParts parts = Split(path);
    const Folder parent(parts.Folder);
    if (parent.Fd >= 0) SyncFolder(parent.Fd);
    return true;
  }
  // Kept because the stat calls below overwrite errno.
  const int err = errno;
  struct stat st{};
  // stat follows links, so a link that leads to a folder is accepted as the folder.
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (err == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // What the link leads to, as the teacher has to mend it.
    struct stat target{};
    if (stat(path.c_str(), &target) == 0) return Failed("a symbolic link to a file, not a folder");
    if (errno == ELOOP) return Failed("a symbolic link that leads back to itself (a loop)");
    if (errno == ENOENT) return Failed("a symbolic link to a folder that does not exist");
    return Failed(std::strerror(errno));
  }
  // EEXIST this far down means that something other than a folder or a link has the name, which
  // ENOTDIR says better.
  return Failed(std::strerror(err == EEXIST ? ENOTDIR : err));
}

bool CreateLogFolderFile(AppendFile& file, const std::string& path) {
  CloseFile(file);
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  const PathParts parts = Split(path);
  const Folder folder(parts.Folder);
  if (folder.Fd < 0) return Failed(std::strerror(errno));
  // O_EXCL makes creation and the check for an existing name one step, so two programs cannot both
  // create the log. The name is resolved inside the folder opened above, the same one that is
  // synced below.
  const int fd = openat(folder.Fd, parts.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) {
      return Failed(ExistsText);
    }
    return FailOpen(errno);
  }
  // Syncing the file alone need not save its name; the folder's sync makes the new entry last
  // through a power cut.
  if (!Lock(fd) || !SyncFolder(folder.Fd)) {
    close(fd);
    return false;
  }
  file.Handle = fd;
  return true;
}

// A negative keepBytes keeps the whole file. Without O_CREAT a missing file is an error, not a new
// log.
bool OpenAppend(AppendFile& file, const std::string& path, int64_t keepBytes) {
  CloseFile(file);
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  const PathParts parts = Split(path);
  const Folder folder(parts.Folder);
  if (folder.Fd < 0) return Failed(std::strerror(errno));
  const int fd = openat(folder.Fd, parts.Name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO) {
    return Failed("no regular file");  // a FIFO nobody reads, a device without its hardware
  }
  if (fd < 0) return FailOpen(errno);
  // Both checks come before the cut, so a file that is linked elsewhere or in use by another
  // program is never shortened.
  if (!CheckRegular(fd, true) || !Lock(fd)) {
    close(fd);
    return false;
  }
  // Set before the cut because CutFile works on the handle; from here on CloseFile must release
  // it.
  file.Handle = fd;
  if (keepBytes >= 0 && !CutFile(file, keepBytes)) {
    CloseFile(file);
    return false;
  }
  return true;
}

// Only ever shortens: with keepBytes 100, a file of 120 bytes becomes 100 and one of 80 stays 80.
// O_APPEND puts the next write at the new end without a seek.
bool CutFile(AppendFile& file, int64_t keepBytes) {
  struct stat st{};
  if (fstat(Fd(file), &st) != 0) return Failed(std::strerror(errno));
  if (st.st_size > keepBytes && ftruncate(Fd(file), static_cast<off_t>(keepBytes)) != 0) return Failed(std::strerror(errno));
  return true;
}

// A failure partway leaves the bytes already taken in the file.
bool AppendBytes(AppendFile& file, std::string_view bytes) {
  if (file.Handle < 0) return Failed(std::strerror(EBADF));
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  if (const int fault = StepFault(FileStep::Write)) return Failed(std::strerror(fault));
  while (!bytes.empty()) {
    const ssize_t n = write(Fd(file), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(std::strerror(errno));
    }
    // No progress is treated as a full disk; otherwise the loop could spin for ever.
    if (n == 0) return Failed(std::strerror(ENOSPC));
    // write may take only part: if it takes 4 of 10 bytes, the next turn offers the other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool SyncFile(AppendFile& file) {
  if (file.Handle < 0) return Failed(std::strerror(EBADF));
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  if (const int fault = StepFault(FileStep::Sync)) return Failed(std::strerror(fault));
  // fdatasync skips metadata such as times but still saves a changed size, which reading the
  // appended bytes back needs.
  if (fdatasync(Fd(file)) != 0) return Failed(std::strerror(errno));
  return true;
}

void CloseFile(AppendFile& file) {
  if (file.Handle >= 0) close(Fd(file));
  // Reset so that a second CloseFile does nothing; the opens rely on this when they close whatever
  // the handle held before.
  file.Handle = -1;
}

bool IsOpen(const AppendFile& file) { return file.Handle >= 0; }

// A removed file stays writable through its descriptor, but its contents vanish with the last
// close; a link count of 0 shows it.
bool FileUnlinked(const AppendFile& file) {
  struct stat st{};
  return file.Handle >= 0 && fstat(Fd(file), &st) == 0 && st.st_nlink == 0;
}

// Device and inode together identify a file. lstat makes a link put in the file's place count as a
// different file.
bool FileStillNamed(const AppendFile& file, const std::string& path) {
  struct stat open{}, named{};
  return file.Handle >= 0 && fstat(Fd(file), &open) == 0 && lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Tries the lock and drops it again with the close. A lock held by this same program through
// another descriptor counts as in use too. A file that cannot be opened counts as free.
bool FileInUse(const std::string& path) {
  const PathParts parts = Split(path);
  const Folder folder(parts.Folder);
  if (folder.Fd < 0) return false;
  const int fd = openat(folder.Fd, parts.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// Judges the name itself, so a link to a regular file is Link here, while FileExists follows it
// and says true.
FileKind KindAt(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return FileKind::Missing;
  if (S_ISREG(st.st_mode)) return st.st_nlink > 1 ? FileKind::HardLinked : FileKind::Regular;
  if (S_ISLNK(st.st_mode)) return FileKind::Link;
  if (S_ISDIR(st.st_mode)) return FileKind::Folder;
  return FileKind::Other;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& path) {
  if (FileFault() == EACCES) return Failed(std::strerror(EACCES));
  const PathParts parts = Split(path);
  const Folder folder(parts.Folder);
  // No folder means no file in it, which counts as removed.
  if (folder.Fd < 0) return errno == ENOENT || Failed(std::strerror(errno));
  // Looked at by the name itself (a link is seen as the link), then that name removed:
  // unlinkat never follows a link.
  struct stat st{};
  if (fstatat(folder.Fd, parts.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT || Failed(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) {
    return Failed(NotAFileText(st.st_mode));
  }
  if (st.st_nlink > 1) {
    return Failed(LinkedText);
  }
  // ENOENT here means that someone else removed it after the look above; the result is the same.
  if (unlinkat(folder.Fd, parts.Name.c_str(), 0) == 0 || errno == ENOENT) return true;
  return Failed(std::strerror(errno));
}

namespace {

// A temporary file made new beside the name: the first of its temporary names where nothing
// stands, or where a regular file of one name stands (a crash's leftover of the writer, which
// holds the log's lock); a folder, a link or another's file there is passed by.
int MakeTemporary(int folderFd, const std::string& folderPath, const std::string& name, std::string& temporary) {
  // If every temporary name is taken, this is the error that remains.
  int err = EEXIST;
  for (int n = 1; n <= TemporaryNames; ++n) {
    temporary = TemporaryName(name, n);
    int fd = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST && RemoveFile(folderPath + "/" + temporary))
      fd = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    err = errno;
    if (err != EEXIST) break;
  }
  if (err == EEXIST) Failed(ExistsText);
  else FailOpen(err);
  return -1;
}

}  // namespace

// The data is written and synced under a temporary name before the rename, so a crash leaves
// either the old contents or the complete new ones under the path. failed, when given, follows the
// work: first the path, then the temporary file, and the path again if the rename fails.
bool ReplaceSmallFile(const std::string& path, std::string_view data, std::string* failed) {
  if (failed) *failed = path;
  if (FileFault() != 0) return Failed(std::strerror(FileFault()));
  const PathParts parts = Split(path);
  const Folder folder(parts.Folder);
  if (folder.Fd < 0) return Failed(std::strerror(errno));
  std::string temporary;
  const int fd = MakeTemporary(folder.Fd, parts.Folder, parts.Name, temporary);
  if (failed) *failed = parts.Folder + "/" + temporary;
  if (fd < 0) return false;
  // Wraps the descriptor so that AppendBytes and SyncFile, with their faults, serve here as well.
  AppendFile file{fd};
  bool ok = AppendBytes(file, data) && SyncFile(file);
  CloseFile(file);
  if (ok && renameat(folder.Fd, temporary.c_str(), folder.Fd, parts.Name.c_str()) != 0) {
    ok = Failed(std::strerror(errno));
    if (failed) *failed = path;
  }
  if (!ok) {
    // The temporary file is of no use after a failure, and the old file still stands.
    unlinkat(folder.Fd, temporary.c_str(), 0);
    return false;
  }
  return SyncFolder(folder.Fd);
}

NewFile WriteNewFile(const std::string& path, std::string_view data) {
  if (FileFault() != 0) {
    Failed(std::strerror(FileFault()));
    return NewFile::Failed;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Taken sets no failure reason, so the caller can try another name.
    if (errno == EEXIST) return NewFile::Taken;
    Failed(std::strerror(errno));
    return NewFile::Failed;
  }
  int err = 0;
  while (!data.empty() && err == 0) {
    const ssize_t n = write(fd, data.data(), data.size());
    // An interrupted write matches none of the three branches and is simply tried again.
    if (n < 0 && errno != EINTR) err = errno;
    else if (n == 0) err = ENOSPC;
    else if (n > 0) data.remove_prefix(static_cast<size_t>(n));
  }
  // close can be the first to report a failed write; an earlier error is kept as the real cause.
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0) return NewFile::Written;
  // O_EXCL proved that this call made the file, so removing the incomplete one destroys nobody
  // else's data.
  unlink(path.c_str());
  Failed(std::strerror(err));
  return NewFile::Failed;
}

// A folder that cannot be read gives an empty list, like an empty one.
std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting by bytes makes the result repeatable, with "B" before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// Takes no lock and accepts hard links, so a log can be read while its writer holds it.
bool OpenToRead(AppendFile& file, const std::string& path, bool followLink) {
  CloseFile(file);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    const int err = errno;
    struct stat st{};
    // open says ENOENT both for a missing name and for a followed link whose target is gone; lstat
    // tells them apart.
    if (err == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Failed("a symbolic link to nothing");
    if (err == ENOENT) return Failed("no such file");
    if (err == ENXIO || err == ENODEV) return Failed("a device, not a file");
    return FailOpen(err);
  }
  if (!CheckRegular(fd)) {
    close(fd);
    return false;
  }
  file.Handle = fd;
  return true;
}

// May return fewer bytes than asked for; 0 is the end of the file and -1 a failure.
int64_t ReadSome(AppendFile& file, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = read(Fd(file), buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    Failed(std::strerror(errno));
    return -1;
  }
}

// Asks the system each time, so bytes appended since the open are counted; -1 when closed or not
// answered.
int64_t OpenFileSize(const AppendFile& file) {
  struct stat st{};
  return file.Handle >= 0 && fstat(Fd(file), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
