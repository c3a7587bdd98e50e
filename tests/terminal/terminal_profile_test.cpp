#include "platform/terminal_profile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kiv {
namespace {

bool HasKey(const TerminalProfile& p, std::string_view bytes, RawKey key) {
  return std::any_of(p.keys.begin(), p.keys.end(),
                     [&](const KeyString& k) { return k.bytes == bytes && k.key == key; });
}

TEST(TerminalProfileTest, ColoursScreenAndKeysFromTerminfo) {
  const TerminalProfile xterm = ProfileForTerminal("xterm-256color");
  EXPECT_TRUE(xterm.render.sixteen_colours);
  EXPECT_FALSE(xterm.render.linux_console);
  EXPECT_NE(xterm.enter.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(xterm.leave.find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(HasKey(xterm, "\x1bOP", RawKey::Extended(59)));
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5D", RawKey::Extended(115)));

  const TerminalProfile plain = ProfileForTerminal("xterm");
  EXPECT_FALSE(plain.render.sixteen_colours);  // its entry has eight

  // A console whose F1 to F4 are CSI M to P: only its entry tells.
  const TerminalProfile cons25 = ProfileForTerminal("cons25");
  EXPECT_TRUE(HasKey(cons25, "\x1b[M", RawKey::Extended(59)));
  KeyDecoder decoder(cons25.keys);
  decoder.Feed("\x1b[P");
  EXPECT_EQ(decoder.Next(), RawKey::Extended(62));
}

TEST(TerminalProfileTest, LinuxConsoleHasNoAlternateScreen) {
  const TerminalProfile linux_console = ProfileForTerminal("linux");
  EXPECT_TRUE(linux_console.render.linux_console);
  EXPECT_FALSE(linux_console.render.sixteen_colours);
  EXPECT_EQ(linux_console.enter, "\x1b[?7l");
  // Cursor, tone and wrap back to the console's defaults, screen cleared.
  EXPECT_EQ(linux_console.leave, "\x1b[0m\x1b[?0c\x1b[10]\x1b[11]\x1b[?7h\x1b[H\x1b[2J");
}

TEST(TerminalProfileTest, UnknownTerminalIsTakenAsAnEightColourXterm) {
  for (const char* term : {"no-such-terminal", "", static_cast<const char*>(nullptr)}) {
    const TerminalProfile p = ProfileForTerminal(term);
    EXPECT_FALSE(p.render.sixteen_colours);
    EXPECT_EQ(p.enter, "\x1b[?1049h\x1b[?7l");
    EXPECT_EQ(p.leave, "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?1049l");
    EXPECT_TRUE(p.keys.empty());
  }
}

}  // namespace
}  // namespace kiv
