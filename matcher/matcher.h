#pragma once
// The answer matcher: the fold table that decides what a character is
// compared as, the class table that gives pattern characters their meaning,
// text normalisation, and the wildcard pattern matcher itself.
//
// The matcher depends on nothing else in the program. Inputs are
// string_views of code page 437 bytes; like every text of the program they
// are at most 255 bytes long, and longer inputs are cut to their first 255.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiv {

// The role of a pattern character. A table entry outside this list is
// allowed and makes its character match nothing.
enum class CharClass : std::uint8_t {
  kPlain = 0,          // the same character in the text
  kAnySequence = 1,    // any run, the shortest that lets the rest match
  kAnyChar = 3,        // exactly one character
  kWordGap = 4,        // one or more non-letters, all of those that follow
  kAltSeparator = 7,   // separates the alternatives of a group
  kAbbreviation = 12,  // one or more letters, the fewest that let the rest match
  kRangeTest = 18,     // followed by (low;high): the text here lies between
  kNotThis = 24,       // followed by a character or a group: not that
  kGroupOpen = 27,
  kNotRest = 28,  // the rest of the pattern does not match here
  kGroupClose = 29,
  kAllOf = 30,  // followed by a group: every alternative matches here
};

// The matcher's tables. The program owns one and fills it at start-up
// (InitMatcher, then ConfigureMatcher and ApplyStartupFolding); afterwards it
// is only read.
struct Matcher {
  std::array<std::uint8_t, 256> fold_table{};
  bool collapse_blanks = false;
  std::array<CharClass, 256> class_table{};
};

// The letters that WordGap and Abbreviation tell apart from everything else:
// A-Z, a-z and the accented letters of code page 437 that German, French and
// Spanish words use (not å Å É æ Æ ÿ ñ Ñ, and no digits).
inline constexpr std::array<bool, 256> kLetters = [] {
  std::array<bool, 256> set{};
  const auto add = [&set](int from, int to) {
    for (int c = from; c <= to; ++c) set[c] = true;
  };
  add(0x41, 0x5A);
  add(0x61, 0x7A);
  add(0x80, 0x85);
  add(0x87, 0x8E);
  add(0x93, 0x97);
  add(0x99, 0x9A);
  add(0xA0, 0xA3);
  add(0xE1, 0xE1);
  return set;
}();

inline bool IsLetter(std::uint8_t c) {
  return kLetters[c];
}

// A normalised text: at most 255 bytes, kept inline so that normalising
// needs no heap.
class FoldedText {
 public:
  static constexpr std::size_t kCapacity = 255;

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return reinterpret_cast<const char*>(data_.data()); }
  std::string_view view() const { return {data(), len_}; }
  operator std::string_view() const { return view(); }  // NOLINT: implicit by design

  // Room for kCapacity bytes, of which the first n count after resize(n).
  std::uint8_t* buffer() { return data_.data(); }
  void resize(std::size_t n) { len_ = n; }

 private:
  std::array<std::uint8_t, kCapacity> data_;  // only the first len_ are set
  std::size_t len_ = 0;
};

// Rebuilds the whole fold table for the level and sets collapse_blanks.
// Only the comparisons level >= 2, >= 4 and >= 6 matter.
void SetFoldLevel(Matcher& m, std::uint8_t level);

void SetCharClass(Matcher& m, CharClass cls, char ch);
// Every one of the 256 entries becomes kPlain.
void ResetCharClasses(Matcher& m);

// The matcher's own defaults: fold level 2 and the classes * ? ( , ) !.
// The toolkit's AnswerColumn belongs to the toolkit, not to these tables;
// the program sets it to 50 right after calling this.
void InitMatcher(Matcher& m);

// The start-up class configuration: blank * 1 ; ( ) \ . &.
void ConfigureMatcher(Matcher& m);

// The folding the program runs with once the card index is chosen: level 6,
// with 0xF5 compared as I (the line editor's "#I" produces it) instead of J.
void ApplyStartupFolding(Matcher& m);

// Maps every byte of s (its first 255) through map and, when collapse_blanks
// is set, drops leading and trailing blanks and shrinks inner runs of blanks
// to one. Writes the result to out, which has room for 255 bytes, and returns
// its length.
std::size_t FoldInto(const std::array<std::uint8_t, 256>& map, bool collapse_blanks,
                     std::string_view s, std::uint8_t* out);
FoldedText FoldThrough(const std::array<std::uint8_t, 256>& map, bool collapse_blanks,
                       std::string_view s);

// s folded by the fold table and, with collapse_blanks, with its blanks tidied.
FoldedText NormaliseText(const Matcher& m, std::string_view s);

// Whether the pattern (typed by the learner) matches the text (stored).
// With normalise, both are first passed through NormaliseText. A pattern
// whose last typed character is an AnySequence only needs to match a
// beginning of the text.
bool MatchesPattern(const Matcher& m, std::string_view pattern, std::string_view text,
                    bool normalise);

// A pattern made ready once for many texts, as a search over a card index
// uses it: folded (with normalise), its characters' classes looked up, its
// groups' brackets paired. It keeps the matcher, whose tables must not change
// while it is in use. Filled by PreparePattern and read only by the matcher.
struct PreparedPattern {
  static constexpr int kMaxLen = 255;

  const Matcher* matcher = nullptr;
  bool normalise = false;
  bool open_end = false;  // the last typed character was an AnySequence
  int size = 0;
  bool has_brackets = false;  // with GroupOpen, GroupClose or AltSeparator
  // 1-based, as the matcher counts positions; classes[size + 1] is
  // kPatternEnd.
  std::array<std::uint8_t, kMaxLen + 2> chars;
  std::array<CharClass, kMaxLen + 2> classes;
  // With has_brackets, for each position a: where the group that holds a
  // closes, and the first separator at a's level from a on (size + 1 for
  // none).
  std::array<std::int16_t, kMaxLen + 2> close_from;
  std::array<std::int16_t, kMaxLen + 2> separator_from;
};

PreparedPattern PreparePattern(const Matcher& m, std::string_view pattern, bool normalise);

// MatchesPattern with a prepared pattern: the same result.
bool MatchesPrepared(const PreparedPattern& pattern, std::string_view text);

// Work counters for tests and fuzzing: how many times the inner matching step
// was entered, and how many of those could not use the memo. Comparing a
// star run's segments with the text is part of the step that asks for them,
// as a chain of plain characters is.
struct MatchCounts {
  std::uint64_t steps = 0;
  std::uint64_t unmemoised = 0;
};

// MatchesPattern that also adds its work to counts.
bool MatchesPatternCounted(const Matcher& m, std::string_view pattern, std::string_view text,
                           bool normalise, MatchCounts& counts);

// MatchesPattern by the memoised search alone, without its shortcuts for
// star runs and for patterns that begin with plain characters. Same results;
// tests, the fuzzer and the benchmarks compare the two.
bool MatchesPatternSearched(const Matcher& m, std::string_view pattern, std::string_view text,
                            bool normalise);

}  // namespace kiv
