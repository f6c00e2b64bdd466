#!/usr/bin/env bash
# What checks a replay links no picture or drawing code: no gfx:: symbol, defined or wanted,
# in any file named (the server, the rules' and the verifier's libraries).
#   tools/check_no_drawing.sh FILE...
set -uo pipefail
failures=0
for file in "$@"; do
    if ! symbols=$(nm -C "$file" 2>&1); then
        echo "FAIL: nm could not read $file: $symbols"
        failures=$((failures + 1))
        continue
    fi
    drawing=$(grep -F 'gfx::' <<<"$symbols" | head -5)
    if [[ -n "$drawing" ]]; then
        echo "FAIL: $file holds drawing code, such as:"
        echo "$drawing"
        failures=$((failures + 1))
    fi
done
if ((failures)); then
    echo "no-drawing check: $failures of $# files link drawing code"
    exit 1
fi
echo "no-drawing check: none of $# files links drawing code"
