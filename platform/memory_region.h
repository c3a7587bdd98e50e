#pragma once
// Address space reserved in one piece, whose pages the system provides only
// when they are first touched: room that grows in place, so that everything
// cut from it keeps its address and lies within one span of it.

#include <cstddef>
#include <cstdint>

namespace kiv {

class MemoryRegion {
 public:
  // Reserves size bytes, or where the system refuses that much, the largest
  // half, quarter, … of it down to min_size; throws std::bad_alloc below.
  MemoryRegion(std::size_t size, std::size_t min_size);
  ~MemoryRegion();
  MemoryRegion(const MemoryRegion&) = delete;
  MemoryRegion& operator=(const MemoryRegion&) = delete;

  std::uint8_t* data() const { return data_; }
  // Has the system provide the pages of the size bytes from `at` (within
  // the region) now, as writing to each would, without changing a byte of
  // them; where it cannot, they still come when first touched. Safe beside
  // another thread that writes there.
  void Prepare(std::uint8_t* at, std::size_t size) const;
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kiv
