#pragma once
// Turns screen images into the bytes that show them on an ANSI terminal:
// only the cells that changed since the last image, with short cursor moves
// and attribute changes, then the cursor's place and shape. Pure: it writes
// nothing itself; the caller sends each result in one write.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen.h"

namespace kiv {

// How colours reach the terminal.
enum class ColourMode : std::uint8_t {
  // None at all (NO_COLOR): the attributes that carry meaning become bold,
  // underline and reverse video (MonochromeLook).
  kNone,
  // The terminal's own eight colours, bright foregrounds as bold.
  kEight,
  // The terminal's own sixteen, bright foregrounds as SGR 90-97.
  kSixteen,
  // The PC palette as fixed entries of the 256-colour palette (cube and grey
  // ramp), which no colour theme repaints.
  kPalette256,
  // The PC palette as direct RGB colours.
  kDirect,
};

// What the terminal in use can show.
struct RenderTraits {
  ColourMode colours = ColourMode::kSixteen;
  // The Linux console sets the cursor shape with its own sequence.
  bool linux_console = false;
};

// The PC's sixteen colours (VGA text mode), 0xRRGGBB by PC colour number.
inline constexpr std::array<std::uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The entry of the 256-colour palette (16-255: the 6x6x6 cube and the grey
// ramp, the entries that are the same in every terminal) nearest to a PC
// colour.
int Palette256Colour(int pc);

// How an attribute byte looks without colours. Red backgrounds are the
// program's alerts and calls to act (message and error boxes, the menu's
// keys and its proposal): reverse video. Cyan and magenta backgrounds are
// accents (an input's untouched text): underline. White, yellow, light green
// and the reds are the colours the windows highlight text in (the question,
// typed text, counters): bold.
struct MonochromeLook {
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  friend bool operator==(const MonochromeLook&, const MonochromeLook&) = default;
};
MonochromeLook MonochromeLookOf(int attr);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(RenderTraits traits) : traits_(traits) {}

  // The bytes that bring the terminal from the image rendered last to this
  // one. The first time, and after Invalidate(), the whole terminal screen
  // is cleared and the image drawn at its top left.
  const std::string& Render(const ScreenImage& image);

  // The terminal's screen is no longer what was rendered (resized, drawn
  // over, set up anew): the next Render draws everything.
  void Invalidate();

 private:
  void MoveTo(int row, int column, const ScreenImage& image);
  void SetPen(int attr);
  void SetColourPen(int attr, std::string& parameters);
  void SetMonochromePen(int attr, std::string& parameters);
  void SetShape(bool underline);

  RenderTraits traits_;
  std::optional<ScreenImage> last_;
  std::string out_;
  // What the terminal has now; 0 or -1 where it is not known.
  int pen_ = -1;
  int row_ = 0;  // 1-based
  int column_ = 0;
  std::optional<bool> underline_;
};

// The bytes for a terminal of the given size that is too small for the
// screen: cleared, with a notice in its middle that says so (in UTF-8).
std::string SizeNotice(int columns, int rows);

}  // namespace kiv
