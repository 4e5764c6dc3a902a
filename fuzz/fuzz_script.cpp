// Runs arbitrary scenario scripts through the whole program: start-up, the event loop on the
// virtual clock and the simulated box. No script, with whatever settings and table files
// beside it, may crash the program, hang it or make it reach outside an array.
//
// Input: the script, then optionally the files of the working directory, each after a line
// "%%", in the order of FileNames below; a file whose section is absent does not exist.
// Each input is kept cheap and harmless: only its first MaxLines lines run, all its waits
// together pass at most MaxWaitMs of virtual time, and screenshots write nothing. The files
// go to a scratch directory of this process, the working directory only while an input runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "core/ondo.h"
#include "platform/os/appendfile.h"
#include "platform/screen/font.h"
#include "forms/forms.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "targets.h"

namespace {

constexpr size_t MaxLines = 100;
constexpr int64_t MaxWaitMs = 60 * 1000;  // a tenth-second recording turns a page each 30 s

constexpr const char* FileNames[] = {"KIATU.TXT", "EKION.CSV", "KION.CSV", "KIATU1.CSV", "KIATU2.CSV"};
constexpr size_t FileCount = sizeof FileNames / sizeof FileNames[0];
static_assert(FileCount == 5);

std::string ScratchDir;

void RemoveScratchDir() {
  for (const char* name : FileNames) unlink((ScratchDir + "/" + name).c_str());
  rmdir(ScratchDir.c_str());
}

const std::string& Scratch() {
  if (ScratchDir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/momiro-fuzz-script-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("fuzz_script: cannot make a scratch directory");
      std::abort();
    }
    ScratchDir = pattern;
    std::atexit(RemoveScratchDir);
  }
  return ScratchDir;
}

void WriteFile(const std::string& path, std::string_view contents) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!contents.empty()) std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

// Splits the input at "%%" lines: the script first, then the files.
std::vector<std::string_view> Sections(std::string_view input) {
  std::vector<std::string_view> sections;
  size_t begin = 0, pos = 0;
  while (pos <= input.size() && sections.size() < FileCount) {
    const size_t end = std::min(input.find('\n', pos), input.size());
    if (input.substr(pos, end - pos) == "%%") {
      sections.push_back(input.substr(begin, pos - begin));
      begin = std::min(end + 1, input.size());
    }
    pos = end + 1;
  }
  sections.push_back(input.substr(begin));
  return sections;
}

std::string FirstLines(std::string_view script) {
  size_t end = 0;
  for (size_t lines = 0; lines < MaxLines && end < script.size(); ++lines) {
    const size_t lf = script.find('\n', end);
    end = lf == std::string_view::npos ? script.size() : lf + 1;
  }
  return std::string(script.substr(0, end));
}

}  // namespace

int FuzzScript(const uint8_t* data, size_t size) {
  static const bool fontLoaded = [] {
    return LoadFont();
  }();
  (void)fontLoaded;  // without the font the program still runs, with a fallback layout

  const std::vector<std::string_view> sections =
      Sections(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& dir = Scratch();
  for (size_t i = 0; i < FileCount; ++i) {
    const std::string path = dir + "/" + FileNames[i];
    if (i + 1 < sections.size()) WriteFile(path, sections[i + 1]);
    else unlink(path.c_str());
  }

  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || chdir(dir.c_str()) != 0) std::abort();

  ResetForms();
  UseSimulatedBox();
  ResetSimBox();
  TakeWireLog();
  SetFileFault("");  // a "disk" line of the input before lasts for that input only
  SetScriptLimits(MaxWaitMs, false);
  std::streambuf* errors = std::cerr.rdbuf(nullptr);
  std::ostream out(nullptr);
  const int status = RunScript(FirstLines(sections[0]), "fuzz", out);
  std::cerr.rdbuf(errors);
  SetScriptLimits(-1, true);  // a test program may run ordinary scripts after this
  SerialClose();

  if (fchdir(home) != 0) std::abort();
  close(home);

  if (status != 0 && status != 2) std::abort();
  if (!(State.SampleCount >= 0 && State.SampleCount <= SampleLimit)) std::abort();
  if (!(State.PageStart >= 0 && State.PageStart <= SampleLimit)) std::abort();
  if (State.TempAlarmCount < 0 || State.TempAlarmCount > AlarmSlots) std::abort();
  if (State.PressAlarmCount < 0 || State.PressAlarmCount > AlarmSlots) std::abort();
  return 0;
}

#ifdef MOMIRO_LIBFUZZER
// A crash leaves the scratch directory as the working directory, so crash files are written
// where the fuzzer was started unless an -artifact_prefix is given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return 0;
  }
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 0;
  static std::string prefix = std::string("-artifact_prefix=") + cwd + "/";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(prefix.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzScript(data, size); }
#endif
