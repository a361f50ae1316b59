#!/usr/bin/python3
"""Every date layout the detector knows, prepared by the date parser, must be
read by the database through the bind expression the parser builds.

Usage: date_masks_oracle.py TEST_DB_BINARY SOURCE_DIR
Asks the test binary for its case table (text, Oracle mask, prepared value and
the bind expressions for DATE, TIMESTAMP and TIMESTAMP WITH TIME ZONE
columns), starts the Oracle test server and runs each expression with its
prepared value through python-oracledb (thin mode). Exit code 77 (skipped)
when python-oracledb is not installed.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile

def main():
    test_db, source = sys.argv[1], sys.argv[2]
    try:
        import oracledb
    except ImportError:
        print("SKIP: python3-oracledb is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="bm-datemasks-")
    try:
        table = os.path.join(work, "cases.tsv")
        env = dict(os.environ, BM_DATE_CASES_OUT=table)
        subprocess.run([test_db, "--gtest_filter=DateFormatCasesDump.*"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        with open(table, newline="", encoding="utf-8") as f:
            cases = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
        sys.path.insert(0, os.path.join(source, "tools/oracle-test-server"))
        import serverctl
        with serverctl.running(["--user", "scott/tiger"]) as (host, port):
            return check(oracledb, host, port, cases)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(oracledb, host, port, cases):
    conn = oracledb.connect(user="scott", password="tiger", dsn="%s:%s/ORCLPDB1" % (host, port))
    cur = conn.cursor()
    failures = []
    checked = 0
    for c in cases:
        for column in ("date", "timestamp", "timestamp_tz"):
            try:
                cur.execute("select %s from dual" % c[column], p=c["prepared"])
                value = cur.fetchone()[0]
                if value is None:
                    raise ValueError("NULL")
                checked += 1
            except Exception as e:  # the database's own message is the report
                failures.append("%s [%s] %r -> %s: %s" % (c["format"], column, c["prepared"], c[column],
                                                          str(e).splitlines()[0]))
    print("%d expressions read back" % checked)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
