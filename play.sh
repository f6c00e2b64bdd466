#!/usr/bin/env bash
# Builds Kippel Dash!! (installing what it needs on Debian) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh --game
# One configuration of build/ for this, ./test.sh and the README's commands by hand: none of
# them rebuilds what another built, and the tests there are never left stale. Only the game
# is built here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKD_BUILD_BENCH=ON >/dev/null
cmake --build build --target kippeldash -j"$(nproc)"
exec build/app/kippeldash
