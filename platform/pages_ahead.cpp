/*
 * Spans to make ready are cut into parts and queued under the mutex; worker threads take them from
 * the front and prepare them until the destructor stops and joins them.
 */
#include "platform/pages_ahead.h"

#include <algorithm>
#include <system_error>

namespace kiv {

namespace {

// The part one thread makes ready at a time.
constexpr std::size_t kPart = 256 * 1024;

}  // namespace

PagesAhead::PagesAhead(const MemoryRegion& region, unsigned threads) : region_(region) {
  threads_.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those made do the work.
  }
}

PagesAhead::~PagesAhead() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker about to wait cannot miss the wake-up.
    stop_ = true;
  }
  asked_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PagesAhead::Ask(std::uint8_t* at, std::size_t size, std::uint8_t*& ready) {
  if (threads_.empty()) return;
  std::uint8_t* const end = at + size;
  {
    const std::lock_guard lock(mutex_);
    // With nothing asked for before, 600 KiB gives parts of 256, 256 and 88 KiB.
    for (std::uint8_t* from = std::max(at, ready); from < end; from += kPart)
      parts_.emplace_back(from, std::min(kPart, static_cast<std::size_t>(end - from)));
  }
  ready = std::max(ready, end);
  asked_.notify_all();
}

void PagesAhead::Work() {
  for (;;) {
    std::pair<std::uint8_t*, std::size_t> part;
    {
      std::unique_lock lock(mutex_);
      asked_.wait(lock, [&] { return stop_ || !parts_.empty(); });
      if (stop_) return;
      part = parts_.front();
      parts_.pop_front();
    }
    // Outside the lock, so workers prepare parts side by side and Ask is not held up.
    region_.Prepare(part.first, part.second);
  }
}

}  // namespace kiv
