// The wildcard pattern matcher.
//
// Matching is backtracking over MatchFrom(i, e, j, open_end): pattern
// position i of the sub-pattern that ends at e, against text position j
// (positions from 1). Within one call MatchFrom is a pure function of its
// arguments, so its results are kept in a memo for the rest of the call. The
// order of trying, and with it every result, stays that of the plain
// recursion; the memo only stops the same question from being answered twice,
// which keeps stars, abbreviations and groups polynomial instead of
// exponential.
//
// The memo has one row per pattern position. A position belongs to exactly
// one sub-pattern (groups nest, and each step moves on within its own
// sub-pattern), so a row is tagged with the (e, open_end) it was made for; a
// different one is answered without the memo. Text positions beyond len+1
// behave alike (nothing more can be consumed, and a success ends where it
// started), so they share the row's last column.
//
// Deterministic steps (a plain character, any character, a word gap, NotThis,
// RangeTest) run in a loop; only a branching step (a star, an abbreviation, a
// group, AllOf, NotRest) or the start of a chain is memoised. Every nested
// MatchFrom starts at a later pattern position, so the recursion is at most
// 256 levels deep.
//
// Two shortcuts give the results, end positions included, that the
// backtracking would give with far fewer tries: in a star run (stars with
// plain characters and any-characters between them) every star but the last
// tries one place only (StarRun), and the plain characters, any-characters
// and word gaps that begin a pattern are compared with the text as it is
// folded (DecideStart).
//
// The pattern is folded, classified and its brackets paired once
// (PreparePattern); a search matches the one PreparedPattern with every text.

#include <algorithm>
#include <cstring>
#include <memory>

#include "matcher/matcher.h"

namespace kiv {
namespace {

constexpr int kMaxLen = 255;
// The class after the last position: no star, segment or step, so that the
// scans of star runs stop there.
constexpr CharClass kPatternEnd = CharClass{0xFF};

struct Result {
  bool ok;
  int end;  // the text position at which the sub-pattern was used up
};
constexpr Result kFail{false, 0};

// Compares two byte strings from the left; a beginning of a longer string is
// the smaller.
int CompareBytes(const std::uint8_t* a, int na, const std::uint8_t* b, int nb) {
  const int common = std::min(na, nb);
  const int c = common > 0 ? std::memcmp(a, b, static_cast<std::size_t>(common)) : 0;
  if (c != 0) return c;
  return na - nb;
}

enum class Verdict { kNo, kYes, kOpen };

// The text as FoldInto folds it, one character at a time and only as far as
// it is read: -1 after the last.
class FoldedStream {
 public:
  FoldedStream(const std::uint8_t* map, bool collapse, std::string_view text)
      : map_(map),
        blank_(collapse ? kBlank : kNoBlank),
        at_(text.data()),
        end_(text.data() + text.size()) {
    SkipBlanks();
  }

  int Next() {
    if (at_ == end_) return -1;
    const int c = Fold(*at_++);
    if (c == blank_) {
      // A run of blanks is one blank, and none at the end.
      SkipBlanks();
      if (at_ == end_) return -1;
    }
    return c;
  }

 private:
  static constexpr int kBlank = 0x20;
  static constexpr int kNoBlank = 0x100;  // what no folded byte is
  int Fold(char c) const { return map_[static_cast<std::uint8_t>(c)]; }
  void SkipBlanks() {
    while (at_ != end_ && Fold(*at_) == blank_) ++at_;
  }

  const std::uint8_t* map_;
  int blank_;  // the folded blank where runs of blanks collapse
  const char* at_;
  const char* end_;
};

// What maps a text that is not normalised: every byte to itself.
constexpr std::array<std::uint8_t, 256> kIdentity = [] {
  std::array<std::uint8_t, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c);
  return map;
}();

// The pattern's characters with their classes, one at a time: of a prepared
// pattern, or of one as typed, folded only as far as it is read.
class PreparedSteps {
 public:
  explicit PreparedSteps(const PreparedPattern& p) : p_(p) {}
  bool Next(int& c, CharClass& cls) {
    if (i_ > p_.size) return false;
    c = p_.chars[static_cast<std::size_t>(i_)];
    cls = p_.classes[static_cast<std::size_t>(i_)];
    ++i_;
    return true;
  }

 private:
  const PreparedPattern& p_;
  int i_ = 1;
};

class TypedSteps {
 public:
  TypedSteps(const Matcher& m, std::string_view pattern, bool normalise)
      : classes_(m.class_table),
        chars_(normalise ? m.fold_table.data() : kIdentity.data(), normalise && m.collapse_blanks,
               pattern) {}
  bool Next(int& c, CharClass& cls) {
    c = chars_.Next();
    if (c < 0) return false;
    cls = classes_[static_cast<std::size_t>(c)];
    return true;
  }

 private:
  const std::array<CharClass, 256>& classes_;
  FoldedStream chars_;
};

// The steps before the first branching one (plain characters,
// any-characters, word gaps) must match the beginning of the text, as Walk
// would take them. Pattern and text are folded only as far as they are
// compared, so most texts of a search, and a wrong word, are rejected after
// a character or two; a pattern of nothing but such steps is decided here.
// kOpen where the rest of the pattern must decide.
template <typename Steps>
Verdict DecideStart(const Matcher& m, Steps steps, bool open_end, std::string_view text,
                    bool normalise) {
  FoldedStream folded(normalise ? m.fold_table.data() : kIdentity.data(),
                      normalise && m.collapse_blanks, text);
  int c = folded.Next();
  int step = 0;
  CharClass cls{};
  while (steps.Next(step, cls)) {
    // Tests in the order of their frequency: plain characters first.
    if (cls == CharClass::kPlain) {
      if (c != step) return Verdict::kNo;
      c = folded.Next();
    } else if (cls == CharClass::kWordGap) {
      // All the non-letters that follow, at least one.
      if (c < 0 || IsLetter(static_cast<std::uint8_t>(c))) return Verdict::kNo;
      do {
        c = folded.Next();
      } while (c >= 0 && !IsLetter(static_cast<std::uint8_t>(c)));
    } else if (cls == CharClass::kAnyChar) {
      if (c < 0) return Verdict::kNo;
      c = folded.Next();
    } else {
      return Verdict::kOpen;
    }
  }
  return open_end || c < 0 ? Verdict::kYes : Verdict::kNo;
}

// A star typed last lets the pattern match any text that begins with what
// precedes it; its class is looked up as typed, before folding. Cuts the
// pattern to its first 255 characters and that star.
bool TakeOpenEnd(const Matcher& m, std::string_view& pattern) {
  pattern = pattern.substr(0, kMaxLen);
  if (pattern.empty() ||
      m.class_table[static_cast<std::uint8_t>(pattern.back())] != CharClass::kAnySequence) {
    return false;
  }
  pattern.remove_suffix(1);
  return true;
}

// What PreparePattern notes of a class: whether it is a bracket.
constexpr std::array<bool, 256> kIsBracket = [] {
  std::array<bool, 256> bracket{};
  for (const CharClass cls :
       {CharClass::kGroupOpen, CharClass::kGroupClose, CharClass::kAltSeparator}) {
    bracket[static_cast<std::uint8_t>(cls)] = true;
  }
  return bracket;
}();

void PairBrackets(PreparedPattern& p) {
  // With depth[k] the number of GroupOpen minus GroupClose in 1..k, the scan
  // of FindGroupClose from a stops at the first q >= a whose depth falls
  // below depth[a-1]. Walking down from n, first_at[d] is the first position
  // at or after the current one with depth d.
  const int n = p.size;
  const auto& cls = p.classes;
  std::array<int, kMaxLen + 1> depth;
  depth[0] = 0;
  for (int k = 1; k <= n; ++k) {
    depth[k] = depth[k - 1] + (cls[k] == CharClass::kGroupOpen    ? 1
                               : cls[k] == CharClass::kGroupClose ? -1
                                                                  : 0);
  }
  std::array<int, 2 * kMaxLen + 3> first_at;
  const int offset = n + 1;
  std::fill_n(first_at.begin(), 2 * n + 3, n + 1);
  p.close_from[n + 1] = static_cast<std::int16_t>(n + 1);
  p.separator_from[n + 1] = static_cast<std::int16_t>(n + 1);
  for (int a = n; a >= 1; --a) {
    first_at[depth[a] + offset] = a;
    p.close_from[a] = static_cast<std::int16_t>(first_at[depth[a - 1] - 1 + offset]);
  }
  for (int a = n; a >= 1; --a) {
    if (cls[a] == CharClass::kAltSeparator) {
      p.separator_from[a] = static_cast<std::int16_t>(a);
    } else if (cls[a] == CharClass::kGroupOpen) {
      const int q = p.close_from[a + 1];
      p.separator_from[a] = q <= n ? p.separator_from[q + 1] : static_cast<std::int16_t>(n + 1);
    } else {
      p.separator_from[a] = p.separator_from[a + 1];
    }
  }
}

class PatternMatch {
 public:
  PatternMatch(const PreparedPattern& pattern, MatchCounts* counts, bool greedy)
      : pattern_(pattern),
        counts_(counts),
        greedy_(greedy),
        p_(pattern.chars.data()),
        cls_(pattern.classes.data()),
        n_(pattern.size) {}
  PatternMatch(const PatternMatch&) = delete;
  PatternMatch& operator=(const PatternMatch&) = delete;

  // With start_open, DecideStart has already left the text to the rest.
  bool Run(std::string_view text, bool start_open);

 private:
  Result MatchFrom(int i, int e, int j, bool open_end);
  Result Walk(int i, int e, int j, bool open_end, std::uint16_t* row);
  Result Branch(int i, int e, int j, bool open_end, std::uint16_t* row);
  // The stars at i and the segment after them, as part of a star run; false
  // when the stars lead straight to the rest of the sub-pattern, which
  // Branch then handles.
  bool StarRun(int i, int e, int j, bool open_end, std::uint16_t* row, Result& out);
  // A segment of a star run: plain characters and any-characters, first an
  // Abbreviation where it follows a star.
  struct Segment {
    int first;
    int last;
    int after_stars;  // the first position after the stars that follow
    bool any_only;    // nothing but any-characters
    bool another;     // after_stars begins the run's next segment
    int size() const { return last - first + 1; }
  };
  static bool InSegment(CharClass cls) {
    return cls == CharClass::kPlain || cls == CharClass::kAnyChar;
  }
  // Whether position c, after stars or a segment, begins a segment.
  bool BeginsSegment(int c) const {
    return InSegment(cls_[c]) ||
           (cls_[c] == CharClass::kAbbreviation && cls_[c - 1] == CharClass::kAnySequence);
  }
  // The segment that begins at a.
  inline Segment SegmentFrom(int a) const;
  // From the segment at a, the segments of any-characters that another
  // segment follows: moves j past their characters and gives the position of
  // the first segment after them.
  inline int TakeAnyCharacters(int a, int& j) const;
  // Whether the segment a..b of a star run matches the text at t.
  bool SegmentAt(int a, int b, int t) const;
  // The first place from j on where the segment matches, or len+1.
  int Leftmost(const Segment& s, int j) const;
  // Whether the text from j begins with none of the alternatives of the group
  // whose inside starts at a and closes at z; gives the longest length.
  bool NoneFound(int a, int z, int j, int& longest);

  // The memo row of position i, or none if i was first met in another
  // sub-pattern; fresh tells a row that was only just made.
  std::uint16_t* Row(int i, int e, bool open_end, bool& fresh);
  int Column(int j) const { return std::min(j, len_ + 2) - 1; }
  // 0: not known yet, 1: failure, otherwise the end position plus one.
  std::uint16_t Encode(Result r) const { return static_cast<std::uint16_t>(r.ok ? r.end + 1 : 1); }
  Result Decode(std::uint16_t v, int j) const {
    if (v == 1) return kFail;
    return {true, j > len_ + 1 ? j : v - 1};
  }

  // FindGroupClose and FindTopLevel (for AltSeparator) of a..e, answered
  // from the tables of the prepared pattern.
  int GroupClose(int a, int e) const {
    if (a > e || !pattern_.has_brackets) return e + 1;
    const int q = pattern_.close_from[a];
    return q <= e ? q : e + 1;
  }
  int TopLevelSeparator(int a, int e) const {
    if (a > e || !pattern_.has_brackets) return e + 1;
    const int q = pattern_.separator_from[a];
    return q <= e ? q : e + 1;
  }
  void PrepareLetters();

  const PreparedPattern& pattern_;
  MatchCounts* counts_;
  bool greedy_;  // with the shortcuts, StarRun and DecideStart

  // Pattern and text, 1-based.
  const std::uint8_t* p_;
  const CharClass* cls_;
  int n_;
  std::array<std::uint8_t, kMaxLen + 2> t_;
  int len_ = 0;

  // next_letter_[j] / next_other_[j]: the first position >= j whose character
  // is / is not in Letters, or len+1.
  bool letters_ready_ = false;
  std::array<int, kMaxLen + 2> next_letter_;
  std::array<int, kMaxLen + 2> next_other_;

  // Memo rows by pattern position, each len+2 entries, made when first used.
  bool rows_ready_ = false;
  std::array<std::uint16_t*, kMaxLen + 2> row_;
  std::array<int, kMaxLen + 2> row_end_;
  std::array<bool, kMaxLen + 2> row_open_end_;
  // Most calls fit their rows here; the rest spill to the heap once.
  static constexpr int kLocalEntries = 4096;
  int local_used_ = 0;
  int spill_used_ = 0;
  std::array<std::uint16_t, kLocalEntries> local_;
  std::unique_ptr<std::uint16_t[]> spill_;
};

bool PatternMatch::Run(std::string_view text, bool start_open) {
  text = text.substr(0, kMaxLen);
  const Matcher& m = *pattern_.matcher;
  if (counts_ != nullptr && !start_open) ++counts_->steps;
  if (greedy_ && !start_open) {
    const Verdict v =
        DecideStart(m, PreparedSteps(pattern_), pattern_.open_end, text, pattern_.normalise);
    if (v != Verdict::kOpen) return v == Verdict::kYes;
  }
  if (pattern_.normalise) {
    len_ = static_cast<int>(FoldInto(m.fold_table, m.collapse_blanks, text, t_.data() + 1));
  } else {
    len_ = static_cast<int>(text.size());
    if (len_ > 0) std::memcpy(&t_[1], text.data(), text.size());
  }
  // Position 1 is asked only this once, so it needs no memo row.
  return Walk(1, n_, 1, pattern_.open_end, nullptr).ok;
}

std::uint16_t* PatternMatch::Row(int i, int e, bool open_end, bool& fresh) {
  if (!rows_ready_) {
    // Many calls never branch; they need no rows at all.
    rows_ready_ = true;
    std::fill_n(row_.begin(), n_ + 1, nullptr);
  }
  fresh = row_[i] == nullptr;
  if (!fresh) return row_end_[i] == e && row_open_end_[i] == open_end ? row_[i] : nullptr;
  const int stride = len_ + 2;
  std::uint16_t* row;
  if (local_used_ + stride <= kLocalEntries) {
    row = &local_[static_cast<std::size_t>(local_used_)];
    local_used_ += stride;
  } else {
    // At most one row per position: size the spill for all that can follow.
    // Each row is cleared when made, so the spill itself is left as it comes.
    if (spill_ == nullptr) spill_.reset(new std::uint16_t[static_cast<std::size_t>(n_ * stride)]);
    row = &spill_[static_cast<std::size_t>(spill_used_)];
    spill_used_ += stride;
  }
  std::fill_n(row, stride, std::uint16_t{0});
  row_[i] = row;
  row_end_[i] = e;
  row_open_end_[i] = open_end;
  return row;
}

void PatternMatch::PrepareLetters() {
  if (letters_ready_) return;
  letters_ready_ = true;
  int letter_at = len_ + 1;
  int other_at = len_ + 1;
  next_letter_[len_ + 1] = letter_at;
  next_other_[len_ + 1] = other_at;
  for (int j = len_; j >= 1; --j) {
    (IsLetter(t_[j]) ? letter_at : other_at) = j;
    next_letter_[j] = letter_at;
    next_other_[j] = other_at;
  }
}

Result PatternMatch::MatchFrom(int i, int e, int j, bool open_end) {
  if (counts_ != nullptr) ++counts_->steps;
  if (i > e) return open_end || j > len_ ? Result{true, j} : kFail;
  // A first step that fails at once needs no memo row.
  const bool stuck = (cls_[i] == CharClass::kPlain && (j > len_ || p_[i] != t_[j])) ||
                     (cls_[i] == CharClass::kWordGap && (j > len_ || IsLetter(t_[j])));
  if (stuck) return kFail;
  bool fresh = false;
  std::uint16_t* row = Row(i, e, open_end, fresh);
  if (row == nullptr) {
    if (counts_ != nullptr) ++counts_->unmemoised;
    return Walk(i, e, j, open_end, nullptr);
  }
  const int col = Column(j);
  if (!fresh && row[col] != 0) return Decode(row[col], j);
  const Result r = Walk(i, e, j, open_end, row);
  row[col] = Encode(r);
  return r;
}

bool PatternMatch::NoneFound(int a, int z, int j, int& longest) {
  // Here a separator right before the closing bracket adds an empty
  // alternative, and an empty alternative is always found.
  longest = 0;
  for (int s = a;;) {
    const int p = TopLevelSeparator(s, z - 1);
    const int n = p - s;
    longest = std::max(longest, n);
    if (j + n - 1 <= len_ && std::memcmp(p_ + s, t_.data() + j, static_cast<std::size_t>(n)) == 0) {
      return false;
    }
    if (p > z - 1) return true;
    s = p + 1;
  }
}

Result PatternMatch::Walk(int i, int e, int j, bool open_end, std::uint16_t* row) {
  const int entry = i;
  for (;;) {
    if (i > e) return open_end || j > len_ ? Result{true, j} : kFail;
    switch (cls_[i]) {
      case CharClass::kPlain:
        if (j > len_ || p_[i] != t_[j]) return kFail;
        ++i;
        ++j;
        break;
      case CharClass::kAnyChar:
        if (j > len_) return kFail;
        ++i;
        ++j;
        break;
      case CharClass::kWordGap:
        if (j > len_ || IsLetter(t_[j])) return kFail;
        PrepareLetters();
        j = next_letter_[j];
        ++i;
        break;
      case CharClass::kNotThis:
        if (j > len_) return kFail;
        if (i + 1 > e) {
          // Nothing follows in this sub-pattern (the end of the pattern or of
          // an alternative): there is nothing to exclude, so it stands for
          // any one character.
          i += 2;
          ++j;
        } else if (cls_[i + 1] == CharClass::kGroupOpen) {
          const int z = GroupClose(i + 2, e);
          int longest = 0;
          if (!NoneFound(i + 2, z, j, longest)) return kFail;
          i = z + 1;
          j += longest;
        } else {
          if (p_[i + 1] == t_[j]) return kFail;
          i += 2;
          ++j;
        }
        break;
      case CharClass::kRangeTest: {
        if (j > len_ || i + 1 > e || cls_[i + 1] != CharClass::kGroupOpen) return kFail;
        const int s = TopLevelSeparator(i + 2, e);
        const int z = GroupClose(s + 1, e);
        const int low = s - (i + 2);
        const int high = std::max(0, z - s - 1);
        const int rest = len_ - j + 1;
        const bool below = CompareBytes(t_.data() + j, std::min(low, rest), p_ + i + 2, low) < 0;
        const bool above = CompareBytes(t_.data() + j, std::min(high, rest), p_ + s + 1, high) > 0;
        if (below || above) return kFail;
        i = z + 1;
        j += std::max(low, high);
        break;
      }
      case CharClass::kAnySequence:
      case CharClass::kAbbreviation:
      case CharClass::kGroupOpen:
      case CharClass::kAllOf:
      case CharClass::kNotRest: {
        // After the chain of an entry that has no row, a star is asked only
        // once as well and needs no row either.
        Result r;
        const bool star = greedy_ && cls_[i] == CharClass::kAnySequence;
        if (star && (i == entry || row == nullptr) && StarRun(i, e, j, open_end, row, r)) {
          return r;
        }
        if (i != entry) return MatchFrom(i, e, j, open_end);
        return Branch(i, e, j, open_end, row);
      }
      default:
        return kFail;
    }
  }
}

Result PatternMatch::Branch(int i, int e, int j, bool open_end, std::uint16_t* row) {
  switch (cls_[i]) {
    case CharClass::kAnySequence: {
      // Shortest first: t = j, j+1, ... len; t = j even beyond the text.
      if (j > len_) return MatchFrom(i + 1, e, j, open_end);
      // When a plain character follows, only the places that hold it can
      // succeed; the others are stepped over without a try. Once the answer
      // of this star from a later t is known, it is the answer from j too,
      // since every try between has failed; the answer from j is then also
      // the answer from every place passed on the way.
      const bool plain_next = i + 1 <= e && cls_[i + 1] == CharClass::kPlain;
      Result r = kFail;
      int t = j;
      for (;; ++t) {
        if (plain_next) {
          const void* at = std::memchr(t_.data() + t, p_[i + 1], len_ - t + 1);
          if (at == nullptr) {
            t = len_;
            r = kFail;
            break;
          }
          t = static_cast<int>(static_cast<const std::uint8_t*>(at) - t_.data());
        }
        if (row != nullptr && t > j && row[t - 1] != 0) {
          r = Decode(row[t - 1], t);
          break;
        }
        r = MatchFrom(i + 1, e, t, open_end);
        if (r.ok || t == len_) break;
      }
      if (row != nullptr) {
        for (int k = j + 1; k <= t; ++k) row[k - 1] = Encode(r);
      }
      return r;
    }
    case CharClass::kAbbreviation: {
      // The fewest letters first: t = j+1 up to the end of the letter run.
      // Known answers from later starts in the run are taken over as for
      // the star.
      if (j > len_ || !IsLetter(t_[j])) return kFail;
      PrepareLetters();
      const int last = next_other_[j];
      Result r = kFail;
      int t = j + 1;
      for (; t <= last; ++t) {
        if (row != nullptr && t - 1 > j && row[t - 2] != 0) {
          r = Decode(row[t - 2], t - 1);
          break;
        }
        r = MatchFrom(i + 1, e, t, open_end);
        if (r.ok) break;
      }
      if (row != nullptr) {
        for (int k = j + 1; k < t; ++k) row[k - 1] = Encode(r);
      }
      return r;
    }
    case CharClass::kGroupOpen: {
      // Alternatives from left to right, each only as it first matched.
      const int z = GroupClose(i + 1, e);
      const int b = z - 1;
      for (int s = i + 1;;) {
        const int p = TopLevelSeparator(s, b);
        const Result alt = MatchFrom(s, p - 1, j, true);
        if (alt.ok) {
          if (z + 1 <= e) {
            const Result rest = MatchFrom(z + 1, e, alt.end, open_end);
            if (rest.ok) return rest;
          } else if (open_end || alt.end == len_ + 1) {
            return alt;
          }
        }
        if (p >= b) return kFail;
        s = p + 1;
      }
    }
    case CharClass::kAllOf: {
      if (i + 1 > e || cls_[i + 1] != CharClass::kGroupOpen) return kFail;
      const int z = GroupClose(i + 2, e);
      const int b = z - 1;
      for (int s = i + 2;;) {
        const int p = TopLevelSeparator(s, b);
        Result r = MatchFrom(s, p - 1, j, true);
        if (!r.ok) return kFail;
        if (z + 1 <= e) {
          r = MatchFrom(z + 1, e, r.end, open_end);
          if (!r.ok) return kFail;
        } else if (!open_end && r.end != len_ + 1) {
          return kFail;
        }
        if (p >= b) return r;
        s = p + 1;
      }
    }
    case CharClass::kNotRest:
      return MatchFrom(i + 1, e, j, open_end).ok ? kFail : Result{true, j};
    default:
      return kFail;
  }
}

// Between its stars, a star run consists of segments of fixed length: plain
// characters, any-characters, and first an Abbreviation where it follows a
// star. Three facts let a star try fewer places than the search would:
// - A star takes no text that ends the text unless it starts where the text
//   is used up. A segment after it needs a character anyway, so the rule only
//   bites for stars at the end of the run: at a closed end they succeed
//   exactly where the end itself does (where the text is used up), at an open
//   end at once. Either way they can be dropped.
// - A star and an Abbreviation let what follows start right after any letter
//   at or after the star's start, from left to right: the same as a star and
//   one letter.
// - Where a star and another segment follow a segment, what follows matches
//   from a position only if it matches from every earlier one, since the
//   star takes up the difference. So the leftmost place of such a segment is
//   the only one the search could succeed with.
// So a star here tries one place of its segment and goes on from the next
// star; the last segment is anchored at the text's end (closed end), taken at
// its leftmost place (open end), or, with a rest of the sub-pattern after it,
// tried in every place from left to right. As in Branch, the answer holds for
// every start up to the place that decided it and goes into the row. Without
// a row the stars are asked only this once, and so are the next ones: they
// are taken here too, with no rows made for them.
PatternMatch::Segment PatternMatch::SegmentFrom(int a) const {
  const CharClass* cls = cls_;
  bool any_only = cls[a] == CharClass::kAnyChar;
  int b = a;
  while (InSegment(cls[b + 1])) {
    ++b;
    any_only &= cls[b] == CharClass::kAnyChar;
  }
  int c = b + 1;
  while (cls[c] == CharClass::kAnySequence) ++c;
  return {a, b, c, any_only, BeginsSegment(c)};
}

int PatternMatch::TakeAnyCharacters(int a, int& j) const {
  const CharClass* cls = cls_;
  int next = a;  // the first segment not taken
  int taken = 0;
  int run = 0;  // the any-characters from next on
  for (int q = a;; ++q) {
    if (cls[q] == CharClass::kAnyChar) {
      ++run;
      continue;
    }
    if (cls[q] != CharClass::kAnySequence) break;
    int c = q + 1;
    while (cls[c] == CharClass::kAnySequence) ++c;
    if (!BeginsSegment(c)) break;
    taken += run;
    run = 0;
    next = c;
    q = c - 1;
  }
  j += taken;
  return next;
}

bool PatternMatch::StarRun(int i, int e, int j, bool open_end, std::uint16_t* row, Result& out) {
  // A sub-pattern ends before a separator, a closing bracket or the end of
  // the pattern, none of which is a star or in a segment: the scans of the
  // stars and segments of a run stop within it.
  int a = i + 1;
  while (cls_[a] == CharClass::kAnySequence) ++a;
  if (!BeginsSegment(a)) {
    if (a <= e) return false;  // the stars lead straight to the rest
    out = open_end || j > len_ ? Result{true, j} : kFail;
    return true;
  }
  Segment s;
  if (row == nullptr) {
    // Asked only this once: every segment that another follows is taken at
    // its leftmost place. Segments of any-characters are taken a run at a
    // time: they fit one after the other wherever the text is long enough.
    for (;;) {
      const int at = TakeAnyCharacters(a, j);
      if (j > len_ + 1) {
        out = kFail;
        return true;
      }
      s = SegmentFrom(at);
      if (!s.another) break;
      const int t = Leftmost(s, j);
      if (t > len_) {
        out = kFail;
        return true;
      }
      j = t + s.size();
      a = s.after_stars;
    }
  } else {
    s = SegmentFrom(a);
  }
  const int size = s.size();
  const bool ends = s.after_stars > e;
  const int last = len_ + 1 - size;
  if (ends && !open_end) {
    out = last >= j && SegmentAt(s.first, s.last, last) ? Result{true, len_ + 1} : kFail;
    return true;
  }
  // The result is kept here, not in out, so that writing it makes the
  // compiler read nothing of this object again.
  Result r = kFail;
  const bool plain_first = cls_[s.first] == CharClass::kPlain;
  int t = j;
  for (;; ++t) {
    if (t > last) {
      t = len_ + 1;
      break;
    }
    if (plain_first) {
      // Straight to the next place that holds the segment's first character.
      const void* at =
          std::memchr(t_.data() + t, p_[s.first], static_cast<std::size_t>(last - t + 1));
      if (at == nullptr) {
        t = len_ + 1;
        break;
      }
      t = static_cast<int>(static_cast<const std::uint8_t*>(at) - t_.data());
    }
    if (row != nullptr && t > j && row[Column(t)] != 0) {
      r = Decode(row[Column(t)], t);
      break;
    }
    if (!s.any_only && !SegmentAt(s.first, s.last, t)) continue;
    if (ends) {
      r = {true, t + size};
    } else {
      r = MatchFrom(s.last + 1, e, t + size, open_end);
      if (!r.ok && !s.another) continue;
    }
    break;
  }
  if (row != nullptr) {
    for (int k = j + 1; k <= t; ++k) row[Column(k)] = Encode(r);
  }
  out = r;
  return true;
}

int PatternMatch::Leftmost(const Segment& s, int j) const {
  const int last = len_ + 1 - s.size();
  if (s.any_only) return j <= last ? j : len_ + 1;
  const bool plain_first = cls_[s.first] == CharClass::kPlain;
  for (int t = j; t <= last; ++t) {
    if (plain_first) {
      const void* at =
          std::memchr(t_.data() + t, p_[s.first], static_cast<std::size_t>(last - t + 1));
      if (at == nullptr) break;
      t = static_cast<int>(static_cast<const std::uint8_t*>(at) - t_.data());
    }
    if (SegmentAt(s.first, s.last, t)) return t;
  }
  return len_ + 1;
}

bool PatternMatch::SegmentAt(int a, int b, int t) const {
  if (t + (b - a) > len_) return false;
  const std::uint8_t* p = p_;
  const CharClass* cls = cls_;
  for (int q = a; q <= b; ++q, ++t) {
    const std::uint8_t ch = t_[t];
    switch (cls[q]) {
      case CharClass::kPlain:
        if (p[q] != ch) return false;
        break;
      case CharClass::kAnyChar:
        break;
      default:  // an Abbreviation after a star: one letter
        if (!IsLetter(ch)) return false;
        break;
    }
  }
  return true;
}

}  // namespace

namespace {

// PreparePattern of a pattern whose open end is already taken.
void Prepare(const Matcher& m, std::string_view pattern, bool open_end, bool normalise,
             PreparedPattern& p) {
  p.matcher = &m;
  p.normalise = normalise;
  p.open_end = open_end;
  if (normalise) {
    p.size = static_cast<int>(FoldInto(m.fold_table, m.collapse_blanks, pattern, &p.chars[1]));
  } else {
    p.size = static_cast<int>(pattern.size());
    if (p.size > 0) std::memcpy(&p.chars[1], pattern.data(), pattern.size());
  }
  bool brackets = false;
  for (int i = 1; i <= p.size; ++i) {
    const CharClass cls = m.class_table[p.chars[i]];
    p.classes[i] = cls;
    brackets |= kIsBracket[static_cast<std::uint8_t>(cls)];
  }
  p.classes[p.size + 1] = kPatternEnd;
  p.has_brackets = brackets;
  if (brackets) PairBrackets(p);
}

// The matcher with its shortcuts, as the program calls it: most patterns are
// decided by their beginning, before anything is prepared.
bool MatchGreedily(const Matcher& m, std::string_view pattern, std::string_view text,
                   bool normalise, MatchCounts* counts) {
  const bool open_end = TakeOpenEnd(m, pattern);
  if (counts != nullptr) ++counts->steps;
  const Verdict v = DecideStart(m, TypedSteps(m, pattern, normalise), open_end,
                                text.substr(0, kMaxLen), normalise);
  if (v != Verdict::kOpen) return v == Verdict::kYes;
  PreparedPattern p;
  Prepare(m, pattern, open_end, normalise, p);
  PatternMatch match(p, counts, true);
  return match.Run(text, true);
}

}  // namespace

PreparedPattern PreparePattern(const Matcher& m, std::string_view pattern, bool normalise) {
  PreparedPattern p;
  const bool open_end = TakeOpenEnd(m, pattern);
  Prepare(m, pattern, open_end, normalise, p);
  return p;
}

bool MatchesPrepared(const PreparedPattern& pattern, std::string_view text) {
  PatternMatch match(pattern, nullptr, true);
  return match.Run(text, false);
}

bool MatchesPattern(const Matcher& m, std::string_view pattern, std::string_view text,
                    bool normalise) {
  return MatchGreedily(m, pattern, text, normalise, nullptr);
}

bool MatchesPatternCounted(const Matcher& m, std::string_view pattern, std::string_view text,
                           bool normalise, MatchCounts& counts) {
  return MatchGreedily(m, pattern, text, normalise, &counts);
}

bool MatchesPatternSearched(const Matcher& m, std::string_view pattern, std::string_view text,
                            bool normalise) {
  const PreparedPattern p = PreparePattern(m, pattern, normalise);
  PatternMatch match(p, nullptr, false);
  return match.Run(text, false);
}

}  // namespace kiv
