#pragma once
// The card lines of an import made into cards on several threads: the text
// is cut into stretches of whole lines, each read and converted by a
// CardMaker of its own thread, and the stretches are handed on in the
// order of the file, so that what comes out is exactly what one reader
// going through the text once makes of it. A stretch is read as if it
// began with a record; where a quoted field of the stretch before runs
// past its first line, that is found as the stretches are handed on, and
// the stretch is read again from where that record really ended.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/import_headers.h"
#include "app/import_text.h"

namespace kiv {

// A card made from a record: its line in the stretch's `texts`, as the
// stack file takes it (JoinCardLine, CR LF), from `at` to the next card's,
// the answer one byte after the question and the remark one byte after
// the answer.
struct MadeCard {
  std::uint32_t at = 0;
  std::uint8_t question = 0;  // the texts' lengths
  std::uint8_t answer = 0;
  std::uint8_t remark = 0;
  std::uint8_t stack = 0;
  std::size_t hash = 0;  // of the question, when asked for (QuestionHash)
};

struct RefusedRecord {
  std::size_t line = 0;  // 1-based, in the file
  RefusedLine refusal;
};

// The cards and refused lines of one stretch, in the order of its lines.
struct MadeStretch {
  std::string texts;  // the cards' lines
  std::vector<MadeCard> cards;
  std::vector<RefusedRecord> refused;
  ConversionCounts conversions;  // of the cards made
  std::size_t begin = 0;         // where its first record begins in the text
  std::size_t end = 0;           // where the record after its last one begins
  std::size_t lines = 0;         // the line breaks from begin to end
  bool sure = true;  // false: read before the text was whole, perhaps not as the whole reads

  std::string_view Question(const MadeCard& card) const {
    return {texts.data() + card.at, card.question};
  }
  std::string_view Answer(const MadeCard& card) const {
    return {texts.data() + card.at + card.question + 1, card.answer};
  }
  std::string_view Remark(const MadeCard& card) const {
    return {texts.data() + card.at + card.question + card.answer + 2, card.remark};
  }
  // The line of cards[i], CR LF and all.
  std::string_view Line(std::size_t i) const {
    const std::size_t next = i + 1 < cards.size() ? cards[i + 1].at : texts.size();
    return {texts.data() + cards[i].at, next - cards[i].at};
  }
};

// The hash that MadeCard::hash holds.
std::size_t QuestionHash(std::string_view question);

struct CardSource {
  std::string_view text;       // the card lines: what follows the header block
  std::size_t first_line = 1;  // the line number of its first line
  ImportFormat format;
  ImportSettings settings;
  const ImportHeaders* headers = nullptr;
  bool hashed = false;   // each card's QuestionHash wanted
  unsigned threads = 1;  // at most; a short text is read by the caller's thread alone
  // The bytes of a stretch: large enough that handing it on costs little
  // beside reading it, small enough that the threads share the work evenly
  // and a stretch read again is soon done.
  std::size_t stretch = 256 * 1024;
};

// Makes the cards of the source's text, which may still be growing: the
// threads begin on the stretches there are while the rest is read.
// TakeReady and Finish give each stretch to `take`, in the order of the
// file, on the caller's thread; `conversions` sums the conversions of the
// cards made. An exception of a thread (memory exhausted) comes out of
// them, and the threads stop when this goes.
struct StretchReader;
using TakeStretch = std::function<void(const MadeStretch&)>;

class CardMaking {
 public:
  // `more`: the text will grow (Grow), from the same start.
  CardMaking(const CardSource& source, bool more);
  ~CardMaking();
  CardMaking(const CardMaking&) = delete;
  CardMaking& operator=(const CardMaking&) = delete;

  // The text as far as it is there now.
  void Grow(std::string_view text);
  // The same, and the stretches read so far that are sure to be read as
  // the whole text reads them handed on, without waiting for the others.
  void TakeReady(std::string_view text, ConversionCounts& conversions, const TakeStretch& take);
  // The whole text: every stretch still to come handed on.
  void Finish(std::string_view text, ConversionCounts& conversions, const TakeStretch& take);

 private:
  class Crew;
  // Hands on the next stretch, read again first if it does not begin
  // where the last one handed on ended or was not sure; false when the
  // text is not whole and does not reach far enough past it yet.
  bool HandOn(std::string_view text, bool whole, MadeStretch& made, ConversionCounts& conversions,
              const TakeStretch& take);

  const CardSource& source_;
  std::unique_ptr<StretchReader> reader_;  // the caller's thread's
  std::unique_ptr<Crew> crew_;
  std::size_t next_ = 0;  // the next stretch to hand on
  std::size_t at_ = 0;    // where its first record begins
  std::size_t line_ = 0;  // and the number of its line
};

// The same for a whole text at once.
void MakeCards(const CardSource& source, ConversionCounts& conversions, const TakeStretch& take);

}  // namespace kiv
