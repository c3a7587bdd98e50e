#include "cards/history_summary.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kiv {

struct HistorySummariser::State {
  int today = 0;
  // A day's entry for each run of lines of the day, in file order: lines
  // come mostly in order of their days, so that most days have one.
  std::vector<HistoryDay> days;
  std::vector<GivenUpQuestion> given_up;
  std::unordered_map<std::string, std::size_t> given_up_at;

  HistoryDay& Day(int day) {
    if (days.empty() || days.back().day != day) {
      days.push_back({});
      days.back().day = day;
    }
    return days.back();
  }

  // One entry a day, in order of the days: those of a day taken together
  // in file order, so that its last save counts.
  std::vector<HistoryDay> ByDay() {
    const auto earlier = [](const HistoryDay& a, const HistoryDay& b) { return a.day < b.day; };
    if (std::adjacent_find(days.begin(), days.end(), std::not_fn(earlier)) == days.end())
      return std::move(days);
    std::stable_sort(days.begin(), days.end(), earlier);
    std::vector<HistoryDay> merged;
    for (const HistoryDay& d : days) {
      if (merged.empty() || merged.back().day != d.day) {
        merged.push_back(d);
        continue;
      }
      HistoryDay& m = merged.back();
      m.drilled += d.drilled;
      m.known += d.known;
      m.not_known += d.not_known;
      if (d.saved) {
        m.saved = true;
        m.sizes = d.sizes;
      }
    }
    return merged;
  }
};

HistorySummariser::HistorySummariser(int today) : state_(std::make_unique<State>()) {
  state_->today = today;
}

HistorySummariser::~HistorySummariser() = default;

void HistorySummariser::Take(const HistoryLine& line) {
  State& s = *state_;
  HistoryDay& day = s.Day(line.day);
  if (line.kind == HistoryLine::kSave) {
    day.saved = true;
    day.sizes = line.sizes;
    return;
  }
  // Counted without a branch on the outcome, since drills come in any order.
  const bool given_up = line.outcome == DrillOutcome::kGivenUp;
  ++day.drilled;
  day.known += Climbed(line.outcome, line.remark);
  day.not_known += given_up;
  if (!given_up || line.day != s.today) return;
  const auto [at, added] = s.given_up_at.try_emplace(std::string(line.question), s.given_up.size());
  if (added) s.given_up.push_back({at->first, 0});
  ++s.given_up[at->second].times;
}

void HistorySummariser::Take(const DrillTally& tally) {
  HistoryDay& day = state_->Day(tally.day);
  day.drilled += tally.drilled;
  day.known += tally.climbed;
  day.not_known += tally.given_up;
}

HistorySummary HistorySummariser::Finish() {
  HistorySummary summary;
  summary.days = state_->ByDay();
  summary.given_up_today = std::move(state_->given_up);
  state_ = std::make_unique<State>();
  return summary;
}

HistorySummary SummariseHistory(FileSystem& fs, const IndexFiles& files, int today,
                                const HistoryReading& reading) {
  HistorySummariser summariser(today);
  // Only today's drills are needed one by one, for the questions given up.
  const HistoryReadReport read = ReadHistory(
      fs, files, today, [&](const HistoryLine& line) { summariser.Take(line); },
      [&](const DrillTally& tally) { summariser.Take(tally); }, reading);
  HistorySummary summary = summariser.Finish();
  summary.read = read;
  return summary;
}

namespace {

// The first day after `day`.
std::vector<HistoryDay>::const_iterator After(const HistorySummary& summary, int day) {
  return std::upper_bound(summary.days.begin(), summary.days.end(), day,
                          [](int d, const HistoryDay& h) { return d < h.day; });
}

}  // namespace

std::optional<StackSizes> StacksAt(const HistorySummary& summary, int day) {
  for (auto it = After(summary, day); it != summary.days.begin();) {
    --it;
    if (it->saved) return it->sizes;
  }
  return std::nullopt;
}

std::optional<StackSizes> StacksOfDay(const HistorySummary& summary, int day) {
  if (std::optional<StackSizes> sizes = StacksAt(summary, day)) return sizes;
  for (auto it = After(summary, day); it != summary.days.end(); ++it) {
    if (it->saved) return it->sizes;
  }
  return std::nullopt;
}

int Streak(const HistorySummary& summary, int today) {
  auto it = After(summary, today);
  int expected = today;
  int streak = 0;
  while (it != summary.days.begin()) {
    --it;
    if (it->drilled == 0) continue;
    // Today may still be to come.
    if (streak == 0 && it->day == today - 1) expected = today - 1;
    if (it->day != expected) break;
    ++streak;
    --expected;
  }
  return streak;
}

}  // namespace kiv
