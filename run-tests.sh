#!/usr/bin/env bash
# Builds and runs every test: the normal build, the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer), and a short run of each
# fuzz target. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")"

.ci/install-packages cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev libvterm-dev tmux

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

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
