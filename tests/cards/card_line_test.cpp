/*
 * Tests how a card's question, answer and remark become one line of at most 255 bytes, parted by
 * TABs, and come apart again. The helpers for length, room and forbidden bytes are checked first,
 * then splitting on its own. The join tests split what they joined, so a line counts as right only
 * if it gives its three texts back.
 */
#include "cards/card_line.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv {
namespace {

using namespace std::string_literals;

TEST(CardLine, RoomAndForbiddenCodesKeepALineReadable) {
  // Both TABs count even with an empty remark: 4 + 5 + 0 + 2 = 11, which leaves 255 - 11 = 244.
  EXPECT_EQ(CardLineLength("Haus", "house", ""), 11u);
  EXPECT_EQ(CardLineRoom("Haus", "house", ""), 244u);
  EXPECT_EQ(CardLineRoom(std::string(253, 'x'), "", ""), 0u);
  // Texts and TABs would need 255 + 1 + 1 + 2 = 259 bytes; the room stops at 0 instead of wrapping
  // below it.
  EXPECT_EQ(CardLineRoom(std::string(255, 'x'), "a", "b"), 0u);

  for (CardField f : {CardField::kQuestion, CardField::kAnswer, CardField::kRemark}) {
    const CharSet forbidden = CardTextForbidden(f);
    EXPECT_TRUE(forbidden.test('\r'));
    EXPECT_TRUE(forbidden.test('\x1A'));
    // Only the first two TABs split a line, so a TAB in the remark stays part of it, while one in
    // the question or answer would move the borders.
    EXPECT_EQ(forbidden.test('\t'), f != CardField::kRemark);
    EXPECT_EQ(forbidden.count(), f == CardField::kRemark ? 2u : 3u);
  }

  struct Case {
    std::string q, a, r;
    bool reads_back;
  };
  // With both TABs, 251 + 1 + 1 + 2 = 255 still reads back, and 252 makes it 256. The NUL answer
  // needs the s suffix, as a plain literal would end there.
  for (const Case& c :
       {Case{"Haus", "house", "", true}, Case{"", "", "", true}, Case{"q", "a", "x\ty", true},
        Case{"a\nb", "\0"s, "\x84\x94\x81", true}, Case{std::string(251, 'x'), "a", "b", true},
        Case{std::string(252, 'x'), "a", "b", false}, Case{"q\tx", "a", "", false},
        Case{"q", "a\tx", "", false}, Case{"q\r", "a", "", false}, Case{"q", "a", "r\rs", false},
        Case{"q", "a\x1A", "", false}}) {
    EXPECT_EQ(CardLineReadsBack(c.q, c.a, c.r), c.reads_back) << c.q << "|" << c.a << "|" << c.r;
  }
}

TEST(CardLine, SplitsAtTheFirstTwoTabs) {
  struct Case {
    const char* line;
    const char* question;
    const char* answer;
    const char* remark;
    bool has_tab;
  };
  for (const Case& c :
       {Case{"Haus\thouse\tdas", "Haus", "house", "das", true},
        Case{"Haus\thouse", "Haus", "house", "", true}, Case{"q\ta\tx\ty", "q", "a", "x\ty", true},
        Case{"\t\t", "", "", "", true}, Case{"q\t\tr", "q", "", "r", true},
        Case{"ohne", "ohne", "", "", false}, Case{"", "", "", "", false}}) {
    const CardTexts t = SplitCardLine(c.line);
    const std::string_view line = c.line;
    const std::size_t first = line.find('\t');
    const CardTexts at = SplitCardLineAt(
        line, first, first == std::string_view::npos ? first : line.find('\t', first + 1));
    EXPECT_EQ(at.question, t.question) << c.line;
    EXPECT_EQ(at.answer, t.answer) << c.line;
    EXPECT_EQ(at.remark, t.remark) << c.line;
    EXPECT_EQ(at.has_tab, t.has_tab) << c.line;
    EXPECT_EQ(t.question, c.question) << c.line;
    EXPECT_EQ(t.answer, c.answer) << c.line;
    EXPECT_EQ(t.remark, c.remark) << c.line;
    EXPECT_EQ(t.has_tab, c.has_tab) << c.line;
  }
}

TEST(CardLine, JoinsWithBothTabsWhereTheyFitAndRefusesWhatWouldNotReadBack) {
  struct Case {
    const char* what;
    std::string q, a, r;
    bool joined;
    std::string line;
  };
  const std::string x253(253, 'x');
  // A TAB is left out only where nothing follows it: "q" and 253 bytes take one TAB, 1 + 1 + 253 =
  // 255, but with the remark "r" they would need 257. The late cases put the forbidden byte at
  // index 17 or beyond, where a look at the first 16 bytes would miss it.
  for (const Case& c : {
           Case{"both TABs", "Haus", "house", "das", true, "Haus\thouse\tdas"},
           Case{"empty remark", "Haus", "house", "", true, "Haus\thouse\t"},
           Case{"empty texts", "", "", "", true, "\t\t"},
           Case{"TABs in the remark", "q", "a", "x\ty", true, "q\ta\tx\ty"},
           Case{"no room for the second TAB", "q", x253, "", true, "q\t" + x253},
           Case{"no room for either TAB", std::string(255, 'x'), "", "", true,
                std::string(255, 'x')},
           Case{"a remark without room", "q", x253, "r", false, ""},
           Case{"an answer without room", std::string(254, 'q'), "a", "", false, ""},
           Case{"a TAB in the question", "q\tx", "a", "", false, ""},
           Case{"a CR in the answer", "q", "a\r", "", false, ""},
           Case{"a TAB in the answer", "q", "a\tb", "r", false, ""},
           Case{"a TAB in the answer, no remark", "q", "a\tb", "", false, ""},
           Case{"a TAB late in a long question", std::string(20, 'q') + "\t", "a", "", false, ""},
           Case{"a TAB late in a long answer", "q", std::string(30, 'a') + "\tb", "", false, ""},
           Case{"a Ctrl-Z in the remark", "q", "a", std::string(40, 'r') + "\x1A", false, ""},
           Case{"a CR in the question", std::string(17, 'q') + "\r", "a", "r", false, ""},
           Case{"TABs late in a long remark", std::string(20, 'q'), "a",
                std::string(20, 'r') + "\t\t", true,
                std::string(20, 'q') + "\ta\t" + std::string(20, 'r') + "\t\t"},
       }) {
    const std::optional<Text255> line = JoinCardLine(c.q, c.a, c.r);
    ASSERT_EQ(line.has_value(), c.joined) << c.what;
    if (!line) continue;
    EXPECT_EQ(line->view(), c.line) << c.what;
    const CardTexts back = SplitCardLine(*line);
    // This holds for a line with a TAB left out too: the missing field splits off as empty, which
    // is what was joined.
    EXPECT_EQ(back.question, c.q) << c.what;
    EXPECT_EQ(back.answer, c.a) << c.what;
    EXPECT_EQ(back.remark, c.r) << c.what;
  }
}

// Texts that lie one byte apart, as a card's in the card memory do, join
// as the texts do elsewhere, and are checked the same way.
TEST(CardLine, JoinsTextsThatLieOneByteApart) {
  struct Case {
    std::string block;  // the texts, each followed by one byte
    std::size_t q, a, r;
    bool joined;
  };
  for (const Case& c :
       {Case{"Haus#house#das#", 4, 5, 3, true}, Case{"Ha\tus#house#das#", 5, 5, 3, false},
        Case{"Haus#ho\tuse#das#", 4, 6, 3, false}, Case{"Haus#house#d\ta\ts#", 4, 5, 5, true},
        Case{"Haus#house#d\x1A"
             "as#",
             4, 5, 4, false},
        Case{std::string(100, 'q') + "#" + std::string(100, 'a') + "#r#", 100, 100, 1, true}}) {
    // The views point into one block, so each text but the last lies one byte before the next;
    // copies in strings of their own would lose that layout. In "Haus#house#das#" the texts begin
    // at 0, 5 and 11.
    const std::string_view all = c.block;
    const std::string_view q = all.substr(0, c.q);
    const std::string_view a = all.substr(c.q + 1, c.a);
    const std::string_view r = all.substr(c.q + c.a + 2, c.r);
    const std::optional<Text255> line = JoinCardLine(q, a, r);
    ASSERT_EQ(line.has_value(), c.joined) << c.block;
    if (!line) continue;
    EXPECT_EQ(line->view(), std::string(q) + "\t" + std::string(a) + "\t" + std::string(r));
  }
}

}  // namespace
}  // namespace kiv
