// Speed of the answer matcher: typical answers, the pattern families on which
// plain backtracking is exponential, and a search over a large dictionary,
// with glibc's fnmatch on the same star patterns for comparison.

#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/matcher.h"

namespace kiv {
namespace {

const Matcher& StartupTables() {
  static const Matcher m = [] {
    Matcher t;
    InitMatcher(t);
    ConfigureMatcher(t);
    ApplyStartupFolding(t);
    return t;
  }();
  return m;
}

void Typical(benchmark::State& state, std::string pattern, std::string text) {
  const Matcher& m = StartupTables();
  for (auto _ : state) {
    benchmark::DoNotOptimize(MatchesPattern(m, pattern, text, true));
  }
}

// About 20 characters each, as a learner types them.
BENCHMARK_CAPTURE(Typical, word_differs, std::string("die Hausaufgabenheft"),
                  std::string("das Hausaufgabenheft"));
BENCHMARK_CAPTURE(Typical, word_case_and_blanks, std::string("hausaufgabenheft  "),
                  std::string("Hausaufgabenheft"));
BENCHMARK_CAPTURE(Typical, trailing_star, std::string("Hausaufgabenhe*"),
                  std::string("Hausaufgabenheft, -e"));
BENCHMARK_CAPTURE(Typical, leading_star, std::string("*aufgabenheft"),
                  std::string("das Hausaufgabenheft"));
BENCHMARK_CAPTURE(Typical, group, std::string("(der) Aufgabenheft"),
                  std::string("das Aufgabenheft"));
BENCHMARK_CAPTURE(Typical, abbreviation, std::string("z. B. eine Aufg."),
                  std::string("zum Beispiel eine Aufgabe"));
BENCHMARK_CAPTURE(Typical, word_gaps, std::string("to look up to sb."),
                  std::string("to look up to somebody"));

std::string Repeat(std::string_view unit, std::string_view tail) {
  std::string s;
  while (s.size() + unit.size() + tail.size() <= 255) s += unit;
  return s += tail;
}

std::string Nested() {
  std::string s = "a";
  while (s.size() < 245) s = "(*;" + s + ")*";
  return s + "x";
}

std::string Words() {
  std::string s;
  while (s.size() + 5 <= 255) s += "ab - ";
  return s;
}

const std::string kLetters(255, 'a');

void WorstCase(benchmark::State& state, std::string pattern, const std::string* text) {
  const Matcher& m = StartupTables();
  for (auto _ : state) {
    benchmark::DoNotOptimize(MatchesPattern(m, pattern, *text, true));
  }
}

const std::string kWords = Words();
BENCHMARK_CAPTURE(WorstCase, star_any, Repeat("*1", "x"), &kLetters)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, star_abbreviation, Repeat("*.", "x"), &kLetters)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, stars, Repeat("*", "x"), &kLetters)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, star_letter, Repeat("*a", "x"), &kLetters)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, nested_groups, Nested(), &kLetters)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, group_chain, Repeat("(*a)", "x"), &kLetters)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, all_of, Repeat("&(*a)", "x"), &kLetters)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, word_gaps, Repeat("* ", "x"), &kWords)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WorstCase, abbreviated_words, Repeat("*. ", "x"), &kWords)
    ->Unit(benchmark::kMicrosecond);

// fnmatch on the star families, with ? for the matcher's 1.
void FnmatchWorstCase(benchmark::State& state, std::string pattern) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(fnmatch(pattern.c_str(), kLetters.c_str(), 0));
  }
}
BENCHMARK_CAPTURE(FnmatchWorstCase, star_any, Repeat("*?", "x"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FnmatchWorstCase, stars, Repeat("*", "x"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FnmatchWorstCase, star_letter, Repeat("*a", "x"))->Unit(benchmark::kMicrosecond);

// UTF-8 to code page 437 for the letters German and English entries use;
// anything else becomes a question mark.
std::string ToCp437(std::string_view utf8) {
  struct Map {
    char32_t code;
    unsigned char cp437;
  };
  // Unicode code point, code page 437 code: ä ö ü Ä Ö Ü ß é è ê à â ç ñ á í ó ú.
  static constexpr Map kMap[] = {
      {0xE4, 0x84}, {0xF6, 0x94}, {0xFC, 0x81}, {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A},
      {0xDF, 0xE1}, {0xE9, 0x82}, {0xE8, 0x8A}, {0xEA, 0x88}, {0xE0, 0x85}, {0xE2, 0x83},
      {0xE7, 0x87}, {0xF1, 0xA4}, {0xE1, 0xA0}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xFA, 0xA3},
  };
  std::string out;
  for (std::size_t k = 0; k < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[k]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++k;
      continue;
    }
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t code = c & (0x3F >> (n - 1));
    for (std::size_t b = 1; b < n && k + b < utf8.size(); ++b) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[k + b]) & 0x3F);
    }
    char mapped = '?';
    for (const Map& m : kMap) {
      if (m.code == code) mapped = static_cast<char>(m.cp437);
    }
    out += mapped;
    k += n;
  }
  return out;
}

constexpr const char* kDictionary = "/usr/share/trans/de-en";
constexpr std::size_t kAnswers = 150'000;

// The English sides of the first 150,000 entries of the Debian
// German-English dictionary (package trans-de-en), cut at 255 characters.
const std::vector<std::string>& Answers() {
  static const std::vector<std::string> answers = [] {
    std::vector<std::string> a;
    std::ifstream in(kDictionary);
    std::string line;
    while (a.size() < kAnswers && std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t sep = line.find(" :: ");
      if (sep == std::string::npos) continue;
      std::string answer = ToCp437(std::string_view(line).substr(sep + 4));
      answer.resize(std::min<std::size_t>(answer.size(), 255));
      a.push_back(std::move(answer));
    }
    return a;
  }();
  return answers;
}

bool HaveAnswers(benchmark::State& state) {
  if (Answers().size() == kAnswers) return true;
  state.SkipWithError("needs /usr/share/trans/de-en (Debian package trans-de-en)");
  return false;
}

// One iteration is the whole search: every answer against the pattern.
void Search(benchmark::State& state, std::string pattern) {
  if (!HaveAnswers(state)) return;
  const Matcher& m = StartupTables();
  long found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& answer : Answers()) found += MatchesPattern(m, pattern, answer, true);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(Search, contains, std::string("*house*"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, begins, std::string("to look*"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, abbreviated, std::string("to l. *"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, word, std::string("house"))->Unit(benchmark::kMillisecond);

void FnmatchSearch(benchmark::State& state, std::string pattern) {
  if (!HaveAnswers(state)) return;
  long found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& answer : Answers()) {
      found += fnmatch(pattern.c_str(), answer.c_str(), FNM_CASEFOLD) == 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(FnmatchSearch, contains, std::string("*house*"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FnmatchSearch, begins, std::string("to look*"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
