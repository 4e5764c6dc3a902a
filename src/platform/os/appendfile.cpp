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

bool FailWithErrno(int err, std::string& error) {
  error = std::strerror(err);
  return false;
}

bool WriteSmallFile(const std::string& path, std::string_view data, std::string& error) {
  AppendFile file;
  if (!OpenAppend(file, path, 0, error)) return false;
  const bool ok = AppendBytes(file, data, error);
  CloseFile(file);
  return ok;
}
