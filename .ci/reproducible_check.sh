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

# unpack FOLDER: the commit's files in FOLDER/src (by this user, who can read the repository).
unpack() { mkdir -p "$1/src" && git -C "$root" archive --format=tar "$commit" | tar -x -C "$1/src"; }
# build FOLDER: everything compared, built from FOLDER/src.
build() {
  set -e
  local dir=$1 src=$1/src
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
unpack "$tmp/first" || give_up "git archive $commit failed"
nice -n 19 bash -c 'build "$0"' "$tmp/first" || give_up "the first build failed"
echo "reproducible check: again in $tmp/second-build, by ${other[*]:-the same user}, in another time zone"
unpack "$tmp/second-build" || give_up "git archive $commit failed"
[[ ${#other[@]} -gt 0 ]] && chown -R kdrepro "$tmp/second-build"
nice -n 19 "${other[@]}" env HOME="$tmp/second-build" TZ=Pacific/Kiritimati \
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
