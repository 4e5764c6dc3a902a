// The standard streams of a Windows program, set up before main. Linked into every program
// of the Windows build (cmake/windows.cmake names momiro_standard_streams to the linker).
//
// Binary mode: Windows' C library turns each "\n" into CR LF in text mode, and the output of
// a script, a screenshot, or a file a test writes must be byte for byte what the POSIX build
// gives. momiro.exe is a GUI program, so a double click opens no console window; started from
// a command prompt with nothing redirected it has no standard output, and takes the prompt's
// console instead, so --help and the error lines still show. A redirected standard output
// (momiro --script FILE > out.txt) is used as it is.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

bool HasStream(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

int SetUpStandardStreams() {
  if (!HasStream(STD_OUTPUT_HANDLE) && !HasStream(STD_ERROR_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
  _fmode = _O_BINARY;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return 1;
}

}  // namespace

extern "C" {
extern const int momiro_standard_streams;
const int momiro_standard_streams = SetUpStandardStreams();
}
