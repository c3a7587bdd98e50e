#pragma once
// The Program owns everything that lives for the run: the console, the
// toolkit settings, the card index (which holds the current card), the
// index's files and the shell's values. Commands receive it and work on it.

#include <cstdint>

#include "base/text255.h"
#include "cards/card_index.h"
#include "cards/history.h"
#include "cards/index_files.h"
#include "drill/input_mode.h"
#include "matcher/matcher.h"
#include "tui/console.h"
#include "tui/toolkit.h"

namespace kiv {

class Terminal;
class FileSystem;

struct Program {
  Program(Terminal& terminal, FileSystem& files, Clock& clock);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Console console;
  Toolkit toolkit;
  Tui ui;
  Matcher matcher;
  CardIndex index;
  // The open index's folder, lock and side-file marks.
  IndexFiles index_files;
  // The local time, for the learning history, and the drills since the
  // index was last saved, which its next save appends there.
  Clock& clock;
  PendingHistory history;

  // Each as the program starts.
  std::uint8_t choice = key::kEsc.code;
  std::uint8_t prev_choice = key::kEsc.code;
  InputMode input_mode;
  Count new_entry_count = 0;
};

inline HistoryScope HistoryOf(Program& p) {
  return {p.history, p.clock};
}

// Initialisation, start-up, the main loop and the shutdown; ends by throwing
// ProgramExit like every other way out. An end that asks for the index to
// be saved first (ProgramExit::save_first) is saved here, without dialogs.
[[noreturn]] void RunProgram(Program& program);

}  // namespace kiv
