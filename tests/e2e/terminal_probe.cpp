// A small program on the real terminal for the tmux tests: it shows a framed
// screen in known colours and, for every key, the PC key it received, so
// the terminal layer can be watched without the whole program. Ctrl-C and
// the NUL key end it with status 0, the break key with 255, like the
// program; "t" sounds a tone, "i" switches the cursor shape.

#include <cstdio>
#include <memory>
#include <string>

#include "base/program_exit.h"
#include "platform/posix_terminal.h"
#include "platform/screen.h"

namespace {

void Write(kiv::ScreenImage& image, int row, int column, const std::string& text,
           std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kiv::kScreenColumns;
       ++i) {
    image.cells[row - 1][column - 1 + i] = {static_cast<std::uint8_t>(text[i]), attr};
  }
}

std::string Describe(kiv::RawKey key) {
  switch (key.kind) {
    case kiv::RawKey::Kind::kChar:
      return "char " + std::to_string(key.code);
    case kiv::RawKey::Kind::kExtended:
      return "scan " + std::to_string(key.code);
    case kiv::RawKey::Kind::kBreak:
      return "break";
  }
  return "?";
}

[[noreturn]] void Run(kiv::Terminal& terminal) {
  kiv::ScreenImage image;
  // A double frame, bright yellow on blue, with a title in white on red.
  for (int c = 1; c <= kiv::kScreenColumns; ++c) {
    image.cells[0][c - 1] = {0xCD, 0x1E};
    image.cells[kiv::kScreenRows - 1][c - 1] = {0xCD, 0x1E};
  }
  for (int r = 1; r <= kiv::kScreenRows; ++r) {
    image.cells[r - 1][0] = {0xBA, 0x1E};
    image.cells[r - 1][kiv::kScreenColumns - 1] = {0xBA, 0x1E};
  }
  image.cells[0][0] = {0xC9, 0x1E};
  image.cells[0][79] = {0xBB, 0x1E};
  image.cells[24][0] = {0xC8, 0x1E};
  image.cells[24][79] = {0xBC, 0x1E};
  Write(image, 1, 3, " Terminalprobe ", 0x4F);
  int count = 0;
  std::string last = "-";
  for (;;) {
    Write(image, 3, 3, "Taste " + std::to_string(count) + ": " + last + "          ", 0x07);
    image.cursor_column = 3;
    image.cursor_row = 5;
    terminal.Present(image);
    const kiv::RawKey key = terminal.ReadKey();
    if (key == kiv::RawKey::Char(3) || key == kiv::RawKey::Extended(3)) kiv::ExitProgram(0);
    if (key.kind == kiv::RawKey::Kind::kBreak) kiv::ExitProgram(255);
    if (key == kiv::RawKey::Char('t')) terminal.Tone(440, 120);
    if (key == kiv::RawKey::Char('i')) image.underline_cursor = !image.underline_cursor;
    ++count;
    last = Describe(key);
  }
}

}  // namespace

int main() {
  std::string error;
  std::unique_ptr<kiv::Terminal> terminal = kiv::OpenPosixTerminal(&error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 1;
  }
  kiv::ProgramExit end{0, {}};
  try {
    Run(*terminal);
  } catch (const kiv::ProgramExit& e) {
    end = e;
  }
  terminal.reset();
  return end.code;
}
