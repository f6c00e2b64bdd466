#!/usr/bin/env bash
# The soak: GAMES games (default 2000) of a random player in one process of the headless
# runner, built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer. Any
# report, a crash, or fewer games than asked fails it; the peak RSS is printed along the way.
# The games are kept as replays, and every one kept must verify.
#   .ci/soak.sh [GAMES [SEED]]
# It builds in build-asan, the directory of the sanitized suites, with the same settings.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
games=${1:-2000}
seed=${2:-1}
build=$root/build-asan
source "$root/.ci/lib.sh"
check_begin "soak"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKD_SANITIZE=ON -DKD_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$build" --target kippeldash-sim -j"$(nproc)" || give_up "the sanitized runner's build"

scratch_dir work /tmp/kd_soak.XXXXXX
cd "$work"  # the runs' record file goes here
started=$SECONDS
status=0
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/runner/kippeldash-sim" --random-keys "$seed" --games "$games" --updates 1099511627776 \
    --report-memory --data-dir "$work/data" >/dev/null 2>"$work/err" || status=$?
cat "$work/err"
if [[ $status -ne 0 ]] || grep -qE 'Sanitizer|runtime error' "$work/err"; then
    fail "the soak (seed $seed) ended with status $status or a sanitizer report"
elif ! grep -q "at the end, $games games" "$work/err"; then
    fail "the soak ended before $games games"
else
    pass "$games games with seed $seed in $((SECONDS - started)) s, no sanitizer report"
fi
# Every game was kept as a replay (the newest 50 and the record runs stay): each verifies.
kept=0 unverified=0
for replay in "$work/data/replays"/*.kdreplay; do
    [[ -e "$replay" ]] || continue
    kept=$((kept + 1))
    if ! said=$("$build/runner/kippeldash-sim" --verify "$replay" 2>&1); then
        fail "$(basename "$replay") does not verify: $said"
        unverified=$((unverified + 1))
    fi
done
if [[ $kept -eq 0 ]]; then fail "the soak kept no replays"
elif [[ $unverified -eq 0 ]]; then pass "the $kept replays kept verify"; fi
check_end
