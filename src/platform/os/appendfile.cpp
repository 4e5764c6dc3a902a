/*
 * Holds the faults that scripts and tests impose on file operations, and the file helpers that can
 * be built from the other calls alone. The fault state is one object without a lock: the setters
 * change it, and StepFault both reads it and counts down in it.
 */
#include "platform/os/appendfile.h"

#include <cerrno>
#include <cstring>

namespace {

struct StepFaultRow {
  int Err = 0;    // errno, 0 for none
  int After = 0;  // calls that still work before it
  int Calls = 0;
};
// The faults a script or a test gives the disk.
struct DiskFaults {
  int Fault = 0;  // errno the operations fail with, 0 for none
  // Indexed by the value of FileStep, so a further step there needs a further row here.
  StepFaultRow Steps[3];
};
DiskFaults Disk;

}  // namespace

bool SetFileFault(std::string_view fault) {
  if (fault == "readonly") Disk.Fault = EACCES;
  else if (fault == "full") Disk.Fault = ENOSPC;
  else if (fault.empty() || fault == "ok") Disk.Fault = 0;
  else return false;
  // Clearing leaves Calls running, so a test compares counts before and after.
  if (Disk.Fault == 0)
    for (StepFaultRow& row : Disk.Steps) row.Err = 0;
  return true;
}

int FileFault() { return Disk.Fault; }

void SetStepFault(FileStep step, int err, int after) {
  Disk.Steps[static_cast<int>(step)].Err = err;
  Disk.Steps[static_cast<int>(step)].After = after;
}

int StepCalls(FileStep step) { return Disk.Steps[static_cast<int>(step)].Calls; }

int StepFault(FileStep step) {
  StepFaultRow& row = Disk.Steps[static_cast<int>(step)];
  ++row.Calls;
  if (row.Err == 0) return 0;
  // With After at 2, two calls return 0 and the third returns Err, as does each later one, since
  // After stays at 0.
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
