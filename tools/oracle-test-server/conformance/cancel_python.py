#!/usr/bin/python3
"""Cancelling a running call with python-oracledb (server started with
--delay-ms): the call ends with ORA-01013 and the session stays usable.
Usage: cancel_python.py HOST PORT."""

import sys
import threading

import oracledb

con = oracledb.connect(user="scott", password="tiger", dsn="%s:%s/ORCLPDB1" % (sys.argv[1], sys.argv[2]))
cur = con.cursor()
threading.Timer(0.2, con.cancel).start()
code = None
try:
    cur.execute("select 1 from dual")
except oracledb.DatabaseError as e:
    code = e.args[0].code
print(("ok   " if code == 1013 else "FAIL ") + "cancel gives ORA-01013 (%s)" % code)
cur.execute("select 2 from dual")
after = cur.fetchone()[0]
print(("ok   " if after == 2 else "FAIL ") + "session usable after the cancel")
sys.exit(0 if code == 1013 and after == 2 else 1)
