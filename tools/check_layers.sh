#!/usr/bin/env bash
# The layers' rule, checked on the sources: the scenes and their contract never include the
# shell or the record store; of the platform, they and the replay library see the key codes
# alone; no code but the platform's backends (and their tests, the tools and the floors in
# bench/) includes an SDL, Windows or POSIX header; the rules the backends share
# (platform/common/) include none either. Prints each offending line; exits 1 if there is any.
#   tools/check_layers.sh [SOURCE_DIR]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

status=0
report() {
    local what=$1 hits=$2
    if [[ -n "$hits" ]]; then
        printf '%s:\n%s\n' "$what" "$hits"
        status=1
    fi
}

# The tracked sources under the given paths (every source file outside a git checkout).
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -- "$@"
    else
        local excludes=() paths=()
        for p in "$@"; do
            if [[ $p == ':!'* ]]; then excludes+=(-not -path "./${p#:!}" -not -path "./${p#:!}/*"); else paths+=("$p"); fi
        done
        find "${paths[@]}" -type f "${excludes[@]}" -not -path './build*'
    fi | grep -E '\.(c|cc|cpp|h|hpp)$'
}

shell_includes=$(sources title game scene | xargs -r grep -nE '#[[:space:]]*include[[:space:]]*"app/' || true)
report "the scenes include the shell (app/)" "$shell_includes"

# The record comes to the scenes through their services; they never open the store.
store_includes=$(sources title game scene | xargs -r grep -nE '#[[:space:]]*include[[:space:]]*"record/' || true)
report "the scenes include the record store (record/)" "$store_includes"

# Of the platform, the scenes and the rules see the key codes alone: no window, no clock, no file.
platform_includes=$(sources title game scene replay | xargs -r grep -nE '#[[:space:]]*include[[:space:]]*"platform/' | grep -vE '#[[:space:]]*include[[:space:]]*"platform/keys\.h"' || true)
report "the scenes or the replay library include a platform header other than platform/keys.h" "$platform_includes"

# The replay library is the rules' and nothing else's: the server and every shell link it.
replay_includes=$(sources replay | xargs -r grep -nE '#[[:space:]]*include[[:space:]]*"(app|record|audio|title)/' || true)
report "the replay library includes the shell, the record store, the sound or the title" "$replay_includes"

# The sound is its own: the same samples on every target, so nothing but itself and the
# standard library.
audio_includes=$(sources audio | xargs -r grep -nE '#[[:space:]]*include[[:space:]]*"' | grep -vE '#[[:space:]]*include[[:space:]]*"audio/' || true)
report "the sound (audio/) includes something beside itself and the standard library" "$audio_includes"

# What people type is read one way by the game and the server alike: nothing but itself.
parse_includes=$(sources parse | xargs -r grep -nE '#[[:space:]]*include[[:space:]]*"' | grep -vE '#[[:space:]]*include[[:space:]]*"parse/' || true)
report "the readers (parse/) include something beside themselves and the standard library" "$parse_includes"

os_headers='#[[:space:]]*include[[:space:]]*[<"](SDL[^>"]*|windows\.h|winuser\.h|mmsystem\.h|xinput\.h|emscripten[^>"]*|unistd\.h|fcntl\.h|sys/[^>"]+|dlfcn\.h|pthread\.h|signal\.h|pwd\.h|grp\.h|dirent\.h|poll\.h|termios\.h|X11/[^>"]+)[>"]'
os_includes=$(sources . ':!platform' ':!tools' ':!tests/platform'  ':!bench/floor.c' ':!bench/redraw_floor.c' | xargs -r grep -nE "$os_headers" || true)
report "an OS header outside platform/ and tools/" "$os_includes"

common_includes=$(sources platform/common | xargs -r grep -nE "$os_headers" || true)
report "an OS header in platform/common/, which every backend shares" "$common_includes"

[[ $status -eq 0 ]] && echo "layers: the scenes stand on scene/ alone, and only platform/ talks to the OS"
exit $status
