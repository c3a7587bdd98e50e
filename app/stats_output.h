#pragma once
// The learning history as `kiv stats` shows it: a report for the terminal
// with a bar chart of block characters, a table of tab-separated values, and
// a standalone SVG picture. All three are UTF-8 text made from a
// HistorySummary (cards/history_summary.h); nothing here reads or writes a
// file.

#include <optional>
#include <string>
#include <string_view>

#include "cards/history_summary.h"

namespace kiv {

struct StatsView {
  const HistorySummary& summary;
  int today = 0;  // the local date's day number
  // The last days shown, today included; nothing: every day of the history
  // (the table and the picture; the report always has a number).
  std::optional<int> days;
  // The stacks as their files hold them now; nothing: as the last save left
  // them.
  std::optional<StackSizes> now;
  std::string index_name;  // for the heading, UTF-8
};

// The report: for each of the last days (of view.days, 14 when not given)
// the drills, known and given up, as numbers and as a bar; the days learned
// and the streak; the stacks now and as they were before those days; the
// questions given up today. With `colour`, the bars and headings carry
// colour codes for a terminal; without, the text holds no escape code and
// the bars are told apart by their block characters alone.
std::string StatsReport(const StatsView& view, bool colour);

// One header line, then one line per day with drills:
// date TAB drilled TAB known TAB not_known TAB s0 … TAB s6.
std::string StatsTsv(const StatsView& view);

// A picture of the same days: drills per day as bars (known, given up,
// the rest), below it the stack sizes over time as stacked areas, with
// axes, dates and a legend.
std::string StatsSvg(const StatsView& view);

// x as "%.1f" writes it, the picture's numbers: a long history has
// hundreds of thousands of them.
void AppendTenths(std::string& out, double x);

}  // namespace kiv
