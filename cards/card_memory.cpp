#include "cards/card_memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <new>

#include "base/text255.h"

namespace kiv {

namespace {

// The region: a quarter for the cards, the rest for the texts, which take
// about two and a half times as much (a card is 20 bytes, its texts as
// many as its line less one). Less where the system will not reserve as
// much.
constexpr std::size_t kRegion = std::size_t{1} << 30;
constexpr std::size_t kSmallestRegion = std::size_t{64} << 20;
// No huge pages are asked for: with the system's usual setting (defrag on
// madvise) a fault on such a region may wait for the kernel to compact
// memory, so that a million-card load took 90-120 ms mostly but 400-450 ms
// in one of four, against a steady 165-185 ms with small pages.
// How far ahead of the blocks cut the sanitizer is told the rest is freed.
constexpr std::size_t kHideAhead = 64 * 1024;
// How far ahead of the blocks cut the pages are asked for while filling
// ahead, texts and cards, whose part grows about a fifth as fast; more is
// asked for once half of it is used.
constexpr std::size_t kTextsAhead = std::size_t{1} << 20;
constexpr std::size_t kCardsAhead = kTextsAhead / 4;

static_assert(sizeof(Card) == 20 && alignof(Card) == 4);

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

CardMemory::CardMemory() : region_(kRegion, kSmallestRegion) {
  const std::size_t card_part = region_.size() / 4;
  std::uint8_t* const base = region_.data();
  cards_ = {base, base + card_part, base, kCardsAhead};
  texts_ = {base + card_part, base + region_.size(), base + card_part, kTextsAhead};
}

CardMemory::~CardMemory() {
  // What was hidden from the sanitizer is shown again before the region
  // goes: the system may give the same addresses to the next region made.
  std::uint8_t* const texts = region_.data() + region_.size() / 4;
  Show(region_.data(), static_cast<std::size_t>(cards_.hidden - region_.data()));
  Show(texts, static_cast<std::size_t>(texts_.hidden - texts));
}

void CardMemory::FillAhead(bool on) {
  if (!on) {
    filler_.reset();
    return;
  }
  if (filler_ != nullptr) return;
  filler_ = std::make_unique<PagesAhead>(region_, 1);
  // The first pages are the cutter's own, so that both do not wait on the
  // same ones.
  for (Run* run : {&cards_, &texts_}) {
    run->asked =
        run->next + std::min(static_cast<std::size_t>(run->end - run->next), run->ahead / 16);
    run->ask_at = run->next;
  }
}

// Asks for the pages not asked for yet up to run.ahead past the next block.
void CardMemory::AskAhead(Run& run) {
  filler_->Ask(run.next, std::min(static_cast<std::size_t>(run.end - run.next), run.ahead),
               run.asked);
  run.ask_at = run.next + run.ahead / 2;
}

std::uint8_t* CardMemory::Cut(Run& run, std::size_t size) {
  if (static_cast<std::size_t>(run.end - run.next) < size) throw std::bad_alloc();
  if (filler_ != nullptr && run.next + size >= run.ask_at) AskAhead(run);
  if (run.next + size > run.hidden) {
    std::uint8_t* const to =
        run.next + std::min(static_cast<std::size_t>(run.end - run.next), size + kHideAhead);
    Hide(run.hidden, static_cast<std::size_t>(to - run.hidden));
    run.hidden = to;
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

std::uint8_t* CardMemory::TakeTexts(std::size_t size) {
  return Cut(texts_, size);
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

void CardMemory::TakeTextsUpTo(std::uint8_t* to) {
  if (to > texts_.next) Cut(texts_, static_cast<std::size_t>(to - texts_.next));
}

void CardMemory::GiveTextsFrom(std::uint8_t* from) {
  if (from >= texts_.next) return;
  Hide(from, static_cast<std::size_t>(texts_.next - from));
  texts_.next = from;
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

void MakeHeapTexts(CardMemory& memory, std::string_view question, std::string_view answer,
                   std::string_view remark, Card& card) {
  const auto fits = [](std::string_view t) { return !t.empty() && t.size() <= Text255::kCapacity; };
  const bool together = fits(question) && fits(answer) && fits(remark) &&
                        answer.data() == question.data() + question.size() + 1 &&
                        remark.data() == answer.data() + answer.size() + 1;
  if (!together) {
    card.question = MakeHeapText(memory, question);
    card.answer = MakeHeapText(memory, answer);
    card.remark = MakeHeapText(memory, remark);
    return;
  }
  const std::size_t span = question.size() + answer.size() + remark.size() + 2;
  std::uint8_t* const q = memory.TakeTexts(span + 1);
  std::uint8_t* const a = q + question.size() + 1;
  std::uint8_t* const r = a + answer.size() + 1;
  // As in MakeHeapText: a call of memmove, not an inlined rep movs.
  std::copy_n(question.data(), span, reinterpret_cast<char*>(q + 1));
  q[0] = static_cast<std::uint8_t>(question.size());
  a[0] = static_cast<std::uint8_t>(answer.size());
  r[0] = static_cast<std::uint8_t>(remark.size());
  card.question = q;
  card.answer = a;
  card.remark = r;
}

void PlaceHeapTexts(std::string_view question, std::string_view answer, std::string_view remark,
                    Card& card) {
  const auto place = [](std::string_view t) -> HeapText {
    if (t.empty()) return nullptr;
    // The bytes are the memory's, given as a text read from there.
    auto* const h = reinterpret_cast<std::uint8_t*>(const_cast<char*>(t.data())) - 1;
    h[0] = static_cast<std::uint8_t>(t.size());
    return h;
  };
  card.question = place(question);
  card.answer = place(answer);
  card.remark = place(remark);
}

void FreeHeapText(CardMemory& memory, Near<std::uint8_t>& h) {
  if (h == nullptr) return;
  memory.GiveText(h, std::size_t{h.get()[0]} + 1);
  h = nullptr;
}

void ReplaceHeapText(CardMemory& memory, Near<std::uint8_t>& h, std::string_view text) {
  FreeHeapText(memory, h);
  h = MakeHeapText(memory, text);
}

}  // namespace kiv
