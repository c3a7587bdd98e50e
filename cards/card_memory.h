#pragma once
// Where a card index keeps its cards and their texts: blocks of exactly the
// size asked for, cut one after the other from large chunks, and a free list
// for each size, from which a block given back is taken again first.
//
// A large index is made of hundreds of thousands of small blocks: cut from
// chunks they cost no heap allocation each and no heap header, and they lie
// in the order the file had them. No block goes back to the system on its
// own: the chunks go when the memory goes, with every block still in them,
// which is how a whole index is freed at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cards/card.h"

namespace kiv {

class CardMemory {
 public:
  static constexpr std::size_t kLargestText = 256;  // a length byte and 255 characters

  CardMemory() = default;
  CardMemory(const CardMemory&) = delete;
  CardMemory& operator=(const CardMemory&) = delete;

  // A block of size bytes (1 to kLargestText), with no alignment.
  std::uint8_t* TakeText(std::size_t size);
  void GiveText(std::uint8_t* block, std::size_t size);
  // Room for one card, aligned for it; the caller constructs the card.
  void* TakeCard();
  void GiveCard(Card* card);

 private:
  // The unused rest of the chunk that blocks of one kind are cut from.
  struct Run {
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;
    std::size_t chunk = 0;  // the size of the chunk last cut for it
  };
  std::uint8_t* Cut(Run& run, std::size_t size);

  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
  // Cards apart from the texts, so that every card block stays aligned.
  Run texts_;
  Run cards_;
  std::array<std::vector<std::uint8_t*>, kLargestText + 1> free_texts_;  // by size
  std::vector<void*> free_cards_;
};

// A text's block taken from memory (none for the empty text); a text longer
// than 255 characters keeps its first 255.
HeapText MakeHeapText(CardMemory& memory, std::string_view text);
// Gives the block back to the memory it came from; h becomes none.
void FreeHeapText(CardMemory& memory, HeapText& h);
// Gives h's block back and makes it the block of `text`.
void ReplaceHeapText(CardMemory& memory, HeapText& h, std::string_view text);

}  // namespace kiv
