#include "platform/terminal_profile.h"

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

}  // namespace

TerminalProfile ProfileForTerminal(const char* term) {
  TerminalProfile p;
  const std::string_view name = term != nullptr ? term : "";
  p.render.linux_console = name == "linux";
  std::string enter_screen = "\x1b[?1049h";
  std::string leave_screen = "\x1b[?1049l";
  int error = 0;
  if (!name.empty() && setupterm(term, -1, &error) == 0) {
    p.render.sixteen_colours = tigetnum("colors") >= 16;
    p.cursor_addressing = !StringCapability("cup").empty();
    enter_screen = StringCapability("smcup");
    leave_screen = StringCapability("rmcup");
    if (enter_screen.empty()) {
      // No alternate screen (the Linux console): leave a cleared one.
      leave_screen = "\x1b[H\x1b[2J";
    }
    for (const Capability& c : kKeyCapabilities) {
      std::string bytes = StringCapability(c.name);
      if (!bytes.empty()) p.keys.push_back({std::move(bytes), RawKey::Extended(c.scan)});
    }
    del_curterm(cur_term);
  } else {
    p.render.sixteen_colours = false;
  }
  p.enter = enter_screen + "\x1b[?7l";
  p.leave = "\x1b[0m";
  p.leave += p.render.linux_console ? "\x1b[?0c\x1b[10]\x1b[11]" : "\x1b[0 q";
  p.leave += "\x1b[?7h" + leave_screen;
  return p;
}

}  // namespace kiv
