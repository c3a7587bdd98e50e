#pragma once
// A learner at the scripted terminal: queue what they type, run a piece of
// the program, then look at what they see (rows, attributes, cursor, tones)
// and how it ended.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "base/program_exit.h"
#include "platform/scripted_terminal.h"
#include "tests/support/faulty_file_system.h"

namespace kiv::test {

// Named keys as the terminal delivers them.
namespace keys {
inline constexpr RawKey kEnter = RawKey::Char(13);
inline constexpr RawKey kEsc = RawKey::Char(27);
inline constexpr RawKey kBackspace = RawKey::Char(8);
inline constexpr RawKey kCtrlC = RawKey::Char(3);
inline constexpr RawKey kBreak = RawKey::Break();
inline constexpr RawKey F(int n) {
  return RawKey::Extended(static_cast<std::uint8_t>(n <= 10 ? 58 + n : 122 + n));
}
inline constexpr RawKey kShiftF3 = RawKey::Extended(86);
inline constexpr RawKey kShiftF10 = RawKey::Extended(93);
inline constexpr RawKey kHome = RawKey::Extended(71);
inline constexpr RawKey kUp = RawKey::Extended(72);
inline constexpr RawKey kLeft = RawKey::Extended(75);
inline constexpr RawKey kRight = RawKey::Extended(77);
inline constexpr RawKey kEnd = RawKey::Extended(79);
inline constexpr RawKey kDown = RawKey::Extended(80);
inline constexpr RawKey kIns = RawKey::Extended(82);
inline constexpr RawKey kDel = RawKey::Extended(83);
inline constexpr RawKey kCtrlLeft = RawKey::Extended(115);
inline constexpr RawKey kCtrlRight = RawKey::Extended(116);
}  // namespace keys

class Session {
 public:
  Session() : program(terminal, files) {}

  // Queues code page 437 characters, one key each.
  Session& Type(std::string_view chars) {
    for (char c : chars) terminal.Push(RawKey::Char(static_cast<std::uint8_t>(c)));
    return *this;
  }
  Session& Press(RawKey key) {
    terminal.Push(key);
    return *this;
  }
  Session& Press(std::initializer_list<RawKey> keys) {
    for (RawKey k : keys) terminal.Push(k);
    return *this;
  }

  // Runs `step`; gives the exit status it ended with, or kReturned when it
  // came back normally.
  static constexpr int kReturned = -1;
  int Run(const std::function<void()>& step) {
    try {
      step();
    } catch (const ProgramExit& e) {
      report = e.report;
      return e.code;
    }
    return kReturned;
  }

  // What the screen shows: row and column are 1-based screen coordinates.
  std::string Row(int row) const { return Text(row, 1, kScreenColumns); }
  std::string Text(int row, int column, int length) const {
    std::string s;
    for (int x = column; x < column + length && x <= kScreenColumns; ++x)
      s += static_cast<char>(Screen().cells[row - 1][x - 1].ch);
    return s;
  }
  std::uint8_t Attr(int row, int column) const { return Screen().cells[row - 1][column - 1].attr; }
  const ScreenImage& Screen() const { return program.console.screen(); }
  // The cursor in 1-based screen coordinates, and whether it is the
  // underline (insert) shape.
  struct CursorState {
    int column, row;
    bool underline;
  };
  CursorState Cursor() {
    program.console.Present();
    const ScreenImage& s = terminal.presented();
    return {s.cursor_column, s.cursor_row, s.underline_cursor};
  }
  std::vector<unsigned> Tones() const {
    std::vector<unsigned> hz;
    for (const ToneRecord& t : terminal.tones()) hz.push_back(t.hz);
    return hz;
  }

  // The toolkit as the initialisation leaves it before start-up: every
  // default set, Ctrl-C ending the run.
  Session& WithToolkitDefaults() {
    program.toolkit.break_exits = true;
    ToolkitDefaults(program.toolkit);
    return *this;
  }

  Console& console() { return program.console; }
  Toolkit& tk() { return program.toolkit; }
  Tui& ui() { return program.ui; }

  ScriptedTerminal terminal;
  FaultyFileSystem files;  // without faults until a test asks for some
  Program program;
  std::string report;
};

}  // namespace kiv::test
