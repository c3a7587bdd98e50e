#pragma once
// Fixed framed windows. Each record carries its rectangle, title, remembered
// cursor, three colours and frame style; activating one makes (part of) its
// rectangle the console's output window and its colours the toolkit's.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

struct Tui;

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

// Frame characters by style (code page 437): top-left, horizontal, top-right,
// vertical, bottom-left, bottom-right.
inline constexpr std::array<std::string_view, 4> kFrameSet = {
    "\xDA\xC4\xBF\xB3\xC0\xD9", "\xC9\xCD\xBB\xBA\xC8\xBC", "*-*|**", "*-*|**"};
inline constexpr std::array<char, 4> kFrameSide = {'\xB3', '\xBA', '|', '|'};
inline constexpr std::array<std::string_view, 4> kDividerEnds = {"\xC3\xB4", "\xC7\xB6", "++",
                                                                 "++"};
inline constexpr char kDividerLine = '\xC4';

void ActivateWindow(Tui& ui, TextWindow& w, int dx1, int dy1, int dx2, int dy2);
void OpenWindow(Tui& ui, TextWindow& w);
void SaveCursor(Tui& ui, TextWindow& w);
void CloseWindow(Tui& ui, TextWindow& w);
void WriteFramedLine(Tui& ui, std::string_view text, TextWindow& w);
void DrawDivider(Tui& ui, int row, TextWindow& w);
// A divider on the row the cursor stands on, whatever part of the window is
// active.
void DrawDividerAtCursor(Tui& ui, TextWindow& w);
// Sets a title, cut to 78 characters.
void SetTitle(TextWindow& w, std::string_view title);

}  // namespace kiv
