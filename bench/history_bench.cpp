// Reading a long learning history: the summary by day that `kiv stats`
// makes, next to reading the same file's bytes and nothing else, and the
// three outputs made from the summary.
//
//   history_bench INDEX [benchmark flags]
//
// INDEX is the index name with its folder, e.g. /tmp/bench/dp for the
// history /tmp/bench/dp.kiv-history, say one of 1,000,000 drill lines over
// ten years from bench/make_history.py 1000000 3650 /tmp/bench/dp.kiv-history.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/stats_output.h"
#include "cards/history_summary.h"
#include "platform/posix_file_system.h"

namespace kiv {
namespace {

std::string index_name;

// The index opened as "kiv stats" opens it.
struct Index {
  Index() {
    if (OpenCardIndex(fs, index_name, IndexAccess::kRead, files).error != 0) std::abort();
  }
  PosixFileSystem fs;
  IndexFiles files;
};

int Today(Index& index) {
  const HistorySummary s = SummariseHistory(index.fs, index.files, 0);
  return s.days.empty() ? 0 : s.days.back().day;
}

void ReadBytes(benchmark::State& state) {
  PosixFileSystem fs;
  std::vector<char> buffer(256 * 1024);
  std::size_t total = 0;
  for (auto _ : state) {
    FileSystem::Handle h = -1;
    if (fs.OpenForReading(index_name + ".kiv-history", h) != 0) state.SkipWithError("no file");
    std::size_t got = 0;
    total = 0;
    while (fs.Read(h, buffer.data(), buffer.size(), got) == 0 && got > 0) total += got;
    fs.Close(h);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

// By `threads` threads at most, 0 for as many as the process may run at once.
void Summarise(benchmark::State& state, unsigned threads) {
  Index index;
  const int today = Today(index);
  HistoryReading reading;
  reading.threads = threads;
  Count taken = 0;
  for (auto _ : state) {
    const HistorySummary s = SummariseHistory(index.fs, index.files, today, reading);
    taken = s.read.taken;
    benchmark::DoNotOptimize(s.days.data());
  }
  state.SetItemsProcessed(state.iterations() * taken);
}

void Output(benchmark::State& state, int which) {
  Index index;
  const int today = Today(index);
  const HistorySummary s = SummariseHistory(index.fs, index.files, today);
  for (auto _ : state) {
    const StatsView view{s, today, which == 0 ? std::optional<int>(14) : std::nullopt, std::nullopt,
                         "dp"};
    const std::string out = which == 0   ? StatsReport(view, false)
                            : which == 1 ? StatsTsv(view)
                                         : StatsSvg(view);
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: history_bench INDEX [benchmark flags]\n");
    return 2;
  }
  kiv::index_name = argv[1];
  benchmark::RegisterBenchmark("ReadBytes", kiv::ReadBytes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SummariseHistory", kiv::Summarise, 0U)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SummariseHistory/1thread", kiv::Summarise, 1U)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report", kiv::Output, 0)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tsv", kiv::Output, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Svg", kiv::Output, 2)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
}
