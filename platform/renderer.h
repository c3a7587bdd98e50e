#pragma once
// Turns screen images into the bytes that show them on an ANSI terminal:
// only the cells that changed since the last image, with short cursor moves
// and attribute changes, then the cursor's place and shape. Pure: it writes
// nothing itself; the caller sends each result in one write.

#include <optional>
#include <string>

#include "platform/screen.h"

namespace kiv {

// What the terminal in use can show.
struct RenderTraits {
  // Bright foregrounds as SGR 90-97; without, as bold with 30-37.
  bool sixteen_colours = true;
  // The Linux console sets the cursor shape with its own sequence.
  bool linux_console = false;
};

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
