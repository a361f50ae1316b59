#!/usr/bin/python3
"""Connection set-up against the listener switches (REDIRECT and RESEND
forms, TCPS with a client certificate), driven by python-oracledb: logon,
a query, a committed insert read back, logoff.
Usage: connect_python.py HOST PORT [warning-unreadable]. The argument is for
a server run with --logon-warning: python-oracledb 1.2.1 reads the text of a
warning message without its length prefix (fixed in 1.3.1 after users met it
against real servers) and must fail exactly that way, "unknown protocol
message type 10" (the text's trailing newline). With ORASERVER_WALLET set the connection
uses TCPS with that wallet folder; ORASERVER_NOCERT names a wallet without a
client certificate and ORASERVER_BADCERT one whose certificate the server's CA
did not sign: the server must refuse both connections."""

import os
import sys

import oracledb

HOST, PORT = sys.argv[1], int(sys.argv[2])
WALLET = os.environ.get("ORASERVER_WALLET")
REFUSED = [(os.environ.get("ORASERVER_NOCERT"), "without a client certificate"),
           (os.environ.get("ORASERVER_BADCERT"), "with a client certificate of another CA")]
failures = []


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else " " + str(detail)))
    if not cond:
        failures.append(name)


def connect(wallet=WALLET):
    if wallet:
        return oracledb.connect(user="scott", password="tiger", host=HOST, port=PORT,
                                service_name="ORCLPDB1", protocol="tcps", wallet_location=wallet)
    return oracledb.connect(user="scott", password="tiger", dsn="%s:%d/ORCLPDB1" % (HOST, PORT))


if sys.argv[3:] == ["warning-unreadable"]:
    try:
        connect().close()
        check("python-oracledb 1.2.1 misreads the logon warning", False, "connected")
    except oracledb.Error as e:
        check("python-oracledb 1.2.1 misreads the logon warning", "DPY-5000" in str(e) and
              "message type 10" in str(e), e)
    sys.exit(1 if failures else 0)

con = connect()
check("logon", con.version == "19.3.0.0.0", con.version)
cur = con.cursor()
cur.execute("select 'x' || 'y' from dual")
check("query", cur.fetchone()[0] == "xy")
cur.execute("create table conn_t (id number(5), name varchar2(20))")
cur.executemany("insert into conn_t values (:1, :2)", [(1, "one"), (2, "two")])
con.commit()
con2 = connect()
cur2 = con2.cursor()
cur2.execute("select id, name from conn_t order by id")
rows = cur2.fetchall()
check("committed rows seen by a second connection", rows == [(1, "one"), (2, "two")], rows)
con2.close()
cur.execute("drop table conn_t")
con.close()

for wallet, what in REFUSED:
    if not wallet:
        continue
    try:
        connect(wallet).close()
        check("a connection %s is refused" % what, False, "connected")
    except oracledb.Error as e:
        check("a connection %s is refused" % what, True)
        print("     (%s)" % str(e).splitlines()[0])

sys.exit(1 if failures else 0)
