#!/usr/bin/env python3
"""Side-by-side speed of the conversion on generated tables, as ratios.

Generates dBase III + DBT ("d3") and Visual FoxPro + FPT ("vfp") tables with
gen_dbf.py (1,000,000 rows by default, and a smaller size for the memory
comparison) and runs on each, in turn and several times:

  walker    dbfwalk.c, the physical floor (every live memo resolved)
  engine    the DBF engine alone, every field and memo of every live record
            decoded to text (bench_dbf_read, benchmark EngineReadFile)
  ogr2ogr   ogr2ogr -f CSV (Debian gdal-bin; skipped with a message when absent)
  sql-utf8  the program, TableToTable into an SQL file, encoding UTF-8
  sql-u16   the same with the default encoding (UTF-16LE)
  oracle    the program, TableToTable into the Oracle test server (a smaller
            table, see --oracle-rows): rows per round trip from the server's
            --call-stats and the program's own CPU per value

and prints medians and the ratios the targets are written in. The SQL files
of the program are checked against the expected content that gen_dbf.py
--csv writes; the default-encoding file must hold the same text as the
UTF-8 one. Times are wall-clock and CPU (user +
system of the process); on a machine shared with other work the CPU ratios
are the steadier ones.

Usage (run with Debian's Python, from anywhere):
  /usr/bin/python3 bench/side_by_side.py [--build build] [--work DIR]
      [--rows 1000000] [--small-rows 100000] [--kinds d3,vfp] [--runs 3]
      [--oracle-rows 100000] [--no-oracle] [--tables DIR] [--keep]
The tables (about 1.2 GB per kind at 1,000,000 rows) go into --work (a
temporary folder by default), never into the checkout; --keep leaves them
for the next run.
"""
import argparse
import csv
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
KINDS = {
    "d3": {"memo": "dbt", "table": "D3T",
           "columns": [("ID", "NUMBER(10)"), ("NAME", "VARCHAR2(30)"), ("ADDRESS", "VARCHAR2(80)"),
                       ("AMOUNT", "NUMBER(12,2)"), ("QTY", "NUMBER(10)"), ("BIRTHDATE", "DATE"),
                       ("ACTIVE", "NUMBER(1)"), ("NOTES", "CLOB")]},
    "vfp": {"memo": "fpt", "table": "VFPT",
            "columns": [("ID", "NUMBER(10)"), ("NAME", "VARCHAR2(30)"), ("ADDRESS", "VARCHAR2(80)"),
                        ("AMOUNT", "NUMBER(12,2)"), ("QTY", "NUMBER(10)"), ("BIRTHDATE", "DATE"),
                        ("ACTIVE", "NUMBER(1)"), ("NOTES", "CLOB"), ("PRICE", "NUMBER(12,2)"),
                        ("CREATED", "DATE"), ("BALANCE", "NUMBER(19,4)")]},
}


def log(*a):
    print(*a, flush=True)


TIME = shutil.which("time", path="/usr/bin:/bin")


def run_timed(cmd, env=None, cwd=None, stdout=subprocess.DEVNULL):
    """Runs cmd; returns (wall seconds, CPU seconds, peak resident KB).
    The peak comes from /usr/bin/time when it is there (a child forked from
    this process would also count this process's own peak), else 0."""
    stats = None
    if TIME:
        fd, stats = tempfile.mkstemp(prefix="bm-time-")
        os.close(fd)
        cmd = [TIME, "-o", stats, "-f", "%M"] + cmd
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    err = p.stderr.read().decode("utf-8", "replace")
    p.stderr.close()
    peak = 0
    if stats:
        with open(stats) as f:
            lines = f.read().split()
        os.remove(stats)
        peak = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), code, err[-2000:]))
    return wall, ru.ru_utime + ru.ru_stime, peak


def medians(samples):
    return tuple(statistics.median(s[i] for s in samples) for i in range(3))


class OracleServer:
    def __init__(self, work):
        self.dir = os.path.join(work, "ora")
        self.stats = os.path.join(work, "call-stats.txt")
        shutil.rmtree(self.dir, ignore_errors=True)
        out = subprocess.run([os.path.join(ROOT, "scripts/oracle-test-server.sh"), "start", self.dir,
                              "--call-stats", self.stats], check=True, capture_output=True, text=True).stdout
        self.port = int(open(os.path.join(self.dir, "port")).read())

    def stop(self):
        subprocess.run([os.path.join(ROOT, "scripts/oracle-test-server.sh"), "stop", self.dir],
                       capture_output=True)

    def execute(self, statements):
        import oracledb  # Debian's python3-oracledb, thin mode
        with oracledb.connect(user="scott", password="tiger", dsn="127.0.0.1:%d/ORCLPDB1" % self.port) as c:
            cur = c.cursor()
            for sql in statements:
                cur.execute(sql)
            c.commit()

    def create(self, kind):
        table = KINDS[kind]["table"]
        cols = ", ".join("%s %s" % c for c in KINDS[kind]["columns"])
        try:
            self.execute(["drop table " + table])
        except Exception:
            pass
        self.execute(["create table %s (%s)" % (table, cols)])


def write_session(path, kind, folder, port, sql_file=None, encoding=""):
    fields = "|".join("%s;%s;%s;" % (n, re.sub(r"\(.*", "", t), "Auto Detect" if t == "DATE" else "")
                      for n, t in KINDS[kind]["columns"])
    lines = ["[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table", "SourceStoreType=",
             "Columns=", "MapColumns=0", "SourceSchema=", "ShowViews=0", "SourceTable=" + kind, "SelectedFields=",
             "DestSchema=SCOTT", "DestTable=" + KINDS[kind]["table"], "LoadType=0",
             "SaveToSqlFile=" + (sql_file or ""), "SqlToSqlEncoding=" + encoding, "DestFields=" + fields,
             "ErrorsToAllow=0", "LogFile=", "[SourceDB]", "Database=" + folder, "DBFFormat=dfAuto", "[TargetDB]",
             "Username=scott", "Password=tiger", "Server=127.0.0.1", "Port=%d" % port, "Database=ORCLPDB1"]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


# --- checking the SQL file -------------------------------------------------

SIMPLE = re.compile(r"""\s*(?:(null)|(-?[0-9.]+(?:[eE][-+]?[0-9]+)?)|to_date\('([^']*)','[^']*'\))(?=\s*(?:,|\)\s*;\r\n))""")
VALUE_END = re.compile(r"\s*(,|\)\s*;\r\n)")


def parse_text(text, pos):
    """A text literal at pos: quoted pieces, chr(n) and to_clob(...) joined by ||; returns (value, next pos)."""
    out = []
    while True:
        if text.startswith("to_clob(", pos):
            v, pos = parse_text(text, pos + 8)
            if not text.startswith(")", pos):
                raise ValueError("to_clob not closed at byte %d" % pos)
            out.append(v)
            pos += 1
        elif text.startswith("chr(", pos):
            e = text.index(")", pos)
            out.append(chr(int(text[pos + 4:e])))
            pos = e + 1
        elif text.startswith("'", pos):
            i = pos + 1
            while True:
                j = text.index("'", i)
                out.append(text[i:j])
                if text.startswith("''", j):
                    out.append("'")
                    i = j + 2
                    continue
                pos = j + 1
                break
        else:
            raise ValueError("cannot read a text at byte %d: %r" % (pos, text[pos:pos + 80]))
        if text.startswith("||", pos):
            pos += 2
            continue
        return "".join(out), pos


def parse_values(text, pos):
    """The values of one statement's values list starting at pos; returns (values, next pos)."""
    values = []
    while True:
        m = SIMPLE.match(text, pos)
        if m:
            null, num, date = m.groups()
            values.append(None if null else num if num is not None else date)
            pos = m.end()
        else:
            while text[pos] in " \t\r\n":
                pos += 1
            v, pos = parse_text(text, pos)
            values.append(v)
        m = VALUE_END.match(text, pos)
        if not m:
            raise ValueError("cannot read a value at byte %d: %r" % (pos, text[pos:pos + 80]))
        pos = m.end()
        if m.group(1) != ",":
            return values, pos


def same_number(a, b):
    try:
        from decimal import Decimal
        return Decimal(a) == Decimal(b)
    except Exception:
        return False




def check_sql_file(path, expected_csv, kind):
    """Compares every statement of the SQL file with the expected rows."""
    names = [c[0] for c in KINDS[kind]["columns"]]
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    head = "insert into \"SCOTT\".\"%s\" (%s) \r\n  values (" % (
        KINDS[kind]["table"], ",".join('"%s"' % n for n in names))
    bad = 0
    rows = 0
    pos = 0
    with open(expected_csv, encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        header = next(reader)
        for exp in reader:
            if not text.startswith(head, pos):
                raise ValueError("statement %d does not start as expected: %r" % (rows + 1, text[pos:pos + 120]))
            got, pos = parse_values(text, pos + len(head))
            rows += 1
            for name, e, g in zip(header, exp, got):
                ok = True
                if name in ("BIRTHDATE", "CREATED"):
                    ok = (g or "") == e
                elif name == "ACTIVE":
                    ok = (g is None and e not in ("T", "F")) or (g == "1" and e == "T") or (g == "0" and e == "F")
                elif name in ("ID", "AMOUNT", "QTY", "PRICE", "BALANCE"):
                    ok = (g is None and e == "") or (g is not None and same_number(g, e))
                else:
                    ok = (g or "") == e
                if not ok:
                    bad += 1
                    if bad <= 5:
                        log("  MISMATCH row %d %s: expected %r, got %r" % (rows, name, e[:80], (g or "")[:80]))
    if pos != len(text):
        raise ValueError("the SQL file has more statements than the table has live rows")
    return rows, bad


# --- the runs ----------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--work", default=None)
    ap.add_argument("--rows", type=int, default=1000000)
    ap.add_argument("--small-rows", type=int, default=100000)
    ap.add_argument("--kinds", default="d3,vfp")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--oracle-rows", type=int, default=100000)
    ap.add_argument("--no-oracle", action="store_true")
    ap.add_argument("--tables", default=os.path.join(os.path.dirname(ROOT), "shared", "bench-tables"))
    ap.add_argument("--program", default=None)
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()

    program = a.program or os.path.join(a.build, "src/app/brindlemoor")
    engine = os.path.join(a.build, "bench/bench_dbf_read")
    for f in (program, engine, os.path.join(a.tables, "gen_dbf.py"), os.path.join(a.tables, "dbfwalk.c")):
        if not os.path.exists(f):
            sys.exit("missing: " + f)
    work = a.work or tempfile.mkdtemp(prefix="bm-side-by-side-")
    os.makedirs(work, exist_ok=True)
    log("work folder:", work)
    walker = os.path.join(work, "dbfwalk")
    subprocess.run(["cc", "-O2", "-march=native", "-o", walker, os.path.join(a.tables, "dbfwalk.c")], check=True)
    ogr = shutil.which("ogr2ogr")
    if not ogr:
        log("ogr2ogr is not installed (Debian gdal-bin): its runs and ratios are skipped")

    def table(kind, rows):
        folder = os.path.join(work, "%s-%d" % (kind, rows))
        base = os.path.join(folder, kind)
        if not os.path.exists(base + ".expected.csv"):
            os.makedirs(folder, exist_ok=True)
            log("generating %s with %d rows" % (kind, rows))
            subprocess.run(["/usr/bin/python3", os.path.join(a.tables, "gen_dbf.py"), "--rows", str(rows),
                            "--kind", kind, "--out", base, "--csv"], check=True, stderr=subprocess.DEVNULL)
        return folder, base

    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)

    server = OracleServer(work)
    results = {}
    failed = False
    try:
        for kind in a.kinds.split(","):
            memo = KINDS[kind]["memo"]
            folder, base = table(kind, a.rows)
            server.create(kind)
            r = results[kind] = {}
            log("%s: walker, engine, ogr2ogr, program ..." % kind)
            r["walker"] = medians([run_timed([walker, "memo", base + ".dbf", base + "." + memo])
                                   for _ in range(a.runs)])
            samples = []
            for _ in range(a.runs):
                report = os.path.join(work, "engine.json")
                with open(report, "w") as out:
                    _, _, peak = run_timed([engine, "--benchmark_filter=^EngineReadFile", "--benchmark_format=json"],
                                           env=dict(env, BM_DBF_FILE=base + ".dbf"), stdout=out)
                with open(report) as f:
                    b = json.load(f)["benchmarks"][0]
                scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
                samples.append((b["real_time"] * scale, b["cpu_time"] * scale, peak))
            r["engine"] = medians(samples)
            if ogr:
                csv_out = os.path.join(work, "ogr.csv")

                def ogr_run():
                    if os.path.exists(csv_out):
                        os.remove(csv_out)
                    return run_timed([ogr, "-f", "CSV", csv_out, base + ".dbf"])
                r["ogr2ogr"] = medians([ogr_run() for _ in range(a.runs)])
            for label, enc in (("sql-utf8", "UTF-8"), ("sql-u16", "")):
                sql = os.path.join(work, "%s-%s.sql" % (kind, label))
                session = os.path.join(work, "%s-%s.uld" % (kind, label))
                write_session(session, kind, folder, server.port, sql, enc)

                def program_run():
                    # The program moves an older file to ".bak" and deletes the one before:
                    # deleting a gigabyte file is no conversion work, as for ogr2ogr's output.
                    for f in (sql, sql + ".bak"):
                        if os.path.exists(f):
                            os.remove(f)
                    return run_timed([program, "session=" + session, "logfile=" + os.path.join(work, "run.log")],
                                     env=env, cwd=work)
                r[label] = medians([program_run() for _ in range(a.runs)])
            utf8 = os.path.join(work, "%s-sql-utf8.sql" % kind)
            rows, bad = check_sql_file(utf8, base + ".expected.csv", kind)
            with open(os.path.join(work, "%s-sql-u16.sql" % kind), "rb") as f:
                same16 = f.read().decode("utf-16-le") == open(utf8, encoding="utf-8", newline="").read()
            r["check"] = (rows, bad, same16)
            if bad or not same16:
                failed = True
            os.remove(os.path.join(work, "%s-sql-u16.sql" % kind))
            # Peak memory: the same run on the smaller table.
            sfolder, _ = table(kind, a.small_rows)
            session = os.path.join(work, "%s-small.uld" % kind)
            write_session(session, kind, sfolder, server.port, os.path.join(work, "small.sql"), "UTF-8")
            r["small"] = run_timed([program, "session=" + session, "logfile=" + os.path.join(work, "run.log")],
                                   env=env, cwd=work)
            if not a.no_oracle:
                ofolder, _ = table(kind, a.oracle_rows)
                server.create(kind)
                session = os.path.join(work, "%s-ora.uld" % kind)
                write_session(session, kind, ofolder, server.port)
                if os.path.exists(server.stats):
                    os.remove(server.stats)
                r["oracle"] = run_timed([program, "session=" + session,
                                         "logfile=" + os.path.join(work, "ora.log")], env=env, cwd=work)
                time.sleep(0.5)
                executes = rows_bound = 0
                for line in open(server.stats) if os.path.exists(server.stats) else []:
                    m = re.match(r"executes=(\d+) bound_rows=(\d+)", line)
                    if m:
                        executes += int(m.group(1))
                        rows_bound += int(m.group(2))
                with open(ofolder + "/" + kind + ".expected.csv", encoding="utf-8", newline="") as f:
                    live = sum(1 for _ in csv.reader(f)) - 1
                r["sends"] = (executes, rows_bound, live)
                server.create(kind)
    finally:
        server.stop()

    log("")
    log("medians of %d runs, %d rows (wall s / CPU s / peak KB)" % (a.runs, a.rows))
    for kind, r in results.items():
        log("%s:" % kind)
        for k in ("walker", "engine", "ogr2ogr", "sql-utf8", "sql-u16"):
            if k in r:
                log("  %-9s %8.2f s wall %8.2f s CPU %9d KB" % (k, *r[k]))
        w, e = r["walker"], r["engine"]
        log("  engine / walker:            %5.2f wall  %5.2f CPU   (target <= 3)" % (e[0] / w[0], e[1] / w[1]))
        if "ogr2ogr" in r:
            o = r["ogr2ogr"]
            for k in ("sql-utf8", "sql-u16"):
                log("  %-8s / ogr2ogr:        %5.2f wall  %5.2f CPU   (target <= 0.33)" %
                    (k, r[k][0] / o[0], r[k][1] / o[1]))
        if r["small"][2]:
            log("  peak memory %d rows / %d rows: %5.2f (%d KB / %d KB)  (target <= 1.10)" %
                (a.rows, a.small_rows, r["sql-utf8"][2] / r["small"][2], r["sql-utf8"][2], r["small"][2]))
        else:
            log("  peak memory: not measured (/usr/bin/time is missing)")
        rows, bad, same16 = r["check"]
        log("  SQL file: %d statements, %d values differ from gen_dbf.py --csv; default encoding %s" %
            (rows, bad, "holds the same text" if same16 else "DIFFERS"))
        if "sends" in r:
            executes, bound, live = r["sends"]
            cpu = r["oracle"][1]
            values = live * len(KINDS[kind]["columns"])
            log("  Oracle test server, %d rows: %d executions, %.1f rows per round trip (target >= 90), "
                "%.2f us program CPU per value (target <= 1)" %
                (live, executes, bound / executes if executes else 0, cpu / values * 1e6))
    if not a.keep and not a.work:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
