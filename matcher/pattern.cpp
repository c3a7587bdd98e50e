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
// tries one place only (StarRun), and a pattern that begins with plain
// characters is compared with the text as both are folded (PlainStart).

#include <algorithm>
#include <cstring>
#include <memory>

#include "matcher/matcher.h"

namespace kiv {
namespace {

constexpr int kMaxLen = 255;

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

// The plain characters that begin the folded pattern must begin the folded
// text. Pattern and text are folded only as far as they are compared, so most
// texts of a search, and a wrong word, are rejected after a character or two;
// a pattern of nothing but plain characters is decided here. kOpen where the
// rest of the pattern must decide.
Verdict PlainStart(const Matcher& m, std::string_view pattern, std::string_view text,
                   bool open_end) {
  const auto fold = [&m](char c) { return m.fold_table[static_cast<std::uint8_t>(c)]; };
  constexpr std::uint8_t kBlank = 0x20;
  const bool collapse = m.collapse_blanks;
  std::size_t pi = 0;
  std::size_t ti = 0;
  if (collapse) {
    while (pi < pattern.size() && fold(pattern[pi]) == kBlank) ++pi;
    while (ti < text.size() && fold(text[ti]) == kBlank) ++ti;
  }
  for (; pi < pattern.size(); ++pi, ++ti) {
    const std::uint8_t c = fold(pattern[pi]);
    if (collapse && c == kBlank) {
      // Trailing blanks go, whatever their class; others are left to the rest.
      for (std::size_t q = pi + 1; q < pattern.size(); ++q) {
        if (fold(pattern[q]) != kBlank) return Verdict::kOpen;
      }
      break;
    }
    if (m.class_table[c] != CharClass::kPlain) return Verdict::kOpen;
    // A folded blank in the text never equals c: with collapse it is one
    // blank, or nothing at the end.
    if (ti == text.size() || fold(text[ti]) != c) return Verdict::kNo;
  }
  if (open_end) return Verdict::kYes;
  if (collapse) {
    while (ti < text.size() && fold(text[ti]) == kBlank) ++ti;
  }
  return ti == text.size() ? Verdict::kYes : Verdict::kNo;
}

class PatternMatch {
 public:
  PatternMatch(const Matcher& m, MatchCounts* counts, bool greedy)
      : m_(m), counts_(counts), greedy_(greedy) {}
  PatternMatch(const PatternMatch&) = delete;
  PatternMatch& operator=(const PatternMatch&) = delete;

  bool Run(std::string_view pattern, std::string_view text, bool normalise);

 private:
  Result MatchFrom(int i, int e, int j, bool open_end);
  Result Walk(int i, int e, int j, bool open_end, std::uint16_t* row);
  Result Branch(int i, int e, int j, bool open_end, std::uint16_t* row);
  // The stars at i and the segment after them, as part of a star run; false
  // when the stars lead straight to the rest of the sub-pattern, which
  // Branch then handles.
  bool StarRun(int i, int e, int j, bool open_end, std::uint16_t* row, Result& r);
  // Whether position c, after stars or a segment of a star run, begins a
  // segment of it.
  bool InStarRun(int c, int e) const {
    if (c > e) return false;
    const CharClass cls = cls_[c];
    return cls == CharClass::kPlain || cls == CharClass::kAnyChar ||
           (cls == CharClass::kAbbreviation && cls_[c - 1] == CharClass::kAnySequence);
  }
  // Whether the segment a..b of a star run matches the text at t.
  bool SegmentAt(int a, int b, int t) const;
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
  // from tables made once per call.
  int GroupClose(int a, int e) {
    if (a > e) return e + 1;
    PrepareBrackets();
    return close_from_[a] <= e ? close_from_[a] : e + 1;
  }
  int TopLevelSeparator(int a, int e) {
    if (a > e) return e + 1;
    PrepareBrackets();
    return sep_from_[a] <= e ? sep_from_[a] : e + 1;
  }
  void PrepareBrackets();
  void PrepareLetters();

  const Matcher& m_;
  MatchCounts* counts_;
  bool greedy_;  // with the shortcuts, StarRun and PlainStart

  // Pattern and text, 1-based.
  std::array<std::uint8_t, kMaxLen + 2> p_;
  std::array<std::uint8_t, kMaxLen + 2> t_;
  std::array<CharClass, kMaxLen + 2> cls_;
  int n_ = 0;
  int len_ = 0;

  // close_from_[a]: FindGroupClose(a, n); sep_from_[a]: FindTopLevel of
  // the separator class over a..n.
  bool brackets_ready_ = false;
  std::array<int, kMaxLen + 2> close_from_;
  std::array<int, kMaxLen + 2> sep_from_;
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

bool PatternMatch::Run(std::string_view pattern, std::string_view text, bool normalise) {
  pattern = pattern.substr(0, kMaxLen);
  text = text.substr(0, kMaxLen);
  // A star typed last lets the pattern match any text that begins with what
  // precedes it; its class is looked up as typed, before folding.
  bool open_end = false;
  if (!pattern.empty() &&
      m_.class_table[static_cast<std::uint8_t>(pattern.back())] == CharClass::kAnySequence) {
    pattern.remove_suffix(1);
    open_end = true;
  }
  if (counts_ != nullptr) ++counts_->steps;
  if (normalise && greedy_) {
    const Verdict v = PlainStart(m_, pattern, text, open_end);
    if (v != Verdict::kOpen) return v == Verdict::kYes;
  }
  if (normalise) {
    n_ = static_cast<int>(FoldInto(m_.fold_table, m_.collapse_blanks, pattern, p_.data() + 1));
    len_ = static_cast<int>(FoldInto(m_.fold_table, m_.collapse_blanks, text, t_.data() + 1));
  } else {
    n_ = static_cast<int>(pattern.size());
    len_ = static_cast<int>(text.size());
    std::copy(pattern.begin(), pattern.end(), p_.begin() + 1);
    std::copy(text.begin(), text.end(), t_.begin() + 1);
  }
  for (int i = 1; i <= n_; ++i) cls_[i] = m_.class_table[p_[i]];
  // Position 1 is asked only this once, so it needs no memo row.
  return Walk(1, n_, 1, open_end, nullptr).ok;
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

void PatternMatch::PrepareBrackets() {
  if (brackets_ready_) return;
  brackets_ready_ = true;
  // With depth[k] the number of GroupOpen minus GroupClose in 1..k, the scan
  // of FindGroupClose from a stops at the first p >= a whose depth falls
  // below depth[a-1]. Walking down from n, first_at[d] is the first position
  // at or after the current one with depth d.
  std::array<int, kMaxLen + 1> depth;
  depth[0] = 0;
  for (int k = 1; k <= n_; ++k) {
    depth[k] = depth[k - 1] + (cls_[k] == CharClass::kGroupOpen    ? 1
                               : cls_[k] == CharClass::kGroupClose ? -1
                                                                   : 0);
  }
  std::array<int, 2 * kMaxLen + 3> first_at;
  const int offset = n_ + 1;
  std::fill_n(first_at.begin(), 2 * n_ + 3, n_ + 1);
  close_from_[n_ + 1] = n_ + 1;
  sep_from_[n_ + 1] = n_ + 1;
  for (int a = n_; a >= 1; --a) {
    first_at[depth[a] + offset] = a;
    close_from_[a] = first_at[depth[a - 1] - 1 + offset];
  }
  for (int a = n_; a >= 1; --a) {
    if (cls_[a] == CharClass::kAltSeparator) {
      sep_from_[a] = a;
    } else if (cls_[a] == CharClass::kGroupOpen) {
      const int q = close_from_[a + 1];
      sep_from_[a] = q <= n_ ? sep_from_[q + 1] : n_ + 1;
    } else {
      sep_from_[a] = sep_from_[a + 1];
    }
  }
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
    if (j + n - 1 <= len_ &&
        std::memcmp(p_.data() + s, t_.data() + j, static_cast<std::size_t>(n)) == 0) {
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
        const bool below =
            CompareBytes(t_.data() + j, std::min(low, rest), p_.data() + i + 2, low) < 0;
        const bool above =
            CompareBytes(t_.data() + j, std::min(high, rest), p_.data() + s + 1, high) > 0;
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
bool PatternMatch::StarRun(int i, int e, int j, bool open_end, std::uint16_t* row, Result& r) {
  for (;;) {
    int a = i;
    while (a <= e && cls_[a] == CharClass::kAnySequence) ++a;
    if (!InStarRun(a, e)) {
      if (a <= e) return false;  // the stars lead straight to the rest
      r = open_end || j > len_ ? Result{true, j} : kFail;
      return true;
    }
    int b = a;
    while (b < e && (cls_[b + 1] == CharClass::kPlain || cls_[b + 1] == CharClass::kAnyChar)) {
      ++b;
    }
    const int size = b - a + 1;
    int c = b + 1;
    while (c <= e && cls_[c] == CharClass::kAnySequence) ++c;
    const bool another = InStarRun(c, e);
    const bool ends = c > e;
    const int last = len_ + 1 - size;
    if (ends && !open_end) {
      r = last >= j && SegmentAt(a, b, last) ? Result{true, len_ + 1} : kFail;
      return true;
    }
    const bool inline_next = another && row == nullptr;
    r = kFail;
    int t = j;
    for (;; ++t) {
      if (t > last) {
        t = len_ + 1;
        break;
      }
      if (cls_[a] == CharClass::kPlain) {
        // Straight to the next place that holds the segment's first character.
        const void* at = std::memchr(t_.data() + t, p_[a], static_cast<std::size_t>(last - t + 1));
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
      if (!SegmentAt(a, b, t)) continue;
      if (ends) {
        r = {true, t + size};
      } else if (!inline_next) {
        r = MatchFrom(b + 1, e, t + size, open_end);
        if (!r.ok && !another) continue;
      }
      break;
    }
    if (row != nullptr) {
      for (int k = j + 1; k <= t; ++k) row[Column(k)] = Encode(r);
    }
    if (!inline_next || t > last) return true;
    i = b + 1;
    j = t + size;
  }
}

bool PatternMatch::SegmentAt(int a, int b, int t) const {
  if (t + (b - a) > len_) return false;
  for (int q = a; q <= b; ++q, ++t) {
    const std::uint8_t ch = t_[t];
    switch (cls_[q]) {
      case CharClass::kPlain:
        if (p_[q] != ch) return false;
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

bool MatchesPattern(const Matcher& m, std::string_view pattern, std::string_view text,
                    bool normalise) {
  PatternMatch match(m, nullptr, true);
  return match.Run(pattern, text, normalise);
}

bool MatchesPatternCounted(const Matcher& m, std::string_view pattern, std::string_view text,
                           bool normalise, MatchCounts& counts) {
  PatternMatch match(m, &counts, true);
  return match.Run(pattern, text, normalise);
}

bool MatchesPatternSearched(const Matcher& m, std::string_view pattern, std::string_view text,
                            bool normalise) {
  PatternMatch match(m, nullptr, false);
  return match.Run(pattern, text, normalise);
}

}  // namespace kiv
