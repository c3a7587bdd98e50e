#pragma once
// How many processors this process may run threads on at once: those its
// affinity mask allows (taskset, a container's CPU set), not all the machine
// has, so that work split across threads does not crowd one processor.

namespace kiv {

// At least 1.
unsigned ProcessorsAvailable();

}  // namespace kiv
