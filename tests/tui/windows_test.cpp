/*
 * Draws windows on an 80 by 25 text screen held by a test session and reads back characters,
 * attributes and cursor positions. Text, Attr and Cursor use screen coordinates, while the
 * console's own cursor calls count from the active window's interior, so many tests check both.
 * Opening or activating a window also directs later console output into its interior and changes
 * the toolkit's colours.
 */
#include "tui/windows.h"

#include <gtest/gtest.h>

#include "tests/support/toolkit_session.h"

namespace kiv {
namespace {

using test::ToolkitSession;

std::string Repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(WindowsTest, OpeningTheMenuDrawsFrameTitleAndClearedInterior) {
  ToolkitSession s;
  s.console().SetTextAttribute(0x4F);
  // 80 * 25 - 1 = 1999 characters fill all cells but the last, so anything the window overwrites
  // or spares can be told apart.
  s.console().WriteText(Repeat("x", 80 * 25 - 1));  // the last cell would scroll
  OpenWindow(s.ui(), s.tk().windows.menu);
  EXPECT_EQ(s.Text(14, 50, 31),
            "\xC9" + Repeat("\xCD", 8) + " Was tun? " + Repeat("\xCD", 11) + "\xBB");
  // The frame is 31 columns wide and the title 10, so it starts at frame column (30 - 10) div 2 =
  // 10, which is screen column 49 + 10 = 59.
  EXPECT_EQ(s.Text(14, 59, 10), " Was tun? ");
  for (int row = 15; row <= 23; ++row) {
    EXPECT_EQ(s.Text(row, 50, 31), "\xBA" + Repeat(" ", 29) + "\xBA") << row;
    EXPECT_EQ(s.Attr(row, 51), 0x21);
  }
  EXPECT_EQ(s.Text(24, 50, 31), "\xC8" + Repeat("\xCD", 29) + "\xBC");
  EXPECT_EQ(s.Attr(24, 80), 0x21);
  // Only 30 columns are compared because the cell in column 80 was never written.
  EXPECT_EQ(s.Text(25, 50, 30), Repeat("x", 30));  // the row below is untouched
  EXPECT_EQ(s.Text(13, 49, 1), "x");
  EXPECT_EQ(s.console().CursorColumn(), 1);
  EXPECT_EQ(s.Cursor().column, 51);
  EXPECT_EQ(s.Cursor().row, 15);
}

TEST(WindowsTest, SingleFrameAndStylesWithoutFrame) {
  ToolkitSession s;
  TextWindow& w = s.tk().windows.work;
  SetTitle(w, " Optionen ");
  OpenWindow(s.ui(), w);
  EXPECT_EQ(s.Text(5, 1, 2), "\xDA\xC4");
  EXPECT_EQ(s.Text(5, 19, 10), " Optionen ");  // column (48 - 10) div 2 = 19
  EXPECT_EQ(s.Text(24, 49, 1), "\xD9");
  w.frame_style = 2;
  OpenWindow(s.ui(), w);
  EXPECT_EQ(s.Text(5, 1, 49), Repeat(" ", 49));
  EXPECT_EQ(s.Cursor().column, 2);  // the interior, inside a blank margin
  w.frame_style = 3;
  OpenWindow(s.ui(), w);
  EXPECT_EQ(s.Cursor().column, 1);
  EXPECT_EQ(s.Cursor().row, 5);
}

TEST(WindowsTest, WritingOnTheLastInteriorRowScrollsOnlyTheInterior) {
  ToolkitSession s;
  TextWindow& w = s.tk().windows.message;
  OpenWindow(s.ui(), w);
  // Nine interior rows take twelve line ends, so the text scrolls four times: the last eight lines
  // stay on rows 15 to 22 and row 23 is blank.
  for (int i = 0; i < 12; ++i) s.console().WriteText("line\r\n");
  EXPECT_EQ(s.Text(14, 50, 2), "\xC9\xCD");
  EXPECT_EQ(s.Text(24, 50, 1), "\xC8");
  EXPECT_EQ(s.Text(15, 50, 5), "\xBAline");
  EXPECT_EQ(s.Text(23, 50, 5), "\xBA    ");
}

TEST(WindowsTest, RememberedRowBelowTheAreaScrollsAndContinuesOnTheBottomRow) {
  ToolkitSession s;
  TextWindow& w = s.tk().windows.menu;  // 9 interior rows
  OpenWindow(s.ui(), w);
  s.console().MoveCursor(1, 9);
  s.console().WriteText("last");
  // Both remembered values lie outside the interior of 29 by 9. Row 10 is one too far, so the
  // content scrolls up once, "last" moves from screen row 23 to 22, and the row becomes 9; column
  // 40 is cut to 29.
  w.cursor_x = 40;
  w.cursor_y = 10;
  ActivateWindow(s.ui(), w, 1, 1, -1, -1);
  EXPECT_EQ(w.cursor_y, 9);
  EXPECT_EQ(w.cursor_x, 29);
  EXPECT_EQ(s.Text(22, 51, 4), "last");
  EXPECT_EQ(s.Text(23, 51, 4), "    ");
  EXPECT_EQ(s.console().CursorColumn(), 1);
  EXPECT_EQ(s.console().CursorRow(), 9);
}

TEST(WindowsTest, DividerFramedLineAndClose) {
  ToolkitSession s;
  TextWindow& w = s.tk().windows.stats;
  OpenWindow(s.ui(), w);
  ActivateWindow(s.ui(), w, 0, 1, 0, 0);
  // The text is exactly 29 characters, the interior's width. The literal is split before the "e"
  // because a hex escape would otherwise take that letter as another digit.
  WriteFramedLine(s.ui(),
                  "Stapel  Gr\x94\xE1"
                  "e  gewu\xE1t  n.gew.",
                  w);
  EXPECT_EQ(s.Text(2, 50, 31),
            "\xBAStapel  Gr\x94\xE1"
            "e  gewu\xE1t  n.gew.\xBA");
  EXPECT_EQ(s.console().CursorColumn(), 1);  // interior, row after the line
  EXPECT_EQ(s.console().CursorRow(), 2);
  // Interior row 2 is screen row 3; the divider also replaces the frame cells at both ends, and
  // the cursor goes on to the row below.
  DrawDivider(s.ui(), 2, w);
  EXPECT_EQ(s.Text(3, 50, 31), "\xC7" + Repeat("\xC4", 29) + "\xB6");
  EXPECT_EQ(s.Cursor().column, 51);
  EXPECT_EQ(s.Cursor().row, 4);
  CloseWindow(s.ui(), s.tk().windows.card);
  // The upper four bits of an attribute hold the background, so 0 means black whatever the text
  // colour.
  for (int row = 5; row <= 24; ++row) EXPECT_EQ(s.Attr(row, 1) & 0xF0, 0) << row;
}

TEST(WindowsTest, ActivatingSetsTheToolkitColours) {
  ToolkitSession s;
  EXPECT_EQ(s.tk().colours.normal, 7);
  ActivateWindow(s.ui(), s.tk().windows.card, 0, 0, 0, 0);
  const Colours& c = s.tk().colours;
  EXPECT_EQ(c.normal, 0x71);
  EXPECT_EQ(c.prompt, 0x71);
  EXPECT_EQ(c.highlight, 0x74);
  EXPECT_EQ(c.accent, 0x34);
  // Activation takes the other four colours from the window, but the error colour is still the
  // toolkit default.
  EXPECT_EQ(c.error, 79);
  EXPECT_EQ(s.console().TextAttribute(), 0x71);
}

}  // namespace
}  // namespace kiv
