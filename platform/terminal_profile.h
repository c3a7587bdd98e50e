#pragma once
// What the real terminal needs to know about the terminal in use, from the
// terminfo entry of $TERM and a few variables of the environment: how it
// shows colours and the cursor, how it is set up and restored, its key
// strings, and how long the rest of a key's sequence may take.

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace kiv {

// The variables of the environment that concern the terminal, as getenv
// gives them (nullptr: not set).
struct TerminalEnvironment {
  const char* term = nullptr;  // TERM: the terminfo entry
  // NO_COLOR (no-color.org): set and not empty, no colour is sent.
  const char* no_color = nullptr;
  // KIV_COLORS: "8", "16", "256" or "rgb" asks for that colour form
  // whatever terminfo says; anything else is ignored.
  const char* kiv_colors = nullptr;
  // ESCDELAY, as ncurses reads it: how many milliseconds the rest of a key's
  // sequence may take after its ESC.
  const char* escdelay = nullptr;
};

// The process's own environment.
TerminalEnvironment EnvironmentOfProcess();

inline constexpr int kDefaultEscapeDelayMs = 40;

struct TerminalProfile {
  RenderTraits render;
  // Alternate screen and keypad-transmit mode on, automatic wrap off, so
  // that writing the bottom-right cell is safe.
  std::string enter;
  // Everything back as a terminal is found: attributes, cursor shape, wrap,
  // keypad mode, and the normal screen, the screen cleared before it (a
  // terminal without an alternate screen would keep the program's).
  std::string leave;
  std::vector<KeyString> keys;
  // False for a type whose entry has no cursor addressing (dumb, a printing
  // terminal): the screen cannot be drawn on it.
  bool cursor_addressing = true;
  // How long to wait after an ESC for the rest of a sequence before it is
  // the Esc key; a terminal sends a key's bytes at once, a person types far
  // slower, a slow link may need more.
  int escape_delay_ms = kDefaultEscapeDelayMs;
};

// The profile of the terminal that the environment describes. An unknown or
// missing type gets an xterm-like profile with eight colours.
//
// Colours: none with NO_COLOR; otherwise the form KIV_COLORS names; otherwise
// direct RGB when the entry says the terminal has it (the RGB or Tc
// capability), the fixed 256-colour palette when it has 256 colours or
// more, else its own sixteen or eight. COLORTERM is not read: it travels
// through ssh and into multiplexers that may not pass RGB colours on, while
// the fixed palette is the same everywhere.
TerminalProfile ProfileForTerminal(const TerminalEnvironment& env);

}  // namespace kiv
