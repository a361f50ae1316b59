#!/usr/bin/python3
"""LOB columns read through locators, driven by python-oracledb (server run
with --lob-locators: the locators arrive from the first execute, before any
define). CLOB, NCLOB and BLOB values, small, empty-as-NULL and 100,000
characters/bytes, whole and in pieces, across several rows and fetches.
Usage: lob_python.py HOST PORT."""

import sys

import oracledb

HOST, PORT = sys.argv[1], int(sys.argv[2])
failures = []


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else " " + str(detail)))
    if not cond:
        failures.append(name)


big_text = "".join(chr(0x41 + i % 26) if i % 7 else "\u00e9" for i in range(100000))
big_bin = bytes(i % 251 for i in range(100000))
ROWS = [(1, "short text", "n\u00e4tional", b"\x00\x01\x02"),
        (2, big_text, big_text[:5000], big_bin),
        (3, None, None, None)] + [(i, "row %d" % i, "nrow %d" % i, bytes([i])) for i in range(4, 9)]

con = oracledb.connect(user="scott", password="tiger", dsn="%s:%d/ORCLPDB1" % (HOST, PORT))
cur = con.cursor()
cur.execute("create table lob_t (id number primary key, c clob, n nclob, b blob)")
for row in ROWS:
    # the 5000-character NCLOB value goes ahead of the LONG binds (ORA-24816)
    cur.execute("insert into lob_t (id, n, c, b) values (:1, :2, :3, :4)", [row[0], row[2], row[1], row[3]])
con.commit()

cur.arraysize = 3
cur.execute("select id, c, n, b from lob_t order by id")
got = cur.fetchall()
check("all rows fetched", [r[0] for r in got] == [r[0] for r in ROWS], [r[0] for r in got])
types_ok = all((r[1] is None or r[1].type is oracledb.DB_TYPE_CLOB or r[1].type is oracledb.DB_TYPE_NCLOB) and
               (r[3] is None or r[3].type is oracledb.DB_TYPE_BLOB) for r in got)
check("LOB columns arrive as LOB objects", types_ok, [(type(v), getattr(v, "type", None)) for v in got[0]])
values = [(r[0], r[1] and r[1].read(), r[2] and r[2].read(), r[3] and r[3].read()) for r in got]
check("CLOB values read whole", [v[1] for v in values] == [r[1] for r in ROWS])
check("NCLOB values read whole", [v[2] for v in values] == [r[2] for r in ROWS])
check("BLOB values read whole", [v[3] for v in values] == [r[3] for r in ROWS])
c, n, b = got[1][1], got[1][2], got[1][3]
check("CLOB size", c.size() == len(big_text), c.size())
check("NCLOB size", n.size() == 5000, n.size())
check("BLOB size", b.size() == len(big_bin), b.size())
check("CLOB piece (1-based offset)", c.read(99990, 11) == big_text[99989:], c.read(99990, 11))
check("BLOB piece", b.read(50001, 10) == big_bin[50000:50010])
check("chunk size", c.getchunksize() > 0, c.getchunksize())

cur.execute("select c from lob_t where id = 2")
lob, = cur.fetchone()
check("single-row query with prefetch", lob.read() == big_text)
cur.execute("drop table lob_t")
con.close()
sys.exit(1 if failures else 0)
