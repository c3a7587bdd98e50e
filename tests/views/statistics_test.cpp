/*
 * Draws the statistics table for a hand-filled card index and reads text and attributes back from
 * fixed screen positions. The tests set stacks and counters directly in the index, then call
 * ShowStatistics without queueing keys. The 28-character rows checked here hold a label and three
 * right-aligned numbers ending at columns 62, 70 and 78.
 */
#include "views/statistics.h"

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;

class StatisticsTest : public ::testing::Test {
 protected:
  StatisticsTest() {
    for (int n = 0; n < kStackCount; ++n) index.stacks[n] = MakeStack(std::uint8_t(n));
  }
  Session s;
  CardIndex index;
};

TEST_F(StatisticsTest, EmptyIndexShowsZerosInTheNormalColour) {
  ShowStatistics(s.ui(), index);
  EXPECT_EQ(s.Text(2, 50, 31),
            "\xBAStapel  Gr\x94\xE1"
            "e  gewu\xE1t  n.gew.\xBA");
  EXPECT_EQ(s.Text(3, 50, 1), "\xC7");
  EXPECT_EQ(s.Text(11, 80, 1), "\xB6");
  EXPECT_EQ(s.Text(4, 51, 28), "  6:       0       0       0");
  EXPECT_EQ(s.Text(10, 51, 28), "  0:       0       0       0");
  EXPECT_EQ(s.Text(12, 51, 28), "  \xE4:       0       0       0");
  EXPECT_EQ(s.Text(13, 50, 1), "\xC8");
  for (int row : {4, 10, 12})
    for (int x = 51; x <= 78; ++x) EXPECT_EQ(s.Attr(row, x), 0x19) << row << ',' << x;
}

TEST_F(StatisticsTest, NumbersAreHighlightedAndSummed) {
  for (int i = 0; i < 40000; ++i) MakeCard(*index.stacks[1], "q", "a", "");  // beyond 16 bits
  MakeCard(*index.stacks[0], "q", "a", "");
  index.stacks[0]->known = 1;
  index.stacks[6]->not_known = 12345678;
  ShowStatistics(s.ui(), index);
  // Each number has eight columns, so 12345678 fills its own and touches the 0 before it.
  EXPECT_EQ(s.Text(4, 51, 28), "  6:       0       012345678");
  EXPECT_EQ(s.Text(9, 51, 28), "  1:   40000       0       0");
  EXPECT_EQ(s.Text(10, 51, 28), "  0:       1       1       0");
  // The sum row adds up column by column: 40000 + 1 cards give 40001.
  EXPECT_EQ(s.Text(12, 51, 28), "  \xE4:   40001       112345678");
  EXPECT_EQ(s.Attr(10, 62), 0x1E);  // size 1
  EXPECT_EQ(s.Attr(10, 70), 0x1E);  // known 1
  EXPECT_EQ(s.Attr(10, 78), 0x19);  // zero
  EXPECT_EQ(s.Attr(10, 53), 0x19);  // the stack number
}

}  // namespace
}  // namespace kiv
