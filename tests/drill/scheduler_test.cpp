/*
 * Checks which stack is proposed next, from the stack sizes, the input mode and the last command.
 * Fullness is a stack's size relative to its own limit: the fullest stack wins, and the lower one
 * on a tie. 'E' is proposed when nothing qualifies.
 */
#include "drill/scheduler.h"

#include <gtest/gtest.h>

#include <limits>

namespace kiv {
namespace {

struct Case {
  const char* name;
  // Stacks left out of a row are zero.
  std::array<Count, kStackCount> sizes;
  // A capital 'A' anywhere makes it automatic, where a stack must have reached its limit to be
  // proposed.
  const char* input_mode;
  char choice;  // the command just carried out
  char proposal;
};

// Multiplying this by a limit would overflow Count.
constexpr Count kHuge = std::numeric_limits<Count>::max();

const Case kCases[] = {
    {"all empty, automatic", {}, "A#?:", '!', 'E'},
    {"all empty, manual", {}, "#?:", '!', 'E'},
    {"stack 0 at its limit", {10}, "A", '3', '0'},
    {"stack 0 below its limit", {9, 29, 79}, "A", '0', 'E'},
    {"equal fractions tie to the lower stack", {12, 36}, "A", '0', '0'},
    {"10/10 and 30/30 tie", {10, 30}, "A", '0', '0'},
    {"the larger factor wins", {10, 0, 100}, "A", '0', '2'},
    {"a stack far beyond its limit", {10, 0, 0, 0, 0, 0, 40001}, "A", '0', '6'},
    {"manual: the only non-empty stack", {0, 0, 0, 1}, "", '0', '3'},
    {"manual: 0.1 against 0.1", {1, 0, 0, 0, 0, 0, 400}, "-", '0', '0'},
    {"manual: 'E' stays", {10, 30, 80}, "#?:", 'E', 'E'},
    {"automatic: after 'E' computed afresh", {10}, "A", 'E', '0'},
    {"automatic: after 'E' still 'E'", {9}, "A", 'E', 'E'},
    {"the letter counts anywhere, twice as once", {10}, "-:AA", '!', '0'},
    {"lower-case a is not automatic", {1}, "a", '!', '0'},
    {"sizes near the 64-bit limit do not overflow", {kHuge, kHuge - 1}, "A", '0', '0'},
    {"a huge stack 6 against a full stack 0", {10, 0, 0, 0, 0, 0, kHuge}, "A", '0', '6'},
};

TEST(ChooseNextStack, Table) {
  for (const Case& c : kCases)
    EXPECT_EQ(ChooseNextStack(c.sizes, InputMode{c.input_mode}, c.choice), c.proposal) << c.name;
}

}  // namespace
}  // namespace kiv
