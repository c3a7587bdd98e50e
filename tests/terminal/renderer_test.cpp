/*
 * Checks the renderer by feeding its bytes to a terminal emulator and comparing what that shows
 * with the screen image. Expected works out the look of an attribute in a colour mode, ShownAt
 * reads the look of an emulated cell, and ExpectShows compares the two over the whole screen
 * together with the cursor. A renderer sends only what differs from its previous image, so each
 * result of Render must reach the same emulator, in order. Some tests also look at the bytes
 * themselves, for their length or their colour codes.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_profile.h"
#include "sgr.h"
#include "tui/text_window.h"
#include "tui/toolkit.h"
#include "vterm_emulator.h"

namespace kiv {
namespace {

using test::VtermEmulator;

// The ANSI palette index of each PC colour 0-7 (black, blue, green, cyan,
// red, magenta, brown, light grey).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The fixed 256-colour entries nearest to the PC colours 0-15: cube entries,
// light grey and dark grey from the grey ramp.
constexpr int kPalette256OfPc[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                     240, 63, 83, 87, 203, 207, 227, 231};

// What a cell shows: colours as palette indices (bold lifting 0-7 to 8-15)
// or 0x1000000 + RGB, -1 for the terminal's default; and the attributes
// that stand in for colours.
struct Shown {
  // The defaults describe a plain cell, so a default Shown serves as the expectation for text
  // without any accent.
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest prints a Shown through this operator when an EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "fg " << s.fg << " bg " << s.bg << (s.bold ? " bold" : "")
            << (s.underline ? " underline" : "") << (s.reverse ? " reverse" : "");
}

// Row and column are 0-based here, unlike the cursor of a ScreenImage.
Shown ShownAt(const VtermEmulator& vt, int row, int column) {
  const VTermScreenCell cell = vt.CellAt(row, column);
  Shown s;
  s.fg = vt.ShownForeground(row, column);
  s.bg = vt.Background(row, column);
  // An RGB colour replaces the palette index read above. The offset 0x1000000 keeps the two apart:
  // RGB black would otherwise equal palette index 0.
  if (const int rgb = VtermEmulator::Rgb(cell.fg); rgb >= 0) s.fg = 0x1000000 + rgb;
  if (const int rgb = VtermEmulator::Rgb(cell.bg); rgb >= 0) s.bg = 0x1000000 + rgb;
  s.bold = cell.attrs.bold != 0;
  s.underline = cell.attrs.underline != 0;
  s.reverse = cell.attrs.reverse != 0;
  return s;
}

// What a cell of the attribute must show in the colour mode. Bold carries
// the brightness in the eight-colour form and is not compared there.
Shown Expected(std::uint8_t attr, ColourMode mode) {
  // The low four bits are the foreground, the next three the background: 0x4E is colour 14 on
  // colour 4. The top bit is masked out.
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  Shown s;
  switch (mode) {
    case ColourMode::kNone:
      // Both colours stay at -1 here, so a stray colour fails the comparison. Attribute 0x4E gives
      // bold from its foreground 14 and reverse from its background 4.
      s.bold = fg == 4 || fg == 10 || fg == 12 || fg == 14 || fg == 15;
      s.underline = bg == 3 || bg == 5;
      s.reverse = bg == 4;
      break;
    case ColourMode::kEight:
    case ColourMode::kSixteen:
      // Foreground 12 has the base colour 4, which is ANSI 1, and the bright half adds 8, giving
      // 9. Backgrounds reach only 7 and need no such step.
      s.fg = kAnsiOfPc[fg & 7] + (fg >= 8 ? 8 : 0);
      s.bg = kAnsiOfPc[bg];
      break;
    case ColourMode::kPalette256:
      s.fg = kPalette256OfPc[fg];
      s.bg = kPalette256OfPc[bg];
      break;
    case ColourMode::kDirect:
      s.fg = 0x1000000 + static_cast<int>(kPcPalette[fg]);
      s.bg = 0x1000000 + static_cast<int>(kPcPalette[bg]);
      break;
  }
  return s;
}

// Compares what the emulator shows with the image: every cell's glyph and
// look, the cursor's place and (unless `shape` is false: libvterm does not
// know the Linux console's sequence) its shape.
void ExpectShows(const VtermEmulator& vt, const ScreenImage& image, ColourMode mode,
                 const std::string& where, bool shape = true) {
  // Every differing cell is counted but only the first three are described, so a shifted screen
  // does not bury the log under 2000 messages.
  int wrong = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell cell = image.cells[r][c];
      Shown shown = ShownAt(vt, r, c);
      // Expected leaves bold unset in this mode. A missing bold is still noticed, because the
      // foreground index would then stay below 8.
      if (mode == ColourMode::kEight) shown.bold = false;
      const Shown expected = Expected(cell.attr, mode);
      const bool same = vt.CharAt(r, c) == Cp437ToUnicode(cell.ch) && shown == expected;
      if (!same && ++wrong <= 3) {
        ADD_FAILURE() << where << ": cell row " << r + 1 << " column " << c + 1 << " shows U+"
                      << std::hex << static_cast<unsigned>(vt.CharAt(r, c)) << std::dec << " "
                      << shown << ", image has byte " << int(cell.ch) << " attr " << int(cell.attr)
                      << ": " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << where;
  // The image counts the cursor from 1, the emulator from 0.
  EXPECT_EQ(vt.Cursor().row, image.cursor_row - 1) << where;
  EXPECT_EQ(vt.Cursor().col, image.cursor_column - 1) << where;
  if (!shape) return;
  EXPECT_EQ(vt.cursor_shape, image.underline_cursor ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                    : VTERM_PROP_CURSORSHAPE_BLOCK)
      << where;
  EXPECT_FALSE(vt.cursor_blink) << where;
}

// Every byte in every colour, the control range included.
ScreenImage EveryByteAndColour() {
  ScreenImage image;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      // The byte changes with each cell and the attribute with every third, so the renderer meets
      // both runs of one colour and changes within a row. Cell 400, for example, holds byte 144
      // with attribute 133 % 128 = 5. The 2000 cells are enough for all 256 bytes and all 128
      // attributes to occur.
      const int i = r * kScreenColumns + c;
      image.cells[r][c] = {static_cast<std::uint8_t>(i % 256),
                           static_cast<std::uint8_t>((i / 3) % 128)};
    }
  }
  // The cursor rests on the last cell of the screen, the place where a terminal may be holding
  // back a line wrap after drawing.
  image.cursor_column = 80;
  image.cursor_row = 25;
  return image;
}

// A screen like the program's: framed windows in their colours.
ScreenImage Framed() {
  ScreenImage image;
  // Corners are given in 1-based screen coordinates and belong to the frame. The order of the
  // tests matters: a corner cell is first taken for an edge and then overwritten by its own glyph.
  const auto frame = [&image](int x1, int y1, int x2, int y2, std::uint8_t attr) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        std::uint8_t ch = ' ';
        if (y == y1 || y == y2) ch = 0xCD;
        if (x == x1 || x == x2) ch = 0xBA;
        if (y == y1 && x == x1) ch = 0xC9;
        if (y == y1 && x == x2) ch = 0xBB;
        if (y == y2 && x == x1) ch = 0xC8;
        if (y == y2 && x == x2) ch = 0xBC;
        image.cells[y - 1][x - 1] = {ch, attr};
      }
    }
  };
  frame(1, 1, 49, 4, 0x1E);
  frame(1, 5, 49, 24, 0x17);
  frame(50, 1, 80, 13, 0x3F);
  frame(50, 14, 80, 24, 0x4E);
  const std::string banner = "KIV = Kivado";
  for (std::size_t i = 0; i < banner.size(); ++i) {
    // The indices are 0-based, so the text starts at row 2, column 4. It keeps the window's
    // background 1 and changes only the foreground, from 14 to 15.
    image.cells[1][3 + i] = {static_cast<std::uint8_t>(banner[i]), 0x1F};
  }
  image.cursor_column = 4;
  image.cursor_row = 7;
  return image;
}

struct Style {
  const char* name;
  ColourMode mode;
};

const Style kStyles[] = {
    {"16 colours", ColourMode::kSixteen},
    {"8 colours, bright as bold", ColourMode::kEight},
    {"fixed 256-colour palette", ColourMode::kPalette256},
    {"direct RGB", ColourMode::kDirect},
    {"no colour", ColourMode::kNone},
};

// The second trait selects the Linux console's cursor sequences; it is off because the emulator
// cannot interpret them.
RenderTraits Traits(ColourMode mode) {
  return {mode, false};
}

TEST(RendererTest, FirstScreenShowsEveryGlyphAndColour) {
  for (const Style& style : kStyles) {
    for (const ScreenImage& image : {EveryByteAndColour(), Framed()}) {
      // Emulator and renderer are new for each image, so both images are drawn as a first screen
      // and not as a change from the other.
      VtermEmulator vt(kScreenRows, kScreenColumns);
      ScreenRenderer renderer(Traits(style.mode));
      vt.Feed(renderer.Render(image));
      ExpectShows(vt, image, style.mode, style.name);
      // Card text is drawn, never obeyed: BEL, ESC, CR and the rest of the
      // control range are glyphs.
      EXPECT_EQ(vt.bells, 0);
      EXPECT_TRUE(vt.unknown.empty());
    }
  }
}

TEST(RendererTest, EveryTerminalTypeShowsTheSameCellsAndColours) {
  struct Case {
    // The values are given in the order TERM, NO_COLOR, KIV_COLORS; those left out stay null and
    // count as unset.
    TerminalEnvironment env;  // term nullptr: TERM unset
    ColourMode mode;
  };
  // The cases with a second or third value show that NO_COLOR and KIV_COLORS override what TERM
  // alone would choose: xterm-256color yields kPalette256, but kSixteen with KIV_COLORS=16.
  const Case cases[] = {
      {{"xterm"}, ColourMode::kEight},
      {{"xterm-256color"}, ColourMode::kPalette256},
      {{"screen"}, ColourMode::kEight},
      {{"screen-256color"}, ColourMode::kPalette256},
      {{"tmux-256color"}, ColourMode::kPalette256},
      {{"linux"}, ColourMode::kEight},
      {{"rxvt-unicode-256color"}, ColourMode::kPalette256},
      {{nullptr}, ColourMode::kEight},
      {{"xterm-256color", nullptr, "16"}, ColourMode::kSixteen},
      {{"xterm-256color", nullptr, "rgb"}, ColourMode::kDirect},
      {{"xterm-256color", "1"}, ColourMode::kNone},
      {{"linux", "1"}, ColourMode::kNone},
  };
  for (const Case& c : cases) {
    std::string where = c.env.term != nullptr ? c.env.term : "TERM unset";
    if (c.env.no_color != nullptr) where += ", NO_COLOR";
    if (c.env.kiv_colors != nullptr) where += std::string(", KIV_COLORS=") + c.env.kiv_colors;
    const TerminalProfile profile = ProfileForTerminal(c.env);
    EXPECT_EQ(profile.render.colours, c.mode) << where;
    EXPECT_TRUE(profile.cursor_addressing) << where;
    VtermEmulator vt(kScreenRows, kScreenColumns);
    vt.Feed(profile.enter);
    ScreenRenderer renderer(profile.render);
    ScreenImage image = EveryByteAndColour();
    vt.Feed(renderer.Render(image));
    ExpectShows(vt, image, c.mode, where, !profile.render.linux_console);
    // The same renderer goes on, so this image arrives as a change from the previous one. The
    // cursor shape changes with it.
    image = Framed();
    image.underline_cursor = false;
    vt.Feed(renderer.Render(image));
    ExpectShows(vt, image, c.mode, where + ", then framed", !profile.render.linux_console);
    EXPECT_EQ(vt.bells, 0) << where;
    vt.Feed(profile.leave);
    EXPECT_FALSE(vt.alternate_screen) << where;
  }
}

TEST(RendererTest, WithoutColourTheAccentsThatCarryMeaningStandOut) {
  const Windows windows;
  const Colours colours;
  ScreenImage image;
  // Takes 1-based positions, whereas ShownAt below counts from 0: the question written at row 6,
  // column 10 is looked up at 5, 9.
  const auto write = [&image](int row, int column, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
      image.cells[row - 1][column - 1 + i] = {static_cast<std::uint8_t>(text[i]), attr};
  };
  // The card with its question, an untouched initial text, the menu with a
  // key and the proposal, an error box and an error line.
  write(6, 3, "Frage: ", windows.card.normal);
  write(6, 10, "das Haus", windows.card.highlight);
  write(8, 3, "alt", windows.work.accent);
  write(15, 52, "Gib ", windows.menu.normal);
  write(15, 56, "E", windows.menu.accent);
  write(16, 52, "Return f\x81r: ", windows.menu.normal);
  write(16, 65, "1", windows.menu.accent);
  write(20, 52, "Datei fehlt", windows.message.normal);
  write(22, 52, "Fehler", colours.error);
  VtermEmulator vt(kScreenRows, kScreenColumns);
  ScreenRenderer renderer(Traits(ColourMode::kNone));
  const std::string bytes = renderer.Render(image);
  vt.Feed(bytes);
  ExpectShows(vt, image, ColourMode::kNone, "program's colours");
  // The bytes are examined as well because a code such as 39, the default foreground, would leave
  // the cells looking right and still be a colour code. Allowed are the reset, bold, underline,
  // reverse and the codes that end them.
  for (const std::vector<int>& sgr : test::Sgrs(bytes)) {
    for (const int p : sgr) {
      EXPECT_TRUE(p == 0 || p == 1 || p == 4 || p == 7 || p == 22 || p == 24 || p == 27)
          << "SGR " << p << " in " << testing::PrintToString(bytes);
    }
  }
  // These expectations are spelled out without Expected, so a mistake shared by its table and the
  // renderer would still show.
  const Shown plain;
  EXPECT_EQ(ShownAt(vt, 5, 2), plain);  // the card's own text
  EXPECT_TRUE(ShownAt(vt, 5, 9).bold);  // the question
  EXPECT_TRUE(ShownAt(vt, 7, 2).underline);
  EXPECT_EQ(ShownAt(vt, 14, 51), plain);
  EXPECT_TRUE(ShownAt(vt, 14, 55).reverse);  // the menu's key
  EXPECT_TRUE(ShownAt(vt, 15, 64).reverse);  // its proposal
  EXPECT_TRUE(ShownAt(vt, 19, 51).reverse);  // the box
  EXPECT_TRUE(ShownAt(vt, 21, 51).reverse);  // the error line
  EXPECT_EQ(ShownAt(vt, 0, 0), plain);       // an empty cell
}

TEST(RendererTest, ChangesFollowTheImageStepByStep) {
  for (const Style& style : kStyles) {
    // Fixed seed and plain modulo give the same steps with every standard library, which the
    // standard distributions do not promise. The generator starts afresh for each style. An added
    // or removed call of pick shifts all the steps after it.
    std::mt19937 random(7);
    const auto pick = [&random](int n) {
      return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    VtermEmulator vt(kScreenRows, kScreenColumns);
    ScreenRenderer renderer(Traits(style.mode));
    ScreenImage image = Framed();
    vt.Feed(renderer.Render(image));
    for (int step = 0; step < 400; ++step) {
      // Mostly a few cells (typing, a beep's refusal), now and then a
      // window filled anew or a row's run of text.
      const int kind = pick(10);
      if (kind < 6) {
        // Counting from pick(4) down to 0 changes one to four cells; the same cell may be hit
        // twice.
        for (int n = pick(4); n >= 0; --n) {
          image.cells[pick(kScreenRows)][pick(kScreenColumns)] = {
              static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(128))};
        }
      } else if (kind < 8) {
        const int row = pick(kScreenRows);
        const int from = pick(kScreenColumns);
        const auto attr = static_cast<std::uint8_t>(pick(128));
        // The limit is drawn anew on each pass, so the run stops at the first draw that does not
        // lie beyond c. The added 1 guarantees at least one cell, and std::min keeps the run
        // inside the row.
        for (int c = from; c < std::min(kScreenColumns, from + 1 + pick(30)); ++c) {
          image.cells[row][c] = {static_cast<std::uint8_t>(pick(256)), attr};
        }
      } else if (kind == 8) {
        const int x = pick(kScreenColumns), y = pick(kScreenRows);
        const auto attr = static_cast<std::uint8_t>(pick(128));
        // Without an added 1 the first limit can equal the start, and the step then leaves the
        // cells as they are. Kind 9 never touches cells, so such steps test a lone cursor change
        // or no change at all.
        for (int r = y; r < std::min(kScreenRows, y + pick(12)); ++r) {
          for (int c = x; c < std::min(kScreenColumns, x + pick(40)); ++c)
            image.cells[r][c] = {' ', attr};
        }
      }
      if (pick(3) == 0) {
        image.cursor_column = 1 + pick(kScreenColumns);
        image.cursor_row = 1 + pick(kScreenRows);
      }
      if (pick(8) == 0) image.underline_cursor = !image.underline_cursor;
      vt.Feed(renderer.Render(image));
      ExpectShows(vt, image, style.mode,
                  std::string(style.name) + ", step " + std::to_string(step));
      // Later steps build on the same screen, so a first difference would be reported again and
      // again.
      if (HasFailure()) return;
    }
  }
}

TEST(RendererTest, ATypedCharacterCostsTheCellAndNoMore) {
  VtermEmulator vt(kScreenRows, kScreenColumns);
  ScreenRenderer renderer(Traits(ColourMode::kSixteen));
  ScreenImage image = Framed();
  vt.Feed(renderer.Render(image));
  EXPECT_EQ(renderer.Render(image), "");  // nothing changed, nothing sent
  for (char c : std::string("Haus")) {
    // Typing starts at the cursor that Framed leaves in row 7, column 4, and ends with it in
    // column 8. The attribute differs from the window's 0x17, so the first letter also needs a
    // colour change.
    image.cells[image.cursor_row - 1][image.cursor_column - 1] = {static_cast<std::uint8_t>(c),
                                                                  0x1E};
    ++image.cursor_column;
    const std::string bytes = renderer.Render(image);
    // The bound leaves room for a cursor move, a colour and the character, but not for redrawing
    // the row's 80 cells.
    EXPECT_LT(bytes.size(), 40u) << testing::PrintToString(bytes);
    vt.Feed(bytes);
  }
  ExpectShows(vt, image, ColourMode::kSixteen, "after typing");
}

TEST(RendererTest, CursorShapeFollowsTheInsertMode) {
  VtermEmulator vt(kScreenRows, kScreenColumns);
  ScreenRenderer renderer(Traits(ColourMode::kSixteen));
  ScreenImage image;
  image.underline_cursor = false;
  vt.Feed(renderer.Render(image));
  EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  // No cell changes between the two renders, so the shape alone must make the renderer send
  // something.
  image.underline_cursor = true;
  vt.Feed(renderer.Render(image));
  EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_FALSE(vt.cursor_blink);
}

TEST(RendererTest, LinuxConsoleGetsItsOwnCursorShapes) {
  VtermEmulator vt(kScreenRows, kScreenColumns);
  ScreenRenderer renderer({ColourMode::kEight, true});
  ScreenImage image;
  vt.Feed(renderer.Render(image));
  image.underline_cursor = false;
  vt.Feed(renderer.Render(image));
  // libvterm does not know the console's "CSI ? n c"; it reports it.
  EXPECT_EQ(vt.unknown, (std::vector<std::string>{"CSI?2c", "CSI?6c"}));
}

TEST(RendererTest, LargerTerminalShowsTheScreenTopLeftAndNothingElse) {
  VtermEmulator vt(30, 100);
  // Filling all 3000 cells makes leftovers visible: the first render has to clear the terminal,
  // not just draw its own 80 by 25 cells.
  vt.Feed(std::string(30 * 100, 'x'));  // whatever was there before
  ScreenRenderer renderer(Traits(ColourMode::kSixteen));
  const ScreenImage image = Framed();
  vt.Feed(renderer.Render(image));
  ExpectShows(vt, image, ColourMode::kSixteen, "100x30");
  for (int r = 0; r < 30; ++r) {
    // In the rows beside the image the check starts right of column 80; in the five rows below it
    // starts at the left edge.
    for (int c = r < kScreenRows ? kScreenColumns : 0; c < 100; ++c) {
      ASSERT_EQ(vt.CharAt(r, c), U' ') << r << "," << c;
      ASSERT_EQ(vt.Background(r, c), -1) << r << "," << c;
    }
  }
}

TEST(RendererTest, InvalidateDrawsEverythingAgain) {
  VtermEmulator vt(kScreenRows, kScreenColumns);
  ScreenRenderer renderer(Traits(ColourMode::kSixteen));
  const ScreenImage image = Framed();
  vt.Feed(renderer.Render(image));
  vt.Feed("\x1b[0m\x1b[2J\x1b[0 q");  // the terminal was used meanwhile
  // Without this call the renderer would take the unchanged image as already shown and send
  // nothing, leaving the cleared screen blank.
  renderer.Invalidate();
  vt.Feed(renderer.Render(image));
  ExpectShows(vt, image, ColourMode::kSixteen, "after invalidate");
}

TEST(RendererTest, EnterAndLeaveRestoreTheNormalScreen) {
  VtermEmulator vt(kScreenRows, kScreenColumns);
  vt.Feed("shell prompt $ ");
  const TerminalProfile profile = ProfileForTerminal({"xterm-256color"});
  vt.Feed(profile.enter);
  EXPECT_TRUE(vt.alternate_screen);
  ScreenRenderer renderer(profile.render);
  ScreenImage image = Framed();
  image.underline_cursor = false;
  vt.Feed(renderer.Render(image));
  ExpectShows(vt, image, profile.render.colours, "alternate screen");
  vt.Feed(profile.leave);
  EXPECT_FALSE(vt.alternate_screen);
  EXPECT_EQ(vt.RowText(0, 0, 15), U"shell prompt $ ");
  EXPECT_EQ(vt.Cursor().row, 0);
  // The prompt is 15 characters long, so the cursor must be back just behind it.
  EXPECT_EQ(vt.Cursor().col, 15);
  EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);  // the terminal's default again
  EXPECT_TRUE(vt.cursor_blink);
  // Attributes reset and automatic wrap on again.
  vt.Feed(std::string(70, 'y'));
  // From column 15 the first 65 letters fill row 0 and the other five wrap into columns 0 to 4 of
  // row 1. With automatic wrap still off, this cell would stay empty.
  EXPECT_EQ(vt.CharAt(1, 4), U'y');
  EXPECT_EQ(vt.ShownForeground(1, 4), -1);
  EXPECT_EQ(vt.Background(1, 4), -1);
}

TEST(RendererTest, WritingTheBottomRightCellDoesNotScroll) {
  VtermEmulator vt(kScreenRows, kScreenColumns);
  vt.Feed(ProfileForTerminal({"xterm-256color"}).enter);
  ScreenRenderer renderer(Traits(ColourMode::kSixteen));
  ScreenImage image = Framed();
  vt.Feed(renderer.Render(image));
  // Had this cell scrolled the screen, all rows would have moved up by one and the comparison of
  // every cell would fail.
  image.cells[24][79] = {'Z', 0x70};
  image.cells[0][0] = {'A', 0x70};
  vt.Feed(renderer.Render(image));
  ExpectShows(vt, image, ColourMode::kSixteen, "bottom right written");
}

TEST(RendererTest, SizeNoticeIsCentredAndCutToTheWidth) {
  {
    VtermEmulator vt(20, 60);
    vt.Feed(SizeNotice(60, 20));
    // The text has 54 characters, so (60 - 54) / 2 = 3 columns stay free on its left; the end
    // column 57 is exclusive. The two lines take the middle rows 9 and 10 of 20.
    EXPECT_EQ(vt.RowText(9, 3, 57), U"KIV braucht ein Terminal von mindestens 80\u00D725 Zeichen.");
    // These 47 characters leave 13 columns; the odd one goes to the right, so the text starts at
    // column 6.
    EXPECT_EQ(vt.RowText(10, 6, 53),
              U"Dieses hat 60\u00D720. Bitte das Fenster vergr\u00F6\u00DFern.");
    EXPECT_EQ(vt.CharAt(9, 2), U' ');
  }
  {
    VtermEmulator vt(3, 12);
    vt.Feed(ProfileForTerminal({"xterm-256color"}).enter);
    vt.Feed(SizeNotice(12, 3));
    // Both lines are longer than 12 columns and must be cut, not wrapped: the first would
    // otherwise run on into the second row. The blank third row shows that nothing spilled over.
    EXPECT_EQ(vt.RowText(0, 0, 12), U"KIV braucht ");
    EXPECT_EQ(vt.RowText(1, 0, 12), U"Dieses hat 1");
    EXPECT_EQ(vt.RowText(2, 0, 12), U"            ");
  }
}

}  // namespace
}  // namespace kiv
