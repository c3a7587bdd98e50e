#include "platform/memory_region.h"

#include <sys/mman.h>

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

MemoryRegion::~MemoryRegion() {
  munmap(data_, size_);
}

}  // namespace kiv
