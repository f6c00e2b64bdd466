#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs them side by side,
# each for SECONDS (default 60), from the seeds in fuzz/corpus/. Fails on any finding: a crash,
# a sanitizer report, a broken property, a slow input or one allocation over 16 MB.
#   .ci/fuzz_check.sh [SECONDS]
# What each run found is kept in build-fuzz/fuzz-runs/TARGET/ (log, corpus, crash files).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
source .ci/lib.sh
check_begin "fuzz check"

tools/install-deps.sh --fuzz || give_up "the fuzzing tools' install"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKD_FUZZ=ON \
  -DBUILD_TESTING=OFF -DKD_BUILD_BENCH=OFF >/dev/null || give_up "the fuzz targets' configure"
targets=(picture high_score key_script replay server_post)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}" || give_up "the fuzz targets' build"

runs=build-fuzz/fuzz-runs
pids=()
for t in "${targets[@]}"; do
  rm -rf "${runs:?}/$t"
  mkdir -p "$runs/$t/corpus"
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -malloc_limit_mb=16 -artifact_prefix="$runs/$t/" "$runs/$t/corpus" "fuzz/corpus/$t" \
    >"$runs/$t/log" 2>&1 &
  pids+=($!)
done

for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    pass "$t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$runs/$t/log" | tail -1)"
  else
    fail "$t found something; the end of $runs/$t/log:"
    tail -n 40 "$runs/$t/log"
  fi
done
check_end
