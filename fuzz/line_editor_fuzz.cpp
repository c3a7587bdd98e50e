// Random keys into the line editor, under random settings, options, windows
// and initial texts. After every key: the text stays within its room and
// holds no refused code, the cursor stays within the text and, while the
// edit goes on, on the field where the next character goes; nothing is
// drawn outside the active window; the accepted characters and the standing
// settings are as they were, but for the learner's own switches (insert
// mode, and upper case where the input leaves it standing), the dialogs
// inside (F7) included. Esc gives back the entry text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/program_exit.h"
#include "platform/posix_file_system.h"
#include "platform/scripted_terminal.h"
#include "tui/console.h"
#include "tui/field_editor.h"
#include "tui/number_input.h"
#include "tui/toolkit.h"

namespace {

using namespace kiv;

struct Rect {
  int x1, y1, x2, y2;
};

constexpr Rect kWindows[] = {
    {1, 1, 80, 25},    // the whole screen
    {2, 6, 48, 23},    // inside the work window
    {51, 15, 79, 23},  // inside the message window
    {30, 10, 34, 11},  // a tiny one
};

constexpr std::string_view kEscapeTable = "#c=\x87 #C=\x80 #n=\xA4 # =\xFA #e=\x89 ##=\x9B";

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
  bool More() const { return at < size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::uint8_t flags = in.Next();
  const std::uint8_t length = in.Next();
  const std::uint8_t start = in.Next();
  const std::uint8_t place = in.Next();
  const std::uint8_t room = in.Next();

  ScriptedTerminal terminal;
  Console console(terminal);
  Toolkit tk;
  tk.break_exits = true;
  ToolkitDefaults(tk);
  PosixFileSystem files;
  Tui ui{console, tk, files};

  EditorSettings& ed = tk.editor;
  EditLineOptions options;
  ed.replace_initial_text = (flags & 1) != 0;
  if ((flags & 2) != 0) {
    tk.allowed_chars.reset();
    for (int c = 32; c <= 255; ++c) tk.allowed_chars.set(static_cast<std::size_t>(c));
  }
  if ((flags & 4) != 0) ed.escape_table = kEscapeTable;
  if ((flags & 8) != 0) {
    options.upper_case_input = (room & 1) != 0;
  } else {
    ed.upper_case_input = (room & 2) != 0;
  }
  ed.insert_mode = (flags & 16) == 0;
  if ((flags & 32) != 0) options.refused.set(9).set(13).set(26);
  if ((flags & 64) != 0) options.max_length = room;
  if ((flags & 128) != 0) options.help = "Hilfe";
  const CharSet allowed = tk.allowed_chars;

  // Everything outside the window is marked so that any write there shows.
  console.SetTextAttribute(0x5A);
  for (int i = 0; i < 80 * 25 - 1; ++i) console.WriteChar('Z');
  const Rect w = kWindows[place & 3];
  console.SetWindow(w.x1, w.y1, w.x2, w.y2);
  console.SetTextAttribute(0x17);
  console.ClearWindow();
  const int width = w.x2 - w.x1 + 1, height = w.y2 - w.y1 + 1;
  console.MoveCursor(1 + (place >> 2) % width, 1 + (place >> 4) % height);
  if ((place & 64) != 0) options.column = 1 + (place >> 2) % (width + 2);
  if ((place & 128) != 0) options.replace_initial_text = (flags & 1) == 0;
  const ScreenImage outside = console.screen();
  const EditorSettings settings = ed;

  Text255 text;
  for (int i = 0; i < length; ++i) {
    std::uint8_t c = static_cast<std::uint8_t>(in.Next() | 1);
    if (options.refused.test(c)) c = 'x';
    text += static_cast<char>(c);
  }
  const Text255 entry = text;
  const std::size_t limit =
      std::max<std::size_t>(entry.size(), std::min(255, std::max(0, options.max_length)));

  while (in.More()) {
    const std::uint8_t b = in.Next();
    terminal.Push(b == 0 ? RawKey::Extended(in.Next()) : RawKey::Char(b));
  }

  FieldEditor editor(ui, text, static_cast<std::int8_t>(start), options, ReadCharCode);
  auto check_text = [&] {
    text = editor.result().text;
    Check(text.size() <= limit, "text longer than its room");
    for (std::size_t i = 0; i < text.size(); ++i)
      Check(!options.refused.test(text.byte(i)), "refused code in the text");
    const int p = editor.cursor();
    Check(p >= 1 && p <= static_cast<int>(text.size()) + 1, "cursor outside the text");
    const ScreenImage& now = console.screen();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (x < w.x1 || x > w.x2 || y < w.y1 || y > w.y2)
          Check(now.cells[y - 1][x - 1] == outside.cells[y - 1][x - 1], "drawn outside the window");
  };
  try {
    bool going = true;
    while (going) {
      going = editor.Step();
      check_text();
      Check(tk.allowed_chars == allowed, "accepted set not restored");
      Check(ed.field_column == settings.field_column && ed.field_row == settings.field_row &&
                ed.field_width == settings.field_width &&
                ed.replace_initial_text == settings.replace_initial_text &&
                ed.escape_table == settings.escape_table,
            "standing settings changed");
      if (options.upper_case_input)
        Check(ed.upper_case_input == settings.upper_case_input, "upper-case switch carried over");
      if (!ed.insert_mode && !text.empty())
        Check(editor.cursor() <= static_cast<int>(text.size()), "overwrite cursor behind the text");
      if (going) {
        Check(console.CursorRow() == editor.field_row(), "cursor off the field row");
        const int column = editor.field_column() + editor.cursor() - editor.scroll() - 1;
        Check(console.CursorColumn() == column, "cursor not where the next character goes");
        Check(column >= editor.field_column() &&
                  column <= editor.field_column() + editor.field_width(),
              "cursor outside the field");
      }
    }
    if (editor.result().cancelled) Check(text == entry, "Esc did not give back the entry text");
    Check(console.screen().underline_cursor && console.TextAttribute() == tk.colours.normal,
          "cursor shape or attribute not back to normal");
  } catch (const ProgramExit& e) {
    Check(e.code == kScriptExhausted || e.code == 0 || e.code == 255, "unexpected program end");
    check_text();
  }
  return 0;
}
