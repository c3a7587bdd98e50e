#include "platform/terminal_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Last: it defines macros with common names.
#include <term.h>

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

// The key capabilities of a terminfo entry and the PC key each must give.
struct KeyCapability {
  const char* name;
  std::uint8_t scan;
};
constexpr KeyCapability kPcKeys[] = {
    {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},
    {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133}, {"kf12", 134},
    {"khome", 71}, {"kcuu1", 72}, {"kpp", 73},   {"kcub1", 75}, {"kcuf1", 77}, {"kend", 79},
    {"kcud1", 80}, {"knp", 81},   {"kich1", 82}, {"kdch1", 83}, {"kcbt", 15},
};

// The strings of the entry's key capabilities, read from terminfo here, apart
// from the profile.
std::vector<std::pair<std::string, std::uint8_t>> KeyStrings(const char* term) {
  std::vector<std::pair<std::string, std::uint8_t>> keys;
  int error = 0;
  if (setupterm(term, -1, &error) != 0) {
    ADD_FAILURE() << "no terminfo entry for " << term;
    return keys;
  }
  for (const KeyCapability& k : kPcKeys) {
    const char* value = tigetstr(k.name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) keys.emplace_back(value, k.scan);
  }
  del_curterm(cur_term);
  return keys;
}

TEST(TerminalProfileTest, EveryKeyAnEntryNamesDecodesToItsPcKey) {
  const char* const terms[] = {
      "xterm", "xterm-256color",       "screen", "screen-256color", "tmux-256color",
      "linux", "rxvt-unicode-256color"};
  for (const char* term : terms) {
    const auto keys = KeyStrings(term);
    EXPECT_GE(keys.size(), 20u) << term;
    KeyDecoder decoder(ProfileForTerminal(term).keys);
    for (const auto& [bytes, scan] : keys) {
      decoder.Feed(bytes);
      EXPECT_EQ(decoder.Next(), RawKey::Extended(scan))
          << term << " " << testing::PrintToString(bytes);
      EXPECT_EQ(decoder.Next(), std::nullopt) << term << " " << testing::PrintToString(bytes);
      EXPECT_FALSE(decoder.NeedsMore()) << term;
    }
  }
  // Without TERM the built-in forms alone read an xterm's keys.
  KeyDecoder decoder(ProfileForTerminal(nullptr).keys);
  for (const auto& [bytes, scan] : KeyStrings("xterm-256color")) {
    decoder.Feed(bytes);
    EXPECT_EQ(decoder.Next(), RawKey::Extended(scan)) << testing::PrintToString(bytes);
  }
}

TEST(TerminalProfileTest, ATypeWithoutCursorAddressingIsMarked) {
  EXPECT_FALSE(ProfileForTerminal("dumb").cursor_addressing);
  EXPECT_TRUE(ProfileForTerminal("no-such-terminal").cursor_addressing);
}

}  // namespace
}  // namespace kiv
