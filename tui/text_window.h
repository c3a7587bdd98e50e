#pragma once
// The records of the fixed framed windows: rectangle, title, remembered
// cursor, three colours and frame style. The toolkit keeps them; the window
// functions (windows.h) draw them.

#include <cstdint>
#include <string>

namespace kiv {

struct TextWindow {
  std::string title;  // at most 78 characters
  std::uint8_t x1, y1, x2, y2;
  std::uint8_t cursor_x = 1, cursor_y = 1;
  std::uint8_t normal, highlight, accent;
  std::uint8_t frame_style;  // 0 single, 1 double, 2 blank margin, 3 none
};

struct Windows {
  TextWindow work{"", 1, 5, 49, 24, 1, 1, 0x71, 0x7F, 0x3F, 0};
  TextWindow menu{" Was tun? ", 50, 14, 80, 24, 1, 1, 0x21, 0x2F, 0x4F, 1};
  TextWindow card{" Karten ", 1, 5, 49, 24, 1, 1, 0x71, 0x74, 0x34, 1};
  TextWindow stats{" Statistik ", 50, 1, 80, 13, 1, 1, 0x19, 0x1E, 0x1F, 1};
  TextWindow message{" Meldung ", 50, 14, 80, 24, 1, 1, 0x4E, 0x4F, 0x5F, 1};
  TextWindow banner{"", 1, 1, 49, 4, 1, 1, 0x19, 0x1E, 0x1F, 1};
};

}  // namespace kiv
