// The program's own work per drill, from the key that submits an answer to
// the judged screen: the scheduler over the seven stack sizes, the matcher
// and the lenient comparison on the answer, and the ring moves of the card.
// Measured on indexes of different sizes, which must not change it.
//
//   drill_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "drill/drill.h"
#include "drill/lenient.h"
#include "drill/scheduler.h"
#include "platform/posix_file_system.h"
#include "platform/scripted_terminal.h"
#include "tests/matcher/matcher_configs.h"
#include "tui/console.h"
#include "tui/toolkit.h"

namespace kiv {
namespace {

// Cards spread over the stacks in proportion to their limits, stack 0 full.
void Fill(CardIndex& index, long long cards) {
  for (int n = 0; n < kStackCount; ++n) index.stacks[n] = MakeStack(static_cast<std::uint8_t>(n));
  long long made = 0;
  const Count limits = 10 + 30 + 80 + 180 + 350 + 1000 + 4000;
  for (int n = 0; n < kStackCount; ++n) {
    const long long share = cards * kStackLimit[n] / limits + (n == 0 ? 10 : 0);
    for (long long i = 0; i < share && made < cards; ++i, ++made) {
      const std::string q = "das Wort Nummer " + std::to_string(made);
      const std::string a = "the word number " + std::to_string(made) + "?";
      MakeCard(*index.stacks[n], q, a, i % 3 == 0 ? "eine Bemerkung" : "");
    }
  }
}

// The judging and the moves alone: a near miss that the lenient comparison
// accepts, so that every step of the judgement runs, and the card climbs;
// every other drill sends a card of stack 1 back, so the sizes stay.
void BM_DrillWork(benchmark::State& state) {
  CardIndex index;
  Fill(index, state.range(0));
  const Matcher m = test::StartupMatcher();
  std::array<Count, kStackCount> sizes{};
  char choice = '0';
  bool up = true;
  for (auto _ : state) {
    for (int n = 0; n < kStackCount; ++n) sizes[n] = index.stacks[n]->size;
    benchmark::DoNotOptimize(choice = ChooseNextStack(sizes, InputMode{}, choice));
    const int from = up ? 0 : 1;
    Card* card = NextCard(*index.stacks[from]);
    const std::string_view expected = HeapTextView(card->answer);
    std::string typed(expected.substr(0, expected.size() - 1));
    const bool near = MatchesPattern(m, typed, expected, true);
    const bool accepted = near && LenientEqual(m, typed, expected);
    benchmark::DoNotOptimize(accepted);
    MoveCurrentCard(index, from, up ? 1 : 0);
    up = !up;
  }
}
BENCHMARK(BM_DrillWork)->Arg(1'500)->Arg(150'000);

// A whole drill as the program runs it on the scripted terminal: window,
// question, the answer typed into the editor, judgement, remark question,
// moves; the console's screen is presented before every key wait.
void BM_DrillCard(benchmark::State& state) {
  ScriptedTerminal terminal;
  Console console(terminal);
  Toolkit tk;
  tk.break_exits = true;
  ToolkitDefaults(tk);
  for (int c = 32; c <= 255; ++c) tk.allowed_chars.set(static_cast<std::size_t>(c));
  tk.editor.replace_initial_text = false;
  PosixFileSystem files;
  Tui ui{console, tk, files};
  CardIndex index;
  Fill(index, state.range(0));
  const Matcher m = test::StartupMatcher();
  const InputMode input_mode;
  for (auto _ : state) {
    state.PauseTiming();
    const Card* next = index.stacks[0]->current->next;
    for (char c : HeapTextView(next->answer))
      terminal.Push(RawKey::Char(static_cast<std::uint8_t>(c)));
    terminal.Push(RawKey::Char(13));
    if (next->remark) terminal.Push(RawKey::Char('j'));
    state.ResumeTiming();
    // Known, it climbs to stack 1; back down again, so that the sizes stay.
    DrillCard(DrillScope{ui, m, index, input_mode}, 0);
    MoveCurrentCard(index, 1, 0);
  }
}
BENCHMARK(BM_DrillCard)->Arg(1'500)->Arg(150'000);

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
