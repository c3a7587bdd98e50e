// The matcher against the plain recursion of reference_matcher.h: every
// pattern and text over small alphabets, then many random pairs of up to 255
// characters. Both must agree on every pair the reference finishes, and the
// matcher must agree with its own memoised search, which does without the
// greedy star runs, on every pair.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "matcher/matcher.h"
#include "tests/matcher/matcher_configs.h"
#include "tests/matcher/reference_matcher.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_SANITIZED 1
#endif
#endif

namespace kiv {
namespace {

#ifdef KIV_SANITIZED
// Sanitizers slow both matchers down some thirtyfold: fewer random pairs and
// exhaustive patterns one character shorter.
constexpr long kRandomPairs = 30'000;
constexpr int kShorter = 1;
#else
constexpr long kRandomPairs = 1'000'000;
constexpr int kShorter = 0;
#endif
constexpr long kStepLimit = 20'000;

// Calls f with every string of length 0 to max_len over the alphabet.
void ForEachString(std::string_view alphabet, int max_len,
                   const std::function<void(const std::string&)>& f) {
  std::string s;
  const std::function<void()> extend = [&] {
    f(s);
    if (static_cast<int>(s.size()) == max_len) return;
    for (const char c : alphabet) {
      s.push_back(c);
      extend();
      s.pop_back();
    }
  };
  extend();
}

struct Tally {
  long pairs = 0;
  long matches = 0;
  long skipped = 0;
  long failures = 0;
};

// Compares both matchers on one pair; also checks that the work stays within
// what the memo allows, that the pattern prepared once (for the exhaustive
// tests, once for all its texts) gives the same result, and that the
// shortcuts agree with the search on the texts as typed too. After a few
// failures the rest is skipped.
void Compare(const Matcher& m, const std::string& pattern, const std::string& text,
             test::ReferenceMatcher& reference, Tally& tally,
             const PreparedPattern* prepared = nullptr) {
  if (tally.failures >= 5) return;
  ++tally.pairs;
  MatchCounts counts;
  const bool fast = MatchesPatternCounted(m, pattern, text, true, counts);
  const bool searched = MatchesPatternSearched(m, pattern, text, true);
  const bool as_prepared = prepared != nullptr
                               ? MatchesPrepared(*prepared, text)
                               : MatchesPrepared(PreparePattern(m, pattern, true), text);
  const bool unfolded_agree =
      MatchesPattern(m, pattern, text, false) == MatchesPatternSearched(m, pattern, text, false);
  const std::uint64_t n = std::min<std::size_t>(pattern.size(), 255);
  const std::uint64_t len = std::min<std::size_t>(text.size(), 255);
  const test::Verdict expected = reference.Matches(pattern, text, true);
  const bool agrees =
      expected == test::Verdict::kGaveUp || fast == (expected == test::Verdict::kMatch);
  const bool bounded = counts.steps <= 3 * (n + 1) * (len + 3) && counts.unmemoised == 0;
  if (!agrees || fast != searched || !bounded || as_prepared != fast || !unfolded_agree) {
    ++tally.failures;
    ADD_FAILURE() << "pattern \"" << pattern << "\" text \"" << text
                  << "\": " << (agrees ? "" : "results differ; ")
                  << (fast == searched ? "" : "the search differs; ")
                  << (as_prepared == fast ? "" : "the prepared pattern differs; ")
                  << (unfolded_agree ? "" : "unfolded, the search differs; ") << counts.steps
                  << " steps, " << counts.unmemoised << " unmemoised";
  }
  tally.skipped += expected == test::Verdict::kGaveUp;
  tally.matches += fast;
}

void Report(const char* what, const Tally& t) {
  std::cout << what << ": " << t.pairs << " pairs, " << t.matches << " matches, " << t.skipped
            << " skipped by the reference\n";
}

TEST(Differential, GroupsAndNegationExhaustively) {
  const Matcher m = test::EveryClassMatcher();
  test::ReferenceMatcher reference(m, kStepLimit);
  Tally tally;
  ForEachString("AB*();\\!&", 5 - kShorter, [&](const std::string& pattern) {
    const PreparedPattern prepared = PreparePattern(m, pattern, true);
    ForEachString("AB", 3, [&](const std::string& text) {
      Compare(m, pattern, text, reference, tally, &prepared);
    });
  });
  Report("groups", tally);
  EXPECT_EQ(tally.skipped, 0);
}

TEST(Differential, GapsAbbreviationsAndRangesExhaustively) {
  const Matcher m = test::EveryClassMatcher();
  test::ReferenceMatcher reference(m, kStepLimit);
  Tally tally;
  ForEachString("A-*1 .^(;)\\", 4 - kShorter, [&](const std::string& pattern) {
    const PreparedPattern prepared = PreparePattern(m, pattern, true);
    ForEachString("AB-", 3, [&](const std::string& text) {
      Compare(m, pattern, text, reference, tally, &prepared);
    });
  });
  Report("gaps", tally);
  EXPECT_EQ(tally.skipped, 0);
}

TEST(Differential, StartupConfigurationExhaustively) {
  const Matcher m = test::StartupMatcher();
  test::ReferenceMatcher reference(m, kStepLimit);
  Tally tally;
  ForEachString("a *1.;(\\&", 4 - kShorter, [&](const std::string& pattern) {
    const PreparedPattern prepared = PreparePattern(m, pattern, true);
    ForEachString("ab .", 3, [&](const std::string& text) {
      Compare(m, pattern, text, reference, tally, &prepared);
    });
  });
  Report("start-up", tally);
  EXPECT_EQ(tally.skipped, 0);
}

// Star runs next to every other part of the pattern language: each run of
// up to four characters over A, 1 (AnyChar), * and . (Abbreviation) alone,
// with an open end, in and around groups and AllOf, before a gap, NotRest and
// NotThis, after an abbreviation, and after a NotThis group or a range that
// steps beyond the end of the text.
TEST(Differential, StarRunsBesideTheRestExhaustively) {
  const Matcher m = test::EveryClassMatcher();
  test::ReferenceMatcher reference(m, kStepLimit);
  const std::string_view places[] = {
      "@",   "@*",  "(@)",  "(@)A",   "(A;@)B", "(@;A)*", "A(B)@",     "&(@;A*)",
      "@ A", "@!B", "@\\A", "@(A;)B", "A.@",    "@.A",    "\\(AB;A)@", "^(A;AB)@",
  };
  Tally tally;
  std::string pattern;
  ForEachString("A1*.", 4 - kShorter, [&](const std::string& run) {
    for (const std::string_view place : places) {
      const std::size_t at = place.find('@');
      pattern.assign(place.substr(0, at)).append(run).append(place.substr(at + 1));
      const PreparedPattern prepared = PreparePattern(m, pattern, true);
      ForEachString("AB-", 4, [&](const std::string& text) {
        Compare(m, pattern, text, reference, tally, &prepared);
      });
    }
  });
  Report("star runs", tally);
  EXPECT_EQ(tally.skipped, 0);
}

// The characters that carry each class in one configuration; 0 where the
// configuration has none.
struct Dialect {
  char any_char;
  char word_gap;
  char abbreviation;
  char separator;
  char not_this;
  char all_of;
  char range_test;
  char not_rest;
  std::string_view specials;  // every pattern character, for the noise
};

constexpr Dialect kEveryClass{'1', ' ', '.', ';', '\\', '&', '^', '!', "*1 .^(;)\\!&#"};
constexpr Dialect kStartup{'1', ' ', '.', ';', '\\', '&', 0, 0, "*1 .;()\\&?!,"};
constexpr Dialect kInitial{'?', 0, 0, ',', 0, 0, 0, '!', "*?(,)! "};

// Random pairs of three kinds: characters thrown together, and patterns
// built from the pattern language with a text that one way of reading the
// pattern fits (now and then changed a little), so that many pairs match or
// nearly match and the matcher's deeper paths are taken.
class RandomPairs {
 public:
  explicit RandomPairs(std::uint64_t seed) : rng_(seed) {}

  void Next(const Dialect& d, std::string& pattern, std::string& text) {
    pattern.clear();
    text.clear();
    if (Below(3) == 0) {
      const int len = Length();
      for (int k = 0; k < len; ++k) pattern += Below(100) < 55 ? Pick("AB") : Pick(d.specials);
      if (Below(2) == 0) {
        text = Instance(pattern);
      } else {
        for (int k = Length(); k > 0; --k) text += Pick("AB- ");
      }
    } else {
      const int budget = Length();
      Sequence(d, 0, budget, pattern, text);
      if (Below(4) == 0) Mutate(text);
    }
    pattern.resize(std::min<std::size_t>(pattern.size(), 255));
    text.resize(std::min<std::size_t>(text.size(), 255));
  }

 private:
  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }
  char Pick(std::string_view from) { return from[Below(from.size())]; }

  // Mostly short, some up to the full 255 characters.
  int Length() {
    const std::uint64_t kind = Below(10);
    if (kind < 5) return static_cast<int>(Below(21));
    if (kind < 8) return static_cast<int>(Below(81));
    return static_cast<int>(Below(256));
  }

  // A text that keeps the letters of a thrown-together pattern and puts
  // random runs for its other characters.
  std::string Instance(const std::string& pattern) {
    std::string t;
    for (const char c : pattern) {
      if (c == 'A' || c == 'B') {
        t += c;
      } else {
        for (std::uint64_t r = Below(4); r > 0; --r) t += Pick("AB- ");
      }
    }
    return t;
  }

  void Mutate(std::string& text) {
    const std::uint64_t what = Below(3);
    const std::size_t at = text.empty() ? 0 : Below(text.size() + 1);
    if (what == 0 || text.empty() || at == text.size()) {
      text.insert(at, 1, Pick("AB- "));
    } else if (what == 1) {
      text.erase(at, 1);
    } else {
      text[at] = Pick("AB- ");
    }
  }

  void Sequence(const Dialect& d, int depth, int budget, std::string& p, std::string& t) {
    const std::size_t start = p.size();
    while (static_cast<int>(p.size() - start) < budget) Token(d, depth, p, t);
  }

  void Group(const Dialect& d, int depth, std::string& p, std::string& t, bool first_only) {
    p += '(';
    const std::uint64_t alternatives = d.separator != 0 ? 1 + Below(4) : 1;
    const std::uint64_t chosen = first_only ? 0 : Below(alternatives);
    for (std::uint64_t k = 0; k < alternatives; ++k) {
      if (k > 0) p += d.separator;
      std::string unused;
      Sequence(d, depth + 1, static_cast<int>(Below(6)), p, k == chosen ? t : unused);
    }
    if (Below(10) != 0) p += ')';
  }

  // Stars with short segments between them: letters, any characters, and an
  // abbreviation right after a star.
  void StarRun(const Dialect& d, std::string& p, std::string& t) {
    for (std::uint64_t k = 2 + Below(2); k > 0; --k) {
      p += Below(8) == 0 ? "**" : "*";
      for (std::uint64_t r = Below(3); r > 0; --r) t += Pick("AB- ");
      if (d.abbreviation != 0 && Below(3) == 0) {
        p += d.abbreviation;
        t += Pick("AB");
      }
      for (std::uint64_t n = Below(4); n > 0; --n) {
        if (d.any_char != 0 && Below(3) == 0) {
          p += d.any_char;
          t += Pick("AB-");
        } else {
          p += Pick("AB");
          t += p.back();
        }
      }
    }
  }

  void Token(const Dialect& d, int depth, std::string& p, std::string& t) {
    const auto letters = [&](std::string& out, std::uint64_t n) {
      for (; n > 0; --n) out += Pick("AB");
    };
    switch (Below(depth < 3 ? 14 : 10)) {
      case 0:
      case 1: {
        const std::size_t from = p.size();
        letters(p, 1 + Below(4));
        t += p.substr(from);
        break;
      }
      case 2:
        p += '*';
        for (std::uint64_t r = Below(4); r > 0; --r) t += Pick("AB- ");
        break;
      case 3:
        if (d.any_char == 0) break;
        p += d.any_char;
        t += Pick("AB-");
        break;
      case 4:
        if (d.word_gap == 0) break;
        p += d.word_gap;
        t += Pick("- ");
        break;
      case 5:
        if (d.abbreviation == 0) break;
        p += Pick("AB");
        p += d.abbreviation;
        t += p[p.size() - 2];
        letters(t, Below(3));
        break;
      case 6:
        if (d.not_this == 0) break;
        p += d.not_this;
        p += Pick("AB-");
        t += Pick("AB-");
        break;
      case 7:
        if (d.not_rest == 0) break;
        p += d.not_rest;
        break;
      case 8:
        p += Pick(d.specials);
        break;
      case 9:
        // Rarer than the other tokens: the reference is exponential on stars.
        if (Below(4) == 0) StarRun(d, p, t);
        break;
      case 10:
      case 11:
        Group(d, depth, p, t, false);
        break;
      case 12:
        if (d.all_of == 0) break;
        p += d.all_of;
        Group(d, depth, p, t, true);
        break;
      case 13:
        if (d.not_this != 0 && Below(2) == 0) {
          p += d.not_this;
          std::string unused;
          Group(d, depth, p, unused, false);
          letters(t, Below(3));
        } else if (d.range_test != 0) {
          p += d.range_test;
          p += '(';
          letters(p, Below(3));
          p += d.separator;
          letters(p, Below(3));
          p += ')';
          letters(t, 1 + Below(2));
        }
        break;
    }
  }

  std::mt19937_64 rng_;
};

TEST(Differential, RandomPairsUpTo255) {
  const Matcher matchers[] = {test::EveryClassMatcher(), test::StartupMatcher(),
                              test::InitialMatcher()};
  const Dialect* dialects[] = {&kEveryClass, &kStartup, &kInitial};
  test::ReferenceMatcher references[] = {
      {matchers[0], kStepLimit}, {matchers[1], kStepLimit}, {matchers[2], kStepLimit}};
  RandomPairs random(20240601);
  Tally tally;
  std::string pattern;
  std::string text;
  for (long k = 0; k < kRandomPairs; ++k) {
    const int c = static_cast<int>(k % 3);
    random.Next(*dialects[c], pattern, text);
    Compare(matchers[c], pattern, text, references[c], tally);
  }
  Report("random", tally);
  EXPECT_LT(tally.skipped, tally.pairs / 100);
}

}  // namespace
}  // namespace kiv
