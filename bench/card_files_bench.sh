#!/bin/sh
# Loading and saving large card indexes, against cat and cp of the same bytes.
#
#   bench/card_files_bench.sh [BUILD_DIR]     (default: build)
#
# Builds card_files_bench in BUILD_DIR, makes indexes of 30,000 and 150,000
# cards from the trans-de-en dictionary (bench/make_card_index.py) in a
# temporary folder, and for each reports:
#   - whole runs: load, save and peak memory (card_files_bench --once), and
#     the best of five whole runs next to cat and cp of the same files;
#   - Google Benchmark timings of load and save in one process, next to plain
#     reading, copying, and copying with fsync (what a safe save must add);
#   - "kiv import" of the same cards as UTF-8 text into an empty folder (its
#     stack files must equal the index's) and "kiv export" of the index, as
#     whole runs and in one process, next to reading and writing the same
#     bytes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
dictionary=/usr/share/trans/de-en
[ -r "$dictionary" ] || { echo "needs $dictionary: apt-get install -y trans-de-en" >&2; exit 1; }

ninja -C "$build" card_files_bench kiv >/dev/null
bench=$build/bench/card_files_bench
kiv=$build/kiv

work=$(mktemp -d /tmp/kiv-card-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

# Best wall time in milliseconds of five runs of a shell command.
best_ms() {
  python3 - "$1" <<'EOF'
import subprocess, sys, time
best = min(
    (lambda s: (subprocess.run(sys.argv[1], shell=True, check=True,
                               stdout=subprocess.DEVNULL), time.perf_counter() - s)[1])(
        time.perf_counter())
    for _ in range(5))
print(f"{best * 1000:.1f}")
EOF
}

for count in 30000 150000; do
  index=$work/de$count
  python3 "$root/bench/make_card_index.py" "$count" "$index" --import "$index.txt"
  mkdir -p "$work/out" "$work/cp" "$work/import"
  echo "== $count cards, $(cat "$index"-*.kiv | wc -c) bytes"
  for _ in 1 2 3; do "$bench" "$index" --once "$work/out"; done
  cmp -s "$index-3.kiv" "$work/out/dp-3.kiv" && echo "saved files are byte-identical"
  echo "whole process: load and save $(best_ms "'$bench' '$index' --once '$work/out'") ms," \
    "cat $(best_ms "cat '$index'-*.kiv") ms, cp $(best_ms "cp '$index'-*.kiv '$work/cp/'") ms"
  /usr/bin/time -f "peak RSS of the whole run: %M KiB" "$bench" "$index" --once "$work/out" >/dev/null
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
  "$bench" "$index" --benchmark_min_time=1 2>&1 |
    grep -E '^(Cat|LoadIndex|Copy|CopySynced|SaveIndex|ReadTextWriteStacks|Import|ExportToFile) '
done
