/*
 * Checks Console by writing through it and then reading the cells of its screen, with a scripted
 * terminal in place of a real one. Console calls take window coordinates while the fixture's
 * readers take screen coordinates, both counted from 1. Keys are pushed before the read that takes
 * them, and tones and presented screens are read back from the terminal.
 */
#include "tui/console.h"

#include <gtest/gtest.h>

#include "base/program_exit.h"
#include "platform/scripted_terminal.h"

namespace kiv {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Reads the console's own image, not the one the terminal was last shown, so nothing has to be
  // presented first.
  std::string Row(int row, int column = 1, int length = 80) const {
    std::string s;
    for (int x = column; x < column + length; ++x)
      s += static_cast<char>(console.screen().cells[row - 1][x - 1].ch);
    return s;
  }
  std::uint8_t Attr(int row, int column) const {
    return console.screen().cells[row - 1][column - 1].attr;
  }
  // Members are built in the order declared, so the terminal must stand before the console
  // constructed on it.
  ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, WritesWrapAtTheWindowEdgeAndScrollInTheBottomRow) {
  console.SetWindow(11, 3, 15, 4);  // 5 columns, 2 rows
  console.WriteText("abcde");
  EXPECT_EQ(console.CursorColumn(), 1);  // wrapped right after the last column
  EXPECT_EQ(console.CursorRow(), 2);
  console.WriteText("fghij");  // the bottom-right cell scrolls at once
  // The wrap after "j" leaves the last row, so the window scrolls: "fghij" moves from screen row 4
  // to row 3 and "abcde" is lost.
  EXPECT_EQ(Row(3, 11, 5), "fghij");
  EXPECT_EQ(Row(4, 11, 5), "     ");
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(Row(3, 10, 1), " ");  // nothing outside the window
  EXPECT_EQ(Row(3, 16, 1), " ");
}

TEST_F(ConsoleTest, ControlCodesActAndOthersAreGlyphs) {
  console.SetWindow(1, 1, 10, 3);
  console.WriteText("ab\x08X");
  EXPECT_EQ(Row(1, 1, 3), "aX ");
  // Four steps back from column 3 stop at column 1, and the X passed over survives: backspace
  // moves without erasing.
  console.WriteText("\x08\x08\x08\x08Y");  // never past column 1
  EXPECT_EQ(Row(1, 1, 2), "YX");
  console.WriteText("\n");  // line feed keeps the column
  EXPECT_EQ(console.CursorColumn(), 2);
  EXPECT_EQ(console.CursorRow(), 2);
  console.WriteText("\rZ\x1b\x7f\x01");
  EXPECT_EQ(Row(2, 1, 4), "Z\x1b\x7f\x01");
  console.WriteText("\x07");
  ASSERT_EQ(terminal.tones().size(), 1u);
}

TEST_F(ConsoleTest, LineFeedInTheBottomRowScrollsOnlyTheWindow) {
  console.WriteText("outside");
  console.SetWindow(1, 2, 80, 3);
  // Two rows get three lines, so the second line feed pushes "one" out; row 1 lies above the
  // window and must not move.
  console.WriteText("one\r\ntwo\r\nthree");
  EXPECT_EQ(Row(1, 1, 7), "outside");
  EXPECT_EQ(Row(2, 1, 5), "two  ");
  EXPECT_EQ(Row(3, 1, 5), "three");
}

TEST_F(ConsoleTest, RejectedRectanglesAndMovesAreIgnored) {
  console.SetWindow(5, 5, 20, 10);
  console.MoveCursor(3, 4);
  // The widths these would give are 11, 81, 80, 0 and 5, so a rectangle taken by mistake shows
  // against 16.
  for (auto [x1, y1, x2, y2] :
       {std::array{0, 1, 10, 10}, {1, 1, 81, 10}, {1, 1, 80, 26}, {10, 1, 9, 5}, {1, 6, 5, 5}}) {
    console.SetWindow(x1, y1, x2, y2);
    EXPECT_EQ(console.WindowWidth(), 16);
    EXPECT_EQ(console.CursorColumn(), 3);
  }
  // The window is 16 by 6, so 17 and 7 are the first column and row beyond it.
  for (auto [c, r] : {std::pair{0, 1}, {17, 1}, {1, 0}, {1, 7}}) {
    console.MoveCursor(c, r);
    EXPECT_EQ(console.CursorColumn(), 3);
    EXPECT_EQ(console.CursorRow(), 4);
  }
}

TEST_F(ConsoleTest, ClearsDeleteLineAndAttributes) {
  console.SetTextAttribute(0x1E);
  console.SetWindow(1, 1, 6, 3);
  // The 18 letters fill 6 by 3 cells and the wrap after the last one scrolls, leaving the b row,
  // the c row and an empty one.
  console.WriteText("aaaaaabbbbbbcccccc");  // fills and scrolls once
  console.SetWindow(1, 1, 6, 3);
  EXPECT_EQ(Row(1, 1, 6), "bbbbbb");
  console.MoveCursor(1, 1);
  console.DeleteLine();
  EXPECT_EQ(Row(1, 1, 6), "cccccc");
  EXPECT_EQ(Row(3, 1, 6), "      ");
  console.MoveCursor(3, 1);
  // Replaces the high half of 0x1E and keeps the foreground E.
  console.SetBackground(4);
  EXPECT_EQ(console.TextAttribute(), 0x4E);
  console.ClearToLineEnd();
  EXPECT_EQ(Row(1, 1, 6), "cc    ");
  EXPECT_EQ(Attr(1, 3), 0x4E);
  EXPECT_EQ(Attr(1, 7), 7);
  EXPECT_EQ(console.CursorColumn(), 3);
  console.ClearWindow();
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(Attr(2, 6), 0x4E);
}

TEST_F(ConsoleTest, IntegersAreDecimal) {
  console.WriteInt(-32768);
  // 40000 is beyond a signed 16-bit integer and must not wrap to a negative number.
  console.WriteInt(40000);
  EXPECT_EQ(Row(1, 1, 11), "-3276840000");
}

TEST_F(ConsoleTest, KeysArriveAsTheTerminalGivesThem) {
  for (const RawKey k : {RawKey::Extended(59), RawKey::Char('x'), RawKey::Break()}) {
    terminal.Push(k);
    EXPECT_EQ(console.ReadRawKey(), k);
  }
}

TEST_F(ConsoleTest, ScreenIsPresentedBeforeEveryKeyWaitAndTone) {
  terminal.Push(RawKey::Char('a'));
  console.WriteText("Q");
  console.ReadRawKey();
  // The Q reached the terminal through the key read alone, with no separate call to present it.
  EXPECT_EQ(terminal.presented().cells[0][0].ch, 'Q');
  console.WriteText("R");
  console.Tone(440, 120);
  EXPECT_EQ(terminal.presented().cells[0][1].ch, 'R');
  console.Tone(18, 120);  // too low to sound
  EXPECT_EQ(terminal.tones(), (std::vector<ToneRecord>{{440, 120}}));
}

TEST_F(ConsoleTest, TextModeClearsEverything) {
  console.SetWindow(3, 3, 5, 5);
  console.SetTextAttribute(0x4F);
  console.WriteText("x");
  console.SetCursorShape(false);
  console.SetTextMode();
  EXPECT_EQ(Row(3, 3, 1), " ");
  EXPECT_EQ(Attr(3, 3), 7);
  EXPECT_EQ(console.WindowWidth(), 80);
  EXPECT_EQ(console.WindowHeight(), 25);
  EXPECT_TRUE(console.screen().underline_cursor);
}

}  // namespace
}  // namespace kiv
