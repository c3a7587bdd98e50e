#pragma once
// The learning history summed up by local day, for the statistics: how many
// cards were drilled, known and given up each day, where the stacks stood at
// the day's last save, the streak of days learned, and today's questions
// given up.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/history.h"

namespace kiv {

struct HistoryDay {
  int day = 0;  // the local date's day number (cards/history.h)
  Count drilled = 0;
  Count known = 0;      // the card climbed
  Count not_known = 0;  // given up
  bool saved = false;
  StackSizes sizes{};  // at the day's last save, when saved
};

struct GivenUpQuestion {
  std::string question;  // UTF-8, as the history holds it
  Count times = 0;
};

struct HistorySummary {
  // Every day with a drill or a save, in order.
  std::vector<HistoryDay> days;
  // Today's questions given up, each once, in the order of the first time.
  std::vector<GivenUpQuestion> given_up_today;
  HistoryReadReport read;
};

// Reads the history file of the open index; `today` is the day number of
// the local date now.
HistorySummary SummariseHistory(FileSystem& fs, const IndexFiles& files, int today,
                                const HistoryReading& reading = {});

// The same over lines already parsed, for the table tests: feed them, then
// take the summary.
class HistorySummariser {
 public:
  explicit HistorySummariser(int today);
  ~HistorySummariser();
  HistorySummariser(const HistorySummariser&) = delete;
  HistorySummariser& operator=(const HistorySummariser&) = delete;

  void Take(const HistoryLine& line);
  void Take(const DrillTally& tally);
  HistorySummary Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The stacks as the last save on or before the day left them; nothing when
// the history has no save that early.
std::optional<StackSizes> StacksAt(const HistorySummary& summary, int day);
// The stacks for a day's line of the table: at its last save, or, for a day
// whose drills were saved only on a later day, at the save before it, or
// failing that the save after it. Nothing when the history has no save.
std::optional<StackSizes> StacksOfDay(const HistorySummary& summary, int day);
// The days learned one after the other up to today; a day not learned yet
// today does not break the streak of the days before.
int Streak(const HistorySummary& summary, int today);

}  // namespace kiv
