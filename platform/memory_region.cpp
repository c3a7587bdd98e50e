#include "platform/memory_region.h"

#include <sys/mman.h>

#include <new>

namespace kiv {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

}  // namespace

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

void MemoryRegion::PreferHugePages(std::size_t offset, std::size_t length) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(data_) + offset;
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = start + length;
  // Only a hint: where the system has no huge pages, nothing changes.
  if (aligned < end) madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);
#else
  static_cast<void>(offset);
  static_cast<void>(length);
#endif
}

}  // namespace kiv
