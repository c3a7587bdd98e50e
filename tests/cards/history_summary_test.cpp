/*
 * Tests how the lines of a drill history are summed up into days, saved stack sizes, a streak of
 * days learned and the questions given up today. A small builder writes the lines with the same
 * functions that append to a real history, parses them back and feeds them one at a time to the
 * summariser. The last test puts such a text into a file and expects the file reader to come to
 * the same sums. All dates lie in December 2026, so the tests name a day by its number in that
 * month.
 */
#include "cards/history_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"

namespace kiv {
namespace {

// Lines of a history, written as the trainer writes them.
class History {
 public:
  // Returns the history itself so that calls can be chained; the lines stand in the text in the
  // order of the calls, which need not be the order of the days.
  History& Drill(int day_of_december, DrillOutcome outcome, std::string_view question = "q",
                 RemarkAnswer remark = RemarkAnswer::kNotAsked, int hour = 12) {
    // The drill starts from stack 1 and goes to stack 2, or to 0 when given up. The last number of
    // the time is the offset from UTC in minutes.
    AppendDrillLine(text_, {{2026, 12, day_of_december, hour, 0, 0, 60},
                            1,
                            outcome,
                            remark,
                            outcome == DrillOutcome::kGivenUp ? 0 : 2,
                            Text255(question)});
    return *this;
  }
  History& Save(int day_of_december, StackSizes sizes, int hour = 12) {
    AppendSaveLine(text_, {2026, 12, day_of_december, hour, 0, 0, 60}, sizes);
    return *this;
  }
  const std::string& Text() const { return text_; }
  HistorySummary Summary(int today_of_december) const {
    HistorySummariser s(Dec(today_of_december));
    for (std::size_t at = 0; at < text_.size();) {
      // Each appended line ends in an LF, so the search finds one. The parser gets the line
      // without it, and the next line begins one byte after.
      const std::size_t end = text_.find('\n', at);
      const std::optional<HistoryLine> line =
          ParseHistoryLine(std::string_view(text_).substr(at, end - at));
      // A line that does not parse fails the test here, but the loop goes on without touching the
      // empty optional.
      EXPECT_TRUE(line);
      if (line) s.Take(*line);
      at = end + 1;
    }
    return s.Finish();
  }
  static int Dec(int day) { return DayNumber(2026, 12, day); }

 private:
  std::string text_;
};

constexpr auto kExact = DrillOutcome::kExact;
constexpr auto kGivenUp = DrillOutcome::kGivenUp;

TEST(HistorySummaryTest, CountsEachLocalDay) {
  const HistorySummary s = History()
                               .Drill(20, kExact)
                               .Drill(20, DrillOutcome::kAccepted)
                               .Drill(20, DrillOutcome::kNearThenExact)
                               .Drill(20, kGivenUp)
                               .Drill(20, kExact, "q", RemarkAnswer::kNo)
                               .Drill(20, kExact, "q", RemarkAnswer::kYes)
                               .Save(20, {1, 2, 3, 4, 5, 6, 7}, 13)
                               .Save(20, {2, 2, 3, 4, 5, 6, 7}, 22)
                               .Drill(20, kGivenUp, "q", RemarkAnswer::kNotAsked, 23)
                               .Drill(21, kExact, "q", RemarkAnswer::kNotAsked, 0)
                               .Save(21, {3, 2, 3, 4, 5, 6, 6}, 0)
                               .Summary(21);
  ASSERT_EQ(s.days.size(), 2u);
  const HistoryDay& d20 = s.days[0];
  EXPECT_EQ(d20.day, History::Dec(20));
  EXPECT_EQ(d20.drilled, 7);
  EXPECT_EQ(d20.known, 4);  // exact, accepted, after a near miss, remark known
  // These are the two given up. The exact answer whose remark was not known counts in neither sum:
  // 4 known and 2 not known leave 1 of the 7 drills.
  EXPECT_EQ(d20.not_known, 2);
  EXPECT_TRUE(d20.saved);
  EXPECT_EQ(d20.sizes, (StackSizes{2, 2, 3, 4, 5, 6, 7}));  // the day's last save
  // This drill was at 00:00 with an offset of one hour, which is still 23:00 on the 20th in UTC.
  // It counts for the 21st, as the local date decides.
  EXPECT_EQ(s.days[1].drilled, 1);
  EXPECT_EQ(s.days[1].sizes, (StackSizes{3, 2, 3, 4, 5, 6, 6}));
}

// A clock set back writes days out of order: each day is summed up once,
// in order of the days, its last save in the file counting.
TEST(HistorySummaryTest, DaysOutOfOrderAreSummedUpByDay) {
  const HistorySummary s = History()
                               .Drill(21, kExact)
                               .Save(21, {1, 0, 0, 0, 0, 0, 0})
                               .Drill(20, kGivenUp)
                               .Save(20, {2, 0, 0, 0, 0, 0, 0})
                               .Drill(21, kGivenUp)
                               .Drill(21, kExact)
                               .Save(21, {3, 0, 0, 0, 0, 0, 0})
                               .Drill(19, kExact)
                               .Drill(21, kExact)
                               .Summary(21);
  ASSERT_EQ(s.days.size(), 3u);
  EXPECT_EQ(s.days[0].day, History::Dec(19));
  EXPECT_EQ(s.days[0].drilled, 1);
  EXPECT_FALSE(s.days[0].saved);
  EXPECT_EQ(s.days[1].day, History::Dec(20));
  EXPECT_EQ(s.days[1].not_known, 1);
  EXPECT_EQ(s.days[1].sizes, (StackSizes{2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.days[2].day, History::Dec(21));
  // The drills of the 21st come in three stretches, 1 + 2 + 1 = 4, with lines of the 20th and the
  // 19th between them.
  EXPECT_EQ(s.days[2].drilled, 4);
  EXPECT_EQ(s.days[2].known, 3);
  EXPECT_EQ(s.days[2].not_known, 1);
  EXPECT_TRUE(s.days[2].saved);
  EXPECT_EQ(s.days[2].sizes, (StackSizes{3, 0, 0, 0, 0, 0, 0}));
}

TEST(HistorySummaryTest, StacksOnAGivenDay) {
  const HistorySummary s = History()
                               .Drill(10, kExact)  // saved only the next day
                               .Save(11, {1, 0, 0, 0, 0, 0, 0})
                               .Drill(15, kExact)
                               .Save(15, {2, 0, 0, 0, 0, 0, 0})
                               .Summary(20);
  EXPECT_EQ(StacksAt(s, History::Dec(9)), std::nullopt);
  // StacksAt takes the latest save on or before the day. The 10th was drilled but has no save by
  // then, so there is nothing to give.
  EXPECT_EQ(StacksAt(s, History::Dec(10)), std::nullopt);
  // StacksOfDay looks ahead for a drilled day without a save of its own and finds the one of the
  // 11th.
  EXPECT_EQ(StacksOfDay(s, History::Dec(10)), (StackSizes{1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StacksAt(s, History::Dec(14)), (StackSizes{1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StacksAt(s, History::Dec(15)), (StackSizes{2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StacksAt(s, History::Dec(31)), (StackSizes{2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StacksOfDay(HistorySummary{}, History::Dec(1)), std::nullopt);
}

TEST(HistorySummaryTest, Streak) {
  struct Case {
    std::vector<int> drilled;  // days of December
    std::vector<int> saved_only;
    int today;
    int streak;
  };
  // The count runs back from today, or from yesterday if today has no drill yet, and ends at the
  // first gap: 20, 22, 23, 24 gives 3 because the 21st is missing, and 21, 22 gives 0 because the
  // 23rd is.
  const Case cases[] = {
      {{}, {}, 24, 0},           {{24}, {}, 24, 1},
      {{22, 23, 24}, {}, 24, 3}, {{22, 23}, {}, 24, 2},  // today may still come
      {{21, 22}, {}, 24, 0},     {{20, 22, 23, 24}, {}, 24, 3},
      {{22, 24}, {23}, 24, 1},    // a save alone is no day learned
      {{23, 24, 25}, {}, 24, 2},  // a day after today (a clock set wrong) does not count
  };
  for (const Case& c : cases) {
    History h;
    // All drills are written before the saves, so the case with a save on the 23rd has its days in
    // the order 22, 24, 23.
    for (const int d : c.drilled) h.Drill(d, kExact);
    for (const int d : c.saved_only) h.Save(d, {});
    EXPECT_EQ(Streak(h.Summary(c.today), History::Dec(c.today)), c.streak)
        << testing::PrintToString(c.drilled);
  }
}

TEST(HistorySummaryTest, TodaysQuestionsGivenUpOnceEachInOrder) {
  const HistorySummary s = History()
                               .Drill(23, kGivenUp, "gestern")
                               .Drill(24, kGivenUp, "gehen")
                               .Drill(24, kExact, "das Haus")
                               .Drill(24, kGivenUp, "der Baum")
                               .Drill(24, kGivenUp, "gehen")
                               .Summary(24);
  // "gestern" was given up a day earlier and "das Haus" was answered, so neither is listed.
  // "gehen" stands first by its first time and is counted twice.
  ASSERT_EQ(s.given_up_today.size(), 2u);
  EXPECT_EQ(s.given_up_today[0].question, "gehen");
  EXPECT_EQ(s.given_up_today[0].times, 2);
  EXPECT_EQ(s.given_up_today[1].question, "der Baum");
  EXPECT_EQ(s.given_up_today[1].times, 1);
}

// Read from the file, where the days before today come counted, the summary
// is the one of its lines taken one by one.
TEST(HistorySummaryTest, TheFileSumsUpAsItsLines) {
  History h;
  for (int day = 20; day <= 25; ++day) {
    for (int n = 0; n < 40; ++n) {
      // 4, 3 and 5 share no factor, so the 40 drills of a day bring each outcome together with
      // each remark answer, and with each of the five questions twice.
      const auto outcome = static_cast<DrillOutcome>(n % 4);
      const auto remark = static_cast<RemarkAnswer>(n % 3);
      h.Drill(day, outcome, "q" + std::to_string(n % 5), remark, n % 24);
    }
    // The first size is the day itself, so a save put down to the wrong day would show.
    h.Save(day, {day, 1, 2, 3, 4, 5, 6});
  }
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  IndexFiles files;
  ASSERT_EQ(OpenCardIndex(fs, dir / "dp", IndexAccess::kWrite, files).error, 0);
  test::WriteBytes(dir / "dp.kiv-history", h.Text() + "Unsinn\n");
  // Today is the 24th though the history runs to the 25th, so days on both sides of today are
  // compared.
  const HistorySummary lines = h.Summary(24);
  const HistorySummary file = SummariseHistory(fs, files, History::Dec(24));
  // Six days with 40 drills and one save each make 246 lines; the added "Unsinn" is the one
  // skipped.
  EXPECT_EQ(file.read.taken, 6 * 41);
  EXPECT_EQ(file.read.skipped, 1);
  // The sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(file.days.size(), lines.days.size());
  for (std::size_t i = 0; i < lines.days.size(); ++i) {
    EXPECT_EQ(file.days[i].day, lines.days[i].day);
    EXPECT_EQ(file.days[i].drilled, lines.days[i].drilled);
    EXPECT_EQ(file.days[i].known, lines.days[i].known);
    EXPECT_EQ(file.days[i].not_known, lines.days[i].not_known);
    EXPECT_EQ(file.days[i].sizes, lines.days[i].sizes);
  }
  ASSERT_EQ(file.given_up_today.size(), lines.given_up_today.size());
  for (std::size_t i = 0; i < lines.given_up_today.size(); ++i) {
    EXPECT_EQ(file.given_up_today[i].question, lines.given_up_today[i].question);
    EXPECT_EQ(file.given_up_today[i].times, lines.given_up_today[i].times);
  }
}

}  // namespace
}  // namespace kiv
