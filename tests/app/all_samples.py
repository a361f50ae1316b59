#!/usr/bin/python3
"""Every table of the shared sample folder through the program into the
Oracle test server, table by table and folder by folder, compared with an
independent reading of the file bytes.

For each folder of ../shared/dbf-samples/files the program runs one
workspace: one tables-to-tables session per table (a single item, its table
"To Be Created" as A<folder>_<n>) and one session with every table of the
folder (B<folder>_<n>). Each created table is read back with
python-oracledb and compared, value by value, with what this script reads
from the table and memo bytes itself (nothing of the program or of a DBF
library is used): character fields as their bytes in the table's code page
with only the trailing blank padding removed, numbers as the decimal value
of the stored text, dates, logicals, Visual FoxPro and dBase 7 binary types
decoded from their bytes, memos from the memo file. A row may be missing
only when the log names it with a reason; a table may be missing only when
the log names it with a reason. Values this script cannot decode with
certainty (binary memo content, unknown types) are listed as unchecked in
the report, never passed silently; the row count is compared for every
table.

Usage: all_samples.py PROGRAM SHARED_DIR [REPORT_FILE]
Exit status: 0 when nothing differs silently, 1 otherwise, 77 (skipped) when
the shared folder, python-oracledb or the test server is not available.
"""

import datetime
import decimal
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tools", "oracle-test-server", "oraserver.py")
D = decimal.Decimal

CODEPAGES = {}
for cp, bytes_ in {
    "cp437": [0x01, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x18, 0x19, 0x1B],
    "cp850": [0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x1A, 0x1D, 0x25, 0x37],
    "cp1252": [0x03, 0x57, 0x58, 0x59], "cp865": [0x08, 0x17, 0x66], "cp932": [0x13, 0x7B],
    "cp863": [0x1C, 0x6C], "cp852": [0x1F, 0x22, 0x23, 0x40, 0x64, 0x87], "cp860": [0x24],
    "cp866": [0x26, 0x65], "gbk": [0x4D, 0x7A], "cp949": [0x4E, 0x79], "cp950": [0x4F, 0x78],
    "cp874": [0x50, 0x7C], "cp861": [0x67], "cp737": [0x6A, 0x86], "cp857": [0x6B, 0x88],
    "cp1255": [0x7D], "cp1256": [0x7E], "cp1250": [0xC8], "cp1251": [0xC9], "cp1254": [0xCA],
    "cp1253": [0xCB], "cp1257": [0xCC]}.items():
    for b in bytes_:
        CODEPAGES[b] = cp


# Tables whose refusal does not name them yet, with the reason; reported on
# every run. A table listed here that converts fails the run, so that the
# entry goes once the fault is mended.
KNOWN_UNNAMED = {}


# The rules by which a column name becomes the name of a column of a created
# Oracle table: quote and illegal characters removed, separators made "_",
# at most 30 characters, every letter in upper case where Unicode gives it one
# upper-case letter; a name left empty is FIELD_<position>; a repeat (ignoring
# ASCII case) gets a numbered suffix.
CLEAN_REMOVE = ['"', "[", "]", "(", ")", "'", "#", "$"]
CLEAN_SEPARATE = [" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>", "\uff08", "\uff09"]


def ascii_fold(text, upper):
    lo, hi = ("a", "z") if upper else ("A", "Z")
    return "".join(chr(ord(c) + (-32 if upper else 32)) if lo <= c <= hi else c for c in text)


def upper_fold(text):
    return "".join(u if len(u := c.upper()) == 1 else c for c in text)


def unique_name(name, limit):
    room = limit - 4
    if len(name) <= room:
        return name + "_1"
    head, rest = name[:room], name[room:]
    digits = rest[1:]
    if rest[:1] == "_" and digits and len(digits) <= 9 and all("0" <= c <= "9" for c in digits):
        return "%s_%d" % (head, int(digits) + 1)
    return head + "_1"


def created_column(name, position, taken):
    s = name
    while s and ord(s[0]) <= 32:
        s = s[1:]
    while s and ord(s[-1]) <= 32:
        s = s[:-1]
    for c in CLEAN_REMOVE:
        s = s.replace(c, "")
    for c in CLEAN_SEPARATE:
        s = s.replace(c, "_")
    s = upper_fold(s[:30])
    if not s:
        s = "FIELD_%d" % position
    while ascii_fold(s, False) in taken:
        s = unique_name(s, 30)
    taken.add(ascii_fold(s, False))
    return s


def listed(item):
    """An item of a comma-separated list in a session file, quoted as the program quotes it."""
    if item and not any(c in item for c in ' ",\t'):
        return item
    return '"' + item.replace('"', '""') + '"'


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(77)


class Unchecked(Exception):
    """A value this reading cannot decode with certainty."""


class Unreadable(Exception):
    """A value the file does not hold in a readable form: its row must be refused."""


def windows_decode(raw, codec):
    # Windows maps the bytes a single-byte code page leaves undefined to the
    # code points of the same number.
    out = []
    for ch in raw:
        try:
            out.append(bytes([ch]).decode(codec))
        except UnicodeDecodeError:
            out.append(chr(ch))
    return "".join(out)


class Table:
    def __init__(self, path):
        self.path = path
        b = open(path, "rb").read()
        self.b = b
        if len(b) < 32:
            raise ValueError("short header")
        self.version = b[0]
        self.nrec, self.hlen, self.rlen = struct.unpack("<IHH", b[4:12])
        self.flags, self.ldid = b[28], b[29]
        self.db7 = (self.version & 0x07) == 4 and (self.version & 0xF0) != 0x30
        self.vfp = (self.version & 0xF0) == 0x30
        fs = 48 if self.db7 else 32
        pos = 68 if self.db7 else 32
        self.fields = []
        off = 1
        while pos + fs <= self.hlen and b[pos] != 0x0D:
            d = b[pos:pos + fs]
            if self.db7:
                name, t, length, dec, fl = d[:32].split(b"\0")[0], chr(d[32]), d[33], d[34], 0
            else:
                name, t, length, dec, fl = d[:11].split(b"\0")[0], chr(d[11]), d[16], d[17], d[18]
            self.fields.append({"name": name, "type": t, "len": length, "dec": dec, "flags": fl})
            pos += fs
        # The engine reads a table holding Visual FoxPro letters as Visual FoxPro.
        if not self.db7 and any(f["type"] in "ITYVQW0P" for f in self.fields):
            self.vfp = True
        codec = CODEPAGES.get(self.ldid)
        if codec is None and self.db7:
            drv = b[32:64].split(b"\0")[0].decode("latin-1")
            if drv.startswith("DBWIN"):
                codec = "cp1252"
            elif re.match(r"DB\d{3}", drv) and ("cp" + drv[2:5]) in CODEPAGES.values():
                codec = "cp" + drv[2:5]
        self.codec = codec or "cp1252"
        # Long character fields: the decimals byte holds the high byte of the
        # length when only that reading fills the record.
        total = 1 + sum(f["len"] for f in self.fields)
        longsum = 1 + sum(f["len"] + (256 * f["dec"] if f["type"] == "C" and not self.db7 else 0) for f in self.fields)
        use_long = total != self.rlen and longsum == self.rlen
        for f in self.fields:
            if use_long and f["type"] == "C":
                f["len"] += 256 * f["dec"]
            f["off"] = off
            off += f["len"]
        self.memo = self.find_memo()

    def find_memo(self):
        stem, ext = os.path.splitext(self.path)
        folder = os.path.dirname(self.path)
        wanted = [".fpt"] if (self.vfp or (self.version & 0x7F) == 0x75) else [".dbt"]
        if ext.lower() == ".dbc":
            wanted = [".dct"]
        base = os.path.basename(stem).lower()
        for f in os.listdir(folder):
            s, e = os.path.splitext(f)
            if s.lower() == base and e.lower() in wanted:
                return open(os.path.join(folder, f), "rb").read()
        return None

    def records(self):
        """(row number among live records, record bytes) of every live record."""
        n = 0
        for r in range(self.nrec):
            start = self.hlen + r * self.rlen
            rec = self.b[start:start + self.rlen]
            if len(rec) < self.rlen or rec[0:1] == b"\x1a":
                break
            if rec[0:1] == b"*":
                continue
            n += 1
            yield n, rec

    def text(self, raw):
        if self.codec in ("cp1252", "cp1250", "cp1251", "cp1253", "cp1254", "cp1255", "cp1256", "cp1257", "cp874"):
            return windows_decode(raw, self.codec)
        return raw.decode(self.codec)

    def null_flag(self, rec, fieldno, kind):
        """Visual FoxPro _NullFlags: bit of the field's null or length marker."""
        bit = 0
        for i, f in enumerate(self.fields):
            if f["type"] == "0":
                continue
            has_len = f["type"] in "VQ"
            nullable = bool(f["flags"] & 0x02)
            if has_len:
                bit += 1
                if i == fieldno and kind == "len":
                    return self.nullflags_bit(rec, bit)
            if nullable:
                bit += 1
                if i == fieldno and kind == "null":
                    return self.nullflags_bit(rec, bit)
        return False

    def nullflags_bit(self, rec, bit):
        for f in self.fields:
            if f["type"] == "0":
                data = rec[f["off"]:f["off"] + f["len"]]
                k = bit - 1
                return bool(data[k // 8] >> (k % 8) & 1)
        return False

    def value(self, rec, i):
        """The expected value: None, str, Decimal, date text or bytes."""
        f = self.fields[i]
        t = f["type"]
        raw = rec[f["off"]:f["off"] + f["len"]]
        if self.vfp and f["flags"] & 0x02 and self.null_flag(rec, i, "null"):
            return None
        if t == "C":
            s = raw.rstrip(b" \0")
            return self.text(s) if s else None
        if t in "NF":
            s = raw.strip(b" \0").decode("latin-1")
            if s == "" or set(s) <= {"*"} or s in (".", "-", "+", "-."):
                return None
            if "," in s and "." not in s:
                s = s.replace(",", ".")
            if not re.match(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$", s):
                raise Unreadable("invalid number %r" % s)
            return D(s)
        if t == "D":
            s = raw.decode("latin-1")
            if s.strip(" 0\0") == "":
                return None
            s8 = s[:8]
            if not (s8.isdigit() and s[8:].strip(" \0") == ""):
                raise Unreadable("invalid date %r" % s)
            try:
                return datetime.date(int(s8[:4]), int(s8[4:6]), int(s8[6:8])).isoformat()
            except ValueError:
                raise Unreadable("invalid date %r" % s)
        if t == "L":
            c = chr(raw[0])
            return D(1) if c in "TtYy" else D(0) if c in "FfNn" else None
        if t == "I" and self.vfp:
            return D(struct.unpack("<i", raw)[0])
        if t == "I" and self.db7:
            v = struct.unpack(">I", raw)[0]
            return D(0) if raw == b"\0" * 4 else D(v - 0x80000000)
        if t == "+" and self.db7:
            return D(struct.unpack(">I", raw)[0] & 0x7FFFFFFF)
        if t == "Y":
            return D(struct.unpack("<q", raw)[0]) / D(10000)
        if t == "B" and self.vfp:
            return D(repr(struct.unpack("<d", raw)[0]))
        if t == "O" and self.db7:
            p = struct.unpack(">Q", raw)[0]
            if p == 0:
                return D(0)
            p = (~p & 0xFFFFFFFFFFFFFFFF) if not p >> 63 else p & 0x7FFFFFFFFFFFFFFF
            return D(repr(struct.unpack(">d", struct.pack(">Q", p))[0]))
        if t == "T" and self.vfp:
            day, ms = struct.unpack("<ii", raw)
            if day == 0 and ms == 0:
                return None
            base = datetime.datetime(1, 1, 1) + datetime.timedelta(days=day - 1721426)
            secs = round(ms / 1000)
            return (base + datetime.timedelta(seconds=secs)).strftime("%Y-%m-%d %H:%M:%S")
        if t in "MGBW" or (t == "M"):
            return self.memo_value(raw, f)
        if t == "V" and self.vfp:
            n = raw[-1] if self.null_flag(rec, i, "len") else len(raw)
            s = raw[:n].rstrip(b" ")
            return s.decode("cp1252") if s else None
        if t == "Q" and self.vfp:
            n = raw[-1] if self.null_flag(rec, i, "len") else len(raw)
            return bytes(raw[:n]) if n else None
        raise Unchecked("type %s" % t)

    def memo_value(self, raw, f):
        if self.vfp or (self.version & 0x7F) == 0x75 or self.flags & 0x02 and len(raw) == 4:
            block = struct.unpack("<i", raw)[0] if len(raw) == 4 else int(raw.strip(b" \0") or b"0")
            if block < 1:
                return None
            if self.memo is None:
                return None
            size = struct.unpack(">H", self.memo[6:8])[0]
            start = block * size
            rtype, length = struct.unpack(">II", self.memo[start:start + 8])
            data = self.memo[start + 8:start + 8 + length]
            binary = f["type"] in "GBW" or f["flags"] & 0x04 or rtype != 1
            if binary:
                return bytes(data) if data else None
            return self.text(data) if data else None
        s = raw.strip(b" \0")
        if not s:
            return None
        block = int(s)
        if block < 1 or self.memo is None:
            return None
        if self.db7 or self.version in (0x8B, 0x8C, 0x7B) or self.memo[16:20] == b"\x00\x00\x02\x01":
            size = struct.unpack("<H", self.memo[20:22])[0] if self.memo[16:20] == b"\x00\x00\x02\x01" else 512
            start = block * size
            if self.memo[start:start + 4] == b"\xff\xff\x08\x00":
                length = struct.unpack("<I", self.memo[start + 4:start + 8])[0]
                data = self.memo[start + 8:start + length]
                if f["type"] != "M":
                    return bytes(data) if data else None
                return self.text(data) if data else None
            raise Unchecked("dBase IV memo block without its header")
        start = block * 512
        end = self.memo.find(b"\x1a", start)
        data = self.memo[start:end if end >= 0 else len(self.memo)]
        if end < 0:
            data = data.rstrip(b"\0")
        if data[:6] == b"\x89PNG\r\n" or any(1 <= c <= 8 or (14 <= c < 32 and c not in (26, 27)) for c in data):
            raise Unreadable("binary data in a dBase III memo")
        if len(self.memo) < start + 1:
            raise Unreadable("memo block beyond the end of the file")
        return self.text(data) if data else None


def same(expected, got):
    if expected is None or got is None:
        return expected is None and got is None
    if isinstance(expected, D):
        try:
            return D(str(got)) == expected
        except decimal.InvalidOperation:
            return False
    if isinstance(expected, bytes):
        return bytes(got) == expected
    if isinstance(got, datetime.datetime):
        text = got.strftime("%Y-%m-%d %H:%M:%S")
        return text == expected or (len(expected) == 10 and text == expected + " 00:00:00")
    return str(got) == expected


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, shared = os.path.abspath(sys.argv[1]), os.environ.get("BM_SHARED_DIR") or sys.argv[2]
    report_file = sys.argv[3] if len(sys.argv) > 3 else None
    files = os.path.join(shared, "dbf-samples", "files")
    if not os.path.isdir(files):
        skip("the shared sample folder %s is absent" % files)
    try:
        import oracledb
    except ImportError:
        skip("python3-oracledb is not installed")
    work = tempfile.mkdtemp(prefix="bm-allsamples-")
    server = subprocess.Popen(["/usr/bin/python3", SERVER, "--port", "0", "--data", os.path.join(work, "oradata"),
                               "--user", "scott/tiger"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline().strip()
    if not line.startswith("LISTENING "):
        server.kill()
        skip("the Oracle test server did not start")
    host, port = line.split()[1].rsplit(":", 1)
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["HOME"] = work
    env["LANG"] = "C.UTF-8"
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    con = oracledb.connect(user="scott", password="tiger", dsn="%s:%s/ORCLPDB1" % (host, port))
    oracledb.defaults.fetch_lobs = False
    oracledb.defaults.fetch_decimals = True
    failures, notes = [], []
    counts = {"tables": 0, "values": 0, "unchecked": 0, "refused rows": 0, "refused tables": 0}
    folders = {}
    only = os.environ.get("BM_SAMPLES_ONLY", "")
    for root, _, names in os.walk(files):
        if only and only not in root:
            continue
        for n in sorted(names):
            if n.lower().endswith(".dbf"):
                folders.setdefault(root, []).append(n)
    try:
        for fno, (folder, names) in enumerate(sorted(folders.items())):
            sessions = []
            plan = []  # (dest, file name, log file)
            for tno, name in enumerate(names):
                stem = os.path.splitext(name)[0]
                sessions.append(("A", [stem], ["A%d_%d" % (fno, tno)]))
                plan.append(("A%d_%d" % (fno, tno), name, "a%d.log" % tno))
            sessions.append(("B", [os.path.splitext(n)[0] for n in names], ["B%d_%d" % (fno, k) for k in range(len(names))]))
            for k, n in enumerate(names):
                plan.append(("B%d_%d" % (fno, k), n, "b.log"))
            run_dir = os.path.join(work, "run%d" % fno)
            os.makedirs(run_dir)
            for kind, stems, dests in sessions:
                tag = "b" if kind == "B" else "a%d" % names.index(next(n for n in names if os.path.splitext(n)[0] == stems[0]))
                lines = ["[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                         "SourceStoreType=", "SourceSchema=", "ShowViews=0", "SelectedItems=" + ",".join(listed(s) for s in stems),
                         "Columns=", "MapColumns=0", "SourceTable=", "SelectedFields=", "DestSchema=SCOTT",
                         "LoadType=Append", "TableMaps=" + "|".join("-1;%s;%s" % (s, d) for s, d in zip(stems, dests)),
                         "FieldsMaps=", "ErrorsToAllow=1000000", "LogFile=",
                         "[SourceDB]", "Database=" + folder, "DBFFormat=dfAuto",
                         "[TargetDB]", "Username=scott", "Password=tiger", "Server=" + host, "Port=" + port,
                         "Database=ORCLPDB1"]
                with open(os.path.join(run_dir, tag + ".ula"), "w", newline="") as fh:
                    fh.write("\r\n".join(lines) + "\r\n")
            # Table by table: one program run per session (its own log);
            # folder by folder: one run with every table.
            for tag in ["a%d" % k for k in range(len(names))] + ["b"]:
                subprocess.run([program, "session=" + os.path.join(run_dir, tag + ".ula"), "logfile=" + tag + ".log"],
                               cwd=run_dir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            for dest, name, logname in plan:
                counts["tables"] += 1
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, files)
                logtext = open(os.path.join(run_dir, logname), encoding="utf-8", errors="replace").read() \
                    if os.path.exists(os.path.join(run_dir, logname)) else ""
                whole_log = logtext
                if logname == "b.log":
                    # The folder's log: the lines before "From Table: <stem>"
                    # (after the previous table's) belong to this table.
                    stem_here = os.path.splitext(name)[0]
                    start = 0
                    for m in re.finditer(r"From Table: (.*?)\r?\n", logtext):
                        if m.group(1).strip() == stem_here:
                            logtext = logtext[start:m.start()]
                            break
                        start = m.end()
                    else:
                        logtext = ""
                try:
                    table = Table(path)
                    # Column names as the engine gives them: an empty name is
                    # Field_<position>, a repeated one gets _2, _3, ...
                    colnames, taken = [], set()
                    for i, f in enumerate(table.fields):
                        col = table.text(f["name"]) if f["name"] else "Field_%d" % i
                        if col.upper() in taken:
                            n = 2
                            while ("%s_%d" % (col, n)).upper() in taken:
                                n += 1
                            col = "%s_%d" % (col, n)
                        taken.add(col.upper())
                        colnames.append(col)
                    # ... and as the created table names them.
                    created = set()
                    colnames = [created_column(c, i, created) for i, c in enumerate(colnames)]
                    wanted = [i for i, f in enumerate(table.fields)
                              if f["type"] != "0" and not (table.vfp and f["flags"] & 0x01)]
                    expected = []
                    for rowno, rec in table.records():
                        row = {}
                        bad = None
                        for i in wanted:
                            try:
                                row[colnames[i].upper()] = table.value(rec, i)
                            except Unreadable as e:
                                bad = str(e)
                                row[colnames[i].upper()] = None
                            except Exception as e:
                                row[colnames[i].upper()] = Unchecked(str(e))
                        expected.append((rowno, row, bad))
                except Exception as e:
                    table, expected = None, None
                    notes.append("%s: not read by this script (%s)" % (rel, e))
                cur = con.cursor()
                try:
                    cur.execute('select * from "%s"' % dest)
                    gotnames = [d[0].upper() for d in cur.description]
                    got = [dict(zip(gotnames, r)) for r in cur.fetchall()]
                except oracledb.DatabaseError:
                    got = None
                stem = os.path.splitext(name)[0]
                if got is None:
                    # The table was refused as a whole: the log must name it and say why.
                    counts["refused tables"] += 1
                    if name in KNOWN_UNNAMED:
                        notes.append("%s -> %s: KNOWN, not mended yet: %s" % (rel, dest, KNOWN_UNNAMED[name]))
                    elif stem not in whole_log and name not in whole_log and dest not in whole_log:
                        failures.append("%s -> %s: no table and no word of it in %s" % (rel, dest, logname))
                    else:
                        notes.append("%s -> %s: refused, see %s" % (rel, dest, logname))
                    continue
                if name in KNOWN_UNNAMED:
                    failures.append("%s -> %s: converts now; remove it from KNOWN_UNNAMED" % (rel, dest))
                if expected is None:
                    notes.append("%s -> %s: %d rows arrived, unchecked" % (rel, dest, len(got)))
                    continue
                refused = {int(m) for m in re.findall(r"Error, at:? +Row (\d+)", logtext)}
                chunks = re.split(r"(?=\w+ \w+ Error, at:? +Row \d+)", logtext)
                reasons = []
                for chunk in chunks:
                    m = re.match(r"\w+ \w+ Error, at:? +Row (\d+)\r?\n([^\r\n]*)", chunk)
                    if m:
                        ora = re.search(r"ORA-\d{5}[^\r\n]*", chunk)
                        reasons.append((m.group(1), ora.group(0) if ora else m.group(2)))
                for k, (row_no, why) in enumerate(reasons):
                    if k == 3:
                        notes.append("%s -> %s: ... %d rows refused in all" % (rel, dest, len(refused)))
                        break
                    notes.append("%s -> %s: row %s refused: %s" % (rel, dest, row_no, why[:200]))
                counts["refused rows"] += len(refused)
                want = [(n, r, bad) for n, r, bad in expected if n not in refused]
                for n, r, bad in expected:
                    if bad and n not in refused:
                        failures.append("%s -> %s: row %d holds %s but was not refused" % (rel, dest, n, bad))
                if len(want) != len(got):
                    failures.append("%s -> %s: %d rows expected (%d live, %d refused in the log), %d arrived" %
                                    (rel, dest, len(want), len(expected), len(refused), len(got)))
                    continue
                for (n, r, _), g in zip(want, got):
                    missing = [k for k in r if k not in g]
                    if missing:
                        failures.append("%s -> %s: columns %s did not arrive" % (rel, dest, ", ".join(missing)))
                        break
                    for k, e in r.items():
                        if isinstance(e, Unchecked):
                            counts["unchecked"] += 1
                            continue
                        counts["values"] += 1
                        if not same(e, g[k]):
                            failures.append("%s -> %s: row %d column %s: expected %r, got %r" %
                                            (rel, dest, n, k, e, g[k]))
    finally:
        con.close()
        server.terminate()
        server.wait(timeout=30)
    report = ["%s: %s" % (k, v) for k, v in counts.items()] + ["", "NOTES"] + notes + ["", "FAILURES"] + failures
    text = "\n".join(report) + "\n"
    if report_file:
        with open(report_file, "w") as fh:
            fh.write(text)
    print(text[:20000])
    if os.environ.get("BM_SAMPLES_KEEP"):
        print("work folder kept: " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
