#!/usr/bin/env bash
# The time from an event to the first sample of its sound leaving SDL's device callback, on a
# private PulseAudio with a null sink (the sound check's setup).
#   bench/audio_latency.sh [BUILD_DIR]     (default build; needs pulseaudio and pulseaudio-utils)
# Goal: under 50 ms.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
tmp=$(mktemp -d)
mkdir -m 700 "$tmp/run"
XDG_RUNTIME_DIR=$tmp/run HOME=$tmp PULSE_RUNTIME_PATH=$tmp/run/pulse PULSE_STATE_PATH=$tmp/state \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
    -L "module-native-protocol-unix socket=$tmp/run/native auth-anonymous=1" \
    -L "module-null-sink sink_name=kd rate=48000 channels=2 format=s16le" >"$tmp/pulse.log" 2>&1 &
pulse=$!
trap 'kill $pulse 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
export PULSE_SERVER=unix:$tmp/run/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
"$build/bench/bench_audio_latency"
