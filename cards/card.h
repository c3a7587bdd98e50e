#pragma once
// A card: its three texts and its links on the ring of the stack that holds
// it (cards/card_index.h).
//
// A card's texts each live in one block of exactly their length plus a
// length byte; the empty text has no block. The blocks, and the cards
// themselves, are cut from a CardMemory (cards/card_memory.h).

#include <cstdint>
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

struct Card {
  HeapText question = nullptr;
  HeapText answer = nullptr;
  HeapText remark = nullptr;
  Card* next = nullptr;
  Card* prev = nullptr;
};

}  // namespace kiv
