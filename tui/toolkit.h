#pragma once
// The toolkit's settings and the bundle of console, settings and file
// services that every dialog works on. One Program owns one Tui.

#include <array>
#include <cstdint>
#include <string>

#include "base/char_set.h"
#include "base/text255.h"
#include "tui/console.h"
#include "tui/keys.h"
#include "tui/windows.h"

namespace kiv {

class FileSystem;

struct Colours {
  std::uint8_t normal = 7;
  std::uint8_t prompt = 2;
  std::uint8_t highlight = 10;
  std::uint8_t accent = 47;
  std::uint8_t error = 79;
};

struct EditorSettings {
  int field_column = 1;  // negative: the cursor's column when editing starts
  int field_row = -1;    // negative: the cursor's row when editing starts
  int field_width = 79;
  bool insert_mode = true;
  bool upper_case_input = false;
  bool replace_initial_text = true;
  Text255 escape_table;
  Text255 help_text;
  std::array<Text255, 3> recall_slots;
  // Editing keys that EditLine takes besides the accepted characters.
  CharSet edit_keys;
  // Codes that the caller's text must not hold (a card line would not read
  // back); typing one is refused like a character that cannot be placed.
  // Default: none.
  CharSet forbidden;
  // Room for the caller's text, at most 255: a character that would make the
  // text longer is placed as in a full text (the last character drops, and
  // one typed behind the limit is refused). Default: 255.
  //
  // Whoever sets forbidden or max_length restores both to their defaults
  // (RestoreEditLimits) before returning, so no later input inherits them.
  int max_length = 255;
};

// Back to no forbidden codes and the full 255 characters.
void RestoreEditLimits(EditorSettings& editor);

struct NumberSettings {
  int number_min = -1;
  int number_max = -2;
  int last_io_error = 0;
};

struct Toolkit {
  Colours colours;
  Windows windows;
  CharSet allowed_chars;
  std::array<CharSet, 8> allowed_stack;
  int allowed_depth = 0;
  bool cancelled = false;
  int answer_column = 55;
  bool break_exits = false;
  EditorSettings editor;
  NumberSettings number;
};

struct Tui {
  Console& console;
  Toolkit& tk;
  FileSystem& files;
};

// Every toolkit setting to its default; clears Cancelled.
void ToolkitDefaults(Toolkit& tk);

inline KeyCode ReadKey(Tui& ui) {
  return ReadKeyCode(ui.console, ui.tk.break_exits);
}

}  // namespace kiv
