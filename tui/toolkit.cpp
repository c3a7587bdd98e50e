#include "tui/toolkit.h"

namespace kiv {

namespace {
CharSet DefaultAllowedChars() {
  CharSet s;
  auto range = [&s](int lo, int hi) {
    for (int c = lo; c <= hi; ++c) s.set(static_cast<std::size_t>(c));
  };
  // Printable ASCII and the code page 437 letters of the languages in use.
  range(32, 126);
  range(128, 133);
  range(135, 142);
  range(147, 151);
  range(153, 154);
  range(160, 163);
  range(225, 225);
  return s;
}
}  // namespace

void ToolkitDefaults(Toolkit& tk) {
  // The key reader's switch is set before the toolkit's defaults and is not
  // one of them.
  const bool break_exits = tk.break_exits;
  tk = Toolkit{};
  tk.break_exits = break_exits;
  tk.allowed_chars = DefaultAllowedChars();
}

}  // namespace kiv
