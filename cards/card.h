#pragma once
// A card: its three texts and its links on the ring of the stack that holds
// it (cards/card_index.h).
//
// A card's texts each live in one block of exactly their length plus a
// length byte; the empty text has no block. The blocks, and the cards
// themselves, are cut from a CardMemory (cards/card_memory.h), which keeps
// them within one span of address space: so a card holds its texts and links
// as 32-bit distances (Near), 20 bytes in all instead of 40.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/text255.h"

namespace kiv {

// The block of a text: its length byte, then its characters; none (nullptr)
// for the empty text. The block belongs to the memory it was taken from.
using HeapText = std::uint8_t*;

// The stored text without a copy; empty for none.
inline std::string_view HeapTextView(const HeapText& h) {
  return h ? std::string_view(reinterpret_cast<const char*>(h + 1), h[0]) : std::string_view();
}
inline Text255 HeapTextValue(const HeapText& h) {
  return Text255(HeapTextView(h));
}

// A pointer kept as the distance from itself to what it points to, in 32
// bits; 0 is none. It must lie, and point, inside one span of less than
// 2 GiB: a CardMemory's region (cards/card_memory.h). Copying and assigning
// keep the target, not the distance.
template <typename T>
class Near {
 public:
  Near() = default;
  Near(const Near& other) { Set(other.get()); }
  Near& operator=(const Near& other) {
    Set(other.get());
    return *this;
  }
  Near& operator=(T* p) {
    Set(p);
    return *this;
  }
  ~Near() = default;

  T* get() const {
    if (distance_ == 0) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(this) + distance_);
  }
  operator T*() const { return get(); }  // NOLINT: a pointer by design
  T* operator->() const { return get(); }

 private:
  void Set(T* p) {
    if (p == nullptr) {
      distance_ = 0;
      return;
    }
    const std::intptr_t d =
        reinterpret_cast<std::intptr_t>(p) - reinterpret_cast<std::intptr_t>(this);
    // Outside the span a card and its texts share: a fault in the program.
    if (d < INT32_MIN || d > INT32_MAX || d == 0) std::abort();
    distance_ = static_cast<std::int32_t>(d);
  }

  std::int32_t distance_ = 0;
};

// The links come after the texts: a ring of one card links the card to
// itself, which is then no distance of 0 from the link.
struct Card {
  Near<std::uint8_t> question;  // each text a HeapText
  Near<std::uint8_t> answer;
  Near<std::uint8_t> remark;
  Near<Card> next;
  Near<Card> prev;
};

}  // namespace kiv
