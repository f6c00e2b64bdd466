#!/usr/bin/env bash
# Builds Kippel Dash!! with its tests (installing what they need on Debian) and runs every
# test: the suites, then the real window on a virtual display.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# build/ as ./play.sh and the README's commands by hand configure it.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKD_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The real window, on a virtual display.
.ci/window_check.sh build/app/kippeldash
# Three times over on a 4K screen, fullscreen and pause.
.ci/window_scale_check.sh build/app/kippeldash
# The player's keys, Esc and the paused frame's lettering, half speed.
.ci/controls_check.sh build/app/kippeldash build/runner/kippeldash-sim
# A record's replay from the window: kept, verified, and watched frame for frame as the runner draws it.
.ci/replay_window_check.sh build/app/kippeldash build/runner/kippeldash-sim
# The menu: Esc on the title and back, a kept run watched as the runner draws it, Quit.
.ci/menu_check.sh build/app/kippeldash build/runner/kippeldash-sim
