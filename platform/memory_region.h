#pragma once
// Address space reserved in one piece, whose pages the system provides only
// when they are first touched: room that grows in place, so that everything
// cut from it keeps its address and lies within one span of it.

#include <cstddef>
#include <cstdint>

namespace kiv {

// Has the system provide the pages of [at, at + size), memory the process
// holds, now rather than at their first touch: as a write would, but
// leaving what they hold, so that one thread can make them ready ahead of
// another that writes them. Nothing where the system cannot.
void PreparePages(void* at, std::size_t size);

class MemoryRegion {
 public:
  // Reserves size bytes, or where the system refuses that much, the largest
  // half, quarter, … of it down to min_size; throws std::bad_alloc below.
  MemoryRegion(std::size_t size, std::size_t min_size);
  ~MemoryRegion();
  MemoryRegion(const MemoryRegion&) = delete;
  MemoryRegion& operator=(const MemoryRegion&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  // PreparePages for the part of [at, at + size) in the region.
  void Prepare(std::uint8_t* at, std::size_t size) const;

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kiv
