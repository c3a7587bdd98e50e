#include "platform/terminal_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  const TerminalProfile xterm = ProfileForTerminal({"xterm-256color"});
  EXPECT_EQ(xterm.render.colours, ColourMode::kPalette256);
  EXPECT_FALSE(xterm.render.linux_console);
  // Alternate screen (with the title saved), then keypad-transmit mode
  // (smkx), then wrap off.
  EXPECT_EQ(xterm.enter, "\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[?7l");
  // Keypad mode off (rmkx) and the screen cleared before the normal one
  // comes back (rmcup), for a terminal whose alternate screen is off.
  EXPECT_EQ(xterm.leave,
            "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?1l\x1b>\x1b[H\x1b[2J\x1b[?1049l\x1b[23;0;0t");
  EXPECT_TRUE(HasKey(xterm, "\x1bOP", RawKey::Extended(59)));
  EXPECT_TRUE(HasKey(xterm, "\x1b[1;5D", RawKey::Extended(115)));

  const TerminalProfile plain = ProfileForTerminal({"xterm"});
  EXPECT_EQ(plain.render.colours, ColourMode::kEight);  // its entry has eight

  // GNU screen, whose alternate screen is off by default: cleared, then left.
  const TerminalProfile screen = ProfileForTerminal({"screen"});
  EXPECT_EQ(screen.enter, "\x1b[?1049h\x1b[?1h\x1b=\x1b[?7l");
  EXPECT_TRUE(screen.leave.ends_with("\x1b[?1l\x1b>\x1b[H\x1b[J\x1b[?1049l"))
      << testing::PrintToString(screen.leave);

  // A console whose F1 to F4 are CSI M to P: only its entry tells.
  const TerminalProfile cons25 = ProfileForTerminal({"cons25"});
  EXPECT_TRUE(HasKey(cons25, "\x1b[M", RawKey::Extended(59)));
  KeyDecoder decoder(cons25.keys);
  decoder.Feed("\x1b[P");
  EXPECT_EQ(decoder.Next(), RawKey::Extended(62));
}

TEST(TerminalProfileTest, LinuxConsoleHasNoAlternateScreen) {
  const TerminalProfile linux_console = ProfileForTerminal({"linux"});
  EXPECT_TRUE(linux_console.render.linux_console);
  EXPECT_EQ(linux_console.render.colours, ColourMode::kEight);
  EXPECT_EQ(linux_console.enter, "\x1b[?7l");
  // Cursor, tone and wrap back to the console's defaults, screen cleared.
  EXPECT_EQ(linux_console.leave, "\x1b[0m\x1b[?0c\x1b[10]\x1b[11]\x1b[?7h\x1b[H\x1b[J");
}

TEST(TerminalProfileTest, UnknownTerminalIsTakenAsAnEightColourXterm) {
  for (const char* term : {"no-such-terminal", "", static_cast<const char*>(nullptr)}) {
    const TerminalProfile p = ProfileForTerminal({term});
    EXPECT_EQ(p.render.colours, ColourMode::kEight);
    EXPECT_EQ(p.enter, "\x1b[?1049h\x1b[?1h\x1b=\x1b[?7l");
    EXPECT_EQ(p.leave, "\x1b[0m\x1b[0 q\x1b[?7h\x1b[?1l\x1b>\x1b[H\x1b[2J\x1b[?1049l");
    EXPECT_TRUE(p.keys.empty());
  }
}

// A terminfo folder of its own with entries for direct colour, compiled
// with tic and made the one ncurses looks in for as long as it lives.
class OwnTerminfo {
 public:
  OwnTerminfo() {
    char dir[] = "/tmp/kiv-terminfo-XXXXXX";
    dir_ = mkdtemp(dir);
    const std::string source = dir_ + "/entries.src";
    std::ofstream(source) << "kiv-rgb|direct colour by the RGB flag,\n\tRGB, use=xterm-256color,\n"
                          << "kiv-tc|direct colour by the Tc flag,\n\tTc, use=xterm-256color,\n";
    compiled_ = std::system(("tic -x -o " + dir_ + " " + source + " 2>/dev/null").c_str()) == 0;
    setenv("TERMINFO", dir_.c_str(), 1);
  }
  ~OwnTerminfo() {
    unsetenv("TERMINFO");
    std::filesystem::remove_all(dir_);
  }
  OwnTerminfo(const OwnTerminfo&) = delete;
  OwnTerminfo& operator=(const OwnTerminfo&) = delete;
  bool compiled() const { return compiled_; }

 private:
  std::string dir_;
  bool compiled_ = false;
};

TEST(TerminalProfileTest, ColoursFromTheEntryAndTheEnvironment) {
  const OwnTerminfo terminfo;
  ASSERT_TRUE(terminfo.compiled());
  struct Case {
    TerminalEnvironment env;
    ColourMode mode;
  };
  const Case cases[] = {
      {{"xterm"}, ColourMode::kEight},
      {{"xterm-256color"}, ColourMode::kPalette256},
      {{"kiv-rgb"}, ColourMode::kDirect},
      {{"kiv-tc"}, ColourMode::kDirect},
      {{"linux"}, ColourMode::kEight},
      // KIV_COLORS asks for a form, whatever the entry says.
      {{"xterm-256color", nullptr, "16"}, ColourMode::kSixteen},
      {{"xterm-256color", nullptr, "8"}, ColourMode::kEight},
      {{"kiv-rgb", nullptr, "256"}, ColourMode::kPalette256},
      {{"xterm", nullptr, "rgb"}, ColourMode::kDirect},
      {{"xterm-256color", nullptr, "truecolor"}, ColourMode::kPalette256},  // not a form
      {{"xterm-256color", nullptr, ""}, ColourMode::kPalette256},
      // NO_COLOR set and not empty: no colours, whatever else asks.
      {{"xterm-256color", "1"}, ColourMode::kNone},
      {{"kiv-rgb", "yes", "rgb"}, ColourMode::kNone},
      {{"no-such-terminal", "0"}, ColourMode::kNone},
      {{"xterm-256color", ""}, ColourMode::kPalette256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileForTerminal(c.env).render.colours, c.mode)
        << c.env.term << " NO_COLOR=" << (c.env.no_color ? c.env.no_color : "(unset)")
        << " KIV_COLORS=" << (c.env.kiv_colors ? c.env.kiv_colors : "(unset)");
  }
}

TEST(TerminalProfileTest, EscapeDelayAsNcursesReadsIt) {
  struct Case {
    const char* escdelay;
    int ms;
  };
  const Case cases[] = {
      {nullptr, 40},      {"", 40},
      {"0", 0},           {"25", 25},
      {"1000", 1000},     {"abc", 40},
      {"-5", 40},         {"12x", 40},
      {"30 ", 40},        {" 30", 30},
      {"+30", 30},        {"0x20", 32},
      {"010", 8},         {"08", 40},
      {"10000", 10000},   {"2147483647", 10000},
      {"2147483648", 40}, {"99999999999999", 40},
  };
  for (const Case& c : cases) {
    TerminalEnvironment env;
    env.term = "xterm-256color";
    env.escdelay = c.escdelay;
    EXPECT_EQ(ProfileForTerminal(env).escape_delay_ms, c.ms)
        << (c.escdelay != nullptr ? c.escdelay : "(unset)");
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
    KeyDecoder decoder(ProfileForTerminal({term}).keys);
    for (const auto& [bytes, scan] : keys) {
      decoder.Feed(bytes);
      EXPECT_EQ(decoder.Next(), RawKey::Extended(scan))
          << term << " " << testing::PrintToString(bytes);
      EXPECT_EQ(decoder.Next(), std::nullopt) << term << " " << testing::PrintToString(bytes);
      EXPECT_FALSE(decoder.NeedsMore()) << term;
    }
  }
  // Without TERM the built-in forms alone read an xterm's keys.
  KeyDecoder decoder(ProfileForTerminal({}).keys);
  for (const auto& [bytes, scan] : KeyStrings("xterm-256color")) {
    decoder.Feed(bytes);
    EXPECT_EQ(decoder.Next(), RawKey::Extended(scan)) << testing::PrintToString(bytes);
  }
}

TEST(TerminalProfileTest, ATypeWithoutCursorAddressingIsMarked) {
  EXPECT_FALSE(ProfileForTerminal({"dumb"}).cursor_addressing);
  EXPECT_TRUE(ProfileForTerminal({"no-such-terminal"}).cursor_addressing);
}

}  // namespace
}  // namespace kiv
