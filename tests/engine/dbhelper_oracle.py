#!/usr/bin/python3
"""Statements written by the Oracle dialect helper, run on the Oracle test
server with python-oracledb: hostile identifiers and values must keep their
meaning, MERGE must insert and then update, row limits and column
expressions must be accepted.

Usage: dbhelper_oracle.py TEST_ENGINE_BINARY SOURCE_DIR
Exit code 77 (skipped) when python-oracledb is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

def text_of(rows):
    return "\n".join("|".join("" if v is None else str(v) for v in row) for row in rows)


def main():
    test_engine, source = sys.argv[1], sys.argv[2]
    try:
        import oracledb
    except ImportError:
        print("SKIP: python3-oracledb is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="bm-dbhelper-")
    try:
        cases_file = os.path.join(work, "cases.txt")
        env = dict(os.environ, BM_DBHELPER_CASES_OUT=cases_file)
        subprocess.run([test_engine, "--gtest_filter=DBHelperOracleCases.*"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        with open(cases_file, encoding="utf-8", newline="") as f:
            cases = [r.split("\x1f") for r in f.read().split("\x1e") if r]
        sys.path.insert(0, os.path.join(source, "tools/oracle-test-server"))
        import serverctl
        with serverctl.running(["--user", "scott/tiger"]) as (host, port):
            return check(oracledb, host, port, cases)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(oracledb, host, port, cases):
    conn = oracledb.connect(user="scott", password="tiger", dsn="%s:%s/ORCLPDB1" % (host, port))
    cur = conn.cursor()
    failures = 0
    for sql, expected in cases:
        try:
            cur.execute(sql)
            got = text_of(cur.fetchall()) if cur.description else ""
        except Exception as e:  # noqa: BLE001 - report every failing statement
            got = "ERROR %s" % e
        if expected != "*" and got != expected or got.startswith("ERROR"):
            failures += 1
            print("FAIL: %r\n  expected %r\n  got      %r" % (sql, expected, got))
    conn.commit()
    conn.close()
    print("%d statements, %d failures" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
