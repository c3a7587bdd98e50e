#pragma once
// The toolkit's settings and the bundle of console, settings and file
// services that every dialog works on. One Program owns one Tui.

#include <array>
#include <cstdint>

#include "base/char_set.h"
#include "base/text255.h"
#include "tui/console.h"
#include "tui/keys.h"
#include "tui/text_window.h"

namespace kiv {

class FileSystem;

struct Colours {
  std::uint8_t normal = 7;
  std::uint8_t prompt = 2;
  std::uint8_t highlight = 10;
  std::uint8_t accent = 47;
  std::uint8_t error = 79;
};

// The line editor's standing settings. An input takes the field and the
// upper-case and replace switches from here unless it gives its own
// (EditLineOptions); insert mode and upper-case input, which the learner switches
// while editing, carry over to the following inputs.
struct EditorSettings {
  int field_column = 1;  // negative: the cursor's column when editing starts
  int field_row = -1;    // negative: the cursor's row when editing starts
  int field_width = 79;
  bool insert_mode = true;
  bool upper_case_input = false;
  bool replace_initial_text = true;
  Text255 escape_table;
  std::array<Text255, 3> recall_slots;
};

struct Toolkit {
  Colours colours;
  Windows windows;
  // The codes that prompts and text inputs take as answers or characters.
  CharSet allowed_chars;
  int answer_column = 55;
  bool break_exits = false;
  EditorSettings editor;
};

struct Tui {
  Console& console;
  Toolkit& tk;
  FileSystem& files;
};

// Every toolkit setting to its default.
void ToolkitDefaults(Toolkit& tk);

inline Key ReadKey(Tui& ui) {
  return ReadKeyCode(ui.console, ui.tk.break_exits);
}

// Gives the accepted characters another set for as long as it lives; the
// previous set comes back however the scope ends, the program's end (an
// exception) included.
class AllowedCharsScope {
 public:
  AllowedCharsScope(Toolkit& tk, const CharSet& allowed) : tk_(tk), previous_(tk.allowed_chars) {
    tk.allowed_chars = allowed;
  }
  ~AllowedCharsScope() { tk_.allowed_chars = previous_; }
  AllowedCharsScope(const AllowedCharsScope&) = delete;
  AllowedCharsScope& operator=(const AllowedCharsScope&) = delete;

 private:
  Toolkit& tk_;
  const CharSet previous_;
};

}  // namespace kiv
