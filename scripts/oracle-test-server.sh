#!/usr/bin/env bash
# Starts or stops the Oracle test server in the background for demos and
# manual runs (test and demo equipment only, see tools/oracle-test-server).
#   scripts/oracle-test-server.sh start DIR [server switches...]
#       serves DIR/data on a free loopback port with users scott/tiger and
#       hr/hr, service ORCLPDB1 and SID ORCL; prints "LISTENING host:port"
#       and leaves DIR/port and DIR/pid behind
#   scripts/oracle-test-server.sh stop DIR
set -euo pipefail
HERE="$(cd "$(dirname "$0")/.." && pwd)"
cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  sed -n '2,9p' "$0"
  exit 2
fi
shift 2
case "$cmd" in
  start)
    mkdir -p "$dir/data"
    if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
      echo "LISTENING 127.0.0.1:$(cat "$dir/port")"
      exit 0
    fi
    rm -f "$dir/out"
    /usr/bin/python3 "$HERE/tools/oracle-test-server/oraserver.py" --port 0 --data "$dir/data" \
      --user scott/tiger --user hr/hr --service ORCLPDB1 --sid ORCL "$@" \
      >"$dir/out" 2>"$dir/log" &
    echo $! >"$dir/pid"
    for _ in $(seq 1 100); do
      if grep -q '^LISTENING ' "$dir/out" 2>/dev/null; then break; fi
      sleep 0.1
    done
    line="$(head -n 1 "$dir/out" 2>/dev/null || true)"
    case "$line" in
      LISTENING*) echo "${line##*:}" >"$dir/port"; echo "$line" ;;
      *) echo "the Oracle test server did not start; see $dir/log" >&2; exit 1 ;;
    esac
    ;;
  stop)
    if [ -f "$dir/pid" ]; then
      kill "$(cat "$dir/pid")" 2>/dev/null || true
      rm -f "$dir/pid" "$dir/port"
    fi
    ;;
  *)
    sed -n '2,9p' "$0"
    exit 2
    ;;
esac
