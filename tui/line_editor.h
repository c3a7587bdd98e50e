#pragma once
// The line editor: the one text input of the program. It edits a caller's
// text of at most 255 characters in place, in a one-row field, until Enter or
// Esc, with insert and overwrite modes, an untouched initial text that the
// first typed character replaces, upper-case input, two-key special
// characters, a character by its code (F7), a help text (F1) and three
// recall slots. Its settings are ui.tk.editor.
//
// The field: it starts at the field column and row of the settings (or the
// cursor's), clamped into the active window. It shows at most FieldWidth
// characters, and never more than fit between its first column and the
// window's right edge less one cell: that last cell is kept for the cursor
// behind the end of the text, and no character is ever written into the
// window's last column, where the console would wrap to the next row (and
// scroll on the bottom row). In the 80-column screen this is the full
// FieldWidth of 79; in narrower windows the field is narrower, and a longer
// text scrolls inside it. A field that starts on the window's last column
// has no room to show text: the cursor then stays on that cell.
//
// Scrolling: the cursor always stays inside the field. When it comes within
// four cells of an edge behind which more text is hidden, the text scrolls
// by as much as the cursor moved, so stepping is smooth and jumps (Home, End,
// typing at the end) show the start or the end of the text.

#include <cstdint>
#include <string_view>

#include "base/text255.h"
#include "tui/keys.h"
#include "tui/toolkit.h"

namespace kiv {

// The text as the field shows it: the codes that the console would act on
// (7, 8, 13, 27, 127) become the shaded block 177, a line feed the pilcrow 20.
std::uint8_t DisplayChar(std::uint8_t c);
Text255 DisplayForm(std::string_view text);
// Writes text of any length in its display form.
void WriteDisplayForm(Console& console, std::string_view text);

// One call of the editor, step by step; EditLine runs it to its end. Exposed
// so that tests and the fuzzer can watch the cursor and the untouched state.
class LineEditor {
 public:
  // Clears Cancelled and draws the field; start is the cursor position
  // (1-based), brought into range.
  LineEditor(Tui& ui, Text255& text, int start);
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads one key and acts on it. False once Enter or Esc has ended the
  // edit; the cursor is then the underline and the attribute the normal one.
  bool Step();

  int cursor() const { return pos_; }     // 1-based position in the text
  int scroll() const { return offset_; }  // characters hidden left of the field
  bool untouched() const { return untouched_; }
  int field_column() const { return x_; }
  int field_row() const { return y_; }
  int field_width() const { return width_; }  // characters shown at most

 private:
  void Act(KeyCode k);
  void Type(KeyCode c);
  KeyCode Escape(KeyCode c);
  bool ReplaceIfUntouched();
  void CodeEntry();
  void Help();
  void Recall(int step);
  void Redraw();
  void Place(int p);
  int ScrollFor(int p) const;
  void EndUntouched();

  Tui& ui_;
  Text255& text_;
  const Text255 entry_;
  int x_ = 1, y_ = 1, width_ = 0;
  int pos_ = 1;
  int offset_ = 0;
  int recall_ = 0;
  bool untouched_ = true;
  bool done_ = false;
};

// Edits text in place until Enter (accepted) or Esc (the text as it was,
// Cancelled set). The cursor stays on the field row; the caller usually
// writes a new line next.
void EditLine(Tui& ui, Text255& text, int start);

}  // namespace kiv
