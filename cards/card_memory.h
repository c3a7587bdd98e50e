#pragma once
// Where a card index keeps its cards and their texts: blocks of exactly the
// size asked for, cut one after the other, and a free list for each size,
// from which a block given back is taken again first.
//
// A large index is made of hundreds of thousands of small blocks: cut from
// one reserved region (platform/memory_region.h) they cost no heap
// allocation each and no heap header, they lie in the order the file had
// them, and they lie within one span of less than 2 GiB, so that a card
// holds its texts and links in 32 bits (cards/card.h). The region's pages
// come only as they are touched, small ones (cards/card_memory.cpp says
// why not huge ones). No block goes back to the system on its own: the
// region goes when the memory goes, with every block still in it, which is
// how a whole index is freed at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "platform/memory_region.h"

namespace kiv {

class CardMemory {
 public:
  static constexpr std::size_t kLargestText = 256;  // a length byte and 255 characters

  CardMemory();
  CardMemory(const CardMemory&) = delete;
  CardMemory& operator=(const CardMemory&) = delete;

  // A block of size bytes (1 to kLargestText), with no alignment.
  std::uint8_t* TakeText(std::size_t size);
  // A new block of size bytes for several texts, which are given back one
  // by one.
  std::uint8_t* TakeTexts(std::size_t size);
  void GiveText(std::uint8_t* block, std::size_t size);
  // Room for one card, aligned for it; the caller constructs the card.
  void* TakeCard();
  void GiveCard(Card* card);

  // Where the next `cards` cards and `text_bytes` bytes of texts will be
  // cut (fewer are where blocks given back are taken again first), as far
  // as the region reaches; for Prepare.
  struct Upcoming {
    std::uint8_t* cards;
    std::size_t card_bytes;
    std::uint8_t* texts;
    std::size_t text_bytes;
  };
  Upcoming Ahead(std::size_t cards, std::size_t text_bytes) const;
  // Has the pages of [at, at + size) ready now (MemoryRegion::Prepare);
  // from another thread while this one takes blocks.
  void Prepare(std::uint8_t* at, std::size_t size) const { region_.Prepare(at, size); }

 private:
  // The unused rest of the part of the region that blocks of one kind are
  // cut from; under the address sanitizer, up to `hidden` it counts as freed.
  struct Run {
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;
    std::uint8_t* hidden = nullptr;
  };
  static std::uint8_t* Cut(Run& run, std::size_t size);

  MemoryRegion region_;
  // Cards apart from the texts, so that every card block stays aligned.
  Run cards_;
  Run texts_;
  std::array<std::vector<std::uint8_t*>, kLargestText + 1> free_texts_;  // by size
  std::vector<void*> free_cards_;
};

// A text's block taken from memory (none for the empty text); a text longer
// than 255 characters keeps its first 255.
HeapText MakeHeapText(CardMemory& memory, std::string_view text);
// The three texts of a card, as MakeHeapText makes each. Texts that lie one
// byte apart, as a card line's do, go into one block in one copy: the byte
// between two texts becomes the length byte of the second.
void MakeHeapTexts(CardMemory& memory, std::string_view question, std::string_view answer,
                   std::string_view remark, Card& card);
// Gives the block back to the memory it came from; h becomes none.
void FreeHeapText(CardMemory& memory, Near<std::uint8_t>& h);
// Gives h's block back and makes it the block of `text`.
void ReplaceHeapText(CardMemory& memory, Near<std::uint8_t>& h, std::string_view text);

}  // namespace kiv
