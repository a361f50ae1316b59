#!/usr/bin/python3
"""A server that stops answering (run with --stall-after 2 or --stall-fetch),
driven by python-oracledb: with a call timeout the stalled call fails with
an error instead of waiting for ever, and other sessions of the same server
keep working. Usage: stall_python.py HOST PORT."""

import sys

import oracledb

HOST, PORT = sys.argv[1], int(sys.argv[2])
DSN = "%s:%d/ORCLPDB1" % (HOST, PORT)
failures = []


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else " " + str(detail)))
    if not cond:
        failures.append(name)


con = oracledb.connect(user="scott", password="tiger", dsn=DSN)
con.call_timeout = 1500
cur = con.cursor()
cur.arraysize = 5
cur.execute(" union all ".join("select %d n, 'value %d' t from dual" % (i, i) for i in range(1, 41)))  # call 1
first = cur.fetchmany(2)
check("the first call is answered", [r[0] for r in first] == [1, 2], first)
error = None
try:
    cur.fetchall()  # fetch calls of 5 rows: the first stalls with --stall-fetch, the second with --stall-after 2
    cur.execute("select 3 from dual")
    cur.fetchall()
except oracledb.Error as e:
    error = e
check("the stalled call ends with an error", error is not None)
if error is not None:
    print("     (%s)" % str(error).splitlines()[0])

other = oracledb.connect(user="scott", password="tiger", dsn=DSN)
ocur = other.cursor()
ocur.execute("select 'still' || ' here' from dual")
check("another session works meanwhile", ocur.fetchone()[0] == "still here")
other.close()
sys.exit(1 if failures else 0)
