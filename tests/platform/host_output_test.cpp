/*
 * Checks when ColourWanted allows colour; each row after the first changes one input of that
 * accepted row.
 */
#include "platform/host_output.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(HostOutputTest, ColourOnlyOnATerminalThatShowsIt) {
  struct Case {
    const char* term;
    const char* no_color;
    bool is_terminal;
    bool colour;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true, true},
      {"xterm-256color", "", true, true},  // empty: not set
      {"xterm-256color", "1", true, false},
      {"xterm-256color", nullptr, false, false},
      {"dumb", nullptr, true, false},
      {nullptr, nullptr, true, false},
  };
  for (const Case& c : cases) {
    TerminalEnvironment env;
    env.term = c.term;
    env.no_color = c.no_color;
    // A null setting is shown as "-", which tells it from an empty one in the message.
    EXPECT_EQ(ColourWanted(env, c.is_terminal), c.colour)
        << (c.term ? c.term : "-") << " " << (c.no_color ? c.no_color : "-") << c.is_terminal;
  }
}

}  // namespace
}  // namespace kiv
