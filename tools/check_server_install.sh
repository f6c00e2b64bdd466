#!/usr/bin/env bash
# The server's install holds what its systemd unit names:  tools/check_server_install.sh BUILD
# Installed into a scratch prefix standing for /usr; the game's own install stays out of it.
set -euo pipefail
build=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --component server --prefix "$prefix" >/dev/null
unit=$prefix/lib/systemd/system/kippeldash-server.service
[[ -f "$unit" ]] || { echo "no unit at lib/systemd/system/"; exit 1; }
status=0
for path in $(sed -n 's|^ExecStart=\(/usr/[^ ]*\).*|\1|p; s|^Documentation=file://\(/usr/.*\)|\1|p' "$unit"); do
    if [[ -e "$prefix${path#/usr}" ]]; then
        echo "ok: $path"
    else
        echo "FAIL: the unit names $path, which the install does not hold"
        status=1
    fi
done
[[ -e "$prefix/bin/kippeldash" ]] && { echo "FAIL: the game is in the server's install"; status=1; }
exit $status
