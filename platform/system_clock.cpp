#include "platform/system_clock.h"

#include <time.h>

namespace kiv {

LocalTime SystemClock::Now() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  if (::localtime_r(&now, &local) == nullptr) {
    // No zone to be had: the time in UTC is still a true moment.
    ::gmtime_r(&now, &local);
    local.tm_gmtoff = 0;
  }
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
          // A leap second is shown as the last ordinary one.
          local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace kiv
