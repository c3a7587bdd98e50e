#include "app/import_chunks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/record_reader.h"
#include "cards/card_line.h"

namespace kiv {

// What one thread reads with.
struct StretchReader {
  explicit StretchReader(const CardSource& from)
      : source(from), maker(from.format, from.settings, *from.headers) {}
  const CardSource& source;
  CardMaker maker;
  Record record;
  ImportedCard card;
};

namespace {

// The start of the first line that begins at or after `at`.
std::size_t LineStart(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  if (at >= text.size()) return text.size();
  const void* lf = std::memchr(text.data() + at - 1, '\n', text.size() - at + 1);
  return lf == nullptr ? text.size()
                       : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

// Reads the records of `text` that begin from `begin` up to `end` into
// `made`, the first taken to begin at `begin`; its line numbers count from
// 0 there.
void ReadStretch(StretchReader& reader, std::string_view text, std::size_t begin, std::size_t end,
                 MadeStretch& made) {
  const CardSource& source = reader.source;
  made.texts.clear();
  made.cards.clear();
  made.refused.clear();
  made.begin = begin;
  made.sure = true;
  RecordReader records(text.substr(begin), source.format.separator, source.format.quoting, 0);
  const std::size_t length = end - begin;
  while (records.position() < length && records.Next(reader.record)) {
    const Record& record = reader.record;
    if (record.raw.empty()) continue;
    if (std::optional<RefusedLine> refusal = reader.maker.Make(record, reader.card)) {
      made.refused.push_back({record.line, std::move(*refusal)});
      continue;
    }
    const ImportedCard& card = reader.card;
    MadeCard& out = made.cards.emplace_back();
    out.at = static_cast<std::uint32_t>(made.texts.size());
    out.question = static_cast<std::uint8_t>(card.question.size());
    out.answer = static_cast<std::uint8_t>(card.answer.size());
    out.remark = static_cast<std::uint8_t>(card.remark.size());
    out.stack = static_cast<std::uint8_t>(card.stack);
    if (source.hashed) out.hash = QuestionHash(card.question);
    // The card's line as JoinCardLine joins it: the maker has made sure
    // that it reads back, so it has a form, and one without a TAB leaves
    // out only empty texts. One resize a card, its texts copied in after
    // it. (copy_n is a call of memmove: a memcpy of a short length would be
    // inlined as a slow-starting rep movs.)
    const int tabs = CardLineTabs(card.question, card.answer, card.remark);
    made.texts.resize(out.at + out.question + out.answer + out.remark + tabs + 2);
    char* to = std::copy_n(card.question.data(), out.question, made.texts.data() + out.at);
    if (tabs > 0) {
      *to++ = '\t';
      to = std::copy_n(card.answer.data(), out.answer, to);
    }
    if (tabs > 1) {
      *to++ = '\t';
      to = std::copy_n(card.remark.data(), out.remark, to);
    }
    *to++ = '\r';
    *to = '\n';
  }
  made.end = begin + records.position();
  made.lines = records.line();
  made.conversions = reader.maker.TakeConversions();
}

// True when a stretch read from the first `text.size()` bytes of a longer
// text is what the whole would give: the line that ends it begins within
// them, its last record ended with a line break, and a quote opened in its
// records could not have run on past them.
bool ReadAsFromTheWhole(std::string_view text, const MadeStretch& made, std::size_t end) {
  return (end == 0 || text[end - 1] == '\n') && end + RecordReader::kLongestQuoted < text.size() &&
         (made.end == made.begin || text[made.end - 1] == '\n');
}

// The stretch's line numbers from `first_line` on; its conversions added
// to the sum.
void Place(MadeStretch& made, std::size_t first_line, ConversionCounts& conversions) {
  for (RefusedRecord& refused : made.refused) refused.line += first_line;
  for (const auto& [u, n] : made.conversions) conversions[u] += n;
}

}  // namespace

// The threads and what they share: stretch k goes to slot k % slots, once
// the caller is done with the one before it there, and is read once the
// text reaches far enough past it (or is whole).
class CardMaking::Crew {
 public:
  Crew(const CardSource& source, unsigned threads)
      : source_(source),
        text_(source.text),
        slots_(2 * std::size_t{threads} + 2),
        done_(slots_.size(), kNone) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Crew() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  void Grow(std::string_view text, bool whole) {
    {
      const std::lock_guard lock(mutex_);
      text_ = text;
      whole_ = whole;
    }
    changed_.notify_all();
  }
  // Stretch k as its thread read it, once it is read (`wait`) or if it
  // is; rethrows what stopped a thread.
  MadeStretch* Await(std::size_t k, bool wait) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return failure_ || done_[k % slots_.size()] == k; };
    if (wait) changed_.wait(lock, ready);
    if (failure_) std::rethrow_exception(failure_);
    return ready() ? &slots_[k % slots_.size()] : nullptr;
  }
  // The caller is done with stretch k.
  void Release(std::size_t k) {
    {
      const std::lock_guard lock(mutex_);
      taken_ = k + 1;
    }
    changed_.notify_all();
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  void Work() {
    try {
      StretchReader reader(source_);
      const std::size_t stretch = source_.stretch;
      for (;;) {
        const std::size_t k = next_.fetch_add(1);
        std::string_view text;
        bool whole = false;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] {
            return stop_ ||
                   (k < taken_ + slots_.size() &&
                    (whole_ || text_.size() > (k + 1) * stretch + RecordReader::kLongestQuoted));
          });
          if (stop_ || (whole_ && k * stretch >= text_.size())) return;
          text = text_;
          whole = whole_;
        }
        MadeStretch& made = slots_[k % slots_.size()];
        const std::size_t end = LineStart(text, (k + 1) * stretch);
        ReadStretch(reader, text, LineStart(text, k * stretch), end, made);
        made.sure = whole || ReadAsFromTheWhole(text, made, end);
        {
          const std::lock_guard lock(mutex_);
          done_[k % slots_.size()] = k;
        }
        changed_.notify_all();
      }
    } catch (...) {
      {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        stop_ = true;
      }
      changed_.notify_all();
    }
  }

  const CardSource& source_;
  std::string_view text_;  // as far as it is there
  std::vector<MadeStretch> slots_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool whole_ = false;
  std::vector<std::size_t> done_;  // the stretch each slot holds
  std::size_t taken_ = 0;          // the stretches the caller is done with
  bool stop_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

std::size_t QuestionHash(std::string_view question) {
  return std::hash<std::string_view>()(question);
}

CardMaking::CardMaking(const CardSource& source, bool more)
    : source_(source), reader_(std::make_unique<StretchReader>(source)), line_(source.first_line) {
  if (source.threads > 1 && (more || source.text.size() > 2 * source.stretch))
    crew_ = std::make_unique<Crew>(source, source.threads);
}

CardMaking::~CardMaking() = default;

void CardMaking::Grow(std::string_view text) {
  if (crew_) crew_->Grow(text, false);
}

bool CardMaking::HandOn(std::string_view text, bool whole, MadeStretch& made,
                        ConversionCounts& conversions, const TakeStretch& take) {
  // The record before ran into it, or it was read before the text reached
  // far enough: read again from where the record before ended.
  if (made.begin != at_ || !made.sure) {
    const std::size_t end = std::max(at_, LineStart(text, (next_ + 1) * source_.stretch));
    ReadStretch(*reader_, text, at_, end, made);
    made.sure = whole || ReadAsFromTheWhole(text, made, end);
    if (!made.sure) return false;
  }
  Place(made, line_, conversions);
  take(made);
  at_ = made.end;
  line_ += made.lines;
  if (crew_) crew_->Release(next_);
  ++next_;
  return true;
}

void CardMaking::TakeReady(std::string_view text, ConversionCounts& conversions,
                           const TakeStretch& take) {
  if (!crew_) return;
  crew_->Grow(text, false);
  while (MadeStretch* made = crew_->Await(next_, false))
    if (!HandOn(text, false, *made, conversions, take)) return;
}

void CardMaking::Finish(std::string_view text, ConversionCounts& conversions,
                        const TakeStretch& take) {
  const std::size_t stretches = (text.size() + source_.stretch - 1) / source_.stretch;
  if (!crew_) {
    MadeStretch made;
    while (next_ < stretches) {
      made.sure = false;  // not read yet
      HandOn(text, true, made, conversions, take);
    }
    return;
  }
  crew_->Grow(text, true);
  while (next_ < stretches) HandOn(text, true, *crew_->Await(next_, true), conversions, take);
}

void MakeCards(const CardSource& source, ConversionCounts& conversions, const TakeStretch& take) {
  CardMaking(source, false).Finish(source.text, conversions, take);
}

}  // namespace kiv
