#include "platform/terminal_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

// Last: it defines macros with common names.
#include <term.h>

namespace kiv {

namespace {

struct Capability {
  const char* name;
  std::uint8_t scan;
};

// Key capabilities and their PC scan codes. The lower-case names are
// standard; the upper-case ones with 3 (Alt) and 5 (Ctrl) are the extended
// names xterm-like entries carry. Function keys beyond F12 are left to the
// built-in forms, since terminals disagree on which shifted key F13 is.
constexpr Capability kKeyCapabilities[] = {
    {"kf1", 59},    {"kf2", 60},    {"kf3", 61},    {"kf4", 62},    {"kf5", 63},    {"kf6", 64},
    {"kf7", 65},    {"kf8", 66},    {"kf9", 67},    {"kf10", 68},   {"kf11", 133},  {"kf12", 134},
    {"khome", 71},  {"kcuu1", 72},  {"kpp", 73},    {"kcub1", 75},  {"kcuf1", 77},  {"kend", 79},
    {"kcud1", 80},  {"knp", 81},    {"kich1", 82},  {"kdch1", 83},  {"kcbt", 15},   {"kHOM", 71},
    {"kLFT", 75},   {"kRIT", 77},   {"kEND", 79},   {"kIC", 82},    {"kDC", 83},    {"kPRV", 73},
    {"kNXT", 81},   {"kHOM5", 119}, {"kUP5", 141},  {"kPRV5", 132}, {"kLFT5", 115}, {"kRIT5", 116},
    {"kEND5", 117}, {"kDN5", 145},  {"kNXT5", 118}, {"kIC5", 146},  {"kDC5", 147},  {"kHOM3", 151},
    {"kUP3", 152},  {"kPRV3", 153}, {"kLFT3", 155}, {"kRIT3", 157}, {"kEND3", 159}, {"kDN3", 160},
    {"kNXT3", 161}, {"kIC3", 162},  {"kDC3", 163},
};

// A string capability without its padding ("$<5>"), empty when absent.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (std::string_view s = value; !s.empty();) {
    if (s.starts_with("$<")) {
      const std::size_t end = s.find('>');
      if (end != std::string_view::npos) {
        s.remove_prefix(end + 1);
        continue;
      }
    }
    out += s.front();
    s.remove_prefix(1);
  }
  return out;
}

// A boolean capability, also one of the extended ones (RGB, Tc).
bool FlagCapability(const char* name) {
  return tigetflag(name) > 0;
}

// The terminal has direct colour: ncurses' RGB (a flag, or a number or
// string giving the bits per channel) or tmux's Tc.
bool DirectColourCapability() {
  if (FlagCapability("RGB") || FlagCapability("Tc")) return true;
  if (tigetnum("RGB") > 0) return true;
  const char* rgb = tigetstr("RGB");
  return rgb != nullptr && rgb != reinterpret_cast<char*>(-1);
}

ColourMode ColoursOfEntry(int colours, bool direct) {
  if (direct) return ColourMode::kDirect;
  if (colours >= 256) return ColourMode::kPalette256;
  if (colours >= 16) return ColourMode::kSixteen;
  return ColourMode::kEight;
}

std::optional<ColourMode> AskedColours(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view v = value;
  if (v == "8") return ColourMode::kEight;
  if (v == "16") return ColourMode::kSixteen;
  if (v == "256") return ColourMode::kPalette256;
  if (v == "rgb") return ColourMode::kDirect;
  return std::nullopt;
}

// As ncurses reads ESCDELAY: milliseconds, the whole value one number as C
// writes it (leading blanks, a sign, 0x for hexadecimal, 0 for octal). What
// is not such a number, or is negative or too large for an int, leaves the
// default; more than ten seconds counts as ten.
int EscapeDelay(const char* value) {
  constexpr long kLongest = 10'000;
  if (value == nullptr) return kDefaultEscapeDelayMs;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(value, &end, 0);
  if (end == value || *end != '\0' || errno == ERANGE || ms < 0 ||
      ms > std::numeric_limits<int>::max())
    return kDefaultEscapeDelayMs;
  return static_cast<int>(std::min(kLongest, ms));
}

}  // namespace

TerminalEnvironment EnvironmentOfProcess() {
  return {std::getenv("TERM"), std::getenv("NO_COLOR"), std::getenv("KIV_COLORS"),
          std::getenv("ESCDELAY")};
}

TerminalProfile ProfileForTerminal(const TerminalEnvironment& env) {
  TerminalProfile p;
  const std::string_view name = env.term != nullptr ? env.term : "";
  p.render.linux_console = name == "linux";
  // Without an entry, an xterm's.
  std::string enter_screen = "\x1b[?1049h";
  std::string leave_screen = "\x1b[?1049l";
  std::string keypad_on = "\x1b[?1h\x1b=";
  std::string keypad_off = "\x1b[?1l\x1b>";
  std::string clear = "\x1b[H\x1b[2J";
  ColourMode colours = ColourMode::kEight;
  int error = 0;
  if (!name.empty() && setupterm(env.term, -1, &error) == 0) {
    colours = ColoursOfEntry(tigetnum("colors"), DirectColourCapability());
    p.cursor_addressing = !StringCapability("cup").empty();
    enter_screen = StringCapability("smcup");
    leave_screen = StringCapability("rmcup");
    keypad_on = StringCapability("smkx");
    keypad_off = StringCapability("rmkx");
    if (const std::string own = StringCapability("clear"); !own.empty()) clear = own;
    for (const Capability& c : kKeyCapabilities) {
      std::string bytes = StringCapability(c.name);
      if (!bytes.empty()) p.keys.push_back({std::move(bytes), RawKey::Extended(c.scan)});
    }
    del_curterm(cur_term);
  }
  if (const std::optional<ColourMode> asked = AskedColours(env.kiv_colors)) colours = *asked;
  if (env.no_color != nullptr && *env.no_color != '\0') colours = ColourMode::kNone;
  p.render.colours = colours;
  p.escape_delay_ms = EscapeDelay(env.escdelay);
  p.enter = enter_screen + keypad_on + "\x1b[?7l";
  p.leave = "\x1b[0m";
  p.leave += p.render.linux_console ? "\x1b[?0c\x1b[10]\x1b[11]" : "\x1b[0 q";
  p.leave += "\x1b[?7h" + keypad_off + clear + leave_screen;
  return p;
}

}  // namespace kiv
