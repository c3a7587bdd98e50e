#include "views/card_entry.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/learner.h"

namespace kiv::test {
namespace {

class CardEntryTest : public ::testing::Test {
 protected:
  std::string Row(int row) const { return l.CardRow(row); }
  Program& program() { return l.s.program; }
  Learner l;
};

TEST_F(CardEntryTest, NewCardWithNumberAndPrompts) {
  l.Start().Type("eHund").Press(key::kEnter).Type("dog").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_NE(l.s.Row(5).find(" neue Karte "), std::string::npos);
  EXPECT_EQ(Row(6), "1te neue Eingabe ...");
  EXPECT_EQ(Row(7), "Wie soll die Frage lauten?");
  EXPECT_EQ(Row(8), "Hund");
  EXPECT_EQ(l.s.Attr(8, 2), 0x74);  // typed text in the highlight colour
  EXPECT_EQ(Row(9), "Wie soll die Antwort lauten?");
  EXPECT_EQ(Row(10), "dog");
  EXPECT_EQ(l.Order(0), std::vector<std::string>{"Hund"});
  EXPECT_EQ(HeapTextView(l.stack(0).current->answer), "dog");
  EXPECT_EQ(program().index.selection.card, l.stack(0).current);
  EXPECT_EQ(program().index.selection.stack, 0);
  // Stack 0 is below its limit: the next proposal is another entry.
  EXPECT_EQ(program().choice, 'E');
}

TEST_F(CardEntryTest, SecondEntryContinuesBelowTheFirst) {
  l.Start().Type("eHund").Press(key::kEnter).Type("dog").Press(key::kEnter);
  l.s.Press(key::kEnter).Type("Katze").Press(key::kEnter).Type("cat").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(Row(11), "2te neue Eingabe ...");
  EXPECT_EQ(Row(13), "Katze");
  EXPECT_EQ(Row(15), "cat");
  EXPECT_EQ(l.Order(0), (std::vector<std::string>{"Hund", "Katze"}));
  EXPECT_EQ(program().new_entry_count, 2);
}

TEST_F(CardEntryTest, AbandonedEntriesLeaveStackZeroAsItWasButCount) {
  l.StackFile(0, "Tag\tday\t\r\n");
  l.Start().Type("e").Press(key::kEnter).Type("e").Press(key::kEsc).Type("e").Press(key::kEsc);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(0), std::vector<std::string>{"Tag"});
  EXPECT_EQ(program().new_entry_count, 3);
  // No current card from before: each entry opens the window afresh.
  EXPECT_EQ(Row(6), "3te neue Eingabe ...");
}

TEST_F(CardEntryTest, AbandonedEntrySaysSo) {
  l.Start().Type("e").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(Row(8), "Karte wird wieder gel\x94scht.");
  EXPECT_EQ(l.stack(0).size, 0);
  EXPECT_EQ(program().index.selection.card, nullptr);
}

TEST_F(CardEntryTest, EmptyAnswerIsRefusedUntilOneIsTyped) {
  l.Start().Type("eHund").Press(key::kEnter).Press(key::kEnter).Press(key::kEsc);
  l.s.Type("dog").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(Row(11), "Die Antwort darf nicht leer sein.");
  EXPECT_EQ(Row(13), "Die Antwort darf nicht leer sein.");  // Esc stays in the loop
  EXPECT_EQ(Row(14), "dog");
  EXPECT_EQ(HeapTextView(l.stack(0).current->answer), "dog");
}

// A drilled card kept in its stack (known, its remark not) is current there.
class EditAfterDrillTest : public CardEntryTest {
 protected:
  EditAfterDrillTest() {
    l.StackFile(1, "a\t1\tr\r\nb\t2\t\r\nc\t3\t\r\n");
    l.Start().Type("11").Press(key::kEnter).Type("n");
  }
};

TEST_F(EditAfterDrillTest, EmptiedQuestionDeletesTheCardAndTheRingClosesBehindIt) {
  l.s.Type("a").Press(key::kBackspace).Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(1), (std::vector<std::string>{"b", "c"}));  // b is asked next
  EXPECT_EQ(program().index.selection.card, nullptr);
  bool said = false;
  for (int row = 6; row <= 23; ++row) said = said || Row(row) == "Karte wird gel\x94scht.";
  EXPECT_TRUE(said);
}

TEST_F(EditAfterDrillTest, EditKeepsTheCardInItsPlace) {
  l.s.Type("aA").Press(key::kEnter).Type("!").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(1), (std::vector<std::string>{"b", "c", "aA"}));
  EXPECT_EQ(HeapTextView(l.stack(1).current->answer), "1!");
}

TEST_F(EditAfterDrillTest, EscAtTheQuestionKeepsTheCard) {
  l.s.Type("a").Press(key::kBackspace).Press(key::kEsc);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.Order(1), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(HeapTextView(l.stack(1).current->answer), "1");
}

TEST_F(CardEntryTest, EditRightAfterADrillThatMovedTheCard) {
  l.StackFile(2, "Hund\tdog\t\r\n");
  l.Start().Type("2dog").Press(key::kEnter).Type("a");
  l.s.Press({key::kBackspace, key::kBackspace, key::kBackspace, key::kBackspace});
  l.s.Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.stack(3).size, 0);  // deleted from the stack it had climbed to
  EXPECT_EQ(l.stack(2).size, 0);
}

TEST_F(CardEntryTest, RemarkEmptiedAndTheDrillSkipsItsQuestion) {
  l.StackFile(1, "Haus\thouse\tdas Haus\r\n");
  // Known with its remark not: the card stays current in stack 1.
  l.Start().Type("1house").Press(key::kEnter).Type("n");
  l.s.Type("b").Press(key::kEnd);
  for (int i = 0; i < 8; ++i) l.s.Press(key::kBackspace);
  l.s.Press(key::kEnter).Type("1house").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(l.stack(2).size, 1);  // climbed without the remark question
  EXPECT_EQ(l.stack(2).current->remark, nullptr);
  EXPECT_EQ(Row(8), "Gut gemacht!");
}

TEST_F(CardEntryTest, RemarkRightAfterARemarkIsRefused) {
  l.StackFile(1, "Haus\thouse\t\r\n");
  l.Start().Type("1house").Press(key::kEnter).Type("b").Type("alt").Press(key::kEnter);
  l.s.Type("b");
  ASSERT_EQ(l.Run(), kScriptExhausted);
  EXPECT_EQ(HeapTextView(l.stack(2).current->remark), "alt");
  EXPECT_EQ(l.s.Text(15, 51, 20), "keine aktuelle Karte");
  EXPECT_EQ(l.s.Text(16, 51, 10), "verf\x81gbar.");
}

// Which commands leave the drilled card for "A": the table's column, as the
// learner meets it.
TEST_F(CardEntryTest, OnlyTheCommandsThatShowACardLeaveItUsable) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // between the drill and "a"; "\r" is Return
    bool usable;
  };
  const std::vector<Case> cases = {
      {"right after the drill", {}, true},
      {"after an edit", {"a", "\r", "\r"}, true},
      {"after a save", {"s"}, false},
      {"after a remark", {"b", "r", "\r"}, false},
      {"after a command that does nothing", {"!"}, false},
  };
  for (const Case& c : cases) {
    Learner t;
    t.StackFile(1, "a\t1\t\r\n");
    t.Start().Type("11").Press(key::kEnter).Type("n");
    for (const std::string& k : c.keys) {
      if (k == "\r") {
        t.s.Press(key::kEnter);
      } else {
        t.s.Type(k);
      }
    }
    t.s.Type("a");
    ASSERT_EQ(t.Run(), kScriptExhausted) << c.name;
    EXPECT_EQ(t.s.Text(15, 51, 20) == "keine aktuelle Karte", !c.usable) << c.name;
  }
}

TEST_F(CardEntryTest, NoCurrentCardForEditRemarkOrMove) {
  for (const char* command : {"a", "b", "@"}) {
    Learner fresh;
    fresh.Start().Type(command);
    ASSERT_EQ(fresh.Run(), kScriptExhausted) << command;
    EXPECT_EQ(fresh.s.Text(15, 51, 20), "keine aktuelle Karte") << command;
  }
}

// No card line passes 255 characters, whatever is typed through "E", "A"
// and "B", and a code that would break the line never enters a card.
TEST_F(CardEntryTest, TypingNeverMakesACardLineTooLong) {
  const std::string q(200, 'q');
  l.Start().Type("e" + q).Press(key::kEnter).Type(std::string(100, 'a'));
  l.s.Press(key::kHome).Type("b").Press(key::kEnter);  // nothing cut to make room either
  ASSERT_EQ(l.Run(), kScriptExhausted);
  const Card& card = *l.stack(0).current;
  EXPECT_EQ(HeapTextView(card.question), q);
  EXPECT_EQ(HeapTextView(card.answer), std::string(53, 'a'));  // 200 + 53 + 2 TABs = 255
  int refused = 0;
  for (unsigned hz : l.s.Tones()) refused += hz == tone::kRefused;
  EXPECT_EQ(refused, 48);
}

// A question typed or pasted to the line's end still leaves the answer its
// one character: the entry can always be finished.
TEST_F(CardEntryTest, ALongQuestionKeepsRoomForTheAnswer) {
  l.Start().Type("e" + std::string(300, 'q')).Press(key::kEnter).Type("ab").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  ASSERT_EQ(l.stack(0).size, 1);
  const Card& card = *l.stack(0).current;
  EXPECT_EQ(HeapTextView(card.question), std::string(252, 'q'));  // + 1 + 2 TABs = 255
  EXPECT_EQ(HeapTextView(card.answer), "a");
  EXPECT_EQ(l.s.program.index.selection.card, &card);
}

// A card from a damaged line of 255 characters without TAB: its question
// fills the line, so "A" asks for it again until it leaves room for an
// answer; Esc there leaves the card as it was.
TEST_F(CardEntryTest, ACardWhoseQuestionFillsTheLineCanBeShortenedOrLeft) {
  const std::string q(255, 'q');
  struct Case {
    const char* name;
    bool shorten;
    std::string question;
    std::string answer;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"shortened", true, q.substr(0, 252), "x", q.substr(0, 252) + "\tx\t\r\n"},
      {"left with Esc", false, q, "", q + "\r\n"},
  };
  for (const Case& c : cases) {
    Learner t;
    t.StackFile(1, q + "\r\n");
    t.Start().Press(key::kEnter);                           // the box for the line without TAB
    t.s.Type("fq*").Press(key::kEnter).Press(key::kEnter);  // found: the current card
    t.s.Type("a").Press(key::kEnter);
    if (c.shorten) {
      t.s.Press({key::kBackspace, key::kBackspace, key::kBackspace, key::kEnter});
      t.s.Type("x").Press(key::kEnter);
    } else {
      t.s.Press(key::kEsc);
    }
    t.s.Type("s");
    ASSERT_EQ(t.Run(), kScriptExhausted) << c.name;
    bool said = false;
    for (int row = 6; row <= 23; ++row)
      said = said || t.CardRow(row) == "Die Frage l\x84\xE1t der Antwort keinen Platz.";
    EXPECT_TRUE(said) << c.name;
    ASSERT_EQ(t.stack(1).size, 1) << c.name;
    const Card& card = *t.stack(1).current;
    EXPECT_EQ(HeapTextView(card.question), c.question) << c.name;
    EXPECT_EQ(HeapTextView(card.answer), c.answer) << c.name;
    EXPECT_EQ(ReadBytes(t.File(1)), c.file) << c.name;
  }
}

// A hang-up saves the index; a card still being entered or edited is not
// part of it, and one being edited is saved as it was.
TEST_F(CardEntryTest, AHangUpInTheMiddleOfAnEntrySavesTheIndexWithoutIt) {
  struct Case {
    const char* name;
    const char* keys;
    bool to_answer;  // Return after the keys: the answer is asked for
  };
  for (const Case& c :
       {Case{"entering the question", "eHun", false}, Case{"entering the answer", "eHund", true},
        Case{"editing the answer", "aHaus", true}}) {
    Learner t;
    t.StackFile(0, "Tag\tday\t\r\n");
    t.Start().Type("0day").Press(key::kEnter);  // known: Tag climbs to stack 1, current there
    t.s.Type(c.keys);
    if (c.to_answer) t.s.Press(key::kEnter).Type("do");
    t.s.terminal.PushSignal(SIGHUP);
    EXPECT_EQ(t.Run(), 128 + SIGHUP) << c.name;
    EXPECT_EQ(ReadBytes(t.File(0)), "") << c.name;
    EXPECT_EQ(ReadBytes(t.File(1)), "Tag\tday\t\r\n") << c.name;
  }
}

TEST_F(CardEntryTest, EditAndRemarkKeepWithinTheLine) {
  l.StackFile(1, std::string(100, 'q') + "\t" + std::string(100, 'a') + "\t\r\n");
  l.Start().Type("1").Press(key::kEsc);  // given up: the card is in stack 0
  l.s.Type("a").Type(std::string(60, 'Q')).Press(key::kEnter).Press(key::kEnter);
  l.s.Type("b").Type(std::string(10, 'r')).Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  const Card& card = *l.stack(0).current;
  EXPECT_EQ(HeapTextView(card.question), std::string(100, 'q') + std::string(53, 'Q'));
  EXPECT_EQ(card.remark, nullptr);  // the line has no room left for one
  int refused = 0;
  for (unsigned hz : l.s.Tones()) refused += hz == tone::kRefused;
  EXPECT_EQ(refused, 7 + 10);
}

TEST_F(CardEntryTest, RefusedCodesNeverEnterACard) {
  const Key tab = Key::Char('\t');
  l.Start().Type("eHu").Press(tab).Press(key::kF7).Type("9").Press(key::kEnter);
  l.s.Press(key::kF7).Type("13").Press(key::kEnter).Press(key::kF7).Type("26");
  l.s.Press(key::kEnter).Type("nd").Press(key::kEnter).Type("dog").Press(key::kEnter);
  // A TAB is allowed in a remark.
  l.s.Type("b").Press(key::kF7).Type("9").Press(key::kEnter).Type("x").Press(key::kEnter);
  ASSERT_EQ(l.Run(), kScriptExhausted);
  const Card& card = *l.stack(0).current;
  EXPECT_EQ(HeapTextView(card.question), "Hund");
  EXPECT_EQ(HeapTextView(card.remark), "\tx");
  int refused = 0;
  for (unsigned hz : l.s.Tones()) refused += hz == tone::kRefused;
  EXPECT_EQ(refused, 4);
}

}  // namespace
}  // namespace kiv::test
