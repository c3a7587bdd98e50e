#include "drill/drill.h"

#include <gtest/gtest.h>

#include "tests/support/learner.h"

namespace kiv::test {
namespace {

// The card window's interior begins on screen row 6; its title is on row 5.
constexpr int kQuestionRow = 6;

class DrillTest : public ::testing::Test {
 protected:
  DrillTest() {
    l.StackFile(2, "Hund\tdog\t\r\nKatze\tcat\t\r\n");
    l.StackFile(3, "Maus\tmouse\t\r\n");
  }
  // Starts on the files, chooses the stack in the menu and types the keys.
  ScriptedSession& Drill(char stack) { return l.Start().Type(std::string(1, stack)); }
  int Run() { return l.Run(); }
  std::string Row(int row) const { return l.CardRow(row); }

  Learner l;
};

TEST_F(DrillTest, ExactAnswerClimbsOneStack) {
  Drill('2').Type("dog").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_NE(l.s.Row(5).find(" Karte aus Stapel 2 "), std::string::npos);
  EXPECT_EQ(Row(kQuestionRow),
            "Bitte \x81"
            "bersetze: \"Hund\"");
  EXPECT_EQ(l.s.Attr(kQuestionRow, 2), 0x71);   // the frame text in the normal colour
  EXPECT_EQ(l.s.Attr(kQuestionRow, 20), 0x74);  // the question highlighted
  EXPECT_EQ(l.s.Attr(kQuestionRow, 24), 0x71);  // the closing quote
  EXPECT_EQ(Row(7), "dog");
  EXPECT_EQ(Row(8), "Gut gemacht!");
  EXPECT_EQ(l.Order(2), std::vector<std::string>{"Katze"});
  EXPECT_EQ(l.Order(3), (std::vector<std::string>{"Maus", "Hund"}));
  EXPECT_EQ(l.stack(2).known, 1);
  EXPECT_EQ(l.stack(2).not_known, 0);
  // The card is current where it now lies; the next menu shows the counts.
  EXPECT_EQ(HeapTextView(l.s.program.index.selection.card->question), "Hund");
  EXPECT_EQ(l.s.program.index.selection.stack, 3);
  EXPECT_EQ(l.s.Text(8, 51, 28), "  2:       1       1       0");
  EXPECT_EQ(l.s.Text(7, 51, 28), "  3:       2       0       0");
}

TEST_F(DrillTest, GivingUpShowsTheCardAndSendsItToStackZero) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::string> rows;  // from the row below the question
  } cases[] = {
      {"Return on the empty field", {key::kEnter}, {"", "Hund", "dog"}},
      {"Esc on the first input", {key::kEsc}, {"", "Hund", "dog"}},
      {"wrong, then the offered text unchanged",
       {Key::Char('c'), Key::Char('a'), Key::Char('t'), key::kEnter, key::kEnter},
       {"cat", "Das stimmt leider nicht.", "cat", "Hund", "dog"}},
      {"wrong, then Esc",
       {Key::Char('x'), key::kEnter, key::kEsc},
       {"x", "Das stimmt leider nicht.", "x", "Hund", "dog"}},
  };
  for (const auto& c : cases) {
    Learner fresh;
    fresh.StackFile(2, "Hund\tdog\t\r\nKatze\tcat\t\r\n");
    fresh.Start().Type("2");
    for (Key k : c.keys) fresh.s.Press(k);
    ASSERT_EQ(fresh.Run(), kScriptExhausted) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(fresh.CardRow(kQuestionRow + 1 + static_cast<int>(i)), c.rows[i]) << c.name << i;
    EXPECT_EQ(fresh.CardRow(kQuestionRow + 1 + static_cast<int>(c.rows.size())), "") << c.name;
    EXPECT_EQ(fresh.s.Attr(kQuestionRow + static_cast<int>(c.rows.size()), 2), 0x74)
        << c.name;  // the card's texts highlighted
    EXPECT_EQ(fresh.Order(0), std::vector<std::string>{"Hund"}) << c.name;
    EXPECT_EQ(fresh.Order(2), std::vector<std::string>{"Katze"}) << c.name;
    EXPECT_EQ(fresh.stack(2).not_known, 1) << c.name;
    EXPECT_EQ(fresh.stack(2).known, 0) << c.name;
    EXPECT_EQ(fresh.s.program.index.selection.stack, 0) << c.name;
  }
}

TEST_F(DrillTest, WrongThenExactStillCountsAsKnown) {
  Drill('2').Type("cat").Press(key::kEnter).Press(key::kDel).Type("dog").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(7), "cat");
  EXPECT_EQ(Row(8), "Das stimmt leider nicht.");
  EXPECT_EQ(Row(9), "dog");
  EXPECT_EQ(Row(10), "Gut gemacht!");
  EXPECT_EQ(l.stack(2).known, 1);
  EXPECT_EQ(l.Order(3).back(), "Hund");
}

TEST_F(DrillTest, PunctuationAndSpacingAreForgivenWithoutPraise) {
  l.StackFile(4, "Wie geht's?\thow are you?\t\r\n");
  Drill('4').Type("how  are you").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(8), "Das k\x94nnen wir gelten lassen.");
  EXPECT_EQ(Row(9), "");  // no "Gut gemacht!"
  EXPECT_EQ(l.stack(5).size, 1);
  EXPECT_EQ(l.stack(4).known, 1);
}

TEST_F(DrillTest, NearMissMustBeTypedExactly) {
  Drill('2').Type("Dog").Press(key::kEnter);
  // The offered text comes back; the learner corrects its first letter.
  l.s.Press(key::kDel).Type("dog").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(7), "Dog");
  // The message fills the window's width: the console wraps behind it, and
  // its line end leaves a blank row.
  EXPECT_EQ(Row(8), "fast richtig - bitte gib die Antwort genau ein.");
  EXPECT_EQ(Row(9), "");
  EXPECT_EQ(Row(10), "dog");
  EXPECT_EQ(Row(11), "Gut gemacht!");
  EXPECT_EQ(l.stack(3).size, 2);
}

TEST_F(DrillTest, NearMissOfferedAgainThenGivenUp) {
  Drill('2').Type("Dog").Press(key::kEnter).Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(8), "fast richtig - bitte gib die Antwort genau ein.");
  EXPECT_EQ(Row(10), "Dog");  // offered again below the message
  EXPECT_EQ(Row(11), "Hund");
  EXPECT_EQ(l.stack(0).size, 1);
}

TEST_F(DrillTest, TheRemarkQuestionDecides) {
  for (const char answer : {'j', 'n'}) {
    Learner fresh;
    fresh.StackFile(1, "Haus\thouse\tdas Haus\r\nBaum\ttree\t\r\n");
    fresh.Start().Type("1house").Press(key::kEnter).Type(std::string(1, answer));
    ASSERT_EQ(fresh.Run(), kScriptExhausted);
    EXPECT_EQ(fresh.CardRow(8), "H\x84ttest Du die Bemerkung:");
    EXPECT_EQ(fresh.CardRow(9), "das Haus");
    EXPECT_EQ(fresh.s.Attr(9, 2), 0x74);
    EXPECT_EQ(fresh.CardRow(10), std::string("gewu\xE1t?") + answer);
    if (answer == 'j') {
      EXPECT_EQ(fresh.CardRow(11), "Gut gemacht!");
      EXPECT_EQ(fresh.stack(2).size, 1);
      EXPECT_EQ(fresh.stack(1).known, 1);
    } else {
      // Known but the remark not: the card stays, no counter moves.
      EXPECT_EQ(fresh.CardRow(11), "");
      EXPECT_EQ(fresh.Order(1), (std::vector<std::string>{"Baum", "Haus"}));
      EXPECT_EQ(fresh.stack(1).known, 0);
      EXPECT_EQ(fresh.stack(1).not_known, 0);
      EXPECT_EQ(fresh.s.program.index.selection.stack, 1);
    }
  }
}

TEST_F(DrillTest, StackSixKeepsItsKnownCard) {
  l.StackFile(6, "eins\tone\t\r\nzwei\ttwo\t\r\n");
  Drill('6').Type("one").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(8), "Gut gemacht!");
  EXPECT_EQ(l.Order(6), (std::vector<std::string>{"zwei", "eins"}));  // eins is current
  EXPECT_EQ(l.stack(6).known, 1);
  EXPECT_EQ(l.s.program.index.selection.stack, 6);
}

TEST_F(DrillTest, TheOnlyCardOfStackZeroGivenUpStaysThere) {
  l.StackFile(0, "Tag\tday\t\r\n");
  Drill('0').Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(0), std::vector<std::string>{"Tag"});
  EXPECT_EQ(l.stack(0).not_known, 1);
}

TEST_F(DrillTest, GivenUpCardsReturnAfterTheRestOfStackZero) {
  l.StackFile(0, "a\t1\t\r\nb\t2\t\r\nc\t3\t\r\n");
  // Stack 0 hands out a; a given-up card of stack 2 comes after a.
  Drill('0').Type("1").Press(key::kEnter).Type("2").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(0), (std::vector<std::string>{"b", "c", "Hund"}));
  EXPECT_EQ(l.Order(1), std::vector<std::string>{"a"});
}

TEST_F(DrillTest, EmptyStackShowsOnlyTheErrorBox) {
  Drill('5');  // the keys end while the box waits for Return
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(l.s.Text(15, 51, 23), "Dieser Stapel ist leer.");
  EXPECT_EQ(Row(kQuestionRow), "");  // no card window
  EXPECT_EQ(l.s.program.index.selection.card, nullptr);
}

TEST_F(DrillTest, EmptyStoredAnswerDoesNotTrapTheLearner) {
  l.StackFile(4, "nur Frage\r\n");
  // Return for the box about the missing TAB, then Return on the empty field.
  l.Start().Press(key::kEnter).Type("4").Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(l.stack(0).size, 1);
  EXPECT_EQ(l.stack(4).not_known, 1);
}

TEST_F(DrillTest, StoredControlBytesAreShownAsGlyphs) {
  l.StackFile(4, "a\x1b[2Jb\tx\x07y\t\r\n");
  Drill('4').Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(kQuestionRow),
            "Bitte \x81"
            "bersetze: \"a\xB1[2Jb\"");
  EXPECT_EQ(Row(kQuestionRow + 3), "x\xB1y");
  EXPECT_TRUE(l.s.Tones().empty());  // the bell byte did not ring
}

TEST_F(DrillTest, TheQuestionStaysWhileAnswersScroll) {
  Drill('2');
  // Twelve wrong answers, each clearing the offered one first: 24 rows below
  // the question in an area of 17.
  for (char c = 'a'; c < 'a' + 12; ++c)
    l.s.Type(std::string(1, c)).Press(key::kEnter).Press(key::kDel);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(Row(kQuestionRow),
            "Bitte \x81"
            "bersetze: \"Hund\"");
  EXPECT_EQ(Row(21), "l");
  EXPECT_EQ(Row(22), "Das stimmt leider nicht.");
  EXPECT_EQ(Row(23), "");
}

// The options that change a drill, set directly on a started program.
TEST_F(DrillTest, BareQuestionAndDividerFollowTheOptions) {
  l.Start().Press(key::kEnter);
  const int status = l.s.Run([&] {
    Program& p = l.s.program;
    InitialiseServices(p);
    StartUp(p);
    p.input_mode.text = "-";
    DrillCard(DrillScope{p.ui, p.matcher, p.index, p.input_mode}, 2);
  });
  ASSERT_EQ(status, Session::kReturned);
  EXPECT_EQ(Row(kQuestionRow), "Hund");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(l.s.Text(8, 1, 3), "\xC7\xC4\xC4");  // the divider across the frame
  EXPECT_EQ(l.s.Text(8, 49, 1), "\xB6");
  EXPECT_EQ(Row(9), "Hund");
  EXPECT_EQ(Row(10), "dog");
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

TEST(DrillHistoryTest, EachDrillLeavesItsLineForTheNextSave) {
  constexpr std::string_view kAt = "2026-12-24T18:30:00+01:00\tdrill\t";
  struct Case {
    const char* name;
    std::string keys;  // after the index name: the stack's digit and the answers (DEL: Del)
    std::string line;  // what the drill adds to the pending history
  } const cases[] = {
      {"exact", "2dog\r", "2\texact\t-\t3\tHund\n"},
      {"wrong, then exact",
       "2cat\r\x7F"
       "dog\r",
       "2\texact\t-\t3\tHund\n"},
      {"a near miss, then exact",
       "2Dog\r\x7F"
       "dog\r",
       "2\tnear-then-exact\t-\t3\tHund\n"},
      {"accepted", "4how  are you\r", "4\taccepted\t-\t5\tWie geht's?\n"},
      {"given up", "2\r", "2\tgiven-up\t-\t0\tHund\n"},
      {"remark known", "1house\rj", "1\texact\tremark-yes\t2\tHaus\n"},
      {"remark not known", "1house\rn", "1\texact\tremark-no\t1\tHaus\n"},
      {"given up with a remark", "1\x1b", "1\tgiven-up\t-\t0\tHaus\n"},
      {"stack six", "6one\r", "6\texact\t-\t6\teins\n"},
      {"an empty stack", "5", ""},
  };
  for (const Case& c : cases) {
    Learner l;
    l.StackFile(1, "Haus\thouse\tdas Haus\r\n");
    l.StackFile(2, "Hund\tdog\t\r\n");
    l.StackFile(4, "Wie geht's?\thow are you?\t\r\n");
    l.StackFile(6, "eins\tone\t\r\n");
    ScriptedSession& s = l.Start();
    for (const char k : c.keys) {
      s.Press(k == '\x7F' ? key::kDel : Key::Char(static_cast<std::uint8_t>(k)));
    }
    ASSERT_EQ(l.Run(), kScriptExhausted) << c.name;
    EXPECT_EQ(l.s.program.history.lines, c.line.empty() ? "" : std::string(kAt) + c.line) << c.name;
  }
}

}  // namespace
}  // namespace kiv::test
