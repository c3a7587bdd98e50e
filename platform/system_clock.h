#pragma once
// The system's clock in the local time zone (TZ and the zone files, as the C
// library reads them).

#include "platform/clock.h"

namespace kiv {

class SystemClock : public Clock {
 public:
  LocalTime Now() override;
};

}  // namespace kiv
