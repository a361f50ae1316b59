#!/usr/bin/python3
"""Durability and concurrency of the Oracle test server, driven by
python-oracledb: several sessions write at once; committed rows survive a
hard kill of the server and a restart on the same data folder, uncommitted
rows do not. Exit code 0 on success, 77 when python-oracledb is missing."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

try:
    import oracledb
except ImportError:
    print("SKIP: python3-oracledb is not installed")
    sys.exit(77)

SERVER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "oraserver.py")
failures = []


def check(name, cond, detail=""):
    print(("ok   " if cond else "FAIL ") + name + ("" if cond else " " + str(detail)))
    if not cond:
        failures.append(name)


def start(data):
    proc = subprocess.Popen(["/usr/bin/python3", SERVER, "--port", "0", "--data", data, "--user", "scott/tiger"],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    host, port = line.split(" ", 1)[1].rsplit(":", 1)
    return proc, "%s:%s/ORCLPDB1" % (host, port)


def main():
    data = tempfile.mkdtemp(prefix="oraserver-dur-")
    proc = None
    try:
        proc, dsn = start(data)
        con = oracledb.connect(user="scott", password="tiger", dsn=dsn)
        cur = con.cursor()
        cur.execute("create table dur (id number primary key, who varchar2(10))")

        errors = []

        def writer(k):
            try:
                c = oracledb.connect(user="scott", password="tiger", dsn=dsn)
                wc = c.cursor()
                for i in range(25):
                    wc.execute("insert into dur values (:1, :2)", [k * 100 + i, "w%d" % k])
                    c.commit()
                c.close()
            except Exception as e:  # reported below
                errors.append(str(e))

        threads = [threading.Thread(target=writer, args=(k,)) for k in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        check("four sessions write at once", not errors, errors)
        cur.execute("select count(*) from dur")
        check("every committed row is there", cur.fetchone()[0] == 100)

        cur.execute("insert into dur values (1000, 'pending')")
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        proc, dsn = start(data)
        con2 = oracledb.connect(user="scott", password="tiger", dsn=dsn)
        cur2 = con2.cursor()
        cur2.execute("select count(*), max(id) from dur")
        count, top = cur2.fetchone()
        check("committed rows survive a kill", count == 100, count)
        check("uncommitted rows do not", top == 324, top)
        cur2.execute("select column_name from user_tab_columns where table_name = 'DUR' order by column_id")
        check("the dictionary survives", [r[0] for r in cur2] == ["ID", "WHO"])
        con2.close()
    finally:
        if proc is not None and proc.poll() is None:
            proc.terminate()
            proc.wait()
        shutil.rmtree(data, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
