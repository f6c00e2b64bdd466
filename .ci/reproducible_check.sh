#!/usr/bin/env bash
# Reproducible builds: the commit built twice, in two folders of different names, one after the
# other, the second by another user (kdrepro, made when this runs as root) in another time
# zone; the .deb files, the Windows .exe, zip and installer, and the page's files must be the
# same bytes (cmp). SOURCE_DATE_EPOCH is the commit's time. On a difference, diffoscope says
# where. Lean for a small machine: Release, no tests, no benchmarks, at low priority.
#   .ci/reproducible_check.sh [COMMIT]   (default HEAD)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/.ci/lib.sh"
check_begin "reproducible check"
commit=$(git -C "$root" rev-parse "${1:-HEAD}") || give_up "no commit ${1:-HEAD}"
export SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct "$commit")
jobs=$(nproc)

scratch_dir tmp /tmp/kd_repro.XXXXXX
chmod 755 "$tmp"

other=()
if [[ $(id -u) -eq 0 ]]; then
  id kdrepro >/dev/null 2>&1 || useradd --create-home --shell /bin/bash kdrepro
  other=(runuser -u kdrepro --)
else
  echo "reproducible check: not root, so both builds are by $(id -un)"
fi

# build FOLDER: the commit's files in FOLDER/src, and everything compared built from them.
build() {
  set -e
  local dir=$1 src=$1/src
  mkdir -p "$src"
  git -C "$root" archive --format=tar "$commit" | tar -x -C "$src"
  umask 022
  (cd "$src" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -j"$jobs") >"$dir/deb.log" 2>&1 ||
    { tail -n 20 "$dir/deb.log"; return 1; }
  cmake -S "$src" -B "$src/build-win" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >"$dir/win.log" 2>&1 &&
    cmake --build "$src/build-win" --target windows_zip windows_installer -j"$jobs" >>"$dir/win.log" 2>&1 ||
    { tail -n 20 "$dir/win.log"; return 1; }
  (cd "$src" && cmake --workflow --preset web && cmake --build build-web --target web-zip) >"$dir/web.log" 2>&1 ||
    { tail -n 20 "$dir/web.log"; return 1; }
}
export -f build
export root commit jobs

echo "reproducible check: building $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH) in $tmp/first"
mkdir "$tmp/first"
nice -n 19 bash -c 'build "$0"' "$tmp/first" || give_up "the first build failed"
echo "reproducible check: again in $tmp/second-build, by ${other[*]:-the same user}, in another time zone"
mkdir "$tmp/second-build"
[[ ${#other[@]} -gt 0 ]] && chown kdrepro "$tmp/second-build"
# git archive reads the repository: the other user is let in, read-only.
nice -n 19 "${other[@]}" env HOME="$tmp/second-build" TZ=Pacific/Kiritimati \
  GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*' \
  bash -c 'build "$0"' "$tmp/second-build" || give_up "the second build failed"

# The same names in both, each compared byte for byte.
outputs=()
for f in "$tmp/first"/*.deb "$tmp/first"/*.ddeb; do [[ -e "$f" ]] && outputs+=("${f#"$tmp/first/"}"); done
for f in kippeldash.exe "kippeldash-*-windows.zip" "kippeldash-*-windows-setup.exe"; do
  for g in "$tmp/first"/src/build-win/$f "$tmp/first"/src/build-win/app/$f; do
    [[ -e "$g" ]] && outputs+=("${g#"$tmp/first/"}")
  done
done
for f in index.html kippeldash.js kippeldash.wasm sw.js manifest.webmanifest icon-192.png icon-512.png \
         "kippeldash-*-web.zip"; do
  for g in "$tmp/first"/src/build-web/$f; do [[ -e "$g" ]] && outputs+=("${g#"$tmp/first/"}"); done
done
[[ ${#outputs[@]} -ge 12 ]] || fail "only ${#outputs[@]} outputs to compare: ${outputs[*]}"
for f in "${outputs[@]}"; do
  if cmp -s "$tmp/first/$f" "$tmp/second-build/$f"; then
    pass "$f: the same $(stat -c %s "$tmp/first/$f") bytes"
  else
    fail "$f differs between the builds"
    diffoscope --text - "$tmp/first/$f" "$tmp/second-build/$f" 2>&1 | head -n 200 || true
  fi
done

check_end
