#include "app/import_chunks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "app/record_reader.h"

namespace kiv {

namespace {

// The start of the first line that begins at or after `at`.
std::size_t LineStart(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  if (at >= text.size()) return text.size();
  const void* lf = std::memchr(text.data() + at - 1, '\n', text.size() - at + 1);
  return lf == nullptr ? text.size()
                       : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

// What one thread reads with.
struct Reader {
  explicit Reader(const CardSource& from)
      : source(from), maker(from.format, from.settings, *from.headers) {}
  const CardSource& source;
  CardMaker maker;
  Record record;
  ImportedCard card;
};

// Reads the records that begin from `begin` up to `end` into `made`, the
// first taken to begin at `begin`; its line numbers count from 0 there.
void ReadStretch(Reader& reader, std::size_t begin, std::size_t end, MadeStretch& made) {
  const CardSource& source = reader.source;
  made.texts.assign(1, '\n');
  made.cards.clear();
  made.refused.clear();
  made.begin = begin;
  RecordReader records(source.text.substr(begin), source.format.separator, source.format.quoting,
                       0);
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
    made.texts += card.question;
    made.texts += '\t';
    made.texts += card.answer;
    made.texts += '\t';
    made.texts += card.remark;
    made.texts += '\n';
  }
  made.end = begin + records.position();
  made.lines = records.line();
  made.conversions = reader.maker.TakeConversions();
}

// The stretch's line numbers from `first_line` on; its conversions added
// to the sum.
void Place(MadeStretch& made, std::size_t first_line, ConversionCounts& conversions) {
  for (RefusedRecord& refused : made.refused) refused.line += first_line;
  for (const auto& [u, n] : made.conversions) conversions[u] += n;
}

// The threads of MakeCards and what they share: stretch k goes to slot
// k % slots, once the caller is done with the one before it there.
class Crew {
 public:
  Crew(const CardSource& source, std::size_t stretches, unsigned threads)
      : source_(source),
        stretches_(stretches),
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

  // Stretch k as its thread read it; rethrows what stopped a thread.
  MadeStretch& Await(std::size_t k) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || done_[k % slots_.size()] == k; });
    if (failure_) std::rethrow_exception(failure_);
    return slots_[k % slots_.size()];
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
      Reader reader(source_);
      for (;;) {
        const std::size_t k = next_.fetch_add(1);
        if (k >= stretches_) return;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return stop_ || k < taken_ + slots_.size(); });
          if (stop_) return;
        }
        ReadStretch(reader, LineStart(source_.text, k * source_.stretch),
                    LineStart(source_.text, (k + 1) * source_.stretch), slots_[k % slots_.size()]);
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
  const std::size_t stretches_;
  std::vector<MadeStretch> slots_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> done_;  // the stretch each slot holds
  std::size_t taken_ = 0;          // the stretches the caller is done with
  bool stop_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::size_t QuestionHash(std::string_view question) {
  return std::hash<std::string_view>()(question);
}

void MakeCards(const CardSource& source, ConversionCounts& conversions,
               const std::function<void(const MadeStretch&)>& take) {
  const std::size_t stretches = (source.text.size() + source.stretch - 1) / source.stretch;
  Reader reader(source);
  std::size_t at = 0;
  std::size_t line = source.first_line;
  // Stretch k read from `at`, where the record after those handed on begins.
  const auto read_at = [&](std::size_t k, MadeStretch& made) {
    ReadStretch(reader, at, std::max(at, LineStart(source.text, (k + 1) * source.stretch)), made);
  };
  const auto hand_on = [&](MadeStretch& made) {
    Place(made, line, conversions);
    take(made);
    at = made.end;
    line += made.lines;
  };
  if (source.threads <= 1 || stretches <= 2) {
    MadeStretch made;
    for (std::size_t k = 0; k < stretches; ++k) {
      read_at(k, made);
      hand_on(made);
    }
    return;
  }
  Crew crew(source, stretches, source.threads);
  for (std::size_t k = 0; k < stretches; ++k) {
    MadeStretch& made = crew.Await(k);
    // The record before ran into it: read again from where that one ended.
    if (made.begin != at) read_at(k, made);
    hand_on(made);
    crew.Release(k);
  }
}

namespace {

// The part one thread makes ready at a time.
constexpr std::size_t kPart = 256 * 1024;

}  // namespace

PagesAhead::PagesAhead(Prepare prepare, unsigned threads) : prepare_(std::move(prepare)) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

PagesAhead::~PagesAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  asked_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PagesAhead::Ask(std::uint8_t* at, std::size_t size, std::uint8_t*& ready) {
  if (threads_.empty()) return;
  std::uint8_t* const end = at + size;
  {
    const std::lock_guard lock(mutex_);
    for (std::uint8_t* from = std::max(at, ready); from < end; from += kPart)
      parts_.emplace_back(from, std::min(kPart, static_cast<std::size_t>(end - from)));
  }
  ready = std::max(ready, end);
  asked_.notify_all();
}

void PagesAhead::Work() {
  for (;;) {
    std::pair<std::uint8_t*, std::size_t> part;
    {
      std::unique_lock lock(mutex_);
      asked_.wait(lock, [&] { return stop_ || !parts_.empty(); });
      if (stop_) return;
      part = parts_.front();
      parts_.pop_front();
    }
    prepare_(part.first, part.second);
  }
}

}  // namespace kiv
