#include "platform/memory_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace kiv {

MemoryRegion::MemoryRegion(std::size_t size, std::size_t min_size) {
  // Reserved without swap set aside: only the pages touched count.
  for (; size >= min_size && size > 0; size /= 2) {
    void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at != MAP_FAILED) {
      data_ = static_cast<std::uint8_t*>(at);
      size_ = size;
      return;
    }
  }
  throw std::bad_alloc();
}

void PreparePages(void* at, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(at) + size;
  if (size == 0) return;
  // Fails harmlessly before Linux 5.14: the pages then come at first touch.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void MemoryRegion::Prepare(std::uint8_t* at, std::size_t size) const {
  std::uint8_t* const begin = std::max(at, data_);
  std::uint8_t* const end = std::min(at + size, data_ + size_);
  if (begin < end) PreparePages(begin, static_cast<std::size_t>(end - begin));
}

MemoryRegion::~MemoryRegion() {
  munmap(data_, size_);
}

}  // namespace kiv
