/*
 * Runs the vocabulary listing against scripted keys and checks the screen it leaves, for the whole
 * index and for a single stack. Keys are queued before Run, one for each stack that holds cards,
 * because the listing waits after such a stack. Rows are read from the console or from the screen
 * last presented, which can still show a line deleted afterwards.
 */
#include "views/vocabulary_list.h"

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;

class VocabularyListTest : public ::testing::Test {
 protected:
  VocabularyListTest() {
    for (int n = 0; n < kStackCount; ++n) index.stacks[n] = MakeStack(std::uint8_t(n));
  }
  Session s;
  CardIndex index;
};

// No key is queued, so kReturned also shows that empty stacks ask for none.
TEST_F(VocabularyListTest, EmptyIndexOpensAndBlanksTheWindowWithoutWaiting) {
  EXPECT_EQ(s.Run([&] { VocabularyList(s.ui(), index); }), Session::kReturned);
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(s.Text(row, 1, 49), std::string(49, ' '));
  EXPECT_EQ(s.Attr(5, 1) & 0x70, 0);
  EXPECT_EQ(s.Run([&] { ListStack(s.ui(), *index.stacks[0]); }), Session::kReturned);
}

TEST_F(VocabularyListTest, ListsStacksFromSixDownWithOneKeyPromptEach) {
  MakeCard(*index.stacks[3], "Haus", "house", "");
  MakeCard(*index.stacks[6], "Baum", "tree", "");
  s.Type("a");  // after stack 6
  s.Press(Key::Char('b'));
  s.Run([&] { VocabularyList(s.ui(), index); });
  EXPECT_TRUE(s.terminal.Exhausted());
  // The last screen before the end shows the second heading and its card.
  const ScreenImage& shown = s.terminal.presented();
  // Cells count from 0, rows and columns from 1; a blank row gives npos + 1 = 0 and so an empty
  // string.
  auto row = [&](int r) {
    std::string t;
    for (int x = 2; x <= 48; ++x) t += char(shown.cells[r - 1][x - 1].ch);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  // The first prompt stood on row 8 and was deleted, so the next heading takes that row. The
  // second prompt still shows because the screen was last presented for its key wait.
  EXPECT_EQ(row(6), "6te Rubrik: (hinzugekommen)");
  EXPECT_EQ(row(7), "Baum                         tree");
  EXPECT_EQ(row(8), "3te Rubrik:");
  EXPECT_EQ(row(9), "Haus                         house");
  EXPECT_EQ(row(10), "weiter --> irgendeine Taste");
  EXPECT_EQ(shown.cells[5][1].attr, 0x7F);  // heading highlighted
  EXPECT_EQ(shown.cells[6][1].attr, 0x71);
}

TEST_F(VocabularyListTest, ListStackKeepsRingOrderAndTheCurrentCard) {
  Stack& stack = *index.stacks[0];
  for (int i = 1; i <= 12; ++i) MakeCard(stack, "q" + std::to_string(i), "a", "");
  NextCard(stack);
  NextCard(stack);  // q2 is current: the list starts at q3
  Card* const current = stack.current;
  // Twelve cards and the prompt need 13 rows, so nothing scrolls in 24.
  s.console().SetWindow(1, 1, 80, 24);
  s.Type(" ");
  EXPECT_EQ(s.Run([&] { ListStack(s.ui(), stack); }), Session::kReturned);
  EXPECT_EQ(s.Text(1, 1, 3), "q3 ");
  EXPECT_EQ(s.Text(10, 1, 4), "q12 ");
  EXPECT_EQ(s.Text(11, 1, 3), "q1 ");
  EXPECT_EQ(s.Text(12, 1, 3), "q2 ");
  EXPECT_EQ(s.Text(12, 30, 1), "a");
  EXPECT_EQ(s.Text(13, 1, 10), std::string(10, ' '));  // the prompt line is gone
  EXPECT_EQ(stack.current, current);
}

TEST_F(VocabularyListTest, ControlBytesInCardsAreShownAsGlyphsAndNeverAct) {
  MakeCard(*index.stacks[0],
           "a\rb\nc\x07"
           "d\x08",
           "x", "");
  s.console().SetWindow(1, 1, 80, 24);
  s.Type(" ");
  s.Run([&] { ListStack(s.ui(), *index.stacks[0]); });
  EXPECT_EQ(s.Text(1, 1, 8),
            "a\xB1"
            "b\x14"
            "c\xB1"
            "d\xB1");
  // A raw 7 reaching the console would have sounded a tone.
  EXPECT_TRUE(s.Tones().empty());
}

}  // namespace
}  // namespace kiv
