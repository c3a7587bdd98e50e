#!/bin/sh
# Loading and saving large card indexes, against cat and cp of the same bytes.
#
#   bench/card_files_bench.sh [BUILD_DIR [OTHER_KIV ...]]   (default: build)
#
# Builds kiv and card_files_bench in BUILD_DIR, makes indexes of 30,000 and
# 150,000 cards (or the counts in KIV_BENCH_COUNTS, say "150000 1000000") from
# the trans-de-en dictionary (bench/make_card_index.py) in a temporary
# folder, and for each reports:
#   - kiv as a learner meets it, in a pseudo-terminal (bench/pty_run.py):
#     start + load + quit with the save, load alone, the save, peak memory,
#     each as a ratio to the plain commands run in the same rounds (cat, cp
#     and sync, and the files read into memory that keeps them); every
#     OTHER_KIV (another build, say the one before a change) takes its turn
#     in the same rounds;
#   - one load and save inside a process: times and peak memory
#     (card_files_bench --once);
#   - Google Benchmark timings of load and save in one process, next to plain
#     reading, copying, and copying with fsync (what a safe save must add);
#   - "kiv import" of the same cards as UTF-8 text into an empty folder (its
#     stack files must equal the index's) and "kiv export" of the index, as
#     whole runs and in one process, next to reading and writing the same
#     bytes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$root/$build ;; esac
dictionary=/usr/share/trans/de-en
[ -r "$dictionary" ] || { echo "needs $dictionary: apt-get install -y trans-de-en" >&2; exit 1; }

ninja -C "$build" kiv card_files_bench >/dev/null
bench=$build/bench/card_files_bench
kiv=$build/kiv

work=$(mktemp -d /tmp/kiv-card-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# Best wall time in milliseconds of five runs of a shell command.
best_ms() {
  python3 - "$1" <<'PY'
import subprocess, sys, time
best = min(
    (lambda s: (subprocess.run(sys.argv[1], shell=True, check=True,
                               stdout=subprocess.DEVNULL), time.perf_counter() - s)[1])(
        time.perf_counter())
    for _ in range(5))
print(f"{best * 1000:.1f}")
PY
}

for count in ${KIV_BENCH_COUNTS:-30000 150000}; do
  index=$work/de$count
  python3 "$root/bench/make_card_index.py" "$count" "$index" --import "$index.txt"
  mkdir -p "$work/out" "$work/cp" "$work/import"
  echo "== $count cards, $(cat "$index"-*.kiv | wc -c) bytes"
  python3 "$root/bench/pty_run.py" --hold "$bench" "$index" "$kiv" "$@"
  # Into an empty folder: files left by the count before would be stack
  # files another program changed, which the save asks about.
  rm -f "$work/out/"*
  "$bench" "$index" --once "$work/out"
  cmp -s "$index-3.kiv" "$work/out/dp-3.kiv" && echo "saved files are byte-identical"
  import="rm -f '$work/import/'*; '$kiv' import '$index.txt' --index '$work/import/dp' >/dev/null"
  eval "$import"
  for n in 0 1 2 3 4 5 6; do
    cmp -s "$index-$n.kiv" "$work/import/dp-$n.kiv" || echo "imported stack $n differs"
  done
  echo "whole process: import $(best_ms "$import") ms," \
    "cat and cp with fsync of the same bytes $(best_ms "cat '$index.txt' >/dev/null &&
      for f in '$index'-*.kiv; do dd bs=1M if=\"\$f\" of='$work/cp/x' conv=fsync status=none; done") ms;" \
    "export $(best_ms "'$kiv' export --index '$index' > '$work/export.txt'") ms," \
    "cat of the same bytes $(best_ms "cat '$index.txt' > '$work/cat.txt'") ms"
  "$bench" "$index" --benchmark_min_time=1s 2>&1 |
    grep -E '^(Cat|LoadIndex|Copy|CopySynced|SaveIndex|ReadTextWriteStacks|Import|ExportToFile) '
done
