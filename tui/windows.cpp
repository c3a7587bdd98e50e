/*
 * Draws framed text windows and switches the console's output area between a window's whole
 * rectangle, the rows below its title and its interior. ActivateWindow does each switch and puts
 * the cursor where the window last stored it, counted from the top left of the new area.
 * SaveCursor therefore has to run before a switch if later output is to go on from the same place.
 * OpenWindow resets that position, so it comes before any other drawing.
 */
#include "tui/windows.h"

#include <array>

#include "tui/toolkit.h"

namespace kiv {

namespace {
// Frame characters by style (code page 437): top-left, horizontal, top-right,
// vertical, bottom-left, bottom-right.
constexpr std::array<std::string_view, 4> kFrameSet = {
    "\xDA\xC4\xBF\xB3\xC0\xD9", "\xC9\xCD\xBB\xBA\xC8\xBC", "*-*|**", "*-*|**"};
constexpr std::array<char, 4> kFrameSide = {'\xB3', '\xBA', '|', '|'};
constexpr std::array<std::string_view, 4> kDividerEnds = {"\xC3\xB4", "\xC7\xB6", "++", "++"};
constexpr char kDividerLine = '\xC4';
}  // namespace

void SetTitle(TextWindow& w, std::string_view title) {
  w.title = title.substr(0, 78);
}

void ActivateWindow(Tui& ui, TextWindow& w, int dx1, int dy1, int dx2, int dy2) {
  Colours& c = ui.tk.colours;
  c.normal = w.normal;
  c.highlight = w.highlight;
  c.accent = w.accent;
  c.prompt = w.normal;
  Console& con = ui.console;
  const int x1 = w.x1 + dx1, y1 = w.y1 + dy1, x2 = w.x2 + dx2, y2 = w.y2 + dy2;
  con.SetWindow(x1, y1, x2, y2);
  con.SetTextAttribute(w.normal);
  const int width = x2 - x1 + 1;
  const int height = y2 - y1 + 1;
  // The position may come from a wider area: column 40 becomes 38 in one 38 wide.
  if (w.cursor_x > width) w.cursor_x = static_cast<std::uint8_t>(width);
  if (w.cursor_y <= height) {
    con.MoveCursor(w.cursor_x, w.cursor_y);
  } else {
    // A stored row below the area, say 21 of 20, becomes the last row, and the newline then starts
    // a fresh line instead of writing over the old text.
    w.cursor_y = static_cast<std::uint8_t>(height);
    con.MoveCursor(w.cursor_x, height);
    con.WriteNewLine();
  }
}

void OpenWindow(Tui& ui, TextWindow& w) {
  Console& con = ui.console;
  w.cursor_x = 1, w.cursor_y = 1;
  ActivateWindow(ui, w, 0, 0, 0, 0);
  con.ClearWindow();
  if (w.frame_style == 3) return;
  // One row more than the window has, so that the bottom right corner piece wraps into it and does
  // not scroll the frame.
  ActivateWindow(ui, w, 0, 0, 0, 1);
  if (w.frame_style <= 1) {
    const std::string_view s = kFrameSet[w.frame_style];
    const int inner = w.x2 - w.x1 - 1;
    const int height = w.y2 - w.y1 + 1;
    con.MoveCursor(1, 1);
    con.WriteChar(static_cast<std::uint8_t>(s[0]));
    for (int i = 0; i < inner; ++i) con.WriteChar(static_cast<std::uint8_t>(s[1]));
    con.WriteChar(static_cast<std::uint8_t>(s[2]));
    // Side pieces, in the area without the top row so that the right piece
    // of the last side row wraps without scrolling.
    ActivateWindow(ui, w, 0, 1, 0, 0);
    for (int row = 1; row <= height - 2; ++row) {
      con.MoveCursor(1, row);
      con.WriteChar(static_cast<std::uint8_t>(s[3]));
      con.MoveCursor(w.x2 - w.x1 + 1, row);
      con.WriteChar(static_cast<std::uint8_t>(s[3]));
    }
    ActivateWindow(ui, w, 0, 0, 0, 1);
    con.MoveCursor(1, height);
    con.WriteChar(static_cast<std::uint8_t>(s[4]));
    for (int i = 0; i < inner; ++i) con.WriteChar(static_cast<std::uint8_t>(s[1]));
    con.WriteChar(static_cast<std::uint8_t>(s[5]));
    con.MoveCursor((w.x2 - w.x1 - static_cast<int>(w.title.size())) / 2, 1);
    con.WriteText(w.title);
  }
  // The stored position is still 1, 1, since drawing the frame never saved the cursor: text starts
  // at the top left.
  ActivateWindow(ui, w, 1, 1, -1, -1);
}

void SaveCursor(Tui& ui, TextWindow& w) {
  w.cursor_x = static_cast<std::uint8_t>(ui.console.CursorColumn());
  w.cursor_y = static_cast<std::uint8_t>(ui.console.CursorRow());
}

void CloseWindow(Tui& ui, TextWindow& w) {
  ActivateWindow(ui, w, 0, 0, 0, 0);
  ui.console.SetBackground(0);
  ui.console.ClearWindow();
}

void WriteFramedLine(Tui& ui, std::string_view text, TextWindow& w) {
  SaveCursor(ui, w);
  // Row 1 is the same screen row here as in the interior, so the stored row holds for both. The
  // text has to be x2 - x1 - 1 characters long for the right piece to land on the frame.
  ActivateWindow(ui, w, 0, 1, 0, 0);
  const char side = kFrameSide[w.frame_style & 3];
  ui.console.WriteChar(static_cast<std::uint8_t>(side));
  ui.console.WriteText(text);
  ui.console.WriteChar(static_cast<std::uint8_t>(side));
  SaveCursor(ui, w);
  ActivateWindow(ui, w, 1, 1, -1, -1);
}

void DrawDivider(Tui& ui, int row, TextWindow& w) {
  Console& con = ui.console;
  ActivateWindow(ui, w, 0, 1, 0, 0);
  con.MoveCursor(1, row);
  const std::string_view ends = kDividerEnds[w.frame_style & 3];
  con.WriteChar(static_cast<std::uint8_t>(ends[0]));
  for (int i = 0; i < w.x2 - w.x1 - 1; ++i) con.WriteChar(static_cast<std::uint8_t>(kDividerLine));
  con.WriteChar(static_cast<std::uint8_t>(ends[1]));
  // The divider fills its row, so this stores the start of the next one.
  SaveCursor(ui, w);
  ActivateWindow(ui, w, 1, 1, -1, -1);
}

// With y1 at 5 and the cursor on screen row 8 the row is 3, counted from screen row 6.
void DrawDividerAtCursor(Tui& ui, TextWindow& w) {
  // The divider's rows are numbered from the row below the top frame line.
  DrawDivider(ui, ui.console.CursorScreenRow() - w.y1, w);
}

}  // namespace kiv
