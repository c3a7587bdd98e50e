#include "platform/memory_region.h"

#include <sys/mman.h>
#include <unistd.h>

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

void MemoryRegion::Prepare(std::uint8_t* at, std::size_t size) const {
#ifdef MADV_POPULATE_WRITE
  // madvise takes whole pages, from a page's start.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(at) / page * page;
  const auto to = reinterpret_cast<std::uintptr_t>(at) + size;
  // An error only means that the pages come when touched instead.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)size;
#endif
}

MemoryRegion::~MemoryRegion() {
  munmap(data_, size_);
}

}  // namespace kiv
