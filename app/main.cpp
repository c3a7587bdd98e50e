// Process entry: reads the command line; for the trainer opens the real
// terminal, runs the program, and on every way out restores the terminal
// before anything is printed on the normal screen. Import, export, help and
// version need no terminal. Messages printed here are for the host's
// terminal, in its UTF-8.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/import_export.h"
#include "app/program.h"
#include "app/stats_command.h"
#include "base/program_exit.h"
#include "platform/host_output.h"
#include "platform/posix_file_system.h"
#include "platform/posix_terminal.h"
#include "platform/system_clock.h"

namespace {

constexpr int kWrongCall = 2;

// Makes the folder the current one, as if the program had been started
// there; the line for standard error when it cannot.
std::optional<std::string> EnterFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found)
    return "kiv: Den Ordner " + kiv::Quoted(folder) + " gibt es nicht.";
  if (!error && !fs::is_directory(status))
    return "kiv: " + kiv::Quoted(folder) + " ist kein Ordner.";
  if (!error) fs::current_path(folder, error);
  if (error)
    return "kiv: In den Ordner " + kiv::Quoted(folder) + " lässt sich nicht wechseln (" +
           error.message() + ").";
  return std::nullopt;
}

// Ends the process with the status, once what was printed is out; a lost
// output counts as a failure. The card index is left to the system, which
// takes the memory back at once, where freeing every card of a large index
// one by one would take a noticeable while.
[[noreturn]] void Finish(int status) {
  std::cout.flush();
  if (!std::cout && status == 0) {
    std::cerr << "kiv: Die Ausgabe lässt sich nicht schreiben.\n";
    status = kWrongCall;
  }
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void RunTrainer(kiv::PosixFileSystem& files) {
  std::string error;
  std::unique_ptr<kiv::Terminal> terminal = kiv::OpenPosixTerminal(&error);
  if (!terminal) {
    std::fprintf(stderr, "kiv: %s\n", error.c_str());
    Finish(1);
  }
  kiv::ProgramExit end{0, {}};
  try {
    kiv::Program* program = new kiv::Program(*terminal, files, *new kiv::SystemClock);
    kiv::RunProgram(*program);
  } catch (const kiv::ProgramExit& e) {
    end = e;
  } catch (const std::bad_alloc&) {
    // The classic run-time error number for an exhausted heap.
    end = kiv::ProgramExit{203, "KIV: Laufzeitfehler 203 (Speicher erschöpft)"};
  }
  terminal.reset();  // the terminal is as it was found from here on
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
  std::fflush(nullptr);
  std::_Exit(end.code);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const kiv::CommandLine line = kiv::ParseCommandLine(args);
  // Before the terminal, which leaves the signals alone that the file
  // services ignore. Long loads and saves end there when a signal asks.
  kiv::PosixFileSystem files(kiv::ThrowOnEndSignal);
  switch (line.command) {
    case kiv::Command::kHelp:
      std::cout << kiv::Usage();
      Finish(0);
    case kiv::Command::kVersion:
      std::cout << kiv::VersionText();
      Finish(0);
    case kiv::Command::kWrong:
      std::cerr << kiv::WrongUsageLine(line.error) << '\n';
      Finish(kWrongCall);
    case kiv::Command::kImport: {
      kiv::ImportRequest request;
      request.file = line.file;
      request.index_name = line.index;
      request.settings.separator = line.separator;
      request.settings.html = line.html;
      request.settings.strict = line.strict;
      request.settings.csv_name = kiv::HasCsvName(line.file);
      request.settings.default_stack = line.stack.value_or(0);
      request.duplicates = line.duplicates;
      request.encoding = line.encoding;
      request.dry_run = line.dry_run;
      request.input = &std::cin;
      Finish(kiv::ImportCards(files, request, *new kiv::CardIndex, std::cout, std::cerr));
    }
    case kiv::Command::kStats: {
      kiv::SystemClock clock;
      const bool colour =
          kiv::ColourWanted(kiv::EnvironmentOfProcess(), kiv::StandardOutputIsTerminal());
      Finish(kiv::ShowStats(files, clock, {line.index, line.days, line.tsv, line.svg}, colour,
                            std::cout, std::cerr));
    }
    case kiv::Command::kExport:
      Finish(kiv::ExportCards(files, line.index, line.stack, std::cout, std::cerr));
    case kiv::Command::kTrainer:
      if (!line.folder.empty()) {
        if (const std::optional<std::string> error = EnterFolder(line.folder)) {
          std::cerr << *error << '\n';
          Finish(kWrongCall);
        }
      }
      RunTrainer(files);
  }
}
