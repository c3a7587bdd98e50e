// The search command over a large card index, as the program runs it: both
// search texts typed into the editor, stacks 0 to 5 searched in ring order,
// the found card shown, or the box when none matches.
//
//   search_bench INDEX [benchmark flags]
//
// INDEX is the index name with its folder, e.g. /tmp/bench/de150k for the
// files /tmp/bench/de150k-0.kiv .. -6.kiv (bench/make_card_index.py).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/card_index_files.h"
#include "platform/posix_file_system.h"
#include "platform/scripted_terminal.h"
#include "tests/matcher/matcher_configs.h"
#include "tui/console.h"
#include "tui/toolkit.h"
#include "views/search.h"

namespace kiv {
namespace {

struct Bench {
  Bench() : console(terminal), matcher(test::StartupMatcher()) {
    tk.break_exits = true;
    ToolkitDefaults(tk);
    for (int c = 32; c <= 255; ++c) tk.allowed_chars.set(static_cast<std::size_t>(c));
    tk.editor.replace_initial_text = false;
  }
  ScriptedTerminal terminal;
  Console console;
  Toolkit tk;
  PosixFileSystem files;
  Tui ui{console, tk, files};
  Matcher matcher;
  CardIndex index;
};

struct Search {
  const char* name;
  std::string question;
  std::string answer;
};

// A pattern of stars between letters that the matcher must try hard on.
std::string Stars(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) p += "*e";
  return p + "*x";
}

void SearchBench(benchmark::State& state, Bench& b, const Search& s) {
  bool found = false;
  for (auto _ : state) {
    state.PauseTiming();
    for (char c : s.question) b.terminal.Push(RawKey::Char(static_cast<std::uint8_t>(c)));
    b.terminal.Push(RawKey::Char(13));
    for (char c : s.answer) b.terminal.Push(RawKey::Char(static_cast<std::uint8_t>(c)));
    b.terminal.Push(RawKey::Char(13));
    // The box that says nothing was found waits for Return.
    b.terminal.Push(RawKey::Char(13));
    state.ResumeTiming();
    SearchCards(b.ui, b.matcher, b.index, InputMode{});
    found = b.index.selection.card != nullptr;
    state.PauseTiming();
    while (!b.terminal.Exhausted()) b.terminal.ReadKey();
    ClearSelection(b.index);
    state.ResumeTiming();
  }
  state.SetLabel(found ? "found" : "not found");
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: search_bench INDEX [benchmark flags]\n");
    return 2;
  }
  static kiv::Bench b;
  {
    kiv::IndexFiles files;
    if (kiv::OpenCardIndex(b.files, argv[1], kiv::IndexAccess::kWrite, files).error != 0) {
      std::fprintf(stderr, "%s cannot be opened\n", argv[1]);
      return 1;
    }
    kiv::LoadCardIndex(b.ui, b.index, files);
  }
  static const std::vector<kiv::Search> searches = {
      {"Word", "Haus", ""},
      {"TrailingStar", "Haus*", ""},
      {"AnswerWord", "", "house"},
      {"Missing", "Xylophonkonzert", "xylophone concerto"},
      {"TwentyStars", kiv::Stars(20), ""},
      {"TwentyStarsBoth", kiv::Stars(20), kiv::Stars(20)},
      {"StarsAndGroups", "*(a;e)*(i;o)*(u;a)*(n;r)*(s;t)*x", ""},
  };
  for (const kiv::Search& s : searches)
    benchmark::RegisterBenchmark(s.name, [&s](benchmark::State& st) {
      kiv::SearchBench(st, b, s);
    })->Unit(benchmark::kMillisecond);
  argv[1] = argv[0];
  int rest = argc - 1;
  benchmark::Initialize(&rest, argv + 1);
  benchmark::RunSpecifiedBenchmarks();
}
