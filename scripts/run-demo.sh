#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo: the sample DBF folder
# (samples/dbf) is converted into the Oracle test server by the sample
# sessions (samples/sessions), each run from the command line as a
# scheduled task would run it:
#   brindlemoor dest_sql=create-targets.sql session=FILE logfile=LOG
#   brindlemoor session=FILE logfile=LOG          (one per session)
# The session templates hold placeholders for what is only known now (the
# DBF folder, the server's host and port, its SID); filled-in copies, the
# logs and the server's data stay in build/demo for a look afterwards.
# Exits with 1 when any run failed or left an error in its log. BM_PROGRAM
# names another brindlemoor executable to run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target brindlemoor
PROGRAM="${BM_PROGRAM:-$ROOT/build/src/app/brindlemoor}"
"$PROGRAM" --version

DEMO="$ROOT/build/demo"
SERVER="$DEMO/server"
scripts/oracle-test-server.sh stop "$SERVER" 2>/dev/null || true
rm -rf "$DEMO"
mkdir -p "$DEMO/dbf" "$DEMO/sessions" "$DEMO/logs"
# The runs read a copy, so that the committed files never change.
cp samples/dbf/* "$DEMO/dbf/"
cp samples/sessions/create-targets.sql "$DEMO/sessions/"

line="$(scripts/oracle-test-server.sh start "$SERVER")"
trap 'scripts/oracle-test-server.sh stop "$SERVER"' EXIT
hostport="${line#LISTENING }"
HOST="${hostport%:*}"
PORT="${hostport##*:}"
SID=ORCL
echo "Oracle test server on $HOST:$PORT (SID $SID, user scott)"

# Fills the placeholders in (byte for byte otherwise: the files keep CR LF).
/usr/bin/python3 - "$ROOT/samples/sessions" "$DEMO/sessions" "$DEMO/dbf" "$HOST" "$PORT" "$SID" <<'EOF'
import os, sys
src, dst, folder, host, port, sid = sys.argv[1:]
values = {'@DBF_FOLDER@': folder, '@ORACLE_HOST@': host, '@ORACLE_PORT@': port, '@ORACLE_SID@': sid}
for name in sorted(os.listdir(src)):
    if os.path.splitext(name)[1] not in ('.uld', '.ulq', '.uls', '.ula'):
        continue
    with open(os.path.join(src, name), 'rb') as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace(key.encode(), value.encode())
    if b'@' in text:
        sys.exit('%s keeps a placeholder' % name)
    with open(os.path.join(dst, name), 'wb') as f:
        f.write(text)
EOF

failed=0
# Runs the program with the given arguments; its log is the last argument's
# value. A run fails on a non-zero exit status or on an error line in its log.
run() {
  local log="$1"
  shift
  echo
  echo "== brindlemoor $* logfile=$log"
  local status=0
  (cd "$DEMO" && "$PROGRAM" "$@" "logfile=$log") || status=$?
  if [ -f "$DEMO/$log" ]; then
    tr -d '\r' <"$DEMO/$log"
  else
    echo "(no log file written)"
  fi
  if [ "$status" -ne 0 ]; then
    echo "!! exit status $status"
    failed=1
  elif [ -f "$DEMO/$log" ] && grep -qE '\[(error|fatal)\]' "$DEMO/$log"; then
    echo "!! the log holds errors"
    failed=1
  fi
}

run logs/create-targets.log dest_sql=sessions/create-targets.sql session=sessions/customers.uld
for s in customers.uld orders.ulq sales.uls catalog.ula; do
  run "logs/${s%.*}.log" "session=sessions/$s"
done

echo
echo "== rows in the target tables"
/usr/bin/python3 - "$HOST" "$PORT" <<'EOF' || failed=1
import sys
import oracledb

host, port = sys.argv[1], int(sys.argv[2])
conn = oracledb.connect(user='scott', password='tiger', dsn='%s:%d/ORCLPDB1' % (host, port))
cur = conn.cursor()
cur.execute('select table_name from user_tables order by table_name')
tables = [r[0] for r in cur.fetchall()]
expected = {'CUSTOMERS': 300, 'ORDER_LINES': 36, 'SALES': 65, 'PRODUCTS': 5, 'KONTAKTY': 6}
bad = False
for t in tables:
    cur.execute('select count(*) from "%s"' % t.replace('"', '""'))
    n = cur.fetchone()[0]
    want = expected.get(t.upper())
    note = '' if want is None or want == n else '   (expected %d)' % want
    bad = bad or bool(note)
    print('%-20s %6d%s' % (t, n, note))
missing = sorted(set(expected) - {t.upper() for t in tables})
for t in missing:
    print('%-20s missing' % t)
conn.close()
sys.exit(1 if bad or missing else 0)
EOF

echo
if [ "$failed" -ne 0 ]; then
  echo "Demo FAILED (files in $DEMO)"
  exit 1
fi
echo "Demo passed (files in $DEMO)"
