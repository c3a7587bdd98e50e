#pragma once
// "kiv stats": the learning history of a card index (cards/history.h) as a
// report for the terminal, a table of tab-separated values or an SVG
// picture (app/stats_output.h). No terminal is opened: what goes wrong goes
// to the error stream as lines of UTF-8.
//
// It reads as "kiv export" does (OpenCardIndex for reading): after a save
// that a crash cut off is finished or undone, and beside a trainer that
// has the index open, never in the middle of its save; so the stacks it
// shows are those of the index as it stands.

#include <iosfwd>
#include <optional>
#include <string>

#include "cards/stack_file.h"
#include "platform/clock.h"

namespace kiv {

class FileSystem;

struct StatsRequest {
  std::string index_name{kDefaultIndexName};  // code page 437
  std::optional<int> days;  // the last days shown; nothing: the report's 14, all for the rest
  bool tsv = false;
  std::optional<std::string> svg;  // the picture's file, in the system's names
};

// Writes the report (with colour codes when `colour`), or the table, the
// picture, or both. Gives 0, or 2 when nothing could be shown: the index
// cannot be opened or read, the history cannot be read, the picture cannot
// be written, or out fails.
int ShowStats(FileSystem& fs, Clock& clock, const StatsRequest& request, bool colour,
              std::ostream& out, std::ostream& err);

}  // namespace kiv
