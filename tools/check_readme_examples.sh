#!/usr/bin/env bash
# Runs the README's kippeldash-sim examples, as a reader would, and fails on the first that
# does not work:  tools/check_readme_examples.sh ROOT SIM
# They run in a scratch directory that sees the clone's tests/, so that no record is left in it.
# Each must exit with 0, but for the one the README shows failing: a shot of a catch-up update.
set -euo pipefail
root=$(realpath "$1")
sim=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$root/tests" "$work/tests"

# The first sh block after the runner's heading.
awk '/^## kippeldash-sim/ { section = 1 }
     section && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$root/README.md" > "$work/examples.sh"
[[ -s "$work/examples.sh" ]] || { echo "no sh block under the README's kippeldash-sim heading"; exit 1; }

cd "$work"
status=0
while IFS= read -r line; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    command=${line/#kippeldash-sim/\"\$sim\"}
    expected=0
    [[ "$line" == *"--stall 20:100 --shot 21:"* ]] && expected=1
    got=0
    (eval "$command") >"$work/out" 2>&1 || got=$?
    if [[ $got != "$expected" ]]; then
        echo "FAIL (status $got, not $expected): $line"
        tail -n 3 "$work/out"
        status=1
    else
        echo "ok: $line"
    fi
done < "$work/examples.sh"
exit $status
