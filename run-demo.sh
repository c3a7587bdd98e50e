#!/usr/bin/env bash
# Builds the trainer and starts it on a copy of the demo card index, so that
# the tracked demo files are never changed.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libncurses-dev)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default >/dev/null
cmake --build --preset default --target kiv
mkdir -p build/demo
[ -e build/demo/dp-0.kiv ] || cp app/demo/dp-*.kiv build/demo/
cd build/demo && exec ../kiv
