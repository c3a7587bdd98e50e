#pragma once
// The console: the program's own 80x25 screen of code page 437 cells, with a
// current output window, a window-relative cursor and a text attribute. It
// talks to the platform only through the Terminal seam: the screen is
// presented before every key wait and before every tone.

#include <cstdint>
#include <string_view>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace kiv {

class Console {
 public:
  explicit Console(Terminal& terminal);

  // 80x25 colour, screen cleared, window = whole screen, attribute 7.
  void SetTextMode();
  // Inclusive screen coordinates; an empty or off-screen rectangle is
  // ignored. Cursor to the window's top-left.
  void SetWindow(int x1, int y1, int x2, int y2);
  void ClearWindow();
  void ClearToLineEnd();
  void DeleteLine();
  // Window-relative; a position outside the window is ignored.
  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursor_x_ - win_x1_ + 1; }
  int CursorRow() const { return cursor_y_ - win_y1_ + 1; }
  int CursorScreenRow() const { return cursor_y_; }
  int WindowWidth() const { return win_x2_ - win_x1_ + 1; }
  int WindowHeight() const { return win_y2_ - win_y1_ + 1; }

  std::uint8_t TextAttribute() const { return attr_; }
  void SetTextAttribute(std::uint8_t attr) { attr_ = attr; }
  // Sets the background bits 4-6 and keeps the rest.
  void SetBackground(std::uint8_t colour) {
    attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4));
  }
  void SetCursorShape(bool insert) { screen_.underline_cursor = insert; }

  // Writes bytes at the cursor. Codes 7, 8, 10 and 13 act; every other byte
  // is drawn as its glyph.
  void WriteText(std::string_view text);
  void WriteChar(std::uint8_t c);
  void WriteInt(long long value);
  void WriteNewLine() { WriteText("\r\n"); }
  void WriteLine(std::string_view text) {
    WriteText(text);
    WriteNewLine();
  }

  // Presents the screen and waits for the terminal's next key, as the
  // terminal gives it (keys.h makes it the program's Key).
  RawKey ReadRawKey();
  // Speaker tone; 18 Hz or less is silent.
  void Tone(unsigned hz, unsigned ms);

  const ScreenImage& screen() const { return screen_; }
  // Makes the terminal show the screen as it stands.
  void Present();

 private:
  void LineFeed();
  void ScrollUp();
  void BlankRow(int y, int from_x, int to_x);

  Terminal& terminal_;
  ScreenImage screen_;
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kScreenColumns, win_y2_ = kScreenRows;
  int cursor_x_ = 1, cursor_y_ = 1;  // absolute screen coordinates
  std::uint8_t attr_ = 7;
};

}  // namespace kiv
