#!/usr/bin/env bash
# Builds the trainer and starts it on a copy of the demo card index, so that
# the tracked demo files are never changed.
set -euo pipefail
cd "$(dirname "$0")"

.ci/install-packages cmake ninja-build g++ pkg-config libncurses-dev

cmake --preset default >/dev/null
cmake --build --preset default --target kiv
mkdir -p build/demo
[ -e build/demo/dp-0.kiv ] || cp app/demo/dp-*.kiv build/demo/
cd build/demo && exec ../kiv
