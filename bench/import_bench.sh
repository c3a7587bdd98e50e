#!/bin/sh
# "kiv import" of a large file from elsewhere, against reading and writing
# the same bytes with fsync (what an import must do at least).
#
#   bench/import_bench.sh [BUILD_DIR [LINES]]   (defaults: build, 1000000)
#
# Makes a file of LINES card lines under Anki's header lines in which every
# line needs conversions (typographic quotes and dashes, an ellipsis, the
# euro sign, letters of other Latin alphabets) and every 16th is quoted
# with a doubled quote inside, then reports the best of three runs of:
#   - kiv import of the file into an empty folder;
#   - the same again into the index it made (every line a duplicate);
#   - dd of as many bytes of the file as the index it made holds into
#     another file with conv=fsync;
# and the ratio of the first to the third.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
lines=${2:-1000000}
case $build in /*) ;; *) build=$root/$build ;; esac
ninja -C "$build" kiv >/dev/null
kiv=$build/kiv

work=$(mktemp -d /tmp/kiv-import-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$lines" "$work/anki.txt" <<'PY'
import sys
count, path = int(sys.argv[1]), sys.argv[2]
forms = ["„{}“", "‘{}’", "{} – x", "{} — y", "{}…", "{} €", "Łódź {}", "Dvořák {}", "Erdős {}"]
with open(path, "w", encoding="utf-8") as out:
    out.write("#separator:tab\n#html:false\n#columns:Front\tBack\tExtra\n")
    for i in range(count):
        question = forms[i % len(forms)].format("Wort %d" % i)
        answer = forms[(i * 7 + 3) % len(forms)].format("word %d" % i)
        if i % 16 == 0:
            answer = '"%s ""zitiert"""' % answer
        out.write("%s\t%s\tÜbung %d\n" % (question, answer, i))
PY
echo "== $lines lines, $(wc -c < "$work/anki.txt") bytes"

# Best wall time in milliseconds of three runs of a shell command.
best_ms() {
  python3 - "$1" <<'PY'
import subprocess, sys, time
def once():
    start = time.perf_counter()
    subprocess.run(sys.argv[1], shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start
print(f"{min(once() for _ in range(3)) * 1000:.0f}")
PY
}

mkdir "$work/index"
fresh="rm -f '$work/index/'*; '$kiv' import '$work/anki.txt' --index '$work/index/dp'"
import_ms=$(best_ms "$fresh")
eval "$fresh" >/dev/null
again_ms=$(best_ms "'$kiv' import '$work/anki.txt' --index '$work/index/dp'")
# What the import made: the floor writes as many bytes as the index holds,
# read from the file (its first bytes: the index is the smaller, and one dd
# costs less than two processes that read the rest as well).
made=$(cat "$work/index/"* | wc -c)
copy_ms=$(best_ms "dd bs=1M if='$work/anki.txt' of='$work/copy' iflag=count_bytes count=$made \
  conv=fsync status=none")
"$kiv" import "$work/anki.txt" --index "$work/index/dp" --dry-run | sed -n '2,3p' | cut -c1-160
echo "import into an empty folder: $import_ms ms"
echo "import of the same file again (all duplicates): $again_ms ms"
echo "reading the file and writing the index's $made bytes with fsync: $copy_ms ms"
python3 -c "print(f'ratio: {$import_ms / $copy_ms:.2f}')"
