#pragma once
// One edit field: the keys, modes and drawing of the line editor. It edits a
// copy of the caller's text, of at most 255 characters, in a one-row field
// until Enter or Esc, with insert and overwrite modes, an untouched initial
// text that the first typed character replaces, upper-case input, two-key
// special characters, a help text (F1) and three recall slots. The character
// by its code (F7) is asked for through a collaborator, because that code is
// typed in an edit field itself: line_editor.h gives every input the number
// input for it.
//
// The field: it starts at the field column and row of the options (or the
// cursor's), clamped into the active window. It shows at most the field
// width of characters, and never more than fit between its first column and
// the window's right edge less one cell: that last cell is kept for the
// cursor behind the end of the text, and no character is ever written into
// the window's last column, where the console would wrap to the next row
// (and scroll on the bottom row). In the 80-column screen this is the full
// width of 79; in narrower windows the field is narrower, and a longer text
// scrolls inside it. A field that starts on the window's last column has no
// room to show text: the cursor then stays on that cell.
//
// Scrolling: the cursor always stays inside the field. When it comes within
// four cells of an edge behind which more text is hidden, the text scrolls
// by as much as the cursor moved, so stepping is smooth and jumps (Home, End,
// typing at the end) show the start or the end of the text.
//
// Keys and characters: the editing keys are extended keys, and Backspace,
// Enter and Esc. Whatever else arrives is a character, which is typed if the
// accepted characters hold it and refused otherwise, never taken for the
// editing key of the same code.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/char_set.h"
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

// What one input asks of the editor. A value left unset is the standing
// setting (Toolkit::editor). Every member has an initialiser, so that a
// designated initialiser may name only what the input needs.
struct EditLineOptions {
  std::optional<int> column{};  // window column of the field; negative: the cursor's
  std::optional<int> row{};     // window row of the field; negative: the cursor's
  std::optional<int> width{};   // characters shown at most
  // While the text is untouched it is shown in the accent colour and the
  // first typed character (in insert mode) replaces it.
  std::optional<bool> replace_initial_text{};
  // Typed letters a-z arrive as capitals. F9 switches it: for this input
  // only where it is given here, else for the following inputs too.
  std::optional<bool> upper_case_input{};
  // Room for the text, at most 255: a character that would make it longer is
  // placed as in a full text (the last character drops, and one typed behind
  // the limit is refused).
  int max_length = static_cast<int>(Text255::kCapacity);
  // Codes the text must not hold; such a character is refused.
  CharSet refused{};
  // Shown by F1; without one F1 says that there is no help.
  Text255 help{};
};

struct EditResult {
  Text255 text;            // as edited; after Esc as it was given
  bool cancelled = false;  // ended with Esc
};

// Asks for the code of a character (F7); nothing when the learner gave up
// with Esc.
using CodeReader = std::optional<std::uint8_t> (*)(Tui& ui);

// One edit, step by step; EditField runs it to its end. Exposed so that
// tests and the fuzzer can watch the cursor and the untouched state.
class FieldEditor {
 public:
  // Draws the field; start is the cursor position (1-based), brought into
  // range. Without a code reader F7 is refused.
  FieldEditor(Tui& ui, const Text255& text, int start, const EditLineOptions& options,
              CodeReader read_code);
  FieldEditor(const FieldEditor&) = delete;
  FieldEditor& operator=(const FieldEditor&) = delete;

  // Reads one key and acts on it. False once Enter or Esc has ended the
  // edit; the cursor is then the underline and the attribute the normal one.
  bool Step();

  EditResult result() const { return {text_, cancelled_}; }
  int cursor() const { return pos_; }     // 1-based position in the text
  int scroll() const { return offset_; }  // characters hidden left of the field
  bool untouched() const { return untouched_; }
  int field_column() const { return x_; }
  int field_row() const { return y_; }
  int field_width() const { return width_; }  // characters shown at most

 private:
  struct Snapshot {
    Text255 text;
    bool untouched;
    int pos;
  };

  bool Accepts(Key k) const;
  void Handle(Key k);
  void Act(Key k);
  void ActOnExtended(KeyCode k);
  void Backspace();
  void Delete();
  void Type(KeyCode c);
  void Put(KeyCode c, const Snapshot& before);
  Key Escape(KeyCode c);
  bool ReplaceIfUntouched();
  void CodeEntry();
  void Help();
  void Recall(int step);
  void Redraw();
  void Place(int p);
  int ScrollFor(int p) const;
  void EndUntouched();

  Tui& ui_;
  const CodeReader read_code_;
  const Text255 entry_;
  Text255 text_;
  const Text255 help_;
  const CharSet refused_;
  const int max_length_;
  const bool replace_;
  const bool upper_is_standing_;  // F9 switches the standing setting too
  bool upper_;
  int x_ = 1, y_ = 1, width_ = 0;
  int pos_ = 1;
  int offset_ = 0;
  int recall_ = 0;
  bool untouched_ = true;
  bool cancelled_ = false;
  bool done_ = false;
};

// Edits a copy of text until Enter (accepted) or Esc (the text as it was
// given). The cursor stays on the field row; the caller usually writes a new
// line next.
EditResult EditField(Tui& ui, const Text255& text, int start, const EditLineOptions& options,
                     CodeReader read_code);

// The prompt with its edit field (PromptEdit in line_editor.h), the code
// entry left to read_code.
EditResult PromptField(Tui& ui, std::string_view prompt, const Text255& text, std::string_view help,
                       CodeReader read_code);

}  // namespace kiv
