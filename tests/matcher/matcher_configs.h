#pragma once
// The matcher configurations that tests run against.

#include "matcher/matcher.h"

namespace kiv::test {

// The matcher's own defaults, as they stand before the start-up sequence.
inline Matcher InitialMatcher() {
  Matcher m;
  InitMatcher(m);
  return m;
}

// The tables the program runs with after start-up.
inline Matcher StartupMatcher() {
  Matcher m;
  InitMatcher(m);
  ConfigureMatcher(m);
  ApplyStartupFolding(m);
  return m;
}

// Every class on a character of its own at fold level 2, so that separators,
// NotRest, RangeTest and an unknown class (on #) reach the matcher too.
inline Matcher EveryClassMatcher() {
  Matcher m = StartupMatcher();
  SetFoldLevel(m, 2);
  SetCharClass(m, CharClass::kNotRest, '!');
  SetCharClass(m, CharClass::kRangeTest, '^');
  SetCharClass(m, CharClass{99}, '#');
  return m;
}

}  // namespace kiv::test
