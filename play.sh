#!/usr/bin/env bash
# Builds Kippel Dash!! (installing what it needs on Debian) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --game
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKD_BUILD_BENCH=OFF >/dev/null
cmake --build build --target kippeldash -j"$(nproc)"
exec build/app/kippeldash
