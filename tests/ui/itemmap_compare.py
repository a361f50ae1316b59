"""Compares DBF tables with the Oracle tables they were converted into, value
by value, reading both sides itself: the DBF files with dbfread, the target
with python-oracledb (thin). Columns pair by name (letter case ignored); the
rows of both sides are compared as sorted lists, so the order of arrival does
not matter but every value must be there exactly.

Usage: itemmap_compare.py FOLDER HOST PORT SERVICE SOURCE.dbf=TARGET ...
Prints one line per difference and exits 1 when there is any, 0 when every
table matches; exit 3 when a package is missing.
"""
import datetime
import decimal
import os
import sys

D = decimal.Decimal


def norm(value):
    if value is None:
        return None
    if isinstance(value, bool):
        return D(1 if value else 0)
    if isinstance(value, (int, float, D)):
        return D(str(value)).normalize()
    if isinstance(value, datetime.datetime):
        if value.time() == datetime.time(0):
            return value.date().isoformat()
        return value.isoformat(" ")
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, bytes):
        return value.hex()
    text = str(value).rstrip(" ")
    # Oracle keeps an empty text as null.
    return text if text != "" else None


def null_bits(path):
    """Visual FoxPro tables: field name -> its bit in _NullFlags (nullable
    fields, and variable-length ones, take one bit each in field order)."""
    with open(path, "rb") as f:
        head = f.read(32)
        if head[0] not in (0x30, 0x31, 0x32):
            return {}
        bits, bit = {}, 0
        while True:
            d = f.read(32)
            if len(d) < 32 or d[0] == 0x0D:
                break
            name = d[:11].split(b"\0")[0].decode("ascii", "replace")
            flags = d[18]
            if flags & 0x02:
                bits[name] = bit
                bit += 1
            if flags & 0x04:
                bit += 1
        return bits


def key(row):
    return [("" if v is None else type(v).__name__ + ":" + str(v)) for v in row]


def main():
    try:
        import dbfread
        import oracledb
    except ImportError as e:
        print("missing package:", e)
        return 3
    folder, host, port, service = sys.argv[1:5]
    oracledb.defaults.fetch_lobs = False
    oracledb.defaults.fetch_decimals = True
    con = oracledb.connect(user="scott", password="tiger", dsn="%s:%s/%s" % (host, port, service))
    problems = 0
    for pair in sys.argv[5:]:
        source, target = pair.split("=", 1)
        table = dbfread.DBF(os.path.join(folder, source), load=True)
        # The Visual FoxPro null flags are the table's own bookkeeping.
        names = [f.name for f in table.fields if f.name.upper() != "_NULLFLAGS"]
        cur = con.cursor()
        cur.execute('select * from "%s"' % target.replace('"', '""'))
        target_names = [d[0].upper() for d in cur.description]
        missing = [n for n in names if n.upper() not in target_names]
        if missing:
            print("%s: target %s has no column %s" % (source, target, ", ".join(missing)))
            problems += 1
            continue
        positions = [target_names.index(n.upper()) for n in names]
        got = sorted(([norm(r[p]) for p in positions] for r in cur.fetchall()), key=key)
        bits = null_bits(os.path.join(folder, source))

        def value(rec, n):
            if n in bits:
                flags = rec.get("_NullFlags") or rec.get("_NULLFLAGS") or b""
                b = bits[n]
                if b // 8 < len(flags) and flags[b // 8] >> (b % 8) & 1:
                    return None
            return norm(rec[n])

        expected = sorted(([value(rec, n) for n in names] for rec in table.records), key=key)
        if len(got) != len(expected):
            print("%s: %d rows, target %s has %d" % (source, len(expected), target, len(got)))
            problems += 1
            continue
        for e, g in zip(expected, got):
            for n, a, b in zip(names, e, g):
                if a != b:
                    print("%s.%s: expected %r, target %s has %r" % (source, n, a, target, b))
                    problems += 1
        print("%s -> %s: %d rows compared" % (source, target, len(got)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
