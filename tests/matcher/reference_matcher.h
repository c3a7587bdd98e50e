/*
 * Walks a pattern and a text side by side through recursive calls, with 1-based inclusive
 * positions. Matches cuts and, on request, normalises both strings, stores them as views and
 * starts the walk at 1, 1. A success carries the text position reached, which a group alternative
 * hands on to the pattern after the bracket; an empty optional is a failure. The step count and
 * the give-up flag are shared by the whole recursion and start afresh with each call of Matches.
 */
#pragma once
// The pattern matcher as plain recursion, step by step as the matching rules
// read, without any memo or shortcut. Tests compare the real matcher with it.
// It is exponential on some patterns, so it gives up after a number of steps.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "matcher/matcher.h"

namespace kiv::test {

enum class Verdict { kNoMatch, kMatch, kGaveUp };

// Keeps a reference to the Matcher, which must outlive it. One object can serve many texts, but
// only one call at a time, as the walk's state sits in its members.
class ReferenceMatcher {
 public:
  ReferenceMatcher(const Matcher& m, long step_limit) : m_(m), limit_(step_limit) {}

  Verdict Matches(std::string_view pattern, std::string_view text, bool normalise) {
    steps_ = 0;
    gave_up_ = false;
    pattern = pattern.substr(0, 255);
    text = text.substr(0, 255);
    bool open_end = false;
    // The star is looked for before normalising: "Haus *" has an open end, while "Haus* " ends in
    // a blank and keeps its star as an inner one.
    if (!pattern.empty() &&
        m_.class_table[static_cast<std::uint8_t>(pattern.back())] == CharClass::kAnySequence) {
      pattern.remove_suffix(1);
      open_end = true;
    }
    // Declared outside the if because p_ and t_ may point into these until the walk is over.
    FoldedText p;
    FoldedText t;
    if (normalise) {
      p = NormaliseText(m_, pattern);
      t = NormaliseText(m_, text);
      pattern = p;
      text = t;
    }
    p_ = pattern;
    t_ = text;
    const bool ok = MatchFrom(1, Len(p_), 1, open_end).has_value();
    // Asked first: once the limit is passed each further call fails, and kNotRest turns such a
    // failure into a success, so ok means nothing then.
    if (gave_up_) return Verdict::kGaveUp;
    return ok ? Verdict::kMatch : Verdict::kNoMatch;
  }

  long steps() const { return steps_; }

 private:
  static int Len(std::string_view s) { return static_cast<int>(s.size()); }
  std::uint8_t P(int i) const { return static_cast<std::uint8_t>(p_[i - 1]); }
  std::uint8_t T(int j) const { return static_cast<std::uint8_t>(t_[j - 1]); }
  CharClass Class(int i) const { return m_.class_table[P(i)]; }
  int LenT() const { return Len(t_); }

  // Takes the position after the opening bracket. Without a closing one it returns e + 1, so the
  // group runs to the end: "(ab" gives 4.
  int FindGroupClose(int a, int e) const {
    int depth = 0;
    for (int p = a; p <= e; ++p) {
      if (Class(p) == CharClass::kGroupOpen) {
        ++depth;
      } else if (Class(p) == CharClass::kGroupClose) {
        if (depth == 0) return p;
        --depth;
      }
    }
    return e + 1;
  }

  // Steps over nested groups: in "(a;b);c", searched from 1, the separator found is the one at 6.
  // The result e + 1 means none.
  int FindTopLevel(CharClass cls, int a, int e) const {
    for (int p = a; p <= e; ++p) {
      if (Class(p) == cls) return p;
      if (Class(p) == CharClass::kGroupOpen) p = FindGroupClose(p + 1, e);
    }
    return e + 1;
  }

  // Steps 1 and 2 of a group for the alternative s..p-1 of a group that
  // closes at z, from text position j.
  std::optional<int> Alternative(int s, int p, int z, int e, int j, bool open_end) {
    // The alternative yields its first match only: "(a*b)c" on "abbc" reaches position 3, finds
    // "b" instead of "c" there and does not go on to the second "b".
    const std::optional<int> t = MatchFrom(s, p - 1, j, true);
    if (!t) return std::nullopt;
    if (z + 1 <= e) return MatchFrom(z + 1, e, *t, open_end);
    // A position beyond LenT() + 1, which kNotThis can produce, fails here, although the end test
    // in MatchFrom lets it pass.
    if (open_end || *t == LenT() + 1) return t;
    return std::nullopt;
  }

  static int Compare(std::string_view a, std::string_view b) { return a.compare(b); }

  std::optional<int> MatchFrom(int i, int e, int j, bool open_end) {
    if (++steps_ > limit_) gave_up_ = true;
    if (gave_up_) return std::nullopt;
    if (i > e) {
      if (open_end || j > LenT()) return j;
      return std::nullopt;
    }
    switch (Class(i)) {
      case CharClass::kPlain:
        if (j > LenT() || P(i) != T(j)) return std::nullopt;
        return MatchFrom(i + 1, e, j + 1, open_end);
      case CharClass::kAnyChar:
        if (j > LenT()) return std::nullopt;
        return MatchFrom(i + 1, e, j + 1, open_end);
      case CharClass::kAnySequence:
        // Shortest first, so that a group gets the first place. Unless it starts behind the text,
        // the star stops at LenT() and so never takes all of a non-empty rest.
        for (int t = j; t == j || t <= LenT(); ++t) {
          if (const auto r = MatchFrom(i + 1, e, t, open_end)) return r;
        }
        return std::nullopt;
      case CharClass::kWordGap: {
        if (j > LenT() || IsLetter(T(j))) return std::nullopt;
        int g = j + 1;
        while (g <= LenT() && !IsLetter(T(g))) ++g;
        return MatchFrom(i + 1, e, g, open_end);
      }
      case CharClass::kAbbreviation:
        if (j > LenT()) return std::nullopt;
        for (int n = 1; j + n - 1 <= LenT() && IsLetter(T(j + n - 1)); ++n) {
          if (const auto r = MatchFrom(i + 1, e, j + n, open_end)) return r;
        }
        return std::nullopt;
      case CharClass::kGroupOpen: {
        const int z = FindGroupClose(i + 1, e);
        const int a = i + 1;
        const int b = z - 1;
        for (int s = a;;) {
          const int p = FindTopLevel(CharClass::kAltSeparator, s, b);
          if (const auto r = Alternative(s, p, z, e, j, open_end)) return r;
          // A separator right before the bracket ends the loop, so "(a;)" has no empty
          // alternative, though "(;a)" has one.
          if (p >= b) return std::nullopt;
          s = p + 1;
        }
      }
      case CharClass::kAllOf: {
        if (i + 1 > e || Class(i + 1) != CharClass::kGroupOpen) return std::nullopt;
        const int z = FindGroupClose(i + 2, e);
        const int a = i + 2;
        const int b = z - 1;
        for (int s = a;;) {
          const int p = FindTopLevel(CharClass::kAltSeparator, s, b);
          const auto r = Alternative(s, p, z, e, j, open_end);
          if (!r) return std::nullopt;
          if (p >= b) return r;
          s = p + 1;
        }
      }
      case CharClass::kNotRest:
        if (MatchFrom(i + 1, e, j, open_end)) return std::nullopt;
        // The rest failed, so this succeeds where it stands, whatever text is left.
        return j;
      case CharClass::kNotThis:
        if (j > LenT()) return std::nullopt;
        // With nothing after it in its sub-pattern it excludes nothing and
        // stands for any one character.
        if (i + 1 > e) return MatchFrom(i + 2, e, j + 1, open_end);
        if (Class(i + 1) == CharClass::kGroupOpen) {
          const int z = FindGroupClose(i + 2, e);
          int longest = 0;
          bool found = false;
          for (int s = i + 2;;) {
            const int p = FindTopLevel(CharClass::kAltSeparator, s, z - 1);
            // The alternative is compared literally, class characters included. After "\(ab;c)"
            // the walk goes on 2 characters further, the longer length, even if that lies beyond
            // the text.
            const std::string_view alt = p_.substr(s - 1, p - s);
            longest = std::max(longest, Len(alt));
            if (t_.substr(j - 1).starts_with(alt)) found = true;
            if (p > z - 1) break;
            s = p + 1;
          }
          if (found) return std::nullopt;
          return MatchFrom(z + 1, e, j + longest, open_end);
        }
        if (P(i + 1) == T(j)) return std::nullopt;
        return MatchFrom(i + 2, e, j + 1, open_end);
      case CharClass::kRangeTest: {
        if (j > LenT() || i + 1 > e || Class(i + 1) != CharClass::kGroupOpen) return std::nullopt;
        const int s = FindTopLevel(CharClass::kAltSeparator, i + 2, e);
        const std::string_view low = p_.substr(i + 1, s - (i + 2));
        const int z = FindGroupClose(s + 1, e);
        const std::string_view high = s + 1 <= z - 1 ? p_.substr(s, z - 1 - s) : std::string_view();
        const std::string_view tl = t_.substr(j - 1, low.size());
        const std::string_view th = t_.substr(j - 1, high.size());
        // For "^(ab;ad)" the text "ac" lies between the bounds, while "a" sorts below "ab" and
        // fails. Bytes compare as unsigned, so codes from 0x80 up sort after ASCII.
        if (Compare(tl, low) < 0 || Compare(th, high) > 0) return std::nullopt;
        return MatchFrom(z + 1, e, j + static_cast<int>(std::max(low.size(), high.size())),
                         open_end);
      }
      default:
        return std::nullopt;
    }
  }

  const Matcher& m_;
  long limit_;
  long steps_ = 0;
  bool gave_up_ = false;
  std::string_view p_;
  std::string_view t_;
};

}  // namespace kiv::test
