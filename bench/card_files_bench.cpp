// Loading and saving a whole card index through the real file services,
// against reading and writing the same bytes plainly (what cat and cp do).
//
//   card_files_bench INDEX [benchmark flags]   timings
//   card_files_bench INDEX --once OUT          one load and save (into the
//                                              folder OUT), its times and
//                                              peak memory, as a whole run
//   card_files_bench INDEX --hold              the floor of a load: the files
//                                              read into memory that keeps
//                                              them, one block each
//
// INDEX is the index name with its folder, e.g. /tmp/bench/de150k for the
// files /tmp/bench/de150k-0.kiv .. -6.kiv (bench/make_card_index.py). When
// INDEX.txt is there too (make_card_index.py --import), the import of that
// file and the export of the index are timed as well, next to reading and
// writing the same bytes plainly.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/card_index_files.h"
#include "app/import_export.h"
#include "cards/stack_file.h"
#include "platform/posix_file_system.h"
#include "platform/scripted_terminal.h"
#include "tui/console.h"
#include "tui/toolkit.h"

namespace kiv {
namespace {

// A program's screen and toolkit without a learner: loading a well-formed
// index asks nothing.
struct Bench {
  Bench() : console(terminal) { ToolkitDefaults(tk); }
  ScriptedTerminal terminal;
  Console console;
  Toolkit tk;
  PosixFileSystem files;
  Tui ui{console, tk, files};
};

struct Folder {
  Folder() {
    std::string pattern = "/tmp/kiv-bench-XXXXXX";
    path = ::mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp";
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

std::int64_t IndexBytes(const std::string& name) {
  std::int64_t total = 0;
  for (int n = 0; n < kStackCount; ++n)
    total += static_cast<std::int64_t>(std::filesystem::file_size(StackFileName(name, n)));
  return total;
}

// Opens the index as the program does; its lock goes when files does.
void OpenIndex(Bench& b, const std::string& name, IndexFiles& files) {
  if (OpenCardIndex(b.files, name, IndexAccess::kWrite, files).error != 0) {
    std::fprintf(stderr, "%s cannot be opened\n", name.c_str());
    std::exit(1);
  }
}

void LoadIndex(Bench& b, const std::string& name, CardIndex& index) {
  IndexFiles files;
  OpenIndex(b, name, files);
  LoadCardIndex(b.ui, index, files);
}

void LoadIndexBench(benchmark::State& state, const std::string& name) {
  Bench b;
  for (auto _ : state) {
    CardIndex index;
    LoadIndex(b, name, index);
    benchmark::DoNotOptimize(index.stacks[0]->size);
    state.PauseTiming();  // the program never frees an index at its end
    FreeCardIndex(index);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * IndexBytes(name));
}

void SaveIndexBench(benchmark::State& state, const std::string& name) {
  Bench b;
  Folder out;
  CardIndex index;
  LoadIndex(b, name, index);
  IndexFiles files;
  OpenIndex(b, out.path + "/dp", files);
  for (auto _ : state) SaveCardIndex(b.ui, index, files);
  state.SetBytesProcessed(state.iterations() * IndexBytes(name));
}

// The whole file read, as cat does.
void ReadAll(const std::string& path, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

void CatBench(benchmark::State& state, const std::string& name) {
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    for (int n = 0; n < kStackCount; ++n) ReadAll(StackFileName(name, n), buffer);
  }
  state.SetBytesProcessed(state.iterations() * IndexBytes(name));
}

// The index's files copied into the folder `out`, as cp does; with `synced`
// what a save must add so that a crash never leaves a half-written file:
// fsync before the rename. False when a write failed.
bool CopyIndex(const std::string& name, const std::string& out, bool synced,
               std::vector<char>& buffer) {
  bool written = true;
  for (int n = 0; n < kStackCount; ++n) {
    const int in = ::open(StackFileName(name, n).c_str(), O_RDONLY);
    const std::string to = out + "/" + std::to_string(n);
    const int fd = ::open((to + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ssize_t got;
    while ((got = ::read(in, buffer.data(), buffer.size())) > 0)
      written = written && ::write(fd, buffer.data(), static_cast<std::size_t>(got)) == got;
    if (synced) ::fsync(fd);
    ::close(fd);
    ::close(in);
    ::rename((to + ".tmp").c_str(), to.c_str());
  }
  return written;
}

void CopyBench(benchmark::State& state, const std::string& name, bool synced) {
  std::vector<char> buffer(128 * 1024);
  Folder out;
  for (auto _ : state) {
    if (!CopyIndex(name, out.path, synced, buffer)) state.SkipWithError("write");
  }
  state.SetBytesProcessed(state.iterations() * IndexBytes(name));
}

// kiv import of INDEX.txt into an empty folder, each time anew.
void ImportBench(benchmark::State& state, const std::string& name) {
  PosixFileSystem files;
  Folder out;
  for (auto _ : state) {
    auto* index = new CardIndex;
    std::ostringstream report;
    ImportRequest request;
    request.file = name + ".txt";
    request.index_name = out.path + "/dp";
    if (ImportCards(files, request, *index, report, report) != 0)
      state.SkipWithError(report.str().c_str());
    state.PauseTiming();
    delete index;  // the command leaves it to the system
    for (int n = 0; n < kStackCount; ++n)
      std::filesystem::remove(StackFileName(out.path + "/dp", n));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(name + ".txt")));
}

// What an import must do at least: read the text and write the stack files'
// bytes safely (synced, renamed).
void ReadTextWriteStacksBench(benchmark::State& state, const std::string& name) {
  std::vector<char> buffer(128 * 1024);
  Folder out;
  for (auto _ : state) {
    ReadAll(name + ".txt", buffer);
    if (!CopyIndex(name, out.path, true, buffer)) state.SkipWithError("write");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(name + ".txt")));
}

// kiv export of the index into a file.
void ExportBench(benchmark::State& state, const std::string& name) {
  PosixFileSystem files;
  Folder out;
  for (auto _ : state) {
    std::ofstream text(out.path + "/export.txt", std::ios::binary);
    std::ostringstream report;
    if (ExportCards(files, name, std::nullopt, text, report) != 0)
      state.SkipWithError(report.str().c_str());
  }
  state.SetBytesProcessed(state.iterations() * IndexBytes(name));
}

void Register(const std::string& name) {
  auto add = [](const char* title, auto run) {
    benchmark::RegisterBenchmark(title, run)->Unit(benchmark::kMillisecond);
  };
  add("Cat", [name](benchmark::State& s) { CatBench(s, name); });
  add("LoadIndex", [name](benchmark::State& s) { LoadIndexBench(s, name); });
  add("Copy", [name](benchmark::State& s) { CopyBench(s, name, false); });
  add("CopySynced", [name](benchmark::State& s) { CopyBench(s, name, true); });
  add("SaveIndex", [name](benchmark::State& s) { SaveIndexBench(s, name); });
  if (!std::filesystem::exists(name + ".txt")) return;
  add("ReadTextWriteStacks", [name](benchmark::State& s) { ReadTextWriteStacksBench(s, name); });
  add("Import", [name](benchmark::State& s) { ImportBench(s, name); });
  add("ExportToFile", [name](benchmark::State& s) { ExportBench(s, name); });
}

long PeakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One run as the program makes it: load the index, save it (into `out`, so
// that the source files stay), end without freeing anything.
[[noreturn]] void LoadAndSaveOnce(const std::string& name, const std::string& out) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  Bench b;
  const long before = PeakKiB();
  const Clock::time_point t0 = Clock::now();
  CardIndex index;
  LoadIndex(b, name, index);
  const Clock::time_point t1 = Clock::now();
  const long after = PeakKiB();
  IndexFiles files;
  OpenIndex(b, out + "/dp", files);
  SaveCardIndex(b.ui, index, files);
  const Clock::time_point t2 = Clock::now();
  Count cards = 0;
  for (const auto& s : index.stacks) cards += s->size;
  const double bytes = static_cast<double>(IndexBytes(name));
  std::printf(
      "cards %lld, files %.0f KiB: load %.1f ms, save %.1f ms; peak RSS %ld KiB before the load, "
      "%ld KiB after: +%ld KiB = %.2f x the files\n",
      static_cast<long long>(cards), bytes / 1024, ms(t1 - t0), ms(t2 - t1), before, after,
      after - before, static_cast<double>(after - before) * 1024.0 / bytes);
  std::fflush(stdout);
  std::_Exit(0);  // the program never frees its index at the end
}

// What a load cannot do with less: every byte of the files read into memory
// of its own that stays, so that each page of it is new to the process.
[[noreturn]] void HoldOnce(const std::string& name) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  std::vector<std::unique_ptr<char[]>> blocks;
  std::int64_t held = 0;
  for (int n = 0; n < kStackCount; ++n) {
    const std::string file = StackFileName(name, n);
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
    blocks.push_back(std::make_unique_for_overwrite<char[]>(size + 1));
    char* const block = blocks.back().get();
    const int fd = ::open(file.c_str(), O_RDONLY);
    std::size_t at = 0;
    ssize_t got;
    while ((got = ::read(fd, block + at, size + 1 - at)) > 0) at += static_cast<std::size_t>(got);
    ::close(fd);
    held += static_cast<std::int64_t>(at);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::printf("held %lld bytes in %.2f ms\n", static_cast<long long>(held), ms);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s INDEX [--once OUT | benchmark flags]\n", argv[0]);
    return 2;
  }
  const std::string name = argv[1];
  if (argc == 4 && std::string(argv[2]) == "--once") kiv::LoadAndSaveOnce(name, argv[3]);
  if (argc == 3 && std::string(argv[2]) == "--hold") kiv::HoldOnce(name);
  kiv::Register(name);
  argv[1] = argv[0];
  int rest = argc - 1;
  benchmark::Initialize(&rest, argv + 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
