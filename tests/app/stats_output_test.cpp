/*
 * Tests the three forms in which one learning history is shown: a tab-separated table, a terminal
 * report and an SVG picture. Sample builds the history as lines of text, parses them back and
 * feeds them to the summariser, so the expected counts also depend on writing and reading those
 * lines. View adds today, the span of days, the stack sizes and the name, and the results are
 * compared as whole texts, as fragments or through the external program xmllint. Without a span
 * the report covers 14 days, while the table and the picture begin with the 20th, the first day
 * that has drills.
 */
#include "app/stats_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"

namespace kiv {
namespace {

using test::TempFolder;
using test::WriteBytes;

int Dec(int day) {
  return DayNumber(2026, 12, day);
}

// Two days learned in December and today, the 24th.
HistorySummary Sample() {
  // Today is fixed before any line is taken. The list of questions given up today depends on it:
  // "y", given up on the 20th, must not appear there.
  HistorySummariser s(Dec(24));
  std::string text;
  const auto drill = [&](int day, DrillOutcome outcome, std::string_view question,
                         RemarkAnswer remark = RemarkAnswer::kNotAsked) {
    AppendDrillLine(text, {{2026, 12, day, 12, 0, 0, 60},
                           1,
                           outcome,
                           remark,
                           outcome == DrillOutcome::kGivenUp ? 0 : 2,
                           Text255(question)});
  };
  for (int i = 0; i < 30; ++i) drill(20, DrillOutcome::kExact, "x");
  for (int i = 0; i < 10; ++i) drill(20, DrillOutcome::kGivenUp, "y");
  // Known exactly, but with the remark missed: this drill is among the 41 of the day and in
  // neither the 30 known nor the 10 not known. The report draws it as the one ░ at the end of the
  // bar.
  drill(20, DrillOutcome::kExact, "x", RemarkAnswer::kNo);
  AppendSaveLine(text, {2026, 12, 20, 13, 0, 0, 60}, {12, 30, 5, 0, 0, 0, 1});
  for (int i = 0; i < 8; ++i) drill(23, DrillOutcome::kAccepted, "x");
  drill(24, DrillOutcome::kGivenUp, "das Haus");
  // The same question given up twice makes one entry with a count, so the report says 2 questions
  // and "gehen (2 Mal)" although three drills were given up.
  drill(24, DrillOutcome::kGivenUp, "gehen");
  drill(24, DrillOutcome::kGivenUp, "gehen");
  // A near miss followed by the exact answer counts as known: it is the 1 in the 24th's row of 4,
  // 1, 3.
  drill(24, DrillOutcome::kNearThenExact, "x");
  AppendSaveLine(text, {2026, 12, 24, 13, 0, 0, 60}, {14, 31, 8, 1, 0, 0, 1});
  // Hands over one line at a time without its newline. The text must end with a newline: otherwise
  // find gives npos, end + 1 wraps to 0 and the loop starts again from the top.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    s.Take(*ParseHistoryLine(std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  HistorySummary summary = s.Finish();
  // The lines were fed in by hand and no file was read, so the mark that a history exists is set
  // here.
  summary.read.found = true;
  return summary;
}

// A view of the summary with every member given.
StatsView View(const HistorySummary& s, int today, std::optional<int> days = std::nullopt,
               std::optional<StackSizes> now = std::nullopt, std::string name = "dp") {
  return {s, today, days, now, std::move(name)};
}

// Strips just the sequences that end in "m", those that set colours. Another escape sequence would
// stay in the text and make the comparison with the plain report fail.
std::string WithoutColour(const std::string& text) {
  return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST(StatsOutputTest, TableOfTheDaysWithDrills) {
  const HistorySummary s = Sample();
  const std::string header = "date\tdrilled\tknown\tnot_known\ts0\ts1\ts2\ts3\ts4\ts5\ts6\n";
  // The 23rd had no save of its own: the stacks as the 20th left them.
  EXPECT_EQ(StatsTsv(View(s, Dec(24))), header +
                                            "2026-12-20\t41\t30\t10\t12\t30\t5\t0\t0\t0\t1\n"
                                            "2026-12-23\t8\t8\t0\t12\t30\t5\t0\t0\t0\t1\n"
                                            "2026-12-24\t4\t1\t3\t14\t31\t8\t1\t0\t0\t1\n");
  // The span counts today, so 2 days are the 23rd and the 24th. The 23rd still shows the stacks
  // saved on the 20th, although that day itself is cut off.
  EXPECT_EQ(StatsTsv(View(s, Dec(24), 2)), header +
                                               "2026-12-23\t8\t8\t0\t12\t30\t5\t0\t0\t0\t1\n"
                                               "2026-12-24\t4\t1\t3\t14\t31\t8\t1\t0\t0\t1\n");
  const HistorySummary empty;
  EXPECT_EQ(StatsTsv(View(empty, Dec(24))), header);
}

TEST(StatsOutputTest, ReportForTheTerminal) {
  const HistorySummary s = Sample();
  // Five days reach back to the 20th. Days without drills keep their line here, unlike in the
  // table, and the row "vor 5 Tagen" has dashes because no save is older than the 20th.
  const std::string plain = StatsReport(View(s, Dec(24), 5, std::nullopt, "dp"), false);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_EQ(plain,
            "Lernverlauf der Kartei „dp“: die letzten 5 Tage bis Do 2026-12-24\n"
            "\n"
            "Tag           Abfragen  gewußt  n.gew.\n"
            "So 2026-12-20       41      30      10  "
            "████████████████████████████▒▒▒▒▒▒▒▒▒░\n"
            "Mo 2026-12-21        0       0       0\n"
            "Di 2026-12-22        0       0       0\n"
            "Mi 2026-12-23        8       8       0  ███████\n"
            "Do 2026-12-24        4       1       3  █▒▒▒\n"
            "\n"
            "█ gewußt   ▒ aufgegeben   ░ Bemerkung nicht gewußt\n"
            "\n"
            "Tage gelernt: 3 von 5    Serie: 2 Tage in Folge\n"
            "\n"
            "Stapel               0       1       2       3       4       5       6\n"
            "jetzt               14      31       8       1       0       0       1\n"
            "vor 5 Tagen          –       –       –       –       –       –       –\n"
            "\n"
            "Heute aufgegeben (2 Fragen):\n"
            "  das Haus\n"
            "  gehen (2 Mal)\n");
  // On a terminal the same text with colours.
  const std::string coloured = StatsReport(View(s, Dec(24), 5, std::nullopt, "dp"), true);
  EXPECT_NE(coloured.find("\x1b[32m████"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[31m▒"), std::string::npos);
  // Colour may add escape sequences but change no character or space, or the columns would shift
  // on a terminal.
  EXPECT_EQ(WithoutColour(coloured), plain);
}

// Each case looks for one fragment, so a change elsewhere in the report leaves it alone. The
// streak is 2 on the 24th, from the 23rd and 24th, and 0 on the 26th, since neither that day nor
// the 25th has drills.
TEST(StatsOutputTest, ReportLinesThatDependOnTheHistory) {
  const HistorySummary s = Sample();
  struct Case {
    StatsView view;
    std::string line;
  };
  HistorySummary none;
  HistorySummary damaged = Sample();
  damaged.read.skipped = 3;
  // One skipped line and three skipped lines need different wording, "1 Zeile" and "3 Zeilen".
  HistorySummary one = Sample();
  one.read.skipped = 1;
  const Case cases[] = {
      // 14 days by default; the stacks before them are not in the history.
      {View(s, Dec(24)), "Tage gelernt: 3 von 14    Serie: 2 Tage in Folge\n"},
      {View(s, Dec(24)), "vor 14 Tagen         –       –"},
      {View(s, Dec(24), 2),
       "vor 2 Tagen         12      30       5       0       0       0       1\n"},
      {View(s, Dec(24), 1), ": heute, Do 2026-12-24\n"},
      {View(s, Dec(24), 1), "vor 1 Tag           12      30"},
      // The stack files as they are now, when they were read.
      {{s, Dec(24), 2, StackSizes{1, 2, 3, 4, 5, 6, 7}, "dp"}, "jetzt                1       2"},
      {View(s, Dec(26)), "Serie: 0 Tage in Folge\n"},
      {View(none, Dec(24)), "\nHeute keine Frage aufgegeben.\n"},
      {View(none, Dec(24)), "Noch kein Lernverlauf: der Trainer schreibt ihn beim Speichern.\n"},
      {View(damaged, Dec(24)),
       "Übergangen: 3 Zeilen des Verlaufs, beschädigt oder nicht von KIV.\n"},
      {View(one, Dec(24)), "Übergangen: 1 Zeile des Verlaufs"},
      // A name is shown, never obeyed.
      {View(s, Dec(24), 1, std::nullopt, "d\x1b[2Jp"), "Kartei „d\xEF\xBF\xBD[2Jp“"},
  };
  for (const Case& c : cases) {
    const std::string report = StatsReport(c.view, false);
    EXPECT_NE(report.find(c.line), std::string::npos) << c.line << "\n" << report;
    // Holds for the name with an escape character too: that byte comes out as U+FFFD (EF BF BD),
    // and the "[2J" behind it is left as harmless text.
    EXPECT_EQ(report.find('\x1b'), std::string::npos);
  }
}

TEST(StatsOutputTest, ManyQuestionsGivenUpAreListedByTheirStart) {
  HistorySummary s;
  // The list is filled directly, without drills. With 25 questions, 0 to 19 are printed and the
  // other 5 are only counted; a count of 1 adds no "(n Mal)".
  for (int i = 0; i < 25; ++i) s.given_up_today.push_back({"Frage " + std::to_string(i), 1});
  // 100 characters are cut to the first 72 and an ellipsis, so a long question keeps to one line.
  s.given_up_today[0].question = std::string(100, 'a');
  const std::string report = StatsReport(View(s, Dec(24)), false);
  EXPECT_NE(report.find("Heute aufgegeben (25 Fragen):\n  " + std::string(72, 'a') + "…\n"),
            std::string::npos);
  EXPECT_NE(report.find("  Frage 19\n  … und 5 weitere\n"), std::string::npos) << report;
}

// What xmllint says of the picture: its exit status and the value of an
// XPath expression.
struct Checked {
  int status;
  std::string value;
};

// Runs xmllint twice: first for well-formedness alone, then for the expression, whose output goes
// to a file in the temporary folder. The shell gets the expression in single quotes, so it must
// contain none itself; the cases use double quotes. If xmllint is not installed the status is not
// 0 and the test fails.
Checked Xmllint(const std::string& svg, const std::string& xpath) {
  TempFolder dir;
  WriteBytes(dir / "stats.svg", svg);
  const std::string command = "xmllint --noout " + dir / "stats.svg" + " && xmllint --xpath '" +
                              xpath + "' " + dir / "stats.svg" + " > " + dir / "value";
  const int status = std::system(command.c_str());
  std::string value = test::ReadBytes(dir / "value");
  // xmllint ends its output with a newline that is not part of the value.
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return {status, value};
}

// The picture's numbers come out as "%.1f" writes them, ties and the
// values just beside them too.
TEST(StatsOutputTest, NumbersWithOneDecimalAsPrintfWritesThem) {
  // Most decimal ties are not ties in binary: 0.15 is stored slightly below and prints as 0.1,
  // while 0.25 is exact and depends on the rounding rule. The list also has a negative zero,
  // values that round to zero and the smallest double above zero.
  std::vector<double> values = {0,    -0.0,       0.05,        0.15,  0.25,      0.35,  0.45,
                                1.25, 2.5,        9.95,        99.95, 12345.65,  -0.04, -1.25,
                                1e9,  1e9 - 0.05, 1e12 + 0.25, 1e300, 0.1 + 0.2, 5e-324};
  for (double step = 0.001; step < 2000; step *= 1.37) {
    values.push_back(step);
    values.push_back(std::nextafter(step, 0.0));
  }
  for (int n = 0; n < 2000; ++n) {
    // Takes each tenth's midpoint and the doubles directly below and above it, where a shortcut by
    // multiplying and rounding would first go wrong.
    const double tie = n * 0.1 + 0.05;
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 1e9));
    values.push_back(800.0 * n / 2001.0);
  }
  for (const double x : values) {
    // 1e300 needs 301 digits before the point, then the point, one decimal and the closing zero
    // byte, 304 in all.
    std::array<char, 400> expected{};
    std::snprintf(expected.data(), expected.size(), "%.1f", x);
    // The character in front shows that the number is appended and the text before it kept.
    std::string text = "<";
    AppendTenths(text, x);
    EXPECT_EQ(text, "<" + std::string(expected.data())) << x;
  }
}

TEST(StatsOutputTest, TheSvgPictureIsWellFormed) {
  const HistorySummary s = Sample();
  HistorySummary empty;
  // The expressions compare local-name() because SVG elements belong to a namespace, where a plain
  // element name in XPath 1.0 would match nothing.
  struct Case {
    StatsView view;
    std::string xpath;
    std::string value;
  };
  // Known drills fall on three days and the green count is 4, or 3 when two days are shown;
  // given-up drills fall on two days and the red count is 3. So each colour has one rect more than
  // its days. The polygons match the seven stacks, however long the span, and an empty history has
  // none. The name with markup and a control character must come back from the parser intact,
  // except for \x01, which XML 1.0 forbids and U+FFFD replaces.
  const Case cases[] = {
      {View(s, Dec(24)), "name(/*)", "svg"},
      // The days with drills: known, given up, the remark not known.
      {View(s, Dec(24)), "count(//*[local-name()=\"rect\" and @fill=\"#2e7d32\"])", "4"},
      {View(s, Dec(24)), "count(//*[local-name()=\"rect\" and @fill=\"#c62828\"])", "3"},
      {View(s, Dec(24)), "count(//*[local-name()=\"polygon\"])", "7"},
      {View(s, Dec(24), std::nullopt, std::nullopt, "dp"), "string(//*[local-name()=\"title\"][1])",
       "Lernverlauf der Kartei „dp“, 2026-12-20 bis 2026-12-24"},
      {View(s, Dec(24), 2), "count(//*[local-name()=\"rect\" and @fill=\"#2e7d32\"])", "3"},
      {View(s, Dec(24), 3650), "count(//*[local-name()=\"polygon\"])", "7"},
      {View(s, Dec(24), 1, std::nullopt, "<a&b>\"\x01"), "string(//*[local-name()=\"title\"][1])",
       "Lernverlauf der Kartei „<a&b>\"\xEF\xBF\xBD“, 2026-12-24 bis 2026-12-24"},
      {View(empty, Dec(24)), "count(//*[local-name()=\"polygon\"])", "0"},
  };
  for (const Case& c : cases) {
    const Checked checked = Xmllint(StatsSvg(c.view), c.xpath);
    EXPECT_EQ(checked.status, 0) << c.xpath;
    EXPECT_EQ(checked.value, c.value) << c.xpath;
  }
}

}  // namespace
}  // namespace kiv
