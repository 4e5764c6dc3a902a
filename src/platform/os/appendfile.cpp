#include "platform/os/appendfile.h"

#include <cerrno>
#include <cstring>

namespace {

int Fault = 0;  // errno the operations fail with, 0 for none

}  // namespace

bool SetFileFault(std::string_view fault) {
  if (fault == "readonly") Fault = EACCES;
  else if (fault == "full") Fault = ENOSPC;
  else if (fault.empty() || fault == "ok") Fault = 0;
  else return false;
  return true;
}

int FileFault() { return Fault; }

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "nothing";
    case FileKind::Regular: return "a file";
    case FileKind::Link: return "a symbolic link";
    case FileKind::Folder: return "a folder";
    case FileKind::Other: return "no regular file";
    case FileKind::HardLinked: return "a file with more than one link";
  }
  return "";
}

bool WriteSmallFile(const std::string& path, std::string_view data) {
  AppendFile file;
  if (!CreateLogFolderFile(file, path)) return false;
  const bool ok = AppendBytes(file, data) && SyncFile(file);
  CloseFile(file);
  return ok;
}

std::string TemporaryName(const std::string& path, int n) {
  return n == 1 ? path + ".tmp" : path + ".tmp-" + std::to_string(n);
}
