#pragma once
// The command line. Without arguments the trainer starts in the current
// folder, with a folder it starts there; "import" and "export" move cards
// between a card index and UTF-8 text without a terminal; "stats" shows the
// learning history. Parsing is pure: main() acts on what it gives.
//
// The texts here are for the host's terminal: UTF-8, in German like the
// program.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cards/stack_file.h"
#include "platform/cp437.h"

namespace kiv {

enum class Command : std::uint8_t { kTrainer, kHelp, kVersion, kImport, kExport, kStats, kWrong };

// What import does with a card whose question the index holds already.
enum class DuplicateRule : std::uint8_t {
  kSkip,    // not added, counted
  kUpdate,  // the card in the index takes its answer and remark
  kAdd,     // added anyway
};

struct CommandLine {
  Command command = Command::kTrainer;
  std::string folder;  // kTrainer: the folder to start in; empty: the current one
  std::string file;    // kImport: the text file to read; "-": standard input
  // The card index, in code page 437 like a name typed at the trainer's
  // prompt: the argument's UTF-8 decoded as the terminal's keys are, under
  // the same rules (CheckIndexName).
  std::string index{kDefaultIndexName};
  // kImport: the stack for lines that name none (0 when not given);
  // kExport: the only stack to write (all when not given).
  std::optional<int> stack;
  // kImport: how the file is read and what becomes of it.
  std::optional<char> separator;  // --separator
  bool html = false;              // --html
  bool strict = false;            // --strict
  bool dry_run = false;           // --dry-run
  std::string encoding;           // --encoding; empty: by the byte-order mark
  DuplicateRule duplicates = DuplicateRule::kSkip;
  // kStats: the last days shown (--days), the table instead of the report
  // (--tsv), the file of the picture (--svg).
  std::optional<int> days;
  bool tsv = false;
  std::optional<std::string> svg;
  std::string error;  // kWrong: what is wrong, without the usage
};

// The arguments after the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// What --version prints: "kiv" and the version, the copyright and the
// licence, each line with its end.
std::string VersionText();
// The help that --help prints.
std::string_view Usage();
// The one line printed on standard error for a wrong command line.
std::string WrongUsageLine(std::string_view error);

// A name or text in German quotation marks, for messages.
std::string Quoted(std::string_view s);
// A text from a file, quoted so for a message: a control code (C0, DEL, C1,
// or a byte that is not UTF-8) by its number, since a terminal may obey it,
// and a long text cut after `longest` characters.
std::string QuotedFromFile(std::string_view text, std::size_t longest = 24);
// A system error for a message: "Fehler 28, No space left on device".
std::string SystemErrorText(int code);

// Why a UTF-8 text has no code page 437 form, for a message: the fault that
// Utf8ToCp437 found in text, which begins at byte `at` of what `of` names
// ("der Zeile").
std::string NoCp437Reason(const Cp437Fault& fault, std::string_view text, std::size_t at,
                          std::string_view of);

}  // namespace kiv
