#include "cards/history_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

// Lines of a history, written as the trainer writes them.
class History {
 public:
  History& Drill(int day_of_december, DrillOutcome outcome, std::string_view question = "q",
                 RemarkAnswer remark = RemarkAnswer::kNotAsked, int hour = 12) {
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
  HistorySummary Summary(int today_of_december) const {
    HistorySummariser s(Dec(today_of_december));
    for (std::size_t at = 0; at < text_.size();) {
      const std::size_t end = text_.find('\n', at);
      const std::optional<HistoryLine> line =
          ParseHistoryLine(std::string_view(text_).substr(at, end - at));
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
  EXPECT_EQ(d20.not_known, 2);
  EXPECT_TRUE(d20.saved);
  EXPECT_EQ(d20.sizes, (StackSizes{2, 2, 3, 4, 5, 6, 7}));  // the day's last save
  EXPECT_EQ(s.days[1].drilled, 1);
  EXPECT_EQ(s.days[1].sizes, (StackSizes{3, 2, 3, 4, 5, 6, 6}));
}

TEST(HistorySummaryTest, StacksOnAGivenDay) {
  const HistorySummary s = History()
                               .Drill(10, kExact)  // saved only the next day
                               .Save(11, {1, 0, 0, 0, 0, 0, 0})
                               .Drill(15, kExact)
                               .Save(15, {2, 0, 0, 0, 0, 0, 0})
                               .Summary(20);
  EXPECT_EQ(StacksAt(s, History::Dec(9)), std::nullopt);
  EXPECT_EQ(StacksAt(s, History::Dec(10)), std::nullopt);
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
  const Case cases[] = {
      {{}, {}, 24, 0},           {{24}, {}, 24, 1},
      {{22, 23, 24}, {}, 24, 3}, {{22, 23}, {}, 24, 2},  // today may still come
      {{21, 22}, {}, 24, 0},     {{20, 22, 23, 24}, {}, 24, 3},
      {{22, 24}, {23}, 24, 1},    // a save alone is no day learned
      {{23, 24, 25}, {}, 24, 2},  // a day after today (a clock set wrong) does not count
  };
  for (const Case& c : cases) {
    History h;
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
  ASSERT_EQ(s.given_up_today.size(), 2u);
  EXPECT_EQ(s.given_up_today[0].question, "gehen");
  EXPECT_EQ(s.given_up_today[0].times, 2);
  EXPECT_EQ(s.given_up_today[1].question, "der Baum");
  EXPECT_EQ(s.given_up_today[1].times, 1);
}

}  // namespace
}  // namespace kiv
