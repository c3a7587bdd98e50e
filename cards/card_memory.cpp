#include "cards/card_memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>

#include "base/text255.h"

namespace kiv {

namespace {

// Chunks double from the first to the largest size: a stack of a few cards
// takes little, a whole index few chunks.
constexpr std::size_t kFirstChunk = 4 * 1024;
constexpr std::size_t kLargestChunk = 256 * 1024;

static_assert(kFirstChunk % alignof(Card) == 0 && sizeof(Card) % alignof(Card) == 0);

// Under the address sanitizer, memory that is not handed out counts as
// freed, so that a card used after it was given back is caught as it would
// be with a heap block of its own; a text only where its block covers whole
// 8-byte granules of the sanitizer's, since texts lie packed. Elsewhere
// these do nothing.
void Hide(void* block, std::size_t size) {
  ASAN_POISON_MEMORY_REGION(block, size);
}
void Show(void* block, std::size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(block, size);
}

}  // namespace

std::uint8_t* CardMemory::Cut(Run& run, std::size_t size) {
  if (static_cast<std::size_t>(run.end - run.next) < size) {
    run.chunk = run.chunk == 0 ? kFirstChunk : std::min(run.chunk * 2, kLargestChunk);
    chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(run.chunk));
    run.next = chunks_.back().get();
    run.end = run.next + run.chunk;
    Hide(run.next, run.chunk);
  }
  std::uint8_t* block = run.next;
  run.next += size;
  Show(block, size);
  return block;
}

std::uint8_t* CardMemory::TakeText(std::size_t size) {
  std::vector<std::uint8_t*>& free = free_texts_[size];
  if (free.empty()) return Cut(texts_, size);
  std::uint8_t* block = free.back();
  free.pop_back();
  Show(block, size);
  return block;
}

void CardMemory::GiveText(std::uint8_t* block, std::size_t size) {
  free_texts_[size].push_back(block);
  Hide(block, size);
}

void* CardMemory::TakeCard() {
  if (free_cards_.empty()) return Cut(cards_, sizeof(Card));
  void* block = free_cards_.back();
  free_cards_.pop_back();
  Show(block, sizeof(Card));
  return block;
}

void CardMemory::GiveCard(Card* card) {
  free_cards_.push_back(card);
  Hide(card, sizeof(Card));
}

HeapText MakeHeapText(CardMemory& memory, std::string_view text) {
  if (text.empty()) return nullptr;
  const std::size_t n = std::min(text.size(), Text255::kCapacity);
  HeapText h = memory.TakeText(n + 1);
  h[0] = static_cast<std::uint8_t>(n);
  // copy_n between chars is a call of memmove; a memcpy of a length known
  // to be short would be inlined as a slow-starting rep movs.
  std::copy_n(text.data(), n, reinterpret_cast<char*>(h + 1));
  return h;
}

void FreeHeapText(CardMemory& memory, HeapText& h) {
  if (h == nullptr) return;
  memory.GiveText(h, std::size_t{h[0]} + 1);
  h = nullptr;
}

void ReplaceHeapText(CardMemory& memory, HeapText& h, std::string_view text) {
  FreeHeapText(memory, h);
  h = MakeHeapText(memory, text);
}

}  // namespace kiv
