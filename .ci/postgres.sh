#!/usr/bin/env bash
# A PostgreSQL cluster of a check's own, in a folder the check made, reached by its Unix
# socket there alone (no TCP port), removed by the check's stop.
#   .ci/postgres.sh start DIR [NAME=VALUE]...   prints the database's URL; each NAME=VALUE a
#                                               setting of the cluster (shared_buffers=1GB)
#   .ci/postgres.sh stop DIR
set -euo pipefail
what=$1 dir=$2
shift 2
settings=""
for s in "$@"; do settings+=" -c $s"; done
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_postgres=()
[[ $(id -u) -eq 0 ]] && as_postgres=(runuser -u postgres --)

case "$what" in
start)
  mkdir -p "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    chown postgres "$dir"
    chmod o+x "$(dirname "$dir")"  # the postgres user passes through the check's own folder
  fi
  "${as_postgres[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # Durable as a board should be: fsync and a synchronous commit are PostgreSQL's defaults.
  "${as_postgres[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $dir -p 5432 -c max_connections=300$settings" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  "${as_postgres[@]}" "$bin/createdb" -h "$dir" -p 5432 -U postgres kippel
  echo "postgresql:///kippel?host=$dir&port=5432&user=postgres"
  ;;
stop)
  [[ -d "$dir/data" ]] && "${as_postgres[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop >/dev/null || true
  rm -rf "$dir"
  ;;
*) echo "postgres.sh: start or stop" >&2; exit 2 ;;
esac
