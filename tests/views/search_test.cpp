#include "views/search.h"

#include <gtest/gtest.h>

#include "tests/support/learner.h"

namespace kiv::test {
namespace {

// Haus in stack 1; Hausboot and Haustier in stack 3; Straße in stack 6.
void WriteIndex(Learner& l) {
  l.StackFile(1, "Baum\ttree\t\r\nHaus\thouse\tdas Haus\r\n");
  l.StackFile(3, "Hausboot\thouseboat\t\r\nHaustier\tpet\t\r\n");
  l.StackFile(6,
              "Stra\xE1"
              "e\tstreet\t\r\n");
}

class SearchTest : public ::testing::Test {
 protected:
  SearchTest() { WriteIndex(l); }
  // "F", the question text, the answer text.
  ScriptedSession& Search(std::string_view question, std::string_view answer) {
    return l.s.Type("f").Type(question).Press(key::kEnter).Type(answer).Press(key::kEnter);
  }
  std::string Row(int row) const { return l.CardRow(row); }
  const Selection& selection() { return l.s.program.index.selection; }
  Learner l;
};

TEST_F(SearchTest, FoundByQuestionInTheLowestStack) {
  l.Start();
  Search("Haus*", "");
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_NE(l.s.Row(5).find(" Suchen "), std::string::npos);
  EXPECT_EQ(Row(6), "Suche nach Frage:");
  EXPECT_EQ(Row(7), "Haus*");
  EXPECT_EQ(Row(8), "Suche nach Antwort:");
  EXPECT_EQ(Row(10), "Gefunden in Stapel 1");
  EXPECT_EQ(Row(11), "Haus");
  EXPECT_EQ(Row(12), "house");
  EXPECT_EQ(Row(13), "das Haus");
  EXPECT_EQ(l.s.Attr(11, 2), 0x74);
  EXPECT_EQ(HeapTextView(selection().card->question), "Haus");
  EXPECT_EQ(selection().stack, 1);
  EXPECT_EQ(l.s.program.index.current_stack, 1);
  EXPECT_EQ(l.Order(1), (std::vector<std::string>{"Baum", "Haus"}));  // the mark did not move
}

TEST_F(SearchTest, Cases) {
  const struct {
    const char* question;
    const char* answer;
    const char* found;  // empty: not found
    int stack;
  } cases[] = {
      {"", "", "", 0},
      {"Stra\xE1"
       "e",
       "", "", 0},                       // stack 6 is not searched
      {"nichts", "pet", "Haustier", 3},  // by the answer when the question finds nothing
      {"haustier", "", "Haustier", 3},   // other case
      {"", "HOUSEBOAT", "Hausboot", 3},
      {"Hausb*t", "", "Hausboot", 3},
  };
  for (const auto& c : cases) {
    Learner fresh;
    WriteIndex(fresh);
    fresh.Start().Type("f").Type(c.question).Press(key::kEnter).Type(c.answer);
    fresh.s.Press(key::kEnter);
    ASSERT_EQ(fresh.Run(), kScriptExhausted) << c.question << "|" << c.answer;
    const Selection& found = fresh.s.program.index.selection;
    if (*c.found == '\0') {
      EXPECT_EQ(fresh.s.Text(15, 51, 21), "Karte nicht gefunden.") << c.question;
      EXPECT_NE(fresh.s.Row(14).find(" Meldung "), std::string::npos);
      EXPECT_EQ(found.card, nullptr) << c.question;
    } else {
      ASSERT_NE(found.card, nullptr) << c.question;
      EXPECT_EQ(HeapTextView(found.card->question), c.found) << c.question;
      EXPECT_EQ(found.stack, c.stack) << c.question;
    }
  }
}

TEST_F(SearchTest, AccentsFoldAway) {
  l.StackFile(2, "sch\x94n\tbeautiful\t\r\n");
  l.Start();
  Search("schon", "");
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(selection().stack, 2);
}

TEST(SearchOrder, FromTheCardAfterTheCurrentOneAndRepeatable) {
  Learner l;
  l.StackFile(3, "Hausboot\thouseboat\tr\r\nHaustier\tpet\t\r\nHausarzt\tdoctor\t\r\n");
  // A drill makes Hausboot the current card of stack 3 and keeps it there
  // (known, its remark not); the search starts behind it, twice alike.
  l.Start().Type("3houseboat").Press(key::kEnter).Type("n");
  for (int i = 0; i < 2; ++i) l.s.Type("fHaus*").Press(key::kEnter).Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  const Selection& found = l.s.program.index.selection;
  ASSERT_NE(found.card, nullptr);
  EXPECT_EQ(HeapTextView(found.card->question), "Haustier");
  EXPECT_EQ(l.Order(3), (std::vector<std::string>{"Haustier", "Hausarzt", "Hausboot"}));
}

TEST_F(SearchTest, AfterAFailedSearchThePreviousCardStaysUsable) {
  // A drill sends Baum to stack 2 as the current card; a failed search
  // keeps it, and "F" counts as a command after which "@" may act on it.
  l.Start().Type("1tree").Press(key::kEnter);
  Search("nichts", "").Press(key::kEnter);
  l.s.Type("@6").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.stack(2).size, 0);
  EXPECT_EQ(l.Order(6).back(), "Baum");
  EXPECT_EQ(selection().stack, 6);
}

TEST_F(SearchTest, EscInAnInputSearchesWithTheOther) {
  l.Start().Type("fHaus").Press(key::kEsc).Type("pet").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(HeapTextView(selection().card->question), "Haustier");
}

TEST_F(SearchTest, MoveTakesTheFoundCardOutOfItsStack) {
  l.Start();
  Search("", "pet");
  l.s.Type("@").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(3), std::vector<std::string>{"Hausboot"});
  EXPECT_EQ(l.Order(0), std::vector<std::string>{"Haustier"});
}

}  // namespace
}  // namespace kiv::test
