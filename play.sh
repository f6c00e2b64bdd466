#!/usr/bin/env bash
# Builds Kippel Dash!! (installing what it needs on Debian) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKD_BUILD_TESTS=OFF -DKD_BUILD_BENCH=OFF >/dev/null
cmake --build build --target kippeldash -j"$(nproc)"
exec build/app/kippeldash
