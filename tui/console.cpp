/*
 * Draws into a screen image in memory, which reaches the terminal only through Present. Text
 * passes through WriteChar one byte at a time and wraps and scrolls inside the current window. The
 * cursor is kept in absolute coordinates from 1, while cells count from 0. Blanked cells take the
 * current attribute, so the colour must be set before clearing.
 */
#include "tui/console.h"

#include <string>

namespace kiv {

Console::Console(Terminal& terminal) : terminal_(terminal) {}

// Window and attribute come first, because ClearWindow blanks by both and homes the cursor.
void Console::SetTextMode() {
  win_x1_ = 1, win_y1_ = 1, win_x2_ = kScreenColumns, win_y2_ = kScreenRows;
  attr_ = 7;
  ClearWindow();
  screen_.underline_cursor = true;
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  win_x1_ = x1, win_y1_ = y1, win_x2_ = x2, win_y2_ = y2;
  cursor_x_ = x1, cursor_y_ = y1;
}

void Console::BlankRow(int y, int from_x, int to_x) {
  for (int x = from_x; x <= to_x; ++x) screen_.cells[y - 1][x - 1] = Cell{' ', attr_};
}

void Console::ClearWindow() {
  for (int y = win_y1_; y <= win_y2_; ++y) BlankRow(y, win_x1_, win_x2_);
  cursor_x_ = win_x1_, cursor_y_ = win_y1_;
}

void Console::ClearToLineEnd() {
  BlankRow(cursor_y_, cursor_x_, win_x2_);
}

// Moves up only the window's columns; on the last row it just blanks. The cursor stays.
void Console::DeleteLine() {
  for (int y = cursor_y_; y < win_y2_; ++y)
    for (int x = win_x1_; x <= win_x2_; ++x) screen_.cells[y - 1][x - 1] = screen_.cells[y][x - 1];
  BlankRow(win_y2_, win_x1_, win_x2_);
}

void Console::MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > WindowWidth() || row > WindowHeight()) return;
  cursor_x_ = win_x1_ + column - 1;
  cursor_y_ = win_y1_ + row - 1;
}

// DeleteLine works at the cursor, so the cursor visits the top row for the call.
void Console::ScrollUp() {
  const int keep = cursor_y_;
  cursor_y_ = win_y1_;
  DeleteLine();
  cursor_y_ = keep;
}

void Console::LineFeed() {
  if (cursor_y_ < win_y2_) {
    ++cursor_y_;
  } else {
    ScrollUp();
  }
}

void Console::WriteChar(std::uint8_t c) {
  switch (c) {
    case 7:
      Tone(800, 120);
      return;
    case 8:
      if (cursor_x_ > win_x1_) --cursor_x_;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      cursor_x_ = win_x1_;
      return;
    default:
      break;
  }
  screen_.cells[cursor_y_ - 1][cursor_x_ - 1] = Cell{c, attr_};
  // The wrap happens at once, not at the next character: writing the window's bottom right cell
  // already scrolls it.
  if (cursor_x_ < win_x2_) {
    ++cursor_x_;
  } else {
    cursor_x_ = win_x1_;
    LineFeed();
  }
}

void Console::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::WriteInt(long long value) {
  WriteText(std::to_string(value));
}

void Console::Present() {
  screen_.cursor_column = cursor_x_;
  screen_.cursor_row = cursor_y_;
  terminal_.Present(screen_);
}

RawKey Console::ReadRawKey() {
  Present();
  return terminal_.ReadKey();
}

void Console::Tone(unsigned hz, unsigned ms) {
  if (hz <= 18) return;
  Present();
  terminal_.Tone(hz, ms);
}

}  // namespace kiv
