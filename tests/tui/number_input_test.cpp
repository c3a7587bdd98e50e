#include "tui/number_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;
namespace keys = test::keys;

using Tones = std::vector<unsigned>;

constexpr const char* kBelow = "Die Eingabe darf nicht kleiner als 1 sein";
constexpr const char* kAbove =
    "Die Eingabe darf nicht gr\x94\xE1"
    "er als 255 sein";
constexpr const char* kInvalid = "Das ist keine g\x81ltige Zahleneingabe.";

// Number input in the work window (47 columns inside, rows 6-23), where the
// answer column lies outside and the field follows the prompt.
class ReadNumberTest : public ::testing::Test {
 protected:
  ReadNumberTest() {
    s.WithToolkitDefaults();
    OpenWindow(s.ui(), s.tk().windows.work);
  }
  void Bounds(int lo, int hi) {
    s.tk().number.number_min = lo;
    s.tk().number.number_max = hi;
  }
  int Read(std::int16_t& value) {
    return s.Run([&] { ReadNumber(s.ui(), "Code: ", value, ""); });
  }
  // Interior row r of the work window, trimmed on the right.
  std::string Line(int r) const {
    std::string t = s.Text(5 + r, 2, 47);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
  Session s;
};

TEST_F(ReadNumberTest, EnterAcceptsTheProposal) {
  Bounds(1, 255);
  std::int16_t value = 159;
  s.Press(keys::kEnter);
  EXPECT_EQ(Read(value), Session::kReturned);
  EXPECT_EQ(value, 159);
  EXPECT_FALSE(s.tk().cancelled);
  EXPECT_EQ(Line(1), "Code: 159");
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(s.Attr(6, 2), 0x71);  // the prompt in the window's prompt colour
  EXPECT_EQ(s.console().CursorRow(), 2);
  EXPECT_EQ(s.tk().allowed_depth, 0);
}

struct BoundsCase {
  std::string typed;
  std::vector<std::string> lines;  // the error lines, in order
  std::string then_typed;          // the valid number typed next
  int value;
};

TEST_F(ReadNumberTest, FaultsGetTheirLineAndANewPrompt) {
  const std::vector<BoundsCase> cases = {
      {"0", {kBelow}, "65", 65},          {"256", {kAbove}, "65", 65},
      {"65601", {kAbove}, "65", 65},   // 65536 + 65: never code 65
      {"131073", {kAbove}, "1", 1},    // 2 * 65536 + 1
      {"-65471", {kBelow}, "65", 65},  // -65471 + 65536 = 65
      {"-", {kInvalid}, "65", 65},     // no range line after an invalid text
      {"", {kInvalid}, "65", 65},         {"1-2", {kInvalid}, "255", 255},
      {"+", {kInvalid}, "+7", 7},         {"99999999999", {kInvalid}, "1", 1},
      {"2147483648", {kInvalid}, "1", 1},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Session t;
    t.WithToolkitDefaults();
    OpenWindow(t.ui(), t.tk().windows.work);
    t.tk().number.number_min = 1;
    t.tk().number.number_max = 255;
    if (c.typed.empty()) t.Press(keys::kDel);  // clears the proposal
    t.Type(c.typed).Press(keys::kEnter).Type(c.then_typed).Press(keys::kEnter);
    std::int16_t value = 159;
    ASSERT_EQ(t.Run([&] { ReadNumber(t.ui(), "Code: ", value, ""); }), Session::kReturned);
    EXPECT_EQ(value, c.value);
    int row = 7;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(t.Text(row, 2, static_cast<int>(line.size())), line);
      EXPECT_EQ(t.Attr(row, 2), 79);
      EXPECT_EQ(t.Attr(row, 48), 79);  // red to the row's end
      ++row;
    }
    EXPECT_EQ(t.Text(row, 2, 6), "Code: ");  // asked again below the message
    EXPECT_EQ(t.Text(row + 1, 2, 5), "     ");
    EXPECT_EQ(t.Tones(), Tones{});
  }
}

TEST_F(ReadNumberTest, TheLastTextIsProposedAgainUntouched) {
  Bounds(1, 255);
  std::int16_t value = 159;
  s.Type("0").Press(keys::kEnter).Press(keys::kRight).Type("7").Press(keys::kEnter);
  Read(value);
  EXPECT_EQ(value, 7);  // "0" proposed again; a cursor key keeps it, 07 is read as 7
  EXPECT_EQ(Line(3), "Code: 07");
}

TEST_F(ReadNumberTest, OnlySignsAndDigitsCanBeTyped) {
  Bounds(1, 255);
  std::int16_t value = 159;
  s.Type("1a").Press({keys::F(3), keys::F(7), keys::kUp}).Type("2").Press(keys::kEnter);
  Read(value);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(s.Tones(), (Tones{330, 330, 330, 330}));
  EXPECT_TRUE(s.tk().allowed_chars.test('a'));  // the caller's set is back
}

TEST_F(ReadNumberTest, EscAtOnceGivesTheInitialValueAndCancelled) {
  Bounds(1, 255);
  std::int16_t value = 159;
  s.Type("4").Press(keys::kEsc);
  EXPECT_EQ(Read(value), Session::kReturned);
  EXPECT_EQ(value, 159);
  EXPECT_TRUE(s.tk().cancelled);
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(s.tk().allowed_depth, 0);
}

TEST_F(ReadNumberTest, WithoutBoundsEveryNumberKeepsItsLow16Bits) {
  struct Case {
    const char* typed;
    int value;
  };
  for (const Case& c : {Case{"-5", -5}, Case{"70000", 4464}, Case{"2147483647", -1},
                        Case{"-2147483647", 1}, Case{"+32768", -32768}}) {
    Session t;
    t.WithToolkitDefaults();  // NumberMin -1 above NumberMax -2: no range check
    t.Press(keys::kDel).Type(c.typed).Press(keys::kEnter);
    std::int16_t value = 0;
    t.Run([&] { ReadNumber(t.ui(), "Zahl: ", value, ""); });
    EXPECT_EQ(value, c.value) << c.typed;
    EXPECT_EQ(t.Tones(), Tones{});
  }
}

class PromptEditTest : public ::testing::Test {
 protected:
  PromptEditTest() { s.WithToolkitDefaults(); }
  Session s;
};

TEST_F(PromptEditTest, FieldFollowsThePromptWhenTheAnswerColumnIsOutside) {
  OpenWindow(s.ui(), s.tk().windows.message);  // 29 columns inside
  s.console().MoveCursor(4, 2);
  s.tk().editor.replace_initial_text = false;
  const EditorSettings before = s.tk().editor;
  Text255 name("dp");
  s.Press(keys::kEnter);
  s.Run([&] { PromptEdit(s.ui(), "Name", name, ""); });
  EXPECT_EQ(s.Text(16, 51, 8), "Namedp  ");
  EXPECT_EQ(s.Attr(16, 51), 0x4E);  // prompt colour: the window's normal
  EXPECT_EQ(s.Attr(16, 55), 0x5F);  // the untouched text in its accent
  EXPECT_EQ(s.console().CursorRow(), 3);
  EXPECT_EQ(s.console().CursorColumn(), 1);
  EXPECT_EQ(s.console().TextAttribute(), 0x4E);
  const EditorSettings& after = s.tk().editor;
  EXPECT_EQ(after.field_column, before.field_column);
  EXPECT_EQ(after.field_row, before.field_row);
  EXPECT_FALSE(after.replace_initial_text);
  EXPECT_TRUE(after.help_text.empty());
}

TEST_F(PromptEditTest, FieldStandsOnTheAnswerColumnInsideTheWindow) {
  s.console().SetWindow(1, 1, 80, 24);
  Text255 text("abc");
  s.Type("xy").Press(keys::kEnter);
  s.Run([&] { PromptEdit(s.ui(), "Frage", text, ""); });
  EXPECT_EQ(text.view(), "xy");
  EXPECT_EQ(s.Text(1, 1, 6), "Frage ");
  EXPECT_EQ(s.Text(1, 55, 3), "xy ");
  EXPECT_EQ(s.Attr(1, 55), 10);
}

TEST_F(PromptEditTest, F1ShowsTheHelpOfThisPromptOnly) {
  s.console().SetWindow(1, 1, 80, 24);
  Text255 text;
  s.Press({keys::F(1), keys::kEnter});
  s.Run([&] { PromptEdit(s.ui(), "Frage", text, "Gib die Frage ein"); });
  EXPECT_EQ(s.Text(2, 1, 18), "Gib die Frage ein ");
  EXPECT_TRUE(s.tk().editor.help_text.empty());
}

TEST_F(PromptEditTest, PromptIsCutTo72Characters) {
  s.console().SetWindow(1, 1, 80, 24);
  s.tk().answer_column = 81;  // outside: the field follows the prompt
  Text255 text;
  s.Type("z").Press(keys::kEnter);
  s.Run([&] { PromptEdit(s.ui(), std::string(75, 'p'), text, ""); });
  EXPECT_EQ(s.Text(1, 71, 4), "ppz ");
}

}  // namespace
}  // namespace kiv
