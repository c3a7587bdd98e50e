/*
 * Sets the process's time zone to known offsets in turn and checks that the clock reports each,
 * with the other fields in range.
 */
#include "platform/system_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace kiv {
namespace {

// Sets TZ for the test's span and gives the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // Copied at once, since the setenv below may make the pointer from getenv invalid.
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(SystemClockTest, TheLocalTimeWithItsDistanceFromUtc) {
  struct Case {
    const char* zone;
    int offset;
  };
  // POSIX zone strings count west as positive, so -5:30 means 5 * 60 + 30 = 330 minutes ahead of
  // UTC.
  const Case cases[] = {{"UTC0", 0}, {"<+0530>-5:30", 330}, {"<-03>3", -180}};
  for (const Case& c : cases) {
    const TimeZone zone(c.zone);
    const LocalTime t = SystemClock().Now();
    EXPECT_EQ(t.utc_offset_minutes, c.offset) << c.zone;
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour < 24 && t.minute < 60 && t.second < 60);
  }
}

}  // namespace
}  // namespace kiv
