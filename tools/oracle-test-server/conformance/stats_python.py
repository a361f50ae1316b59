#!/usr/bin/python3
"""The server's count of executions with bind rows (--call-stats), driven by
python-oracledb: an executemany of 250 rows is one execution carrying 250
rows, a single execute with binds one carrying one row, a statement without
binds is not counted, and the line is written when the session ends.
Usage: stats_python.py HOST PORT STATS_FILE (the file the server was started
with)."""

import os
import sys
import time

import oracledb

HOST, PORT, STATS = sys.argv[1], int(sys.argv[2]), sys.argv[3]
failures = []


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else " " + str(detail)))
    if not cond:
        failures.append(name)


if os.path.exists(STATS):
    os.remove(STATS)
con = oracledb.connect(user="scott", password="tiger", dsn="%s:%d/ORCLPDB1" % (HOST, PORT))
cur = con.cursor()
cur.execute("create table stats_t (id number, name varchar2(20))")
cur.executemany("insert into stats_t (id, name) values (:1, :2)", [(i, "n%d" % i) for i in range(250)])
cur.execute("insert into stats_t (id, name) values (:1, :2)", [1000, "one"])
con.commit()
check("nothing is written while the session lasts", not os.path.exists(STATS))
con.close()
lines = []
for _ in range(50):
    if os.path.exists(STATS):
        lines = open(STATS).read().splitlines()
        if lines:
            break
    time.sleep(0.1)
check("one line for the session", len(lines) == 1, lines)
check("two executions carried 251 rows", lines == ["executes=2 bound_rows=251"], lines)
sys.exit(1 if failures else 0)
