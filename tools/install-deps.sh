#!/usr/bin/env bash
# Installs what building, playing and testing Kippel Dash!! need on Debian 12.
#   tools/install-deps.sh           the game and its tests
#   tools/install-deps.sh --game    the game alone (./play.sh)
#   tools/install-deps.sh --windows also the Windows cross-build and Wine check
#   tools/install-deps.sh --web     also the page for browsers and its check in Chromium
#   tools/install-deps.sh --package also the Debian package build, lintian and the validators
#                                   (systemd-analyze among them), and diffoscope for the
#                                   reproducible check
#   tools/install-deps.sh --fuzz    also libFuzzer and the sanitizers' runtime for clang (fuzz/)
#   tools/install-deps.sh --sound   also a sound server and what the sound check measures with
#   tools/install-deps.sh --server  also PostgreSQL, curl, wrk, slowhttptest, nginx and promtool for the leaderboard's checks
# (they can be given together)
# Installs only what is missing; runs apt-get as root (through sudo when not root).
set -euo pipefail

game=(build-essential cmake pkg-config libsdl2-dev libcpp-httplib-dev)  # cpp-httplib: the leaderboard's client
tests=(
  googletest libgtest-dev libbenchmark-dev clang # tests and benchmarks (clang: the -Werror build)
  xvfb xdotool x11-utils imagemagick python3-xlib openbox  # the window check, bare and under a window manager
  libsqlite3-dev libpq-dev libssl-dev libboost1.74-dev  # the leaderboard server (HTTP: Boost.Beast)
  libebur128-dev python3-numpy  # the sound's loudness and spectrum (tests/sound/levels.py)
)
with_tests=yes
extra=()
for mode in "$@"; do
  case "$mode" in
    --game) with_tests="" ;;
    --windows) extra+=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 wine nsis) ;;
    --web) extra+=(emscripten nodejs chromium python3-websocket) ;;
    --package) extra+=(dpkg-dev debhelper lintian desktop-file-utils appstream man-db systemd  # systemd: the server unit's verify
                         xdg-utils libfile-mimeinfo-perl shared-mime-info  # the replays' file type
                         diffoscope-minimal) ;;  # diffoscope: where two builds differ
    --fuzz) extra+=(libclang-rt-14-dev) ;;
    --sound) extra+=(pulseaudio pulseaudio-utils python3-numpy) ;;
    --server) extra+=(postgresql curl wrk slowhttptest nginx openssl prometheus) ;;  # prometheus: promtool
    *) echo "install-deps: unknown option $mode" >&2; exit 2 ;;
  esac
done
packages=("${game[@]}")
[[ -n "$with_tests" ]] && packages+=("${tests[@]}")
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
