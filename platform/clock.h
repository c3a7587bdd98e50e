#pragma once
// The local time as a seam: the trainer stamps each drill and each save of
// the learning history with it, and the statistics take today's date from
// it. The real clock (platform/system_clock.h) reads the system's time and
// time zone; tests set one of their own. Nothing above this folder asks the
// system for the time.

namespace kiv {

// A moment as the learner's wall clock shows it, with its distance from
// UTC, so that the moment stays unambiguous across a change of the clocks.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utc_offset_minutes = 0;  // east of Greenwich positive: +60 in Berlin in winter

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

}  // namespace kiv
