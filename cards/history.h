#pragma once
// The learning history of a card index: a text file beside the stack files
// ("dp.kiv-history" for the index "dp"), to which the trainer appends, each
// time the index is saved, one line per card drilled since the last save and
// one line for the save. It is UTF-8, one event a line, the fields
// separated by TABs:
//
//   2026-12-24T21:30:05+01:00  drill  3  exact  -  4  das Haus
//   2026-12-24T21:31:40+01:00  drill  0  given-up  -  0  gehen
//   2026-12-24T21:32:02+01:00  drill  2  accepted  remark-no  2  Wie geht's?
//   2026-12-24T21:35:00+01:00  save  12  30  5  0  0  0  1
//
// A drill line holds the local time of the judgement (ISO 8601 with the
// distance from UTC), "drill", the stack drilled, the outcome, the answer to
// the remark question, the stack the card went to, and the card's question
// as glyphs. A save line holds the local time, "save" and the sizes of
// stacks 0 to 6 after the save.
//
// Outcomes: "exact" (typed exactly), "near-then-exact" (typed exactly after
// a near miss that had to be typed again), "accepted" (a near miss the
// lenient comparison accepted), "given-up". The remark answer is "-" when
// the question was not asked (no remark, or given up), otherwise
// "remark-yes" or "remark-no"; after "remark-no" the card stayed where it
// was.
//
// The file is only ever appended to. Each save's lines begin with an empty
// line (except in a file just made), so that a line that a crash cut off
// stays a line of its own: a reader skips empty lines, and counts a line it
// cannot take (cut off, damaged, or written by something else) and goes on.
// A line is taken by its fields; the question, which no count depends on,
// is taken as it stands and made safe where it is shown. A CR before the
// LF and "Z" for the offset +00:00 are read as well.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/text255.h"
#include "cards/card_index.h"
#include "cards/index_files.h"
#include "cards/index_save.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace kiv {

// What the history's name adds to the index name: no stack file name ends so.
inline constexpr std::string_view kHistoryEnding = ".kiv-history";
// The index name and ".kiv-history".
std::string HistoryFileName(std::string_view index_name);

enum class DrillOutcome : std::uint8_t { kExact, kNearThenExact, kAccepted, kGivenUp };
enum class RemarkAnswer : std::uint8_t { kNotAsked, kYes, kNo };

// True when the card climbed: answered (exactly or accepted) and, if the
// remark was asked for, known too.
constexpr bool Climbed(DrillOutcome outcome, RemarkAnswer remark) {
  return outcome != DrillOutcome::kGivenUp && remark != RemarkAnswer::kNo;
}

// One judged drill.
struct DrillRecord {
  LocalTime time;
  int stack = 0;  // drilled
  DrillOutcome outcome = DrillOutcome::kExact;
  RemarkAnswer remark = RemarkAnswer::kNotAsked;
  int to = 0;        // the stack the card went to
  Text255 question;  // code page 437, as stored
};

using StackSizes = std::array<Count, kStackCount>;

// The lines, each with its LF.
void AppendDrillLine(std::string& out, const DrillRecord& drill);
void AppendSaveLine(std::string& out, const LocalTime& time, const StackSizes& sizes);

// The days of the calendar, numbered from 1970-01-01 (day 0).
int DayNumber(int year, int month, int day);
// "YYYY-MM-DD" of a day number.
std::string DateText(int day);
void AppendDateText(std::string& out, int day);

// One line as read back.
struct HistoryLine {
  enum Kind : std::uint8_t { kDrill, kSave } kind = kDrill;
  LocalTime time;
  int day = 0;  // the local date's day number
  // A drill line:
  int stack = 0;
  DrillOutcome outcome = DrillOutcome::kExact;
  RemarkAnswer remark = RemarkAnswer::kNotAsked;
  int to = 0;
  std::string_view question;  // UTF-8 when the trainer wrote it; a part of the line given
  // A save line:
  StackSizes sizes{};
};

// A line without its LF (a CR before it is taken as part of the line end);
// nothing when it is no history line.
std::optional<HistoryLine> ParseHistoryLine(std::string_view line);

struct HistoryReadReport {
  int error = 0;       // a read error; 0 also when there is no history yet
  bool found = false;  // the file exists
  Count taken = 0;     // lines given to the caller
  Count skipped = 0;   // lines that are no history lines, the empty ones not counted
};

// Reads the history file of the open index, reached through its folder (a
// link there is refused), and gives every history line to `take`, in file
// order. A line of any length may come; the last one counts only when its
// LF is there.
HistoryReadReport ReadHistory(FileSystem& fs, const IndexFiles& files,
                              const std::function<void(const HistoryLine&)>& take);

// Drill lines of one day, counted.
struct DrillTally {
  int day = 0;
  Count drilled = 0;
  Count climbed = 0;  // Climbed()
  Count given_up = 0;
};

// How a long history is read for counts: in parts of part_bytes, by up to
// `threads` threads at once (0: ProcessorsAvailable()), each part's
// lines and counts kept until those of the parts before it are handed on. A
// history of one part is read by the calling thread alone.
struct HistoryReading {
  std::uint64_t part_bytes = std::uint64_t{1} << 20;
  unsigned threads = 0;
};

// The same for a reader that needs only counts of most days: the drill
// lines of any day but `whole_day` come summed up to `tally` (a day may come
// in several tallies), all other lines one by one to `take`, all on the
// calling thread. A tally comes before any line that follows its drills in
// the file. What comes, summed up by day, is the same however the history is
// read.
HistoryReadReport ReadHistory(FileSystem& fs, const IndexFiles& files, int whole_day,
                              const std::function<void(const HistoryLine&)>& take,
                              const std::function<void(const DrillTally&)>& tally,
                              const HistoryReading& reading = {});

// What a trainer adds to the history at its next save: the drill lines since
// the last one.
struct PendingHistory {
  std::string lines;
};

void AddDrill(PendingHistory& pending, const DrillRecord& drill);

// Before the stack files are put in place: makes the history file when
// there is none, so that the folder sync of the save makes its name last.
// Gives 0 or the error; `made` tells that the file is new and empty.
int PrepareHistory(FileSystem& fs, const IndexFiles& files, bool& made);

// Once the stack files of a save are in place: appends the pending drill
// lines and the save line in one write to the end of the file, and syncs
// it. Gives 0 or the error. When the file cannot be opened, the pending
// lines stay for the next save; once a write was tried they go, even when
// it failed, since lines that may have reached the file in part must not be
// written twice.
// The append holds the folder's lock, so that a reader beside the trainer
// ("kiv stats") reads only whole lines.
int AppendHistory(FileSystem& fs, const IndexFiles& files, bool made, PendingHistory& pending,
                  const LocalTime& saved, const StackSizes& sizes);

// What a trainer's save adds to the history, and when it is saved.
struct HistoryScope {
  PendingHistory& pending;
  Clock& clock;
};

// A trainer's save with its history: the history file made first (and
// removed again when the save does not land), then `save` (SaveStacks),
// and once that landed, the pending lines and a save line with the stack
// sizes appended. A save that wrote a stack beside its file (another
// program had changed it) appends nothing: the stack files do not show
// those drills. `history_error` tells what kept the
// lines out: 0 when they were written or no save landed.
SaveOutcome SaveWithHistory(FileSystem& fs, const CardIndex& index, const IndexFiles& files,
                            const HistoryScope& history, const std::function<SaveOutcome()>& save,
                            int& history_error);

}  // namespace kiv
