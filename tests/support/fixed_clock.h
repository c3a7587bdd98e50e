#pragma once
// A clock for tests: it shows the time it is set to.

#include "platform/clock.h"

namespace kiv::test {

class FixedClock : public Clock {
 public:
  FixedClock() = default;
  explicit FixedClock(LocalTime t) : time(t) {}
  LocalTime Now() override { return time; }

  LocalTime time{2026, 12, 24, 18, 30, 0, 60};
};

}  // namespace kiv::test
