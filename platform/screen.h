#pragma once
// The program's own screen: 80x25 code page 437 cells with PC attribute bytes
// (bits 0-3 foreground, 4-6 background). This image is the truth that the
// terminal layer copies to the real terminal.

#include <array>
#include <cstdint>

namespace kiv {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenImage {
  // cells[row][column], both 0-based.
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
  int cursor_column = 1;  // 1-based screen coordinates
  int cursor_row = 1;
  bool underline_cursor = true;  // insert mode shape; false = block
};

}  // namespace kiv
