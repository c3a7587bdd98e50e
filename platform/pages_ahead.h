#pragma once
// Threads that have a memory region's pages ready ahead of the thread that
// writes them: the first touch of a page costs the system several times
// what writing it does, and these threads take that off the one that
// writes. They never touch a byte of the pages (MemoryRegion::Prepare).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/memory_region.h"

namespace kiv {

class PagesAhead {
 public:
  // Up to `threads` threads, as many as the system gives: with none, asking
  // does nothing and the pages come as they are touched.
  PagesAhead(const MemoryRegion& region, unsigned threads);
  ~PagesAhead();  // pages still asked for stay as they are
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  // Asks for the pages of [at, at + size) (within the region) past
  // `ready`, the end of what was asked for in that span before, and moves
  // it on. The parts asked for are made ready in the order asked.
  void Ask(std::uint8_t* at, std::size_t size, std::uint8_t*& ready);

 private:
  void Work();

  const MemoryRegion& region_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::deque<std::pair<std::uint8_t*, std::size_t>> parts_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kiv
