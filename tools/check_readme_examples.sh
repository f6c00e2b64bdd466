#!/usr/bin/env bash
# Runs the README's kippeldash-sim examples, as a reader would, one shell for the whole block:
#   tools/check_readme_examples.sh ROOT SIM
# The block's first lines name the runner and the golden runs and go to a folder of their own;
# here the runner is SIM and that folder a scratch one. Each example must exit with 0, but for
# the one the README shows failing (a shot of a catch-up update); the runs must write into
# their folder (hiscore.cfg there) and leave the clone's top as it was.
set -uo pipefail
root=$(realpath "$1")
SIM=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first sh block after the runner's heading.
awk '/^## kippeldash-sim/ { section = 1 }
     section && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$root/README.md" > "$work/examples.sh"
[[ -s "$work/examples.sh" ]] || { echo "no sh block under the README's kippeldash-sim heading"; exit 1; }

before=$(ls -A "$root")
cd "$root"
status=0
while IFS= read -r line; do
    [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
    case "$line" in
        sim=*) sim=$SIM golden=$root/tests/golden; echo "ok: $line"; continue ;;
        "mkdir -p "*"&& cd "*) cd "$work" && echo "ok: $line (in a scratch folder)"; continue ;;
    esac
    expected=0
    [[ "$line" == *"--stall 20:100 --shot 21:"* ]] && expected=1
    got=0
    eval "$line" >"$work/out" 2>&1 || got=$?
    if [[ $got != "$expected" ]]; then
        echo "FAIL (status $got, not $expected): $line"
        tail -n 3 "$work/out"
        status=1
    else
        echo "ok: $line"
    fi
done < "$work/examples.sh"
if [[ ! -f "$work/hiscore.cfg" ]]; then
    echo "FAIL: the runs kept no hiscore.cfg in their own folder"
    status=1
fi
if [[ "$(ls -A "$root")" != "$before" ]]; then
    echo "FAIL: the examples left something at the top of the clone:"
    diff <(echo "$before") <(ls -A "$root") | sed -n 's/^> /  /p'
    status=1
fi
exit $status
