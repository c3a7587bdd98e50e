// Speed of the answer matcher on families of patterns: typical answers, the
// families on which plain backtracking is exponential, star runs next to the
// rest of a pattern, and searches over a large dictionary. Each family runs
// through the matcher as the program calls it (after/: pattern and text
// folded on every call, or for a search the pattern once per search), and
// through its memoised search alone, without the shortcuts for star runs and
// plain beginnings (before/).
//
// Where glibc's fnmatch can put the same question, both are timed doing the
// same work, twice:
// - folded alike: the matcher as called (after/) against fnmatch given the
//   pattern and the text folded by the matcher's fold table (FoldInto) on
//   every call, the pattern once per search (fnmatch/);
// - unfolded: nothing is folded on either side, case counts, and each reads
//   its pattern on every call, once per search (unfolded/ and
//   fnmatch_unfolded/).
// A table of times and ratios from the one run ends the output.

#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/matcher.h"
#include "platform/cp437.h"

namespace kiv {
namespace {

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

// What the matcher's letters (kLetters) are to fnmatch, in the C locale.
constexpr const char* kLetterBracket = "[A-Za-z\x80-\x85\x87-\x8E\x93-\x97\x99\x9A\xA0-\xA3\xE1]";

// count times unit, then tail.
std::string Times(int count, std::string_view unit, std::string_view tail) {
  std::string s;
  for (int k = 0; k < count; ++k) s += unit;
  return s += tail;
}

// A pattern and a text for the matcher, and the same question for fnmatch
// where it can put it (fn_pattern empty where not), written as typed: the
// folded side folds it. A family over the dictionary matches every answer in
// one iteration and ignores text.
struct Family {
  std::string name;
  std::string pattern;
  std::string text;
  std::string fn_pattern = {};
  bool dictionary = false;
};

std::vector<Family> Families() {
  const std::string letters(255, 'a');
  const std::string words = Words();
  const std::string heft = "Hausaufgabenheft";
  const std::string long_segment = "*" + std::string(126, 'a') + "b*x";
  const int star_units = static_cast<int>(Repeat("*1", "x").size() / 2);
  return {
      // About 20 characters each, as a learner types them.
      {"word_differs", "die " + heft, "das " + heft, "die " + heft},
      {"word_case_and_blanks", "hausaufgabenheft  ", heft},
      {"trailing_star", "Hausaufgabenhe*", heft + ", -e", "Hausaufgabenhe*"},
      {"leading_star", "*aufgabenheft", "das " + heft, "*aufgabenheft"},
      {"group", "(der) Aufgabenheft", "das Aufgabenheft"},
      {"abbreviation", "z. B. eine Aufg.", "zum Beispiel eine Aufgabe"},
      {"word_gaps", "to look up to sb.", "to look up to somebody"},
      // 255 characters against 255 letters. For fnmatch the matcher's 1 is
      // ?, and an abbreviation after a star is one of the matcher's letters:
      // a star and one or more letters let the rest start after any letter
      // at or after the star, as a star and one letter do.
      {"star_any", Repeat("*1", "x"), letters, Repeat("*?", "x")},
      {"star_abbreviation", Repeat("*.", "x"), letters,
       Times(star_units, std::string("*") + kLetterBracket, "x")},
      {"stars", Repeat("*", "x"), letters, Repeat("*", "x")},
      {"star_letter", Repeat("*a", "x"), letters, Repeat("*a", "x")},
      {"star_long_segment", long_segment, letters, long_segment},
      // Star runs next to the rest of a pattern: a group after the run, and a
      // run reached from every place an abbreviation leaves.
      {"stars_then_group", Repeat("*1", "(x)"), letters},
      {"abbreviation_then_stars", "a." + Repeat("*1", "x"), letters},
      // The other families that plain backtracking finds exponential.
      {"nested_groups", Nested(), letters},
      {"group_chain", Repeat("(*a)", "x"), letters},
      {"all_of", Repeat("&(*a)", "x"), letters},
      {"word_gaps_255", Repeat("* ", "x"), words},
      {"abbreviated_words", Repeat("*. ", "x"), words},
      // The dictionary search. The matcher's blank is a word gap (one or
      // more non-letters), fnmatch's one blank: the found counters tell how
      // far that matters.
      {"search_contains", "*house*", "", "*house*", true},
      {"search_begins", "to look*", "", "to look*", true},
      {"search_abbreviated", "to l. *", "", "", true},
      {"search_word", "house", "", "house", true},
  };
}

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
      // As import takes a card's text, but a character without a code is
      // marked, not refused.
      std::string answer;
      Utf8ToCp437(std::string_view(line).substr(sep + 4), Cp437Form::kText, NoCodeRule::kMark,
                  answer);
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

// One iteration asks matches about the family's text, or about every answer
// of the dictionary. start runs once per iteration, before the answers: a
// search prepares its pattern there.
template <typename Start, typename Matches>
void Measure(benchmark::State& state, const Family& f, Start start, Matches matches) {
  if (!f.dictionary) {
    for (auto _ : state) benchmark::DoNotOptimize(matches(f.text));
    return;
  }
  if (!HaveAnswers(state)) return;
  long found = 0;
  for (auto _ : state) {
    start();
    found = 0;
    for (const std::string& answer : Answers()) found += matches(answer);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}

// The matcher with its pattern prepared once per search, and for a family
// of one text on every call.
void MatcherAsCalled(benchmark::State& state, const Family& f, bool normalise) {
  PreparedPattern p;
  const auto prepare = [&] { p = PreparePattern(StartupTables(), f.pattern, normalise); };
  if (f.dictionary) {
    Measure(state, f, prepare, [&p](const std::string& text) { return MatchesPrepared(p, text); });
  } else {
    Measure(state, f, prepare, [&f, normalise](const std::string& text) {
      return MatchesPattern(StartupTables(), f.pattern, text, normalise);
    });
  }
}

void After(benchmark::State& state, const Family& f) {
  MatcherAsCalled(state, f, true);
}

void Before(benchmark::State& state, const Family& f) {
  Measure(
      state, f, [] {},
      [&f](const std::string& text) {
        return MatchesPatternSearched(StartupTables(), f.pattern, text, true);
      });
}

// fnmatch's pattern with the matcher's folding: every character but its
// wildcards and bracket expressions, which fold nothing (the matcher's fold
// table would make ? and : blanks). Writes a string to out, which has room
// for 256 bytes.
void FoldFnPattern(std::string_view pattern, char* out) {
  const Matcher& m = StartupTables();
  bool in_bracket = false;
  for (const char c : pattern.substr(0, FoldedText::kCapacity)) {
    if (c == '[') in_bracket = true;
    const bool wildcard = c == '*' || c == '?';
    *out++ =
        in_bracket || wildcard ? c : static_cast<char>(m.fold_table[static_cast<unsigned char>(c)]);
    if (c == ']') in_bracket = false;
  }
  *out = '\0';
}

void FnmatchFolded(benchmark::State& state, const Family& f) {
  const Matcher& m = StartupTables();
  char pattern[FoldedText::kCapacity + 1];
  const auto fold_pattern = [&] { FoldFnPattern(f.fn_pattern, pattern); };
  const auto matches = [&](const std::string& text) {
    char folded[FoldedText::kCapacity + 1];
    const std::size_t n =
        FoldInto(m.fold_table, m.collapse_blanks, text, reinterpret_cast<std::uint8_t*>(folded));
    folded[n] = '\0';
    return fnmatch(pattern, folded, 0) == 0;
  };
  if (f.dictionary) {
    Measure(state, f, fold_pattern, matches);
  } else {
    Measure(
        state, f, [] {},
        [&](const std::string& text) {
          fold_pattern();
          return matches(text);
        });
  }
}

void Unfolded(benchmark::State& state, const Family& f) {
  MatcherAsCalled(state, f, false);
}

void FnmatchUnfolded(benchmark::State& state, const Family& f) {
  Measure(
      state, f, [] {},
      [&f](const std::string& text) {
        return fnmatch(f.fn_pattern.c_str(), text.c_str(), 0) == 0;
      });
}

// The console output, then the table of the families: times in microseconds
// and their ratios. With --benchmark_repetitions each time is the fastest
// repetition, which a busy machine disturbs least (the median with
// --benchmark_report_aggregates_only).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::string> families) : families_(std::move(families)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Only the medians come when the repetitions are reported as aggregates.
      const bool usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
      if (!usable || run.error_occurred || run.iterations == 0) continue;
      const double us =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
      const auto [at, fresh] = us_.try_emplace(run.run_name.str(), us);
      if (!fresh) at->second = std::min(at->second, us);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << '\n'
        << std::left << std::setw(24) << "" << std::right << std::setw(36) << "as called"
        << std::setw(24) << "folded alike" << std::setw(36) << "unfolded" << '\n';
    out << std::left << std::setw(24) << "family" << std::right;
    for (const char* title : {"after us", "before us", "before/after", "fnmatch us", "after/fnm",
                              "kiv us", "fnmatch us", "kiv/fnm"}) {
      out << std::setw(12) << title;
    }
    out << '\n';
    for (const std::string& f : families_) {
      const double after = Time("after/" + f);
      if (after == 0) continue;
      const double before = Time("before/" + f);
      const double fn = Time("fnmatch/" + f);
      const double kiv = Time("unfolded/" + f);
      const double fn_unfolded = Time("fnmatch_unfolded/" + f);
      out << std::left << std::setw(24) << f << std::right;
      Cell(out, 12, after);
      Cell(out, 12, before);
      Cell(out, 12, before / after);
      Cell(out, 12, fn);
      Cell(out, 12, fn > 0 ? after / fn : 0);
      Cell(out, 12, kiv);
      Cell(out, 12, fn_unfolded);
      Cell(out, 12, kiv > 0 && fn_unfolded > 0 ? kiv / fn_unfolded : 0);
      out << '\n';
    }
  }

 private:
  double Time(const std::string& name) const {
    const auto at = us_.find(name);
    return at == us_.end() ? 0 : at->second;
  }

  // Three significant digits or so; a dash for what was not measured.
  static void Cell(std::ostream& out, int width, double v) {
    out << std::setw(width);
    if (v <= 0) {
      out << '-';
      return;
    }
    out << std::fixed << std::setprecision(v < 1 ? 3 : v < 100 ? 2 : 0) << v;
  }

  std::vector<std::string> families_;
  std::map<std::string, double> us_;
};

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  const std::vector<kiv::Family> families = kiv::Families();
  std::vector<std::string> names;
  for (const kiv::Family& f : families) {
    names.push_back(f.name);
    const benchmark::TimeUnit unit =
        f.dictionary ? benchmark::kMillisecond : benchmark::kMicrosecond;
    benchmark::RegisterBenchmark(("after/" + f.name).c_str(), kiv::After, f)->Unit(unit);
    benchmark::RegisterBenchmark(("before/" + f.name).c_str(), kiv::Before, f)->Unit(unit);
    if (!f.fn_pattern.empty()) {
      benchmark::RegisterBenchmark(("fnmatch/" + f.name).c_str(), kiv::FnmatchFolded, f)
          ->Unit(unit);
      benchmark::RegisterBenchmark(("unfolded/" + f.name).c_str(), kiv::Unfolded, f)->Unit(unit);
      benchmark::RegisterBenchmark(("fnmatch_unfolded/" + f.name).c_str(), kiv::FnmatchUnfolded, f)
          ->Unit(unit);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kiv::RatioReporter reporter(names);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
