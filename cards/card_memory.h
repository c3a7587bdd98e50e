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
#include <memory>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "platform/memory_region.h"
#include "platform/pages_ahead.h"

namespace kiv {

class CardMemory {
 public:
  static constexpr std::size_t kLargestText = 256;  // a length byte and 255 characters

  CardMemory();
  ~CardMemory();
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

  // The part that texts are cut from, used as it stands: a file read
  // straight into it (cards/stack_file.cpp) has its lines' texts become
  // blocks where they lie (PlaceHeapTexts). FreeTexts is where the next
  // block would be cut; TakeTextsUpTo cuts up to `to` as if blocks had been
  // taken there, GiveTextsFrom gives back what lies from `from` on (at or
  // after the last block in use). No block may be taken in between.
  std::uint8_t* FreeTexts() const { return texts_.next; }
  void TakeTextsUpTo(std::uint8_t* to);
  void GiveTextsFrom(std::uint8_t* from);

  // While on (a load), a thread of its own has the system provide the
  // pages a little ahead of the blocks cut (MemoryRegion::Prepare), so that
  // cutting seldom waits for a new page: on a large index that wait is most
  // of a load. Nothing else changes; at most a megabyte or so of pages is
  // provided beyond the last block.
  void FillAhead(bool on);

 private:
  // The unused rest of the part of the region that blocks of one kind are
  // cut from; under the address sanitizer, up to `hidden` it counts as freed.
  // While filling ahead, the pages up to `asked` are asked for, `ahead`
  // bytes past the next block at a time, and cutting past `ask_at` asks for
  // more.
  struct Run {
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;
    std::uint8_t* hidden = nullptr;
    std::size_t ahead = 0;
    std::uint8_t* asked = nullptr;
    std::uint8_t* ask_at = nullptr;
  };
  std::uint8_t* Cut(Run& run, std::size_t size);
  void AskAhead(Run& run);

  MemoryRegion region_;
  std::unique_ptr<PagesAhead> filler_;  // while filling ahead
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
// The three texts of a card that lie in a memory already, each (unless
// empty) at most 255 characters long and after a byte that belongs to no
// other text: that byte becomes its length byte, and the text its block
// where it lies, with no copy.
void PlaceHeapTexts(std::string_view question, std::string_view answer, std::string_view remark,
                    Card& card);
// Gives the block back to the memory it came from; h becomes none.
void FreeHeapText(CardMemory& memory, Near<std::uint8_t>& h);
// Gives h's block back and makes it the block of `text`.
void ReplaceHeapText(CardMemory& memory, Near<std::uint8_t>& h, std::string_view text);

}  // namespace kiv
