#pragma once
// What the real terminal needs to know about the terminal type in $TERM:
// how it shows colours and the cursor, how it is set up and restored, and
// the key strings of its terminfo entry.

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace kiv {

struct TerminalProfile {
  RenderTraits render;
  // Alternate screen on and automatic wrap off, so that writing the
  // bottom-right cell is safe.
  std::string enter;
  // Everything back as a terminal is found: attributes, cursor shape, wrap,
  // and the normal screen.
  std::string leave;
  std::vector<KeyString> keys;
  // False for a type whose entry has no cursor addressing (dumb, a printing
  // terminal): the screen cannot be drawn on it.
  bool cursor_addressing = true;
};

// The profile of a terminal type from its terminfo entry. An unknown or
// missing type gets an xterm-like profile with eight colours.
TerminalProfile ProfileForTerminal(const char* term);

}  // namespace kiv
