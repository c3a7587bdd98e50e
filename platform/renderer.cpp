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
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void AppendParameter(int value, std::string& parameters) {
  if (!parameters.empty()) parameters += ';';
  AppendNumber(value, parameters);
}

}  // namespace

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
    pen_ = -1;
    row_ = 1;
    column_ = 1;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell cell = image.cells[r][c];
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
  MoveTo(std::clamp(image.cursor_row, 1, kScreenRows),
         std::clamp(image.cursor_column, 1, kScreenColumns), image);
  last_ = image;
  return out_;
}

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
    if (column == 1 && row == row_ + 1) consider("\r\n");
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
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  const bool known = pen_ >= 0;
  const int old_fg = pen_ & 15;
  const int old_bg = (pen_ >> 4) & 7;
  std::string parameters;
  if (!known) parameters = "0";
  if (traits_.sixteen_colours) {
    if (!known || fg != old_fg)
      AppendParameter((fg < 8 ? 30 : 90) + AnsiColour(fg & 7), parameters);
  } else {
    const bool bold = fg >= 8;
    if (bold && (!known || old_fg < 8)) AppendParameter(1, parameters);
    if (!bold && known && old_fg >= 8) AppendParameter(22, parameters);
    if (!known || (fg & 7) != (old_fg & 7)) AppendParameter(30 + AnsiColour(fg & 7), parameters);
  }
  if (!known || bg != old_bg) AppendParameter(40 + AnsiColour(bg), parameters);
  if (!parameters.empty()) {
    out_ += kCsi;
    out_ += parameters;
    out_ += 'm';
  }
  pen_ = attr;
}

void ScreenRenderer::SetShape(bool underline) {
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
  const int top = std::max(1, (rows - static_cast<int>(lines.size())) / 2 + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = top + static_cast<int>(i);
    if (row > rows) break;
    // Cut to the width, counting characters rather than bytes.
    std::string_view text = lines[i];
    int width = 0;
    std::size_t end = 0;
    while (end < text.size() && width < columns) {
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
