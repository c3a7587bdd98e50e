/*
 * Runs the main menu on scripted keys and checks its picture, its cursor, its tones and the choice
 * it leaves. The fixture fills the stacks and sets '3' as the proposal; a test queues its keys
 * first, then runs the menu, which takes them from the session. The screen is read in two ways:
 * `presented()` holds what stood while the menu waited for a key, while `Text` and `Attr` read
 * what is left after it closed.
 */
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    for (int n = 0; n < kStackCount; ++n) s.program.index.stacks[n] = MakeStack(std::uint8_t(n));
    // Return leaves this proposal standing, so a '3' after the run means that no key replaced it.
    s.program.choice = '3';
  }
  int Menu() {
    return s.Run([&] { MainMenu(s.program); });
  }
  Session s;
};

TEST_F(MainMenuTest, LinesWithoutCurrentCardAndCursorOnTheProposal) {
  s.Press(key::kEnter);
  s.Run([&] { MainMenu(s.program); });
  // What the learner saw while the menu waited for the key.
  const ScreenImage& shown = s.terminal.presented();
  // Takes a screen row counted from 1, while the cells count from 0. Columns 50 to 80 are the 31
  // characters of the menu, frame included.
  auto row = [&](int r) {
    std::string t;
    for (int x = 50; x <= 80; ++x) t += char(shown.cells[r - 1][x - 1].ch);
    return t;
  };
  EXPECT_EQ(row(15), "\xBAGib eine der hervorgehobenen \xBA");
  EXPECT_EQ(row(16), "\xBATasten ein:                  \xBA");
  // The literal is split because a hex escape takes all hex digits that follow: "\xBA0" would be
  // read as one number. The same holds before "F" and "E".
  EXPECT_EQ(row(18),
            "\xBA"
            "0...6: Stapel abfragen       \xBA");
  EXPECT_EQ(row(19), "\xBAneue Vokabeln Eingeben       \xBA");
  EXPECT_EQ(row(20),
            "\xBA"
            "Frage suchen                 \xBA");
  EXPECT_EQ(row(21),
            "\xBA"
            "Esc = Programm beenden       \xBA");
  EXPECT_EQ(row(22), "\xBA(Gib Return ein f\x81r: 3)      \xBA");
  EXPECT_EQ(row(23), "\xBA                             \xBA");
  // Row 22, column 72: the "3" in the proposal line, where the cursor stands too.
  EXPECT_EQ(shown.cells[21][71].attr, 0x4F);  // the proposal in the accent colour
  EXPECT_EQ(shown.cells[18][64].attr, 0x4F);  // "E" of Eingeben
  EXPECT_EQ(shown.cells[18][65].attr, 0x21);
  EXPECT_EQ(shown.cursor_column, 72);
  EXPECT_EQ(shown.cursor_row, 22);
  EXPECT_EQ(s.program.choice, '3');  // Return kept the proposal
}

TEST_F(MainMenuTest, RemarkLineWithACurrentCard) {
  SelectCard(s.program.index, 0, MakeCard(*s.program.index.stacks[0], "Haus", "house", ""));
  s.Press(key::kEnter);
  s.Run([&] { MainMenu(s.program); });
  const ScreenImage& shown = s.terminal.presented();
  std::string r18;
  for (int x = 50; x <= 80; ++x) r18 += char(shown.cells[17][x - 1].ch);
  EXPECT_EQ(r18,
            "\xBA"
            "Bemerkung hinzuf\x81gen         \xBA");
  // The remark line pushes the proposal down one row, from 22 to 23.
  EXPECT_EQ(shown.cursor_row, 23);
}

TEST_F(MainMenuTest, RefusedKeysBeepAndChangeNothing) {
  s.Press({key::kUp, key::kF1}).Type("\x84x").Press(key::kEnter);
  EXPECT_EQ(Menu(), Session::kReturned);
  // One tone for each of Up, F1, 0x84 and "x"; the Return then ends the menu silently.
  EXPECT_EQ(s.Tones(), std::vector<unsigned>(4, tone::kMenuUnknown));
  EXPECT_EQ(s.program.choice, '3');
}

TEST_F(MainMenuTest, LettersAreUpperCasedAndEveryHiddenKeyIsAccepted) {
  // No Return is queued after the letter: a single accepted key must end the menu.
  for (char typed : std::string("ezswolab!@6\x1b")) {
    s.Type(std::string(1, typed));
    EXPECT_EQ(Menu(), Session::kReturned);
    EXPECT_EQ(s.program.choice, UpperCase(KeyCode(typed)));
  }
  EXPECT_TRUE(s.Tones().empty());
}

TEST_F(MainMenuTest, ClosingLeavesTheBlankMenuRectangleActive) {
  s.Type("z");
  Menu();
  for (int row = 14; row <= 24; ++row) {
    EXPECT_EQ(s.Text(row, 50, 31), std::string(31, ' ')) << row;
    // Masks the background bits of the attribute; 0 is black.
    EXPECT_EQ(s.Attr(row, 50) & 0x70, 0);
  }
  EXPECT_EQ(s.console().WindowWidth(), 31);
  EXPECT_EQ(s.console().WindowHeight(), 11);
  EXPECT_EQ(s.Text(1, 50, 1), "\xC9");  // the statistics stay
}

}  // namespace
}  // namespace kiv
