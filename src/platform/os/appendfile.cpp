#include "platform/os/appendfile.h"

#include <cerrno>
#include <cstring>

namespace {

int Fault = 0;  // errno the operations fail with, 0 for none
struct StepFaultRow {
  int Err = 0;    // errno, 0 for none
  int After = 0;  // calls that still work before it
  int Calls = 0;
};
StepFaultRow Steps[3];

}  // namespace

bool SetFileFault(std::string_view fault) {
  if (fault == "readonly") Fault = EACCES;
  else if (fault == "full") Fault = ENOSPC;
  else if (fault.empty() || fault == "ok") Fault = 0;
  else return false;
  if (Fault == 0)
    for (StepFaultRow& row : Steps) row.Err = 0;
  return true;
}

int FileFault() { return Fault; }

void SetStepFault(FileStep step, int err, int after) {
  Steps[static_cast<int>(step)].Err = err;
  Steps[static_cast<int>(step)].After = after;
}

int StepCalls(FileStep step) { return Steps[static_cast<int>(step)].Calls; }

int StepFault(FileStep step) {
  StepFaultRow& row = Steps[static_cast<int>(step)];
  ++row.Calls;
  if (row.Err == 0) return 0;
  if (row.After > 0) {
    --row.After;
    return 0;
  }
  return row.Err;
}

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
