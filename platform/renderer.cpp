/*
 * Builds escape sequences by remembering what the terminal already shows. Render walks the cells
 * row by row, and for each one to be drawn moves the cursor, sets the pen and adds the glyph, all
 * into one buffer. The move, pen and shape steps compare what is wanted with the remembered state,
 * add the difference and update that state. The result therefore has to reach the terminal whole
 * and in order, or memory and screen differ until Invalidate. SizeNotice works outside this state,
 * so drawing a screen after it needs Invalidate first.
 */
#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace kiv {

namespace {

constexpr std::string_view kCsi = "\x1b[";

void AppendNumber(int n, std::string& out) {
  out += std::to_string(n);
}

// "CSI n X", leaving out n when it is the default 1.
std::string CsiWithCount(int n, char final) {
  std::string s(kCsi);
  if (n != 1) AppendNumber(n, s);
  s += final;
  return s;
}

// Both numbers default to 1, so trailing ones are left out: (1,1) gives "CSI H", (5,1) "CSI 5H",
// but (1,5) needs "CSI 1;5H".
std::string CursorPosition(int row, int column) {
  std::string s(kCsi);
  if (row != 1 || column != 1) {
    AppendNumber(row, s);
    if (column != 1) {
      s += ';';
      AppendNumber(column, s);
    }
  }
  s += 'H';
  return s;
}

// PC colours count blue, green, red from bit 0; ANSI counts red first.
int AnsiColour(int pc) {
  // Swaps bits 0 and 2 and keeps bit 1: PC blue 1 becomes 4, PC brown 6 becomes 3.
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void AppendParameter(int value, std::string& parameters) {
  if (!parameters.empty()) parameters += ';';
  AppendNumber(value, parameters);
}

// Tries the 240 fixed entries and keeps the least squared RGB distance, the earlier entry on a
// tie. 0xAA5500 is (170,85,0); levels 3, 1 and 0 give (175,95,0) at distance 125, so entry 16 +
// 108 + 6 = 130.
constexpr int NearestPalette256(int pc) {
  // The cube's six levels per channel and the grey ramp's 24 steps, as
  // xterm defines them and the other terminals copy.
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const std::uint32_t rgb = kPcPalette[pc];
  const std::array<int, 3> want = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                   static_cast<int>(rgb & 0xFF)};
  const auto distance = [&want](int r, int g, int b) {
    return (r - want[0]) * (r - want[0]) + (g - want[1]) * (g - want[1]) +
           (b - want[2]) * (b - want[2]);
  };
  int best = 16;
  int best_distance = distance(0, 0, 0);
  const auto consider = [&](int index, int d) {
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  };
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b)
        consider(16 + 36 * r + 6 * g + b, distance(kLevels[r], kLevels[g], kLevels[b]));
    }
  }
  // Greys often lie closer here than in the cube: 0xAAAAAA is 12 away from step 16 (168, entry
  // 248) but 75 from the cube's 175.
  for (int step = 0; step < 24; ++step) {
    const int grey = 8 + 10 * step;
    consider(232 + step, distance(grey, grey, grey));
  }
  return best;
}

// Worked out once, by the compiler.
constexpr std::array<int, 16> kPalette256 = [] {
  std::array<int, 16> table{};
  for (int pc = 0; pc < 16; ++pc) table[pc] = NearestPalette256(pc);
  return table;
}();

// "38;5;n" or "48;5;n".
void AppendFixedColour(int select, int pc, std::string& parameters) {
  AppendParameter(select, parameters);
  AppendParameter(5, parameters);
  AppendParameter(Palette256Colour(pc), parameters);
}

// "38;2;r;g;b" or "48;2;r;g;b".
void AppendDirectColour(int select, int pc, std::string& parameters) {
  const std::uint32_t rgb = kPcPalette[pc];
  AppendParameter(select, parameters);
  AppendParameter(2, parameters);
  for (int shift : {16, 8, 0}) AppendParameter(static_cast<int>((rgb >> shift) & 0xFF), parameters);
}

}  // namespace

int Palette256Colour(int pc) {
  return kPalette256[pc & 15];
}

MonochromeLook MonochromeLookOf(int attr) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  MonochromeLook look;
  look.reverse = bg == 4;
  look.underline = bg == 3 || bg == 5;
  // Red, light green, light red, yellow and white. Attribute 0x4F, white on red, thus becomes bold
  // and reverse.
  look.bold = fg == 4 || fg == 10 || fg == 12 || fg == 14 || fg == 15;
  return look;
}

void ScreenRenderer::Invalidate() {
  last_.reset();
  pen_ = -1;
  row_ = 0;
  column_ = 0;
  underline_.reset();
}

const std::string& ScreenRenderer::Render(const ScreenImage& image) {
  out_.clear();
  const bool full = !last_;
  if (full) {
    // Reset first so that the clear uses the terminal's own background;
    // a larger terminal shows nothing but the screen at its top left.
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    // The reset leaves the terminal's default colours, which no attribute stands for, so the pen
    // stays unknown and the first SetPen states everything.
    pen_ = -1;
    row_ = 1;
    column_ = 1;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell cell = image.cells[r][c];
      // Testing full first also keeps an empty last_ from being read.
      if (!full && cell == last_->cells[r][c]) continue;
      MoveTo(r + 1, c + 1, image);
      SetPen(cell.attr);
      out_ += Cp437Utf8(cell.ch);
      // With automatic wrap off the cursor stays in the last column; where
      // exactly is a terminal's choice, so it counts as unknown there.
      column_ = c + 1 < kScreenColumns ? c + 2 : 0;
    }
  }
  SetShape(image.underline_cursor);
  // Comes after the cells because drawing them moves the cursor. Clamping keeps an image's
  // position on the screen: column 81 becomes 80.
  MoveTo(std::clamp(image.cursor_row, 1, kScreenRows),
         std::clamp(image.cursor_column, 1, kScreenColumns), image);
  last_ = image;
  return out_;
}

// Starts from the absolute move, which works from anywhere, and replaces it only with something
// shorter that the known position allows. From column 10 to 12 in row 5, "CSI 5;12H" takes 7
// bytes, "CSI 12G" 5, "CSI 2C" 4, and rewriting two ASCII cells 2.
void ScreenRenderer::MoveTo(int row, int column, const ScreenImage& image) {
  if (row == row_ && column == column_) return;
  std::string best = CursorPosition(row, column);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row == row_) {
    consider(CsiWithCount(column, 'G'));
    if (column == 1) consider("\r");
    if (column_ != 0 && column > column_) {
      consider(CsiWithCount(column - column_, 'C'));
      // Writing the cells in between again can be shorter than a move; they
      // show this image's cells already, in the pen's colours or not at all.
      std::string again;
      bool usable = true;
      for (int c = column_; c < column && usable; ++c) {
        const Cell& cell = image.cells[row - 1][c - 1];
        again += Cp437Utf8(cell.ch);
        usable = cell.attr == pen_ && again.size() < best.size();
      }
      if (usable) consider(std::move(again));
    }
    if (column_ != 0 && column < column_) consider(CsiWithCount(column_ - column, 'D'));
  } else if (row_ != 0) {
    // Works with an unknown column too, since the carriage return sets it. The line feed starts
    // from row 24 at the lowest, so it cannot scroll a terminal that fits the screen.
    if (column == 1 && row == row_ + 1) consider("\r\n");
    // An unknown column_ is 0 and matches no target, so vertical moves are used only when the
    // column is certain.
    if (column == column_) {
      consider(CsiWithCount(row, 'd'));
      consider(row > row_ ? CsiWithCount(row - row_, 'B') : CsiWithCount(row_ - row, 'A'));
    }
  }
  out_ += best;
  row_ = row;
  column_ = column;
}

void ScreenRenderer::SetPen(int attr) {
  if (attr == pen_) return;
  std::string parameters;
  // Resetting first gives an unknown pen a defined base, on which both helpers below rely.
  if (pen_ < 0) parameters = "0";
  if (traits_.colours == ColourMode::kNone) {
    SetMonochromePen(attr, parameters);
  } else {
    SetColourPen(attr, parameters);
  }
  // Attributes can differ yet look alike, for example in bit 7 alone; then nothing is sent, but
  // pen_ still takes the new value, which MoveTo compares with cells.
  if (!parameters.empty()) {
    out_ += kCsi;
    out_ += parameters;
    out_ += 'm';
  }
  pen_ = attr;
}

void ScreenRenderer::SetColourPen(int attr, std::string& parameters) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  const bool known = pen_ >= 0;
  // With pen_ at -1 these bits read as 15 and 7, so the old values count only when known is true.
  const int old_fg = pen_ & 15;
  const int old_bg = (pen_ >> 4) & 7;
  const bool fg_changed = !known || fg != old_fg;
  const bool bg_changed = !known || bg != old_bg;
  if (traits_.colours == ColourMode::kPalette256) {
    if (fg_changed) AppendFixedColour(38, fg, parameters);
    if (bg_changed) AppendFixedColour(48, bg, parameters);
    return;
  }
  if (traits_.colours == ColourMode::kDirect) {
    if (fg_changed) AppendDirectColour(38, fg, parameters);
    if (bg_changed) AppendDirectColour(48, bg, parameters);
    return;
  }
  if (traits_.colours == ColourMode::kSixteen) {
    // Light red 12 gives 90 + 1 = 91, plain red 4 gives 31.
    if (fg_changed) AppendParameter((fg < 8 ? 30 : 90) + AnsiColour(fg & 7), parameters);
  } else {
    // Bold stands for brightness, apart from the hue: going from 12 to 4 sends only 22, from 7 to
    // 15 only 1. An unknown pen needs no 22, as the leading 0 has cleared bold.
    const bool bold = fg >= 8;
    if (bold && (!known || old_fg < 8)) AppendParameter(1, parameters);
    if (!bold && known && old_fg >= 8) AppendParameter(22, parameters);
    if (!known || (fg & 7) != (old_fg & 7)) AppendParameter(30 + AnsiColour(fg & 7), parameters);
  }
  if (bg_changed) AppendParameter(40 + AnsiColour(bg), parameters);
}

void ScreenRenderer::SetMonochromePen(int attr, std::string& parameters) {
  const MonochromeLook look = MonochromeLookOf(attr);
  // An unknown pen compares with the plain look, which SetPen's leading 0 produces. From 0x07 to
  // 0x4F this sends "1;7".
  const MonochromeLook old = pen_ >= 0 ? MonochromeLookOf(pen_) : MonochromeLook{};
  const auto set = [&parameters](bool now, bool before, int on, int off) {
    if (now != before) AppendParameter(now ? on : off, parameters);
  };
  set(look.bold, old.bold, 1, 22);
  set(look.underline, old.underline, 4, 24);
  set(look.reverse, old.reverse, 7, 27);
}

void ScreenRenderer::SetShape(bool underline) {
  // An empty underline_ equals neither value, so the shape is sent the first time and after
  // Invalidate.
  if (underline_ == underline) return;
  if (traits_.linux_console) {
    out_ += underline ? "\x1b[?2c" : "\x1b[?6c";
  } else {
    out_ += underline ? "\x1b[4 q" : "\x1b[2 q";  // steady, as the PC's cursor
  }
  underline_ = underline;
}

std::string SizeNotice(int columns, int rows) {
  // The terminal's own words, so UTF-8 rather than code page 437; every
  // character is one column wide.
  const std::array<std::string, 2> lines = {
      "KIV braucht ein Terminal von mindestens 80\xC3\x97"
      "25 Zeichen.",
      "Dieses hat " + std::to_string(columns) + "\xC3\x97" + std::to_string(rows) +
          ". Bitte das Fenster vergr\xC3\xB6\xC3\x9F"
          "ern.",
  };
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  // With 24 rows the lines go to rows 12 and 13; with one row top is 1 and the second line is
  // dropped.
  const int top = std::max(1, (rows - static_cast<int>(lines.size())) / 2 + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = top + static_cast<int>(i);
    if (row > rows) break;
    // Cut to the width, counting characters rather than bytes.
    std::string_view text = lines[i];
    int width = 0;
    std::size_t end = 0;
    while (end < text.size() && width < columns) {
      // Takes the lead byte, then its continuation bytes, so the cut cannot split a character.
      ++end;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      ++width;
    }
    text = text.substr(0, end);
    out += CursorPosition(row, std::max(1, (columns - width) / 2 + 1));
    out += text;
  }
  return out;
}

}  // namespace kiv
