#!/usr/bin/env bash
# Builds and runs every test: the build for running without the test
# libraries, its install and Debian package; the normal build, the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer), the thread sanitizer
# build, and a short run of each fuzz target. Every build treats warnings as errors (KIV_WERROR, on in
# the presets the tests use). Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")"

# What the trainer needs (as in run-demo.sh), then what only the tests need:
# the test libraries, tmux, groff for the manual page, dpkg-dev, file and
# lintian for the Debian package, xmllint for the statistics picture; and the
# dictionary that the benchmarks in bench/ read.
.ci/install-packages cmake ninja-build g++ pkg-config libncurses-dev \
  clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
  tmux groff-base dpkg-dev file lintian libxml2-utils trans-de-en

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== the build for running, installed and packaged"
tests/install/check.sh

jobs=$(nproc)
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Every test but the matcher's exhaustive comparisons, which run no thread
# and take minutes under the thread sanitizer; a race fails the test or
# the program it runs (exit status 66).
echo "== tsan build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

echo "== fuzz targets"
cmake --preset fuzz >/dev/null
targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"
for target in "${targets[@]}"; do
  echo "-- $target"
  "build-fuzz/fuzz/$target" -max_total_time="${KIV_FUZZ_SECONDS:-20}" -print_final_stats=0 2>&1 \
    | tail -n 2
done
echo "== all tests passed"
