#pragma once
// The card lines of an import file, from its UTF-8 text to cards in code
// page 437: how the file is read (separator, quoting, HTML, a stack column),
// chosen from the command line and the file's header block; each record's
// fields turned into a card, or the reasons it cannot be one; and the
// conversions counted. No files and no index: ImportCards
// (app/import_export.h) reads, decides duplicates and saves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/import_headers.h"
#include "app/record_reader.h"
#include "base/text255.h"
#include "platform/cp437_transliteration.h"

namespace kiv {

// What the command line asks of an import.
struct ImportSettings {
  std::optional<char> separator;  // --separator
  bool html = false;              // --html
  bool strict = false;            // --strict: no line that needs a conversion
  bool csv_name = false;          // the file's name ends in ".csv"
  int default_stack = 0;          // --stack
};

// True for a file name that ends in ".csv", in any case.
bool HasCsvName(std::string_view file);

// How the card lines are read.
struct ImportFormat {
  char separator = '\t';
  bool quoting = false;  // RFC 4180
  bool html = false;
  // KIV's own lines (no headers, or KIV's line): with three separators or
  // more, the field after the last one names the stack. A file from
  // elsewhere, with its header lines, has no such column.
  bool stack_column = true;
};

// Quoting is on for a comma or semicolon, and for every file that brings
// header lines of its own (Anki quotes its fields whatever the separator);
// KIV's line keeps a file's texts as they stand. A ".csv" file without a
// separator setting takes the comma, or the semicolon when its first card
// line holds more of those.
ImportFormat ChooseImportFormat(const ImportSettings& settings, const ImportHeaders& headers,
                                std::string_view first_card_line);

struct ImportedCard {
  Text255 question;
  Text255 answer;
  Text255 remark;
  int stack = 0;
};

// Why a line is refused, for the summary's counts.
enum class Refusal : std::uint8_t {
  kHeader,
  kUnclosedQuote,
  kTooLong,
  kNoSeparator,
  kBadStack,
  kNotUtf8,
  kNoForm,
  kNeedsConversion,
  kControlCode,
  kCardTooLong,
};
inline constexpr std::size_t kRefusalKinds = 10;
// The summary's name of a reason.
std::string_view RefusalName(Refusal kind);

struct RefusedLine {
  Refusal kind;
  std::string why;  // for the report, UTF-8, no control codes
};

// The conversions of characters into their nearest forms, by character;
// a line break in a field counts as '\n'.
using ConversionCounts = std::map<char32_t, std::int64_t>;

// Turns records into cards by the format.
class CardMaker {
 public:
  CardMaker(const ImportFormat& format, const ImportSettings& settings,
            const ImportHeaders& headers);

  // The record's card, or why it cannot be one. Conversions of a card that
  // is made are counted.
  std::optional<RefusedLine> Make(const Record& record, ImportedCard& card);
  // The conversions of the cards made so far.
  const ConversionCounts& conversions() const { return conversions_; }
  // The same, handed over: counting starts anew.
  ConversionCounts TakeConversions();
  // The forms it converts by, for the summary.
  Cp437Transliterator& transliterator() { return transliterator_; }

 private:
  ImportFormat format_;
  bool strict_;
  int default_stack_;
  std::vector<bool> extra_;  // by 0-based column: not a card text
  Cp437Transliterator transliterator_;
  ConversionCounts conversions_;
  // The count of the last character counted by its low byte, ahead of the
  // map: every card's conversions are counted, and a file repeats few
  // characters. (The map's nodes stay where they are; 0 is never counted.)
  std::array<std::pair<char32_t, std::int64_t*>, 256> recent_counts_{};
  // Storage reused from record to record.
  std::vector<std::string_view> data_;
  std::string remark_;
  std::string joined_;
  std::string html_;
  Cp437Conversion conversion_;
  std::vector<char32_t> converted_;
  std::vector<char32_t> formless_;
};

// "„€“ (U+20AC)", or "(U+0085)" for a character a terminal may act on.
std::string ShownCharacter(char32_t u);

}  // namespace kiv
