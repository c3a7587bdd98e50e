#include "tui/number_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/toolkit_session.h"
#include "tui/windows.h"

namespace kiv {
namespace {

using test::ToolkitSession;

using Tones = std::vector<unsigned>;

constexpr const char* kBelow = "Die Eingabe darf nicht kleiner als 1 sein";
constexpr const char* kAbove =
    "Die Eingabe darf nicht gr\x94\xE1"
    "er als 255 sein";
constexpr const char* kInvalid = "Das ist keine g\x81ltige Zahleneingabe.";
constexpr NumberBounds kCodes{1, 255};

// Number input in the work window (47 columns inside, rows 6-23), where the
// answer column lies outside and the field follows the prompt.
class ReadNumberTest : public ::testing::Test {
 protected:
  ReadNumberTest() {
    s.WithToolkitDefaults();
    OpenWindow(s.ui(), s.tk().windows.work);
  }
  int Read(std::int16_t initial) {
    return s.Run([&] { read = ReadNumber(s.ui(), "Code: ", initial, kCodes, ""); });
  }
  // Interior row r of the work window, trimmed on the right.
  std::string Line(int r) const {
    std::string t = s.Text(5 + r, 2, 47);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }
  ToolkitSession s;
  NumberResult read{0};
};

TEST_F(ReadNumberTest, EnterAcceptsTheProposal) {
  s.Press(key::kEnter);
  EXPECT_EQ(Read(159), ToolkitSession::kReturned);
  EXPECT_EQ(read.value, 159);
  EXPECT_FALSE(read.cancelled);
  EXPECT_EQ(Line(1), "Code: 159");
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(s.Attr(6, 2), 0x71);  // the prompt in the window's prompt colour
  EXPECT_EQ(s.console().CursorRow(), 2);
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
    ToolkitSession t;
    t.WithToolkitDefaults();
    OpenWindow(t.ui(), t.tk().windows.work);
    if (c.typed.empty()) t.Press(key::kDel);  // clears the proposal
    t.Type(c.typed).Press(key::kEnter).Type(c.then_typed).Press(key::kEnter);
    NumberResult got{0};
    ASSERT_EQ(t.Run([&] { got = ReadNumber(t.ui(), "Code: ", 159, kCodes, ""); }),
              ToolkitSession::kReturned);
    EXPECT_EQ(got.value, c.value);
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
  s.Type("0").Press(key::kEnter).Press(key::kRight).Type("7").Press(key::kEnter);
  Read(159);
  EXPECT_EQ(read.value, 7);  // "0" proposed again; a cursor key keeps it, 07 is read as 7
  EXPECT_EQ(Line(3), "Code: 07");
}

TEST_F(ReadNumberTest, OnlySignsAndDigitsCanBeTyped) {
  s.Type("1a").Press({key::kF3, key::kF7, key::kUp}).Type("2").Press(key::kEnter);
  Read(159);
  EXPECT_EQ(read.value, 12);
  EXPECT_EQ(s.Tones(), Tones(4, tone::kRefused));
  EXPECT_TRUE(s.tk().allowed_chars.test('a'));  // the caller's set is back
}

TEST_F(ReadNumberTest, EscAtOnceGivesTheInitialValueAndCancelled) {
  s.Type("4").Press(key::kEsc);
  EXPECT_EQ(Read(159), ToolkitSession::kReturned);
  EXPECT_EQ(read.value, 159);
  EXPECT_TRUE(read.cancelled);
  EXPECT_EQ(Line(2), "");
  EXPECT_TRUE(s.tk().allowed_chars.test('a'));
}

TEST_F(ReadNumberTest, WithoutBoundsEveryNumberKeepsItsLow16Bits) {
  struct Case {
    const char* typed;
    int value;
  };
  for (const Case& c : {Case{"-5", -5}, Case{"70000", 4464}, Case{"2147483647", -1},
                        Case{"-2147483647", 1}, Case{"+32768", -32768}}) {
    ToolkitSession t;
    t.WithToolkitDefaults();
    t.Press(key::kDel).Type(c.typed).Press(key::kEnter);
    NumberResult got{0};
    t.Run([&] { got = ReadNumber(t.ui(), "Zahl: ", 0, kNoBounds, ""); });
    EXPECT_EQ(got.value, c.value) << c.typed;
    EXPECT_EQ(t.Tones(), Tones{});
  }
}

}  // namespace
}  // namespace kiv
