#!/usr/bin/env bash
# Builds the trainer and starts it on a copy of the demo card index, so that
# the tracked demo files are never changed.
set -euo pipefail
cd "$(dirname "$0")"

# Only what the trainer needs: the build for running looks for no test
# library, whatever the machine has.
.ci/install-packages cmake ninja-build g++ pkg-config libncurses-dev

cmake --preset run >/dev/null
cmake --build --preset run --target kiv
mkdir -p build-run/demo
[ -e build-run/demo/dp-0.kiv ] || cp app/demo/dp-*.kiv build-run/demo/
exec build-run/kiv build-run/demo
