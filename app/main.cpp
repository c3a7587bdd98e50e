// Process entry: opens the real terminal, runs the program, and on every way
// out restores the terminal before anything is printed on the normal screen.

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "app/program.h"
#include "tui/posix_file_system.h"
#include "tui/posix_terminal.h"
#include "tui/program_exit.h"

int main() {
  std::string error;
  std::unique_ptr<kiv::Terminal> terminal = kiv::OpenPosixTerminal(&error);
  if (!terminal) {
    std::fprintf(stderr, "kiv: %s\n", error.c_str());
    return 1;
  }
  kiv::PosixFileSystem files;
  kiv::ProgramExit end{0, {}};
  try {
    kiv::Program program(*terminal, files);
    kiv::RunProgram(program);
  } catch (const kiv::ProgramExit& e) {
    end = e;
  } catch (const std::bad_alloc&) {
    // Turbo-era run-time error number for an exhausted heap.
    end = kiv::ProgramExit{203, "KIV: Laufzeitfehler 203 (Speicher ersch\xC3\xB6pft)"};
  }
  terminal.reset();  // the terminal is as it was found from here on
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
  return end.code;
}
