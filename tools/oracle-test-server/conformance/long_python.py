#!/usr/bin/python3
"""LONG binds and the rules Oracle documents for them, driven by
python-oracledb: texts beyond 32767 bytes go as LONG binds; a bind that may
exceed 4000 bytes after a LONG bind is ORA-24816 (LONG binds go last); a
LONG bind into a VARCHAR2 column it does not fit is ORA-01461, while the same
text as an ordinary bind is ORA-12899. Usage: long_python.py HOST PORT."""

import sys

import oracledb

HOST, PORT = sys.argv[1], int(sys.argv[2])
failures = []


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else " " + str(detail)))
    if not cond:
        failures.append(name)


def error_code(fn):
    try:
        fn()
    except oracledb.DatabaseError as e:
        return e.args[0].code
    return None


big = "L" * 100000
mid = "m" * 5000
con = oracledb.connect(user="scott", password="tiger", dsn="%s:%d/ORCLPDB1" % (HOST, PORT))
cur = con.cursor()
cur.execute("create table long_t (id number, c1 clob, c2 clob, v varchar2(4000))")

cur.execute("insert into long_t (id, c1, v) values (:1, :2, :3)", [1, big, "short"])
check("LONG bind followed by a short bind is accepted", True)
cur.execute("insert into long_t (id, c2, c1) values (:1, :2, :3)", [2, mid, big])
check("a 5000-byte bind ahead of the LONG bind is accepted", True)
code = error_code(lambda: cur.execute("insert into long_t (id, c1, c2) values (:1, :2, :3)", [3, big, mid]))
check("a 5000-byte bind after a LONG bind is ORA-24816", code == 24816, code)
code = error_code(lambda: cur.execute("insert into long_t (id, v) values (:1, :2)", [4, big]))
check("a LONG bind into VARCHAR2(4000) is ORA-01461", code == 1461, code)
# a fresh cursor: the previous one keeps the LONG-sized bind variable, so the
# same text through it would again be a LONG bind
code = error_code(lambda: con.cursor().execute("insert into long_t (id, v) values (:1, :2)", [5, mid]))
check("an ordinary 5000-byte bind into VARCHAR2(4000) is ORA-12899", code == 12899, code)
con.commit()
cur.execute("select id, length(c1), length(c2), v from long_t order by id")
rows = cur.fetchall()
check("only the accepted rows are stored, whole", rows == [(1, 100000, None, "short"), (2, 100000, 5000, None)], rows)
cur.execute("drop table long_t")
con.close()
sys.exit(1 if failures else 0)
