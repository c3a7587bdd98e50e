// Process entry: opens the real terminal, runs the program, and on every way
// out restores the terminal before anything is printed on the normal screen.
// Messages printed here are for the host's terminal, in its UTF-8.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "app/program.h"
#include "base/program_exit.h"
#include "platform/posix_file_system.h"
#include "platform/posix_terminal.h"

int main() {
  // Before the terminal, which leaves the signals alone that the file
  // services ignore. Long loads and saves end there when a signal asks.
  kiv::PosixFileSystem files(kiv::ThrowOnEndSignal);
  std::string error;
  std::unique_ptr<kiv::Terminal> terminal = kiv::OpenPosixTerminal(&error);
  if (!terminal) {
    std::fprintf(stderr, "kiv: %s\n", error.c_str());
    return 1;
  }
  kiv::ProgramExit end{0, {}};
  try {
    // Never freed: at the end the system takes the memory back at once,
    // where freeing every card of a large index one by one would take a
    // noticeable while.
    kiv::Program* program = new kiv::Program(*terminal, files);
    kiv::RunProgram(*program);
  } catch (const kiv::ProgramExit& e) {
    end = e;
  } catch (const std::bad_alloc&) {
    // The classic run-time error number for an exhausted heap.
    end = kiv::ProgramExit{203, "KIV: Laufzeitfehler 203 (Speicher ersch\xC3\xB6pft)"};
  }
  terminal.reset();  // the terminal is as it was found from here on
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
  std::fflush(nullptr);
  std::_Exit(end.code);
}
