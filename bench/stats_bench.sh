#!/bin/sh
# "kiv stats" over a long learning history, against reading the same file.
#
#   bench/stats_bench.sh [BUILD_DIR [DRILLS [DAYS]]]   (default: build 1000000 3650)
#
# Builds kiv and history_bench in BUILD_DIR, writes a history of DRILLS drill
# lines over DAYS days (bench/make_history.py) beside an index of 5,650 cards
# (as many as its save lines count; from the trans-de-en dictionary by
# bench/make_card_index.py when it is there, else one card) in a temporary
# folder, and reports the best of five whole runs of "kiv stats --tsv", the
# report and "--svg" next to reading the same file with cat (its bytes) and
# with wc -l (its lines), with their ratios to cat, and "kiv stats" beside an
# empty history (the start and the loading of the index); then the Google
# Benchmark timings of the reading inside one process (history_bench).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
drills=${2:-1000000}
days=${3:-3650}
case $build in /*) ;; *) build=$root/$build ;; esac

ninja -C "$build" kiv history_bench >/dev/null
kiv=$build/kiv

work=$(mktemp -d /tmp/kiv-stats-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

python3 "$root/bench/make_history.py" "$drills" "$days" "$work/dp.kiv-history"
dictionary=/usr/share/trans/de-en
if [ -r "$dictionary" ]; then
  python3 "$root/bench/make_card_index.py" 5650 "$work/dp" "$dictionary"
  cards="5650 cards"
else
  printf 'Haus\thouse\t\r\n' > "$work/dp-0.kiv"
  cards="1 card (no $dictionary)"
fi
mkdir "$work/empty"
cp "$work"/dp-?.kiv "$work/empty/"
: > "$work/empty/dp.kiv-history"
echo "== $drills drill lines over $days days, $(wc -c < "$work/dp.kiv-history") bytes; index of $cards"

python3 - "$work" "$kiv" <<'PY'
import subprocess, sys, time
work, kiv = sys.argv[1], sys.argv[2]
runs = {
    "cat": f"cat '{work}/dp.kiv-history' > /dev/null",
    "wc -l": f"wc -l '{work}/dp.kiv-history' > /dev/null",
    "kiv stats --tsv": f"cd '{work}' && '{kiv}' stats --tsv > /dev/null",
    "kiv stats": f"cd '{work}' && '{kiv}' stats > /dev/null",
    "kiv stats --svg": f"cd '{work}' && '{kiv}' stats --svg '{work}/b.svg'",
    "no history": f"cd '{work}/empty' && '{kiv}' stats > /dev/null",
}
best = {name: float("inf") for name in runs}
for _ in range(5):  # in turns, so that each meets the machine as the others do
    for name, command in runs.items():
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        best[name] = min(best[name], time.perf_counter() - start)
for name, seconds in best.items():
    print(f"{name:18} {seconds * 1000:7.1f} ms  {seconds / best['cat']:5.2f} x cat")
PY
"$build/bench/history_bench" "$work/dp" --benchmark_min_time=1s 2>&1 |
  grep -E '^(ReadBytes|SummariseHistory|SummariseHistory\/1thread|Report|Tsv|Svg) '
