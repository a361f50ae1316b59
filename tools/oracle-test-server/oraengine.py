"""SQL side of the Oracle test server: translates the Oracle dialect into
SQLite, keeps an Oracle-style data dictionary, enforces Oracle's value rules
and reports failures with Oracle's error numbers and texts.

Layout on disk: <data>/catalog.db holds the dictionary (tables, columns,
indexes, constraints); <data>/<SCHEMA>.db holds one schema's tables. Each
session opens its own SQLite connection with every schema attached under its
own name, the session user's schema first so unqualified names resolve there.
Invariants: '' is NULL; NUMBER values are kept exactly (int, float only when
it round-trips, otherwise '#'-prefixed decimal text); dates and timestamps are
canonical texts (see oracodec); DDL commits before and after it runs.
"""

import datetime
import decimal
import functools
import os
import re
import sqlite3
import threading

import oracodec as codec
import oraformat

D = decimal.Decimal
_tls = threading.local()
# NUMBER has up to 40 significant digits; every thread's arithmetic must keep them
decimal.DefaultContext.prec = 60
decimal.getcontext().prec = 60

ERRORS = {
    1: "unique constraint (%s) violated",
    54: "resource busy and acquire with NOWAIT specified or timeout expired",
    900: "invalid SQL statement",
    902: "invalid datatype",
    904: "%s: invalid identifier",
    907: "missing right parenthesis",
    917: "missing comma",
    923: "FROM keyword not found where expected",
    933: "SQL command not properly ended",
    942: "table or view does not exist",
    955: "name is already used by an existing object",
    957: "duplicate column name",
    1400: "cannot insert NULL into (%s)",
    1407: "cannot update (%s) to NULL",
    1408: "such column list already indexed",
    1418: "specified index does not exist",
    1438: "value larger than specified precision allowed for this column",
    1452: "cannot CREATE UNIQUE INDEX; duplicate keys found",
    1428: "argument '%s' is out of range",
    1704: "string literal too long",
    1722: "invalid number",
    1747: "invalid user.table.column, table.column, or column specification",
    1476: "divisor is equal to zero",
    2290: "check constraint (%s) violated",
    6550: "line 1, column 7:\nPLS-00201: identifier must be declared",
    12899: "value too large for column %s (actual: %d, maximum: %d)",
    22835: "Buffer too small for CLOB to CHAR or BLOB to RAW conversion (actual: %d, maximum: %d)",
}


class OraError(Exception):
    def __init__(self, code, *args, message=None):
        self.code = code
        if message is None:
            message = ERRORS.get(code, "error")
            if args:
                message = message % args
        self.message = message
        self.row_count = 0
        super().__init__(self.text())

    def text(self):
        return "ORA-%05d: %s" % (self.code, self.message)


class LongBindText(str):
    """A text that arrived as a LONG bind (buffer size beyond the largest
    VARCHAR2): Oracle stores it in LONG and LOB columns only, a VARCHAR2
    column it does not fit refuses it with ORA-01461. Values reach the column
    rules through SQLite, which keeps only the text, so the texts of the LONG
    binds of the statement being run are kept per thread (_LONG_BINDS)."""


_LONG_BINDS = threading.local()


class TypedDate(str):
    """A date or timestamp bind value (canonical text) with its Oracle type."""

    def __new__(cls, text, kind):
        obj = super().__new__(cls, text)
        obj.kind = kind
        return obj


# --- value helpers -----------------------------------------------------------

CANON_RE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{1,9})?( [+-]\d\d:\d\d)?$")


def as_text(v):
    if v is None:
        return None
    if isinstance(v, str):
        if v.startswith("#") and _looks_number(v[1:]):
            return codec.number_text(D(v[1:]))
        return v
    if isinstance(v, bytes):
        return v.hex().upper()
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int, float, D)):
        return codec.number_text(number_value(v))
    return str(v)


def _looks_number(s):
    try:
        D(s)
        return True
    except decimal.InvalidOperation:
        return False


def number_value(v):
    """Exact value of a stored or bound number; raises ORA-01722."""
    if v is None:
        return None
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, int):
        return v
    if isinstance(v, float):
        return D(repr(v)) if v != int(v) or abs(v) > 1e15 else int(v)
    if isinstance(v, D):
        return v
    if isinstance(v, bytes):
        raise OraError(1722)
    s = str(v).strip()
    if s.startswith("#"):
        s = s[1:]
    try:
        if not re.match(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$", s):
            raise decimal.InvalidOperation
        return codec.normalize_number(D(s))
    except decimal.InvalidOperation:
        raise OraError(1722)


def as_number(v):
    n = number_value(v)
    return n


def store_number(n):
    """How a number is kept in SQLite without losing digits."""
    if n is None:
        return None
    if isinstance(n, int):
        if -(2 ** 63) <= n < 2 ** 63:
            return n
        return "#" + str(n)
    d = D(n)
    if d == d.to_integral_value() and abs(d) < 2 ** 63:
        return int(d)
    f = float(d)
    if D(repr(f)) == d.normalize():
        return f
    return "#" + format(d.normalize(), "f")


def as_bytes(v):
    if v is None:
        return None
    if isinstance(v, bytes):
        return v
    if isinstance(v, str):
        try:
            return bytes.fromhex(v)
        except ValueError:
            return v.encode("utf-8")
    return str(v).encode()


def as_date_text(v, fmt=None):
    if v is None:
        return None
    if isinstance(v, str) and CANON_RE.match(v):
        return v
    return oraformat.parse_datetime(str(v), fmt or "DD-MON-RR")


# --- tokenizer -----------------------------------------------------------------

TOKEN_RE = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>--[^\n]*|/\*.*?\*/)
  | (?P<qstr>[nN]?[qQ]'(?P<qd>.).*?(?P=qd)')
  | (?P<str>[nN]?'(?:[^']|'')*')
  | (?P<qid>"[^"]*")
  | (?P<bind>:(?:\d+|[A-Za-z_][A-Za-z0-9_$#]*|"[^"]*"))
  | (?P<num>(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)
  | (?P<word>[A-Za-z_][A-Za-z0-9_$#]*)
  | (?P<op>\|\||<=|>=|<>|!=|\^=|:=|=>|[-+*/%(),.;=<>@\[\]!])
""", re.X | re.S)


class Tok:
    __slots__ = ("kind", "text", "start", "end")

    def __init__(self, kind, text, start=-1, end=-1):
        self.kind = kind
        self.text = text
        self.start = start
        self.end = end

    def up(self):
        return self.text.upper() if self.kind == "word" else self.text

    def __repr__(self):
        return "%s:%s" % (self.kind, self.text)


def tokenize(sql):
    out = []
    pos = 0
    while pos < len(sql):
        m = TOKEN_RE.match(sql, pos)
        if not m:
            raise OraError(911, message="invalid character")
        pos = m.end()
        kind = m.lastgroup
        if kind == "qd":
            kind = "qstr"
        if kind in ("ws", "comment"):
            continue
        text = m.group(kind)
        if kind == "qstr":
            body = text[text.index("'") + 2:-2]
            text = "'" + body.replace("'", "''") + "'"
            kind = "str"
        elif kind == "str" and text[0] in "nN":
            text = text[1:]
        out.append(Tok(kind, text, m.start(), m.end()))
    return out


def ident_name(tok):
    """Oracle's name for an identifier token: unquoted upper-cased, quoted exact."""
    if tok.kind == "qid":
        return tok.text[1:-1]
    return tok.text.upper()


def q(name):
    return '"' + name.replace('"', '""') + '"'


def enc(name):
    """SQLite folds ASCII case in names; lower-case letters are marked so that
    "Id" and ID stay different tables and columns, as in Oracle."""
    return re.sub(r"[a-z~]", lambda m: "~" + m.group(0), name)


def dec(name):
    return re.sub(r"~([a-z~])", r"\1", name)


def qs(name):
    # backquotes: SQLite would take an unknown "name" for a string literal,
    # and brackets cannot hold a "]"
    return "`" + enc(name).replace("`", "``") + "`"


def sqlstr(text):
    return "'" + text.replace("'", "''") + "'"


# --- column types ------------------------------------------------------------------

class ColType:
    """An Oracle column type as the dictionary reports it."""

    def __init__(self, data_type, length=None, precision=None, scale=None, char_used=None):
        self.data_type = data_type
        self.length = length
        self.precision = precision
        self.scale = scale
        self.char_used = char_used

    @property
    def family(self):
        t = self.data_type
        if t in ("VARCHAR2", "NVARCHAR2", "CHAR", "NCHAR"):
            return "char"
        if t in ("NUMBER", "FLOAT"):
            return "number"
        if t == "DATE":
            return "date"
        if t.startswith("TIMESTAMP"):
            return "tstz" if "TIME ZONE" in t else "ts"
        if t in ("CLOB", "NCLOB", "LONG"):
            return "clob"
        if t in ("BLOB", "RAW", "LONG RAW"):
            return "blob"
        if t in ("BINARY_DOUBLE", "BINARY_FLOAT"):
            return "double"
        return "char"

    def sqlite_type(self):
        return {"char": "TEXT", "number": "NUMERIC", "date": "TEXT", "ts": "TEXT", "tstz": "TEXT",
                "clob": "TEXT", "blob": "BLOB", "double": "REAL"}[self.family]

    def data_length(self):
        f = self.family
        t = self.data_type
        if f == "char":
            n = self.length or 1
            if self.char_used == "C" and t in ("VARCHAR2", "CHAR"):
                return min(n * 4, 32767 if n * 4 > 4000 else 4000)
            if t in ("NVARCHAR2", "NCHAR"):
                return n * 2
            return n
        if f == "number":
            return 22
        if f == "date":
            return 7
        if f == "ts":
            return 11
        if f == "tstz":
            return 13
        if t in ("CLOB", "NCLOB", "BLOB"):
            return 4000
        if t == "RAW":
            return self.length or 1
        if t in ("LONG", "LONG RAW"):
            return 0
        if t == "BINARY_DOUBLE":
            return 8
        if t == "BINARY_FLOAT":
            return 4
        return 0

    def encoded(self):
        return "|".join(str(x if x is not None else "") for x in
                        (self.data_type, self.length, self.precision, self.scale, self.char_used))

    @staticmethod
    def from_code(text):
        t, ln, p, s, cu = text.split("|")
        return ColType(t, int(ln) if ln else None, int(p) if p else None,
                       int(s) if s != "" else None, cu or None)


def parse_type(toks, i):
    """Parses an Oracle type at toks[i]; returns (ColType, next index)."""
    def word(k):
        return toks[k].up() if k < len(toks) else ""

    t = word(i)
    i += 1
    if t in ("DOUBLE",) and word(i) == "PRECISION":
        return ColType("FLOAT", precision=126), i + 1
    if t == "LONG" and word(i) == "RAW":
        return ColType("LONG RAW"), i + 1
    if t in ("CHARACTER",) and word(i) == "VARYING":
        t, i = "VARCHAR2", i + 1
    args = []
    unit = None
    if i < len(toks) and toks[i].text == "(":
        i += 1
        while toks[i].text != ")":
            if toks[i].kind == "num" or (toks[i].text == "*"):
                args.append(int(toks[i].text) if toks[i].kind == "num" else None)
            elif toks[i].text == "-" and toks[i + 1].kind == "num":
                args.append(-int(toks[i + 1].text))
                i += 1
            elif toks[i].up() in ("BYTE", "CHAR"):
                unit = toks[i].up()[0]
            i += 1
        i += 1
    if t in ("VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR"):
        if t == "VARCHAR":
            t = "VARCHAR2"
        if not args and t in ("VARCHAR2", "NVARCHAR2"):
            raise OraError(906, message="missing left parenthesis")
        n = args[0] if args else 1
        limit = 32767 if t in ("VARCHAR2",) else 16383
        if n > limit or n < 1:
            raise OraError(910, message="specified length too long for its datatype")
        cu = "C" if t in ("NVARCHAR2", "NCHAR") else (unit or "B")
        return ColType(t, n, None, None, cu), i
    if t in ("NUMBER", "NUMERIC", "DECIMAL", "DEC"):
        p = args[0] if args else None
        s = args[1] if len(args) > 1 else (0 if p is not None or t != "NUMBER" else None)
        if t != "NUMBER" and p is None:
            p = 38
        if p is not None and not 1 <= p <= 38:
            raise OraError(1727, message="numeric precision specifier is out of range (1 to 38)")
        return ColType("NUMBER", None, p, s), i
    if t in ("INTEGER", "INT", "SMALLINT"):
        return ColType("NUMBER", None, None, 0), i
    if t == "FLOAT":
        return ColType("FLOAT", None, args[0] if args else 126, None), i
    if t == "REAL":
        return ColType("FLOAT", None, 63, None), i
    if t == "DATE":
        return ColType("DATE"), i
    if t == "TIMESTAMP":
        fsp = args[0] if args else 6
        if word(i) == "WITH" and word(i + 1) == "TIME" and word(i + 2) == "ZONE":
            return ColType("TIMESTAMP(%d) WITH TIME ZONE" % fsp, None, None, fsp), i + 3
        if word(i) == "WITH" and word(i + 1) == "LOCAL":
            return ColType("TIMESTAMP(%d) WITH LOCAL TIME ZONE" % fsp, None, None, fsp), i + 4
        return ColType("TIMESTAMP(%d)" % fsp, None, None, fsp), i
    if t in ("CLOB", "NCLOB", "BLOB", "LONG", "BINARY_DOUBLE", "BINARY_FLOAT"):
        return ColType(t), i
    if t == "RAW":
        return ColType("RAW", args[0] if args else 2000), i
    raise OraError(902)


# --- dictionary views ------------------------------------------------------------

V = lambda n=128: ("VARCHAR2", n)  # noqa: E731
N = ("NUMBER",)
L = ("LONG",)

VIEW_COLUMNS = {
    "DUAL": {"DUMMY": V(1)},
    "ALL_USERS": {"USERNAME": V(), "USER_ID": N, "CREATED": ("DATE",)},
    "ALL_TABLES": {"OWNER": V(), "TABLE_NAME": V(), "TABLESPACE_NAME": V(30), "NUM_ROWS": N,
                   "TEMPORARY": V(1), "STATUS": V(8)},
    "USER_TABLES": {"TABLE_NAME": V(), "TABLESPACE_NAME": V(30), "NUM_ROWS": N, "TEMPORARY": V(1),
                    "STATUS": V(8)},
    "ALL_VIEWS": {"OWNER": V(), "VIEW_NAME": V(), "TEXT_LENGTH": N, "TEXT": L},
    "USER_VIEWS": {"VIEW_NAME": V(), "TEXT_LENGTH": N, "TEXT": L},
    "ALL_OBJECTS": {"OWNER": V(), "OBJECT_NAME": V(), "OBJECT_TYPE": V(23), "STATUS": V(7)},
    "USER_OBJECTS": {"OBJECT_NAME": V(), "OBJECT_TYPE": V(23), "STATUS": V(7)},
    "ALL_TAB_COLUMNS": {"OWNER": V(), "TABLE_NAME": V(), "COLUMN_NAME": V(), "DATA_TYPE": V(),
                        "DATA_LENGTH": N, "DATA_PRECISION": N, "DATA_SCALE": N, "NULLABLE": V(1),
                        "COLUMN_ID": N, "DATA_DEFAULT": L, "CHAR_LENGTH": N, "CHAR_USED": V(1)},
    "USER_TAB_COLUMNS": {"TABLE_NAME": V(), "COLUMN_NAME": V(), "DATA_TYPE": V(),
                         "DATA_LENGTH": N, "DATA_PRECISION": N, "DATA_SCALE": N, "NULLABLE": V(1),
                         "COLUMN_ID": N, "DATA_DEFAULT": L, "CHAR_LENGTH": N, "CHAR_USED": V(1)},
    "ALL_INDEXES": {"OWNER": V(), "INDEX_NAME": V(), "INDEX_TYPE": V(27), "TABLE_OWNER": V(),
                    "TABLE_NAME": V(), "TABLE_TYPE": V(11), "UNIQUENESS": V(9), "STATUS": V(8)},
    "USER_INDEXES": {"INDEX_NAME": V(), "INDEX_TYPE": V(27), "TABLE_OWNER": V(),
                     "TABLE_NAME": V(), "TABLE_TYPE": V(11), "UNIQUENESS": V(9), "STATUS": V(8)},
    "ALL_IND_COLUMNS": {"INDEX_OWNER": V(), "INDEX_NAME": V(), "TABLE_OWNER": V(), "TABLE_NAME": V(),
                        "COLUMN_NAME": V(4000), "COLUMN_POSITION": N, "DESCEND": V(4)},
    "USER_IND_COLUMNS": {"INDEX_NAME": V(), "TABLE_NAME": V(), "COLUMN_NAME": V(4000),
                         "COLUMN_POSITION": N, "DESCEND": V(4)},
    "ALL_CONSTRAINTS": {"OWNER": V(), "CONSTRAINT_NAME": V(), "CONSTRAINT_TYPE": V(1),
                        "TABLE_NAME": V(), "SEARCH_CONDITION": L, "R_OWNER": V(),
                        "R_CONSTRAINT_NAME": V(), "STATUS": V(8), "INDEX_OWNER": V(), "INDEX_NAME": V()},
    "USER_CONSTRAINTS": {"OWNER": V(), "CONSTRAINT_NAME": V(), "CONSTRAINT_TYPE": V(1),
                         "TABLE_NAME": V(), "SEARCH_CONDITION": L, "R_OWNER": V(),
                         "R_CONSTRAINT_NAME": V(), "STATUS": V(8), "INDEX_OWNER": V(), "INDEX_NAME": V()},
    "ALL_CONS_COLUMNS": {"OWNER": V(), "CONSTRAINT_NAME": V(), "TABLE_NAME": V(),
                         "COLUMN_NAME": V(4000), "POSITION": N},
    "USER_CONS_COLUMNS": {"OWNER": V(), "CONSTRAINT_NAME": V(), "TABLE_NAME": V(),
                          "COLUMN_NAME": V(4000), "POSITION": N},
    "ALL_SYNONYMS": {"OWNER": V(), "SYNONYM_NAME": V(), "TABLE_OWNER": V(), "TABLE_NAME": V()},
    "V$VERSION": {"BANNER": V(80), "BANNER_FULL": V(160), "CON_ID": N},
    "USER_USERS": {"USERNAME": V(), "USER_ID": N, "ACCOUNT_STATUS": V(32), "DEFAULT_TABLESPACE": V(30),
                   "CREATED": ("DATE",)},
    "ALL_SEQUENCES": {"SEQUENCE_OWNER": V(), "SEQUENCE_NAME": V(), "INCREMENT_BY": N, "LAST_NUMBER": N},
    "USER_SEQUENCES": {"SEQUENCE_NAME": V(), "INCREMENT_BY": N, "LAST_NUMBER": N},
    "ALL_TAB_COMMENTS": {"OWNER": V(), "TABLE_NAME": V(), "TABLE_TYPE": V(11), "COMMENTS": V(4000)},
    "ALL_COL_COMMENTS": {"OWNER": V(), "TABLE_NAME": V(), "COLUMN_NAME": V(), "COMMENTS": V(4000)},
    "NLS_SESSION_PARAMETERS": {"PARAMETER": V(30), "VALUE": V(64)},
    "NLS_DATABASE_PARAMETERS": {"PARAMETER": V(30), "VALUE": V(64)},
}

for _name in [n for n in VIEW_COLUMNS if n.startswith("ALL_")]:
    VIEW_COLUMNS["DBA_" + _name[4:]] = VIEW_COLUMNS[_name]
VIEW_COLUMNS["ALL_TAB_COLS"] = VIEW_COLUMNS["ALL_TAB_COLUMNS"]
VIEW_COLUMNS["USER_TAB_COLS"] = VIEW_COLUMNS["USER_TAB_COLUMNS"]

BANNER = "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production"
BANNER_FULL = BANNER + "\nVersion 19.3.0.0.0"

NLS = [("NLS_LANGUAGE", "AMERICAN"), ("NLS_TERRITORY", "AMERICA"), ("NLS_CHARACTERSET", "AL32UTF8"),
       ("NLS_NCHAR_CHARACTERSET", "AL16UTF16"), ("NLS_DATE_FORMAT", "DD-MON-RR"),
       ("NLS_TIMESTAMP_FORMAT", "DD-MON-RR HH.MI.SSXFF AM"),
       ("NLS_TIMESTAMP_TZ_FORMAT", "DD-MON-RR HH.MI.SSXFF AM TZR"),
       ("NLS_NUMERIC_CHARACTERS", ".,"), ("NLS_LENGTH_SEMANTICS", "BYTE")]


def view_sql(user):
    u = sqlstr(user)
    cat = "ORACAT."
    views = {
        "DUAL": "SELECT 'X' AS DUMMY",
        "ALL_USERS": "SELECT USERNAME, USER_ID, CREATED FROM %sUSERS" % cat,
        "ALL_TABLES": "SELECT OWNER, TABLE_NAME, 'USERS' AS TABLESPACE_NAME, NULL AS NUM_ROWS, "
                      "'N' AS TEMPORARY, 'VALID' AS STATUS FROM %sTABS WHERE KIND='TABLE'" % cat,
        "ALL_VIEWS": "SELECT OWNER, TABLE_NAME AS VIEW_NAME, LENGTH(VIEW_TEXT) AS TEXT_LENGTH, "
                     "VIEW_TEXT AS TEXT FROM %sTABS WHERE KIND='VIEW'" % cat,
        "ALL_OBJECTS": "SELECT OWNER, TABLE_NAME AS OBJECT_NAME, KIND AS OBJECT_TYPE, 'VALID' AS STATUS "
                       "FROM %sTABS UNION ALL SELECT OWNER, INDEX_NAME, 'INDEX', 'VALID' FROM %sINDEXES"
                       % (cat, cat),
        "ALL_TAB_COLUMNS": "SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                           "DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT, CHAR_LENGTH, CHAR_USED "
                           "FROM %sCOLS" % cat,
        "ALL_INDEXES": "SELECT OWNER, INDEX_NAME, 'NORMAL' AS INDEX_TYPE, TABLE_OWNER, TABLE_NAME, "
                       "'TABLE' AS TABLE_TYPE, UNIQUENESS, 'VALID' AS STATUS FROM %sINDEXES" % cat,
        "ALL_IND_COLUMNS": "SELECT INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, "
                           "COLUMN_POSITION, DESCEND FROM %sIND_COLUMNS" % cat,
        "ALL_CONSTRAINTS": "SELECT OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, "
                           "NULL AS R_OWNER, NULL AS R_CONSTRAINT_NAME, 'ENABLED' AS STATUS, "
                           "INDEX_OWNER, INDEX_NAME FROM %sCONSTRAINTS" % cat,
        "ALL_CONS_COLUMNS": "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION "
                            "FROM %sCONS_COLUMNS" % cat,
        "ALL_SYNONYMS": "SELECT NULL AS OWNER, NULL AS SYNONYM_NAME, NULL AS TABLE_OWNER, "
                        "NULL AS TABLE_NAME WHERE 0",
        "V$VERSION": "SELECT %s AS BANNER, %s AS BANNER_FULL, 0 AS CON_ID" % (sqlstr(BANNER), sqlstr(BANNER_FULL)),
        "NLS_SESSION_PARAMETERS": " UNION ALL ".join("SELECT %s AS PARAMETER, %s AS VALUE" % (sqlstr(a), sqlstr(b))
                                                     for a, b in NLS),
    }
    views["NLS_DATABASE_PARAMETERS"] = views["NLS_SESSION_PARAMETERS"]
    views["USER_USERS"] = ("SELECT USERNAME, USER_ID, 'OPEN' AS ACCOUNT_STATUS, 'USERS' AS DEFAULT_TABLESPACE, CREATED "
                           "FROM ORACAT.USERS WHERE USERNAME=%s" % u)
    views["ALL_SEQUENCES"] = ("SELECT OWNER AS SEQUENCE_OWNER, NAME AS SEQUENCE_NAME, INCREMENT AS INCREMENT_BY, "
                              "VALUE AS LAST_NUMBER FROM ORACAT.SEQUENCES")
    views["USER_SEQUENCES"] = ("SELECT SEQUENCE_NAME, INCREMENT_BY, LAST_NUMBER FROM ALL_SEQUENCES "
                               "WHERE SEQUENCE_OWNER=%s" % u)
    views["ALL_TAB_COMMENTS"] = ("SELECT OWNER, TABLE_NAME, KIND AS TABLE_TYPE, NULL AS COMMENTS FROM ORACAT.TABS")
    views["ALL_COL_COMMENTS"] = ("SELECT OWNER, TABLE_NAME, COLUMN_NAME, NULL AS COMMENTS FROM ORACAT.COLS")
    # the DBA_ views of a test server show the same as the ALL_ views
    for name in list(views):
        if name.startswith("ALL_"):
            views["DBA_" + name[4:]] = "SELECT * FROM %s" % name
    views["ALL_TAB_COLS"] = "SELECT * FROM ALL_TAB_COLUMNS"
    views["USER_TAB_COLS"] = "SELECT * FROM USER_TAB_COLUMNS"
    views["USER_TABLES"] = "SELECT TABLE_NAME, TABLESPACE_NAME, NUM_ROWS, TEMPORARY, STATUS FROM ALL_TABLES WHERE OWNER=%s" % u
    views["USER_VIEWS"] = "SELECT VIEW_NAME, TEXT_LENGTH, TEXT FROM ALL_VIEWS WHERE OWNER=%s" % u
    views["USER_OBJECTS"] = "SELECT OBJECT_NAME, OBJECT_TYPE, STATUS FROM ALL_OBJECTS WHERE OWNER=%s" % u
    views["USER_TAB_COLUMNS"] = ("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
                                 "DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT, CHAR_LENGTH, CHAR_USED "
                                 "FROM ALL_TAB_COLUMNS WHERE OWNER=%s" % u)
    views["USER_INDEXES"] = ("SELECT INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, TABLE_TYPE, UNIQUENESS, "
                             "STATUS FROM ALL_INDEXES WHERE OWNER=%s" % u)
    views["USER_IND_COLUMNS"] = ("SELECT INDEX_NAME, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION, DESCEND "
                                 "FROM ALL_IND_COLUMNS WHERE INDEX_OWNER=%s" % u)
    views["USER_CONSTRAINTS"] = "SELECT * FROM ALL_CONSTRAINTS WHERE OWNER=%s" % u
    views["USER_CONS_COLUMNS"] = "SELECT * FROM ALL_CONS_COLUMNS WHERE OWNER=%s" % u
    return views


CATALOG_DDL = [
    "CREATE TABLE IF NOT EXISTS USERS (USERNAME TEXT PRIMARY KEY, USER_ID INTEGER, CREATED TEXT)",
    "CREATE TABLE IF NOT EXISTS TABS (OWNER TEXT, TABLE_NAME TEXT, KIND TEXT, VIEW_TEXT TEXT, "
    "PRIMARY KEY (OWNER, TABLE_NAME))",
    "CREATE TABLE IF NOT EXISTS COLS (OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, COLUMN_ID INTEGER, "
    "DATA_TYPE TEXT, DATA_LENGTH INTEGER, DATA_PRECISION INTEGER, DATA_SCALE INTEGER, NULLABLE TEXT, "
    "DATA_DEFAULT TEXT, CHAR_LENGTH INTEGER, CHAR_USED TEXT, TYPECODE TEXT)",
    "CREATE TABLE IF NOT EXISTS INDEXES (OWNER TEXT, INDEX_NAME TEXT, TABLE_OWNER TEXT, TABLE_NAME TEXT, "
    "UNIQUENESS TEXT, PRIMARY KEY (OWNER, INDEX_NAME))",
    "CREATE TABLE IF NOT EXISTS IND_COLUMNS (INDEX_OWNER TEXT, INDEX_NAME TEXT, TABLE_OWNER TEXT, "
    "TABLE_NAME TEXT, COLUMN_NAME TEXT, COLUMN_POSITION INTEGER, DESCEND TEXT)",
    "CREATE TABLE IF NOT EXISTS CONSTRAINTS (OWNER TEXT, CONSTRAINT_NAME TEXT, CONSTRAINT_TYPE TEXT, "
    "TABLE_NAME TEXT, SEARCH_CONDITION TEXT, INDEX_OWNER TEXT, INDEX_NAME TEXT)",
    "CREATE TABLE IF NOT EXISTS CONS_COLUMNS (OWNER TEXT, CONSTRAINT_NAME TEXT, TABLE_NAME TEXT, "
    "COLUMN_NAME TEXT, POSITION INTEGER)",
    "CREATE TABLE IF NOT EXISTS SEQ (NAME TEXT PRIMARY KEY, VALUE INTEGER)",
    "CREATE TABLE IF NOT EXISTS SEQUENCES (OWNER TEXT, NAME TEXT, VALUE INTEGER, INCREMENT INTEGER, "
    "PRIMARY KEY (OWNER, NAME))",
]


class Database:
    def __init__(self, folder, users):
        self.folder = os.path.abspath(folder)
        self.users = [u.upper() for u in users]
        self.ddl_lock = threading.Lock()
        con = sqlite3.connect(os.path.join(self.folder, "catalog.db"), isolation_level=None)
        con.execute("PRAGMA journal_mode=WAL")
        for stmt in CATALOG_DDL:
            con.execute(stmt)
        now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")
        for k, u in enumerate(self.users):
            con.execute("INSERT OR IGNORE INTO USERS VALUES (?,?,?)", (u, 100 + k, now))
            sc = sqlite3.connect(self.schema_file(u), isolation_level=None)
            sc.execute("PRAGMA journal_mode=WAL")
            sc.close()
        con.execute("INSERT OR IGNORE INTO SEQ VALUES ('SYS_C', 10000)")
        con.close()

    def schema_file(self, user):
        safe = re.sub(r"[^A-Za-z0-9_$#]", "_", user)
        return os.path.join(self.folder, safe + ".db")

    def open_session(self, user):
        return Session(self, user)


# --- statements -------------------------------------------------------------------

class Column:
    def __init__(self, name, ctype, nullable=True):
        self.name = name
        self.ctype = ctype
        self.nullable = nullable
        f = ctype.family
        t = ctype.data_type
        self.precision = 0
        self.scale = 0
        self.chars = 0
        if f == "char":
            self.wire_type = 96 if t in ("CHAR", "NCHAR") else 1
            self.size = ctype.data_length()
            self.chars = ctype.length or self.size
        elif f == "number":
            self.wire_type = 2
            self.size = 22
            if t == "FLOAT":
                self.precision, self.scale = ctype.precision or 126, -127
            elif ctype.precision is None:
                self.precision, self.scale = 0, -127 if ctype.scale is None else ctype.scale
            else:
                self.precision, self.scale = ctype.precision, ctype.scale or 0
        elif f == "date":
            self.wire_type, self.size = 12, 7
        elif f == "ts":
            self.wire_type, self.size = 180, 11
            self.scale = ctype.scale if ctype.scale is not None else 6
        elif f == "tstz":
            self.wire_type, self.size = 181, 13
            self.scale = ctype.scale if ctype.scale is not None else 6
        elif t == "LONG":
            self.wire_type, self.size = 8, 0
        elif t == "LONG RAW":
            self.wire_type, self.size = 24, 0
        elif t in ("CLOB", "NCLOB"):
            self.wire_type, self.size = 112, 4000
        elif t == "BLOB":
            self.wire_type, self.size = 113, 4000
        elif t == "RAW":
            self.wire_type, self.size = 23, ctype.length or 2000
        elif f == "double":
            self.wire_type, self.size = 101, 8
        else:
            self.wire_type, self.size = 1, 4000


class Statement:
    def __init__(self, sql, kind):
        self.sql = sql
        self.kind = kind
        self.is_query = kind == "query"
        self.sqlite = None
        self.parts = None


KEYWORDS = {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "BY", "ORDER", "GROUP", "HAVING",
            "UNION", "ALL", "DISTINCT", "CASE", "WHEN", "THEN", "ELSE", "END", "IN", "IS", "LIKE", "BETWEEN",
            "INTO", "VALUES", "SET", "UPDATE", "INSERT", "DELETE", "MERGE", "USING", "JOIN", "LEFT", "RIGHT",
            "INNER", "OUTER", "EXISTS", "WITH", "MINUS", "INTERSECT", "ESCAPE", "PRIOR", "CONNECT", "START"}
ARITH = {"+", "-", "*", "/"}


def _operand_end(toks, i):
    """End index of a simple operand (literal, bind, name, call, group) at i, or None."""
    n = len(toks)
    if i >= n:
        return None
    t = toks[i]
    if t.text == "(" and t.kind == "op":
        return matching_paren(toks, i) + 1
    if t.kind in ("str", "num", "bind"):
        return i + 1
    if t.kind in ("word", "qid"):
        if t.kind == "word" and t.text.upper() in KEYWORDS:
            return None
        if i + 1 < n and toks[i + 1].text == "(":
            return matching_paren(toks, i + 1) + 1
        e = i + 1
        while e + 1 < n and toks[e].text == "." and toks[e + 1].kind in ("word", "qid"):
            e += 2
        return e
    return None


def _rewrite_operand(op):
    """An operand with the concatenations inside its parentheses rewritten."""
    k = next((j for j, t in enumerate(op) if t.text == "("), -1)
    if k < 0:
        return list(op)
    e = matching_paren(op, k)
    return op[:k + 1] + concat_rewrite(op[k + 1:e]) + op[e:]


def concat_rewrite(toks):
    """Oracle's || skips NULLs: chains of simple operands become ORA_CONCAT(...)."""
    if not any(t.text == "||" for t in toks):
        return toks
    out = []
    i = 0
    n = len(toks)
    while i < n:
        e = _operand_end(toks, i)
        if e is None:
            out.append(toks[i])
            i += 1
            continue
        chain = [toks[i:e]]
        end = e
        while end < n and toks[end].text == "||":
            e2 = _operand_end(toks, end + 1)
            if e2 is None:
                break
            chain.append(toks[end + 1:e2])
            end = e2
        before = toks[i - 1].text if i > 0 else ""
        after = toks[end].text if end < n else ""
        if len(chain) > 1 and before not in ARITH and after not in ARITH and after != "||":
            out.append(Tok("word", "ORA_CONCAT"))
            out.append(Tok("op", "("))
            for k, op in enumerate(chain):
                if k:
                    out.append(Tok("op", ","))
                out.extend(_rewrite_operand(op))
            out.append(Tok("op", ")"))
            i = end
        else:
            out.extend(_rewrite_operand(toks[i:e]))
            i = e
    return out


def arith_rewrite(toks):
    """Chains of simple operands joined by + - * / become ORA_ADD/ORA_SUB/
    ORA_MUL/ORA_DIV calls (with * and / binding tighter), so that dates take
    day arithmetic, numbers keep every digit and x/0 raises ORA-01476."""
    if not any(t.kind == "op" and t.text in ("+", "-", "*", "/") for t in toks):
        return toks
    out = []
    i = 0
    n = len(toks)
    while i < n:
        e = _operand_end(toks, i)
        if e is None:
            out.append(toks[i])
            i += 1
            continue
        chain = [toks[i:e]]
        ops = []
        end = e
        while end < n and toks[end].kind == "op" and toks[end].text in ("+", "-", "*", "/"):
            e2 = _operand_end(toks, end + 1)
            if e2 is None:
                break
            ops.append(toks[end].text)
            chain.append(toks[end + 1:e2])
            end = e2
        before = toks[i - 1].text if i > 0 else ""
        after = toks[end].text if end < n else ""
        if len(chain) > 1 and before not in ("*", "/", "+", "-", "||") and after not in ("*", "/", "||", "+", "-"):
            names = {"+": "ORA_ADD", "-": "ORA_SUB", "*": "ORA_MUL", "/": "ORA_DIV"}

            def call(op, a, b):
                return [Tok("word", names[op]), Tok("op", "(")] + a + [Tok("op", ",")] + b + [Tok("op", ")")]
            result, pending = None, None
            term = _arith_operand(chain[0])
            for op, operand in zip(ops, chain[1:]):
                x = _arith_operand(operand)
                if op in ("*", "/"):
                    term = call(op, term, x)
                else:
                    result = term if result is None else call(pending, result, term)
                    pending, term = op, x
            out.extend(term if result is None else call(pending, result, term))
            i = end
        else:
            out.extend(_arith_operand(toks[i:e]))
            i = e
    return out


def _arith_operand(op):
    k = next((j for j, t in enumerate(op) if t.text == "("), -1)
    if k < 0:
        return list(op)
    e = matching_paren(op, k)
    return op[:k + 1] + arith_rewrite(op[k + 1:e]) + op[e:]


def split_top(toks, sep=","):
    parts, cur, depth = [], [], 0
    for t in toks:
        if t.text == "(":
            depth += 1
        elif t.text == ")":
            depth -= 1
        if depth == 0 and t.text == sep and t.kind == "op":
            parts.append(cur)
            cur = []
        else:
            cur.append(t)
    parts.append(cur)
    return parts


def find_word(toks, word, start=0, depth0=True):
    depth = 0
    for k in range(start, len(toks)):
        t = toks[k]
        if t.text == "(":
            depth += 1
        elif t.text == ")":
            depth -= 1
        elif (depth == 0 or not depth0) and t.kind == "word" and t.text.upper() == word:
            return k
    return -1


def matching_paren(toks, k):
    depth = 0
    for j in range(k, len(toks)):
        if toks[j].text == "(":
            depth += 1
        elif toks[j].text == ")":
            depth -= 1
            if depth == 0:
                return j
    raise OraError(907)


FUNC_RENAMES = {"SYSDATE": "SYSDATE()", "SYSTIMESTAMP": "SYSTIMESTAMP()", "CURRENT_DATE": "SYSDATE()",
                "CURRENT_TIMESTAMP": "SYSTIMESTAMP()", "LOCALTIMESTAMP": "SYSTIMESTAMP()",
                "DBTIMEZONE": "DBTIMEZONE()", "SESSIONTIMEZONE": "SESSIONTIMEZONE()", "USER": "ORA_USER()",
                "ROWNUM": "ROW_NUMBER() OVER ()"}
DICT_SCHEMAS = {"SYS", "PUBLIC", "SYSTEM"}


class Session:
    def __init__(self, db, user):
        self.db = db
        self.user = user
        self.schema = user
        self.time_zone = "+00:00"
        self.con = sqlite3.connect(":memory:", isolation_level=None, check_same_thread=False, timeout=10)
        self.con.execute("ATTACH DATABASE ? AS ORACAT", (os.path.join(db.folder, "catalog.db"),))
        order = [user] + [u for u in db.users if u != user]
        for u in order:
            self.con.execute("ATTACH DATABASE ? AS %s" % q(u), (db.schema_file(u),))
        self.con.execute("PRAGMA busy_timeout=10000")
        self.register_functions()
        for name, sql in view_sql(user).items():
            self.con.execute("CREATE TEMP VIEW %s AS %s" % (q(name), sql))
        self.in_tx = False
        self.seq_con = None
        self.currval = {}

    def close(self):
        try:
            if self.in_tx:
                self.con.execute("ROLLBACK")
        except sqlite3.Error:
            pass
        self.con.close()
        if self.seq_con is not None:
            self.seq_con.close()

    def set_schema(self, schema):
        schema = schema.strip('"') if schema.startswith('"') else schema.upper()
        if schema not in self.db.users:
            raise OraError(1435, message="user does not exist")
        self.schema = schema
        if not self.in_tx:
            # unqualified names resolve in attach order: current schema first
            for u in self.db.users:
                self.con.execute("DETACH DATABASE %s" % q(u))
            for u in [schema] + [u for u in self.db.users if u != schema]:
                self.con.execute("ATTACH DATABASE ? AS %s" % q(u), (self.db.schema_file(u),))

    def alter_session(self, toks):
        k = find_word(toks, "CURRENT_SCHEMA")
        if k > 0 and k + 2 < len(toks) and toks[k + 1].text == "=":
            t = toks[k + 2]
            self.set_schema('"%s"' % t.text[1:-1] if t.kind == "qid" else t.text)
        k = find_word(toks, "TIME_ZONE")
        if k > 0 and k + 2 < len(toks) and toks[k + 2].kind == "str":
            self.time_zone = toks[k + 2].text[1:-1]

    def in_transaction(self):
        return self.in_tx

    # --- transactions --------------------------------------------------------

    def begin(self):
        if not self.in_tx:
            self.con.execute("BEGIN")
            self.in_tx = True

    def commit(self):
        if self.in_tx:
            try:
                self.con.execute("COMMIT")
            except sqlite3.Error as e:
                raise self.map_error(e)
            self.in_tx = False

    def rollback(self):
        if self.in_tx:
            try:
                self.con.execute("ROLLBACK")
            except sqlite3.Error:
                pass
            self.in_tx = False

    # --- functions ---------------------------------------------------------------

    def register_functions(self):
        c = self.con

        def guard(fn):
            def wrapped(*args):
                try:
                    return fn(*args)
                except OraError as e:
                    _tls.error = e
                    raise
                except oraformat.FormatError as e:
                    _tls.error = OraError(e.code, message=e.message)
                    raise
            return wrapped

        def reg(name, n, fn):
            c.create_function(name, n, guard(fn))

        reg("SYSDATE", 0, lambda: datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S"))
        reg("SYSTIMESTAMP", 0, lambda: codec.canonical(*_now_parts(), tz=oraformat.local_offset_minutes()))
        reg("DBTIMEZONE", 0, lambda: "+00:00")
        reg("SESSIONTIMEZONE", 0, lambda: self.time_zone)
        reg("ORA_USER", 0, lambda: self.user)
        reg("SYS_CONTEXT", 2, self.sys_context)
        reg("SYS_CONTEXT", 3, lambda a, b, n: self.sys_context(a, b))
        reg("TO_DATE", 1, lambda t: _to_dt(t, None, "DATE"))
        reg("TO_DATE", 2, lambda t, f: _to_dt(t, f, "DATE"))
        reg("TO_DATE", 3, lambda t, f, n: _to_dt(t, f, "DATE"))
        reg("TO_TIMESTAMP", 1, lambda t: _to_dt(t, None, "TIMESTAMP"))
        reg("TO_TIMESTAMP", 2, lambda t, f: _to_dt(t, f, "TIMESTAMP"))
        reg("TO_TIMESTAMP_TZ", 1, lambda t: _to_dt(t, None, "TIMESTAMP WITH TIME ZONE"))
        reg("TO_TIMESTAMP_TZ", 2, lambda t, f: _to_dt(t, f, "TIMESTAMP WITH TIME ZONE"))
        reg("TO_CHAR", 1, lambda v: _to_char(v, None))
        reg("TO_CHAR", 2, _to_char)
        reg("TO_CHAR", 3, lambda v, f, n: _to_char(v, f))
        reg("TO_NUMBER", 1, lambda v: store_number(number_value(v)))
        reg("TO_NUMBER", 2, lambda v, f: store_number(number_value(str(v).replace(",", "") if v is not None else None)))
        reg("TO_CLOB", 1, lambda v: v)
        reg("TO_BLOB", 1, lambda v: v)
        reg("NVL", 2, lambda a, b: b if a is None else a)
        reg("NVL2", 3, lambda a, b, c2: c2 if a is None else b)
        reg("DECODE", -1, _decode)
        reg("TRUNC", 1, _trunc)
        reg("TRUNC", 2, _trunc)
        reg("MOD", 2, lambda a, b: None if a is None or b is None else store_number(
            number_value(a) if number_value(b) == 0 else number_value(a) - number_value(b) * int(D(number_value(a)) / D(number_value(b)))))
        reg("CEIL", 1, lambda a: None if a is None else store_number(int(D(number_value(a)).to_integral_value(decimal.ROUND_CEILING))))
        reg("FLOOR", 1, lambda a: None if a is None else store_number(int(D(number_value(a)).to_integral_value(decimal.ROUND_FLOOR))))
        reg("LPAD", 2, lambda s, n: _pad(s, n, " ", True))
        reg("LPAD", 3, lambda s, n, p: _pad(s, n, p, True))
        reg("RPAD", 2, lambda s, n: _pad(s, n, " ", False))
        reg("RPAD", 3, lambda s, n, p: _pad(s, n, p, False))
        reg("CONCAT", 2, lambda a, b: (as_text(a) or "") + (as_text(b) or "") or None)
        reg("LENGTHB", 1, lambda s: None if s is None else len(as_text(s).encode()))
        reg("ADD_MONTHS", 2, _add_months)
        reg("LAST_DAY", 1, _last_day)
        reg("NUMTODSINTERVAL", 2, lambda n, u: None)
        reg("ORA_CV", 2, _convert_value)
        reg("ORA_SEQ", 3, self.sequence)
        reg("ORA_ADD", 2, lambda a, b: _add(a, b, 1))
        reg("ORA_SUB", 2, lambda a, b: _add(a, b, -1))
        reg("ORA_MUL", 2, lambda a, b: None if a is None or b is None else
            store_number(codec.normalize_number(D(number_value(a)) * D(number_value(b)))))
        reg("ORA_DIV", 2, _div)
        reg("ORA_CONCAT", -1, lambda *a: "".join(as_text(x) for x in a if x is not None) or None)
        reg("GREATEST", -1, lambda *a: None if any(x is None for x in a) else max(a))
        reg("LEAST", -1, lambda *a: None if any(x is None for x in a) else min(a))
        reg("SYS_GUID", 0, lambda: os.urandom(16))
        reg("REPLACE", 2, lambda s_, x: None if s_ is None else (s_ if not x else s_.replace(x, "")))
        reg("CHR", 1, _chr)
        reg("INSTR", 3, lambda s_, x, p: _instr(s_, x, p, 1))
        reg("INSTR", 4, _instr)
        reg("ORA_CVU", 2, lambda code, v: _convert_value(code, v, update=True))
        reg("ORA_NUMSORT", 1, lambda v: v)
        reg("EMPTY_CLOB", 0, lambda: None)
        reg("EMPTY_BLOB", 0, lambda: None)
        reg("HEXTORAW", 1, lambda v: None if v is None else bytes.fromhex(v))
        reg("RAWTOHEX", 1, lambda v: None if v is None else as_bytes(v).hex().upper())
        reg("INITCAP", 1, lambda s: None if s is None else re.sub(r"[A-Za-z0-9]+", lambda m: m.group(0).capitalize(), s))
        reg("ROUND", 1, lambda v: _round(v, 0))
        reg("ROUND", 2, _round)

    def sys_context(self, ns, name):
        if ns is None or name is None:
            return None
        ns, name = ns.upper(), name.upper()
        if ns != "USERENV":
            return None
        values = {"CURRENT_SCHEMA": self.schema, "SESSION_USER": self.user, "CURRENT_USER": self.user,
                  "DB_NAME": "ORCL", "INSTANCE_NAME": "ORCL", "SERVER_HOST": "localhost",
                  "LANGUAGE": "AMERICAN_AMERICA.AL32UTF8", "NLS_DATE_FORMAT": "DD-MON-RR",
                  "SERVICE_NAME": "ORCLPDB1", "CON_NAME": "ORCLPDB1", "DB_UNIQUE_NAME": "ORCL"}
        return values.get(name)

    # --- dictionary access -------------------------------------------------------

    def table_columns(self, owner, table):
        rows = self.con.execute(
            "SELECT COLUMN_NAME, TYPECODE, NULLABLE, DATA_DEFAULT FROM ORACAT.COLS WHERE OWNER=? AND TABLE_NAME=? "
            "ORDER BY COLUMN_ID", (owner, table)).fetchall()
        return [(r[0], ColType.from_code(r[1]), r[2] == "Y", r[3]) for r in rows]

    def resolve_table(self, owner, name):
        """(owner, name, kind) of a table reference, or None."""
        if owner is None or owner in DICT_SCHEMAS:
            if name in VIEW_COLUMNS and (owner is None or owner in DICT_SCHEMAS):
                return (None, name, "DICT")
        owners = [owner] if owner else [self.schema]
        for o in owners:
            r = self.con.execute("SELECT KIND FROM ORACAT.TABS WHERE OWNER=? AND TABLE_NAME=?",
                                 (o, name)).fetchone()
            if r:
                return (o, name, r[0])
        return None

    # --- preparation -------------------------------------------------------------

    def prepare(self, sql):
        text = sql.strip().rstrip(";").strip()
        toks = tokenize(text)
        if not toks:
            raise OraError(900)
        first = toks[0].up()
        if first in ("SELECT", "WITH") or first == "(":
            st = Statement(text, "query")
        elif first in ("INSERT", "UPDATE", "DELETE", "MERGE"):
            st = Statement(text, "dml")
        elif first == "ALTER" and len(toks) > 1 and toks[1].up() == "SESSION":
            st = Statement(text, "session")
        elif first in ("CREATE", "DROP", "TRUNCATE", "ALTER", "COMMENT", "GRANT", "REVOKE", "RENAME"):
            st = Statement(text, "ddl")
        elif first in ("COMMIT", "ROLLBACK", "SAVEPOINT", "SET"):
            st = Statement(text, "tx")
        elif first in ("BEGIN", "DECLARE", "CALL", "EXEC", "EXECUTE"):
            st = Statement(text, "plsql")
        else:
            raise OraError(900)
        if st.kind != "plsql":
            # SQL (not PL/SQL) takes text literals of at most 4000 bytes.
            for t in toks:
                if t.kind == "str" and len(t.text) > 1000 and len(t.text[1:-1].replace("''", "'").encode()) > 4000:
                    raise OraError(1704)
        st.toks = toks
        return st

    @staticmethod
    def source(text, toks):
        """The original text of a token run (as typed), or the tokens joined."""
        if toks and toks[0].start >= 0 and toks[-1].end >= 0 and text:
            return text[toks[0].start:toks[-1].end]
        return " ".join(t.text for t in toks)

    # --- translation -----------------------------------------------------------------

    def translate(self, toks):
        """Token list -> SQLite text; binds become ?N by order of appearance."""
        toks = arith_rewrite(concat_rewrite(toks))
        out = []
        self._bind_no = getattr(self, "_bind_no", 0)
        k = 0
        n = len(toks)
        while k < n:
            t = toks[k]
            if t.kind == "bind":
                self._bind_no += 1
                out.append("?%d" % self._bind_no)
            elif t.kind == "str":
                out.append("NULL" if t.text == "''" else t.text)
            elif t.kind == "qid":
                # schema qualifier of a dictionary view: drop
                if k + 2 < n and toks[k + 1].text == "." and ident_name(t) in DICT_SCHEMAS and \
                        ident_name(toks[k + 2]) in VIEW_COLUMNS:
                    k += 2
                    continue
                out.append(qs(ident_name(t)))
            elif t.kind in ("word", "qid") and self._sequence_ref(toks, k):
                owner, name, op, k = self._sequence_ref(toks, k)
                out.append("ORA_SEQ(%s, %s, %s)" % (sqlstr(owner), sqlstr(name), sqlstr(op)))
                continue
            elif t.kind == "word":
                u = t.text.upper()
                prev = toks[k - 1].text if k > 0 else ""
                nxt = toks[k + 1].text if k + 1 < n else ""
                if prev != "." and u in DICT_SCHEMAS and nxt == "." and k + 2 < n and \
                        ident_name(toks[k + 2]) in VIEW_COLUMNS:
                    k += 2
                    continue
                if prev != "." and nxt != "(" and u in FUNC_RENAMES and nxt != ".":
                    out.append(FUNC_RENAMES[u])
                elif u == "MINUS":
                    out.append("EXCEPT")
                else:
                    out.append(qs(u) if prev == "." or nxt == "." else u)
            elif t.kind == "num":
                # SQLite reads long literals as doubles; keep them exact
                stored = store_number(number_value(t.text)) if len(t.text) > 15 else None
                out.append(sqlstr(stored) if isinstance(stored, str) else t.text)
            else:
                out.append(t.text)
            k += 1
        return " ".join(out)

    def _sequence_ref(self, toks, k):
        """[owner.]name.NEXTVAL|CURRVAL at toks[k]: (owner, name, op, next index) or None."""
        n = len(toks)
        if k > 0 and toks[k - 1].text == ".":
            return None
        if k + 2 < n and toks[k + 1].text == "." and toks[k + 2].kind == "word" and \
                toks[k + 2].text.upper() in ("NEXTVAL", "CURRVAL"):
            return self.schema, ident_name(toks[k]), toks[k + 2].text.upper(), k + 3
        if k + 4 < n and toks[k + 1].text == "." and toks[k + 3].text == "." and toks[k + 4].kind == "word" and \
                toks[k + 4].text.upper() in ("NEXTVAL", "CURRVAL"):
            return ident_name(toks[k]), ident_name(toks[k + 2]), toks[k + 4].text.upper(), k + 5
        return None

    def sequence(self, owner, name, op):
        key = owner + "." + name
        if self.seq_con is None:
            self.seq_con = sqlite3.connect(os.path.join(self.db.folder, "catalog.db"), isolation_level=None,
                                           check_same_thread=False, timeout=10)
        con = self.seq_con
        if op == "CURRVAL":
            if key not in self.currval:
                raise OraError(8002, message="sequence %s.CURRVAL is not yet defined in this session" % name)
            return self.currval[key]
        con.execute("BEGIN IMMEDIATE")
        try:
            row = con.execute("SELECT VALUE, INCREMENT FROM SEQUENCES WHERE OWNER=? AND NAME=?", (owner, name)).fetchone()
            if row is None:
                raise OraError(2289, message="sequence does not exist")
            con.execute("UPDATE SEQUENCES SET VALUE = VALUE + INCREMENT WHERE OWNER=? AND NAME=?", (owner, name))
            con.execute("COMMIT")
        except BaseException:
            con.execute("ROLLBACK")
            raise
        self.currval[key] = row[0]
        return row[0]

    def rewrite_rownum(self, toks):
        """Turns 'ROWNUM <= n' conditions into LIMIT clauses."""
        toks = list(toks)
        while True:
            idx = None
            depth = 0
            for k, t in enumerate(toks):
                if t.kind == "word" and t.text.upper() == "ROWNUM" and k + 2 < len(toks) and \
                        toks[k + 1].text in ("<=", "<", "=") and toks[k + 2].kind in ("num", "bind"):
                    idx = k
                    break
            if idx is None:
                return toks
            op = toks[idx + 1].text
            val = toks[idx + 2]
            # depth of the condition and the end of its query block
            depth = 0
            for t in toks[:idx]:
                if t.text == "(":
                    depth += 1
                elif t.text == ")":
                    depth -= 1
            end = len(toks)
            d = depth
            for j in range(idx, len(toks)):
                if toks[j].text == "(":
                    d += 1
                elif toks[j].text == ")":
                    d -= 1
                    if d < depth:
                        end = j
                        break
            start, stop = idx, idx + 3
            if start > 0 and toks[start - 1].kind == "word" and toks[start - 1].text.upper() == "AND":
                start -= 1
            elif stop < len(toks) and toks[stop].kind == "word" and toks[stop].text.upper() == "AND":
                stop += 1
            if val.kind == "num":
                limit = int(val.text) - (1 if op == "<" else 0)
                if op == "=":
                    limit = 1 if int(val.text) == 1 else 0
                lim = [Tok("word", "LIMIT"), Tok("num", str(max(limit, 0)))]
            else:
                lim = [Tok("word", "LIMIT"), val] + ([Tok("op", "-"), Tok("num", "1")] if op == "<" else [])
            # the limit goes after ORDER BY of this block, so keep order: remove then append
            new = toks[:start] + toks[stop:end]
            # drop a dangling WHERE
            for j in range(len(new) - 1, -1, -1):
                if new[j].kind == "word" and new[j].text.upper() == "WHERE":
                    after = new[j + 1] if j + 1 < len(new) else None
                    if after is None or (after.kind == "word" and after.text.upper() in ("ORDER", "GROUP")) \
                            or after.text == ")":
                        new = new[:j] + new[j + 1:]
                    break
            toks = new + lim + toks[end:]

    # --- query --------------------------------------------------------------------------

    def query(self, st, binds):
        toks = st.toks
        k = find_word(toks, "FOR")
        if k > 0 and k + 1 < len(toks) and toks[k + 1].up() == "UPDATE":
            toks = toks[:k]
        toks = self.rewrite_rownum(toks)
        missing = []
        self.from_tables(toks, missing)
        if missing:
            # SQLite would find a table of another schema; Oracle does not
            raise OraError(942)
        self._bind_no = 0
        sql = self.translate(toks)
        params = self.bind_params(binds)
        try:
            cur = self.con.execute(sql, self.fit(sql, params))
            rows = cur.fetchall()
        except sqlite3.Error as e:
            raise self.map_error(e, sql)
        names = [dec(d[0]) for d in cur.description]
        cols = self.describe(toks, names, rows)
        return cols, [tuple(r) for r in rows]

    def bind_params(self, binds):
        return [self.bind_value(v) for v in binds]

    @staticmethod
    def fit(sql, params):
        """The leading bind values a statement text refers to (?N numbering)."""
        need = _bind_count(sql)
        if len(params) < need:
            params = list(params) + [None] * (need - len(params))
        return params[:need]

    @staticmethod
    def bind_value(v):
        if isinstance(v, TypedDate):
            return str(v)
        if isinstance(v, D):
            return store_number(v)
        if isinstance(v, int) and not -(2 ** 63) <= v < 2 ** 63:
            return "#" + str(v)
        if isinstance(v, list):
            return None
        return v

    def from_tables(self, toks, missing=None):
        """Tables named after FROM/JOIN at any depth: list of (alias, columns dict);
        names that resolve to nothing go to missing when it is given."""
        found = []
        ctes = {ident_name(toks[k]) for k in range(len(toks) - 2)
                if toks[k].kind in ("word", "qid") and toks[k + 1].up() == "AS" and toks[k + 2].text == "("}
        k = 0
        n = len(toks)
        while k < n:
            t = toks[k]
            if t.kind == "word" and t.text.upper() in ("FROM", "JOIN") or (t.text == "," and found and
                                                                            found[-1][2] == k - 1):
                j = k + 1
                while j < n:
                    if toks[j].kind in ("word", "qid") and (toks[j].kind == "qid" or toks[j].text.upper() not in (
                            "SELECT", "WHERE", "ON", "LEFT", "INNER", "JOIN")):
                        owner = None
                        name = ident_name(toks[j])
                        e = j + 1
                        if e + 1 < n and toks[e].text == ".":
                            owner, name = name, ident_name(toks[e + 1])
                            e += 2
                        alias = None
                        if e < n and toks[e].kind in ("word", "qid") and (toks[e].kind == "qid" or toks[e].text.upper() not in (
                                "WHERE", "ORDER", "GROUP", "UNION", "JOIN", "LEFT", "RIGHT", "INNER", "ON", "CONNECT",
                                "START", "HAVING", "MINUS", "INTERSECT", "FULL", "CROSS", "OUTER", "FETCH")):
                            alias = ident_name(toks[e])
                            e += 1
                        cols = self.columns_of(owner, name)
                        if cols is not None:
                            found.append((alias or name, cols, e - 1 if e < n and toks[e].text == "," else -1))
                        elif missing is not None and not (owner is None and name in ctes):
                            missing.append((owner, name))
                        if e < n and toks[e].text == ",":
                            j = e + 1
                            continue
                    break
            k += 1
        return [(a, c) for a, c, _ in found]

    def columns_of(self, owner, name):
        r = self.resolve_table(owner, name)
        if r is None:
            return None
        o, nm, kind = r
        if kind == "DICT":
            return {c: (ColType(*kind) if kind[0] != "NUMBER" else ColType("NUMBER"), True)
                    for c, kind in VIEW_COLUMNS[nm].items()}
        return {c: (ct, nullable) for c, ct, nullable, _d in self.table_columns(o, nm)}

    def describe(self, toks, names, rows):
        tables = self.from_tables(toks)
        # top-level select list of the first query block
        items = None
        sel = find_word(toks, "SELECT")
        frm = find_word(toks, "FROM", sel + 1) if sel >= 0 else -1
        if sel >= 0 and frm > sel:
            items = split_top(toks[sel + 1:frm])
            if items and items[0] and items[0][0].kind == "word" and items[0][0].text.upper() in ("DISTINCT", "ALL"):
                items[0] = items[0][1:]
            if any(len(it) == 1 and it[0].text == "*" or (len(it) >= 2 and it[-1].text == "*") for it in items):
                items = None
            elif len(items) != len(names):
                items = None
        cols = []
        for i, name in enumerate(names):
            ctype, nullable = None, True
            expr = items[i] if items else None
            if expr is not None:
                name = self.item_name(expr, name)
                # strip alias
                core = expr
                if len(core) >= 2 and core[-1].kind in ("word", "qid") and (
                        core[-2].kind == "word" and core[-2].text.upper() == "AS"):
                    core = core[:-2]
                elif len(core) >= 2 and core[-1].kind in ("word", "qid") and core[-2].text not in (".",) and \
                        core[-2].kind != "op" or (len(core) >= 2 and core[-1].kind in ("word", "qid") and core[-2].text == ")"):
                    core = core[:-1]
                ctype, nullable = self.expr_type(core, tables)
            if ctype is None:
                for _alias, tcols in tables:
                    if name.upper() in tcols or name in tcols:
                        ctype, nullable = tcols.get(name, tcols.get(name.upper()))
                        break
            if ctype is None:
                ctype = self.infer_type(rows, i)
            cols.append(Column(name, ctype, nullable))
        return cols

    @staticmethod
    def item_name(expr, fallback):
        """Oracle's column name for a select-list item."""
        if len(expr) >= 2 and expr[-1].kind in ("word", "qid") and expr[-2].text != "." and (
                expr[-2].kind in ("word", "qid", "num", "str") or expr[-2].text == ")"):
            return ident_name(expr[-1])
        if len(expr) == 1 and expr[0].kind in ("word", "qid"):
            return ident_name(expr[0])
        if len(expr) == 3 and expr[1].text == "." and expr[2].kind in ("word", "qid"):
            return ident_name(expr[2])
        if expr and all(t.kind in ("word", "qid", "num", "str", "op", "bind") for t in expr):
            text = "".join(t.text.upper() if t.kind == "word" else t.text for t in expr)
            return text[:128]
        return fallback

    def expr_type(self, core, tables):
        if not core:
            return None, True
        if len(core) == 1 or (len(core) == 3 and core[1].text == "."):
            t = core[-1]
            if t.kind in ("word", "qid"):
                name = ident_name(t)
                alias = ident_name(core[0]) if len(core) == 3 else None
                for a, tcols in tables:
                    if (alias is None or a == alias) and name in tcols:
                        return tcols[name]
                if name in ("SYSDATE", "CURRENT_DATE"):
                    return ColType("DATE"), True
                if name in ("SYSTIMESTAMP", "CURRENT_TIMESTAMP"):
                    return ColType("TIMESTAMP(6) WITH TIME ZONE", scale=6), True
                if name == "ROWNUM":
                    return ColType("NUMBER"), False
            if t.kind == "num":
                return ColType("NUMBER"), False
            if t.kind == "str":
                return ColType("CHAR", max(len(t.text) - 2, 1), char_used="B"), False
        head = core[0]
        if head.kind == "word" and len(core) > 1 and core[1].text == "(" and matching_paren(core, 1) == len(core) - 1:
            f = head.text.upper()
            if f in ("TO_DATE", "TRUNC", "ADD_MONTHS", "LAST_DAY") and f != "TRUNC" or \
                    (f == "TRUNC" and self._arg_is_date(core, tables)):
                return ColType("DATE"), True
            if f == "TO_TIMESTAMP":
                return ColType("TIMESTAMP(9)", scale=9), True
            if f == "TO_TIMESTAMP_TZ":
                return ColType("TIMESTAMP(9) WITH TIME ZONE", scale=9), True
            if f in ("COUNT", "SUM", "AVG", "LENGTH", "LENGTHB", "INSTR", "TO_NUMBER", "ROUND", "TRUNC", "ABS",
                     "MOD", "CEIL", "FLOOR", "SIGN", "ROW_NUMBER", "RANK", "DENSE_RANK"):
                return ColType("NUMBER"), f != "COUNT"
            if f in ("TO_CHAR", "SUBSTR", "UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "REPLACE", "LPAD", "RPAD",
                     "SYS_CONTEXT", "CONCAT", "INITCAP", "RAWTOHEX"):
                return ColType("VARCHAR2", 4000, char_used="B"), True
            if f in ("MAX", "MIN", "NVL", "COALESCE"):
                inner = core[2:matching_paren(core, 1)]
                first = split_top(inner)[0]
                return self.expr_type(first, tables)
        return None, True

    def _arg_is_date(self, core, tables):
        inner = core[2:matching_paren(core, 1)]
        first = split_top(inner)[0]
        ct, _ = self.expr_type(first, tables)
        return ct is not None and ct.family in ("date", "ts", "tstz")

    @staticmethod
    def infer_type(rows, i):
        kind = None
        maxlen = 1
        for r in rows:
            v = r[i]
            if v is None:
                continue
            if isinstance(v, bytes):
                kind = "raw"
                maxlen = max(maxlen, len(v))
            elif isinstance(v, (int, float)) or (isinstance(v, str) and v.startswith("#") and _looks_number(v[1:])):
                kind = kind or "num"
            elif isinstance(v, str) and CANON_RE.match(v) and kind in (None, "date", "ts", "tstz"):
                kind = "tstz" if len(v) > 30 else ("ts" if len(v) > 19 else (kind or "date"))
            else:
                kind = "str"
                maxlen = max(maxlen, len(v.encode()))
        if kind == "num":
            return ColType("NUMBER")
        if kind == "date":
            return ColType("DATE")
        if kind == "ts":
            return ColType("TIMESTAMP(9)", scale=9)
        if kind == "tstz":
            return ColType("TIMESTAMP(9) WITH TIME ZONE", scale=9)
        if kind == "raw":
            return ColType("RAW", min(maxlen, 32767))
        return ColType("VARCHAR2", min(max(maxlen, 1), 32767) if maxlen > 4000 else 4000, char_used="B")

    # --- DML ----------------------------------------------------------------------------

    def dml(self, st, rows, batch_errors):
        _LONG_BINDS.texts = {v for row in rows for v in row if isinstance(v, LongBindText)}
        if st.kind == "tx":
            w = st.toks[0].up()
            if w == "COMMIT":
                self.commit()
            elif w == "ROLLBACK":
                self.rollback()
            return [0], []
        if st.kind == "session":
            self.alter_session(st.toks)
            return [0], []
        if st.kind == "ddl":
            self.commit()
            with self.db.ddl_lock:
                self.ddl(st)
            return [0], []
        if st.kind == "plsql":
            raise OraError(6550)
        if st.parts is None:
            st.parts = self.plan_dml(st)
        counts = []
        errors = []
        self.begin()
        # a single SQLite statement is atomic by itself; MERGE runs two
        savepoint = st.parts[0] == "merge"
        for idx, binds in enumerate(rows):
            if savepoint:
                self.con.execute("SAVEPOINT ROWSP")
            try:
                n = self.run_dml_row(st, binds)
                if savepoint:
                    self.con.execute("RELEASE ROWSP")
                counts.append(n)
            except OraError as e:
                if savepoint:
                    self.con.execute("ROLLBACK TO ROWSP")
                    self.con.execute("RELEASE ROWSP")
                if not batch_errors:
                    e.row_count = sum(counts)
                    raise
                errors.append((idx, e))
                counts.append(0)
        return counts, errors

    def run_dml_row(self, st, binds):
        params = self.bind_params(binds)
        kind, parts = st.parts
        try:
            if kind == "merge":
                upd, ins = parts
                n = 0
                if upd is not None:
                    n = self.changes(upd, params)
                if n == 0 and ins is not None:
                    n = self.changes(ins, params)
                return n
            return self.changes(parts, params)
        except sqlite3.Error as e:
            raise self.map_error(e, str(parts))

    def changes(self, sql, params):
        before = self.con.total_changes
        self.con.execute(sql, self.fit(sql, params))
        return self.con.total_changes - before

    def target(self, toks, k):
        """Reads [schema.]table at toks[k]; returns (owner, name, next index)."""
        if k >= len(toks):
            raise OraError(903, message="invalid table name")
        owner = None
        name = ident_name(toks[k])
        k += 1
        if k + 1 < len(toks) and toks[k].text == ".":
            owner, name = name, ident_name(toks[k + 1])
            k += 2
        r = self.resolve_table(owner, name)
        if r is None or r[2] == "DICT":
            raise OraError(942)
        return r[0], r[1], k

    def plan_dml(self, st):
        toks = st.toks
        first = toks[0].up()
        self._bind_no = 0
        if first == "INSERT":
            return "plain", self.plan_insert(toks)
        if first == "UPDATE":
            return "plain", self.plan_update(toks)
        if first == "DELETE":
            k = 1
            if toks[k].up() == "FROM":
                k += 1
            owner, name, k2 = self.target(toks, k)
            return "plain", "DELETE FROM %s.%s %s" % (qs(owner), qs(name), self.translate(toks[k2:]))
        if first == "MERGE":
            return "merge", self.plan_merge(toks)
        raise OraError(900)

    def conv(self, owner, table, col, ct, nullable, expr_sql, update=False):
        code = "%s|%s|%s|%s|%s" % (ct.encoded(), owner, table, col, "Y" if nullable else "N")
        return "%s(%s, %s)" % ("ORA_CVU" if update else "ORA_CV", sqlstr(code), expr_sql)

    def plan_insert(self, toks):
        if toks[1].up() != "INTO":
            raise OraError(925, message="missing INTO keyword")
        owner, name, k = self.target(toks, 2)
        tcols = self.table_columns(owner, name)
        bycol = {c[0]: c for c in tcols}
        if k < len(toks) and toks[k].kind in ("word", "qid") and toks[k].up() not in ("VALUES", "SELECT", "WITH"):
            k += 1  # alias
        if k < len(toks) and toks[k].text == "(" and toks[k + 1].up() not in ("SELECT", "WITH"):
            e = matching_paren(toks, k)
            names = []
            for part in split_top(toks[k + 1:e]):
                nm = ident_name(part[-1])
                if nm not in bycol:
                    raise OraError(904, q(nm))
                names.append(nm)
            k = e + 1
        else:
            names = [c[0] for c in tcols]
        defaults = [c for c in tcols if c[0] not in names and (c[3] is not None or not c[2])]
        target = "%s.%s" % (qs(owner), qs(name))
        all_names = names + [c[0] for c in defaults]
        col_list = ", ".join(qs(n) for n in all_names)

        def default_sql(c):
            if c[3] is None:
                return self.conv(owner, name, c[0], c[1], c[2], "NULL")
            self_bn = self._bind_no
            dsql = self.translate(tokenize(c[3]))
            self._bind_no = self_bn
            return self.conv(owner, name, c[0], c[1], c[2], dsql)

        if toks[k].up() == "VALUES":
            if toks[k + 1].text != "(":
                raise OraError(906, message="missing left parenthesis")
            e = matching_paren(toks, k + 1)
            exprs = split_top(toks[k + 2:e])
            if len(exprs) != len(names):
                raise OraError(913 if len(exprs) > len(names) else 947,
                               message="too many values" if len(exprs) > len(names) else "not enough values")
            vals = []
            for nm, ex in zip(names, exprs):
                c = bycol[nm]
                vals.append(self.conv(owner, name, nm, c[1], c[2], self.translate(ex)))
            vals += [default_sql(c) for c in defaults]
            return "INSERT INTO %s (%s) VALUES (%s)" % (target, col_list, ", ".join(vals))
        # INSERT ... SELECT
        sub = self.translate(self.rewrite_rownum(toks[k:]))
        srcnames = ", ".join("C%d" % i for i in range(len(names)))
        vals = [self.conv(owner, name, nm, bycol[nm][1], bycol[nm][2], "C%d" % i) for i, nm in enumerate(names)]
        vals += [default_sql(c) for c in defaults]
        return "WITH ORA_SRC(%s) AS (%s) INSERT INTO %s (%s) SELECT %s FROM ORA_SRC" % (
            srcnames, sub, target, col_list, ", ".join(vals))

    def plan_set(self, owner, name, toks, alias):
        bycol = {c[0]: c for c in self.table_columns(owner, name)}
        sets = []
        for part in split_top(toks):
            eq = next((j for j, t in enumerate(part) if t.text == "="), -1)
            if eq < 0:
                raise OraError(927, message="missing equal sign")
            nm = ident_name(part[eq - 1])
            if nm not in bycol:
                raise OraError(904, q(nm))
            c = bycol[nm]
            sets.append("%s = %s" % (qs(nm), self.conv(owner, name, nm, c[1], c[2], self.translate(part[eq + 1:]),
                                                       update=True)))
        return ", ".join(sets)

    def plan_update(self, toks):
        owner, name, k = self.target(toks, 1)
        alias = None
        if toks[k].up() != "SET":
            alias = ident_name(toks[k])
            k += 1
        if toks[k].up() != "SET":
            raise OraError(971, message="missing SET keyword")
        w = find_word(toks, "WHERE", k + 1)
        set_toks = toks[k + 1:w if w >= 0 else len(toks)]
        sets = self.plan_set(owner, name, set_toks, alias)
        where = self.translate(toks[w:]) if w >= 0 else ""
        return "UPDATE %s.%s%s SET %s %s" % (qs(owner), qs(name), " AS " + qs(alias) if alias else "", sets, where)

    def plan_merge(self, toks):
        if toks[1].up() != "INTO":
            raise OraError(925, message="missing INTO keyword")
        owner, name, k = self.target(toks, 2)
        alias = None
        if toks[k].up() != "USING":
            alias = ident_name(toks[k])
            k += 1
        if toks[k].up() != "USING" or toks[k + 1].up() != "DUAL":
            raise OraError(900, message="invalid SQL statement (only MERGE ... USING dual is supported)")
        k += 2
        if toks[k].kind == "word" and toks[k].up() != "ON":
            k += 1
        if toks[k].up() != "ON" or toks[k + 1].text != "(":
            raise OraError(969, message="missing ON keyword")
        e = matching_paren(toks, k + 1)
        cond = toks[k + 2:e]
        k = e + 1
        upd_toks = ins_cols = ins_vals = None
        while k < len(toks):
            if toks[k].up() == "WHEN" and toks[k + 1].up() == "MATCHED":
                k += 3  # WHEN MATCHED THEN
                if toks[k].up() != "UPDATE" or toks[k + 1].up() != "SET":
                    raise OraError(900)
                s = k + 2
                w = k + 2
                while w < len(toks) and not (toks[w].up() == "WHEN" and w + 1 < len(toks) and
                                             toks[w + 1].up() in ("NOT", "MATCHED")):
                    w += 1
                upd_toks = toks[s:w]
                k = w
            elif toks[k].up() == "WHEN" and toks[k + 1].up() == "NOT":
                k += 4  # WHEN NOT MATCHED THEN
                if toks[k].up() != "INSERT":
                    raise OraError(900)
                k += 1
                if toks[k].text == "(":
                    e = matching_paren(toks, k)
                    ins_cols = toks[k + 1:e]
                    k = e + 1
                if toks[k].up() != "VALUES":
                    raise OraError(926, message="missing VALUES keyword")
                e = matching_paren(toks, k + 1)
                ins_vals = toks[k + 2:e]
                k = e + 1
            else:
                raise OraError(905, message="missing keyword")
        # binds are numbered by appearance: ON clause first, then UPDATE, then INSERT
        self._bind_no = 0
        cond_sql = self.translate(cond)
        upd = ins = None
        if upd_toks is not None:
            w = find_word(upd_toks, "WHERE")
            sets = self.plan_set(owner, name, upd_toks[:w] if w >= 0 else upd_toks, alias)
            extra = (" AND (" + self.translate(upd_toks[w + 1:]) + ")") if w >= 0 else ""
            upd = "UPDATE %s.%s%s SET %s WHERE (%s)%s" % (qs(owner), qs(name), " AS " + qs(alias) if alias else "",
                                                          sets, cond_sql, extra)
        if ins_vals is not None:
            fake = [Tok("word", "INSERT"), Tok("word", "INTO"), Tok("qid", q(owner)), Tok("op", "."),
                    Tok("qid", q(name))]
            if ins_cols is not None:
                cols = []
                for part in split_top(ins_cols):
                    cols.append(part[-1])
                    cols.append(Tok("op", ","))
                fake += [Tok("op", "(")] + cols[:-1] + [Tok("op", ")")]
            fake += [Tok("word", "VALUES"), Tok("op", "(")] + ins_vals + [Tok("op", ")")]
            ins = self.plan_insert(fake)
        return upd, ins

    # --- DDL --------------------------------------------------------------------------------

    def next_sys_name(self, cur):
        cur.execute("UPDATE ORACAT.SEQ SET VALUE = VALUE + 1 WHERE NAME='SYS_C'")
        v = cur.execute("SELECT VALUE FROM ORACAT.SEQ WHERE NAME='SYS_C'").fetchone()[0]
        return "SYS_C%07d" % v

    def ddl(self, st):
        toks = st.toks
        self._ddl_text = st.sql
        w0 = toks[0].up()
        w1 = toks[1].up() if len(toks) > 1 else ""
        if w0 == "CREATE" and w1 == "TABLE":
            return self.create_table(toks, 2)
        if w0 == "CREATE" and w1 == "GLOBAL":
            k = find_word(toks, "TABLE")
            return self.create_table(toks, k + 1)
        if w0 == "CREATE" and (w1 == "INDEX" or (w1 == "UNIQUE" and toks[2].up() == "INDEX") or w1 == "BITMAP"):
            return self.create_index(toks)
        if w0 == "CREATE" and (w1 == "VIEW" or (w1 == "OR" and toks[2].up() == "REPLACE")):
            return self.create_view(toks)
        if w0 == "CREATE" and w1 == "SEQUENCE":
            owner, name, k = self.qualified(toks, 2)
            start, inc = 1, 1
            for j in range(k, len(toks) - 1):
                w = toks[j].up()
                num = toks[j + 1] if toks[j + 1].kind == "num" else (toks[j + 2] if j + 2 < len(toks) and toks[j + 1].up() == "BY" or toks[j + 1].up() == "WITH" else None)
                if w == "START" and num is not None:
                    start = int(num.text)
                if w == "INCREMENT" and num is not None:
                    inc = int(num.text)
            if self.name_used(owner, name) or self.con.execute(
                    "SELECT 1 FROM ORACAT.SEQUENCES WHERE OWNER=? AND NAME=?", (owner, name)).fetchone():
                raise OraError(955)
            self.run_ddl([lambda cur: cur.execute("INSERT INTO ORACAT.SEQUENCES VALUES (?,?,?,?)", (owner, name, start, inc))])
            return
        if w0 == "DROP" and w1 == "SEQUENCE":
            owner, name, k = self.qualified(toks, 2)
            if not self.con.execute("SELECT 1 FROM ORACAT.SEQUENCES WHERE OWNER=? AND NAME=?", (owner, name)).fetchone():
                raise OraError(2289, message="sequence does not exist")
            self.run_ddl([lambda cur: cur.execute("DELETE FROM ORACAT.SEQUENCES WHERE OWNER=? AND NAME=?", (owner, name))])
            return
        if w0 == "DROP" and w1 == "TABLE":
            return self.drop_table(toks)
        if w0 == "DROP" and w1 == "INDEX":
            return self.drop_index(toks)
        if w0 == "DROP" and w1 == "VIEW":
            return self.drop_table(toks, view=True)
        if w0 == "TRUNCATE":
            owner, name, _k = self.target(toks, 2)
            self.run_ddl(["DELETE FROM %s.%s" % (qs(owner), qs(name))])
            return
        if w0 in ("COMMENT", "GRANT", "REVOKE"):
            return
        if w0 == "ALTER" and w1 == "TABLE":
            return self.alter_table(toks)
        raise OraError(900)

    def qualified(self, toks, k):
        owner = self.schema
        name = ident_name(toks[k])
        k += 1
        if k + 1 < len(toks) and toks[k].text == ".":
            owner, name = name, ident_name(toks[k + 1])
            k += 2
        if owner not in self.db.users:
            raise OraError(1918, message="user '%s' does not exist" % owner)
        return owner, name, k

    def name_used(self, owner, name):
        r = self.con.execute("SELECT 1 FROM ORACAT.TABS WHERE OWNER=? AND TABLE_NAME=? UNION ALL "
                             "SELECT 1 FROM ORACAT.INDEXES WHERE OWNER=? AND INDEX_NAME=?",
                             (owner, name, owner, name)).fetchone()
        return r is not None

    def run_ddl(self, statements):
        cur = self.con.cursor()
        cur.execute("BEGIN IMMEDIATE")
        try:
            for s in statements:
                if callable(s):
                    s(cur)
                else:
                    cur.execute(s)
            cur.execute("COMMIT")
        except sqlite3.Error as e:
            cur.execute("ROLLBACK")
            raise self.map_error(e)
        except OraError:
            cur.execute("ROLLBACK")
            raise

    def create_table(self, toks, k):
        owner, name, k = self.qualified(toks, k)
        if len(name) > 128:
            raise OraError(972, message="identifier is too long")
        if self.name_used(owner, name):
            raise OraError(955)
        if k >= len(toks) or toks[k].text != "(":
            if k < len(toks) and toks[k].up() == "AS":
                return self.create_table_as(owner, name, toks[k + 1:])
            raise OraError(906, message="missing left parenthesis")
        e = matching_paren(toks, k)
        cols = []
        cons = []  # (name, type, [cols])
        for part in split_top(toks[k + 1:e]):
            if not part:
                raise OraError(904, '""')
            head = part[0].up() if part[0].kind == "word" else None
            cname = None
            j = 0
            if head == "CONSTRAINT":
                cname = ident_name(part[1])
                j = 2
                head = part[j].up()
            if head in ("PRIMARY", "UNIQUE", "CHECK", "FOREIGN") and part[0].kind == "word":
                if head == "PRIMARY":
                    j += 2
                elif head == "UNIQUE":
                    j += 1
                else:
                    continue
                pe = matching_paren(part, j)
                clist = [ident_name(p[-1]) for p in split_top(part[j + 1:pe])]
                cons.append((cname, "P" if head == "PRIMARY" else "U", clist))
                continue
            col = ident_name(part[0])
            ct, j = parse_type(part, 1)
            nullable = True
            default = None
            while j < len(part):
                w = part[j].up()
                if w == "DEFAULT":
                    s = j + 1
                    j += 1
                    depth = 0
                    while j < len(part):
                        t = part[j]
                        if t.text == "(":
                            depth += 1
                        elif t.text == ")":
                            depth -= 1
                        elif depth == 0 and t.kind == "word" and t.up() in ("NOT", "NULL", "PRIMARY", "UNIQUE",
                                                                             "CONSTRAINT", "CHECK", "REFERENCES"):
                            break
                        j += 1
                    default = self.source(getattr(self, "_ddl_text", ""), part[s:j])
                    text = getattr(self, "_ddl_text", "")
                    if j < len(part) and part[j].start >= 0 and part[s].start >= 0 and text:
                        # Oracle keeps the blanks up to the next clause
                        default = text[part[s].start:part[j].start]
                    continue
                if w == "NOT" and part[j + 1].up() == "NULL":
                    nullable = False
                    j += 2
                elif w == "NULL":
                    j += 1
                elif w == "CONSTRAINT":
                    cname = ident_name(part[j + 1])
                    j += 2
                elif w == "PRIMARY":
                    cons.append((cname, "P", [col]))
                    cname = None
                    nullable = False
                    j += 2
                elif w == "UNIQUE":
                    cons.append((cname, "U", [col]))
                    cname = None
                    j += 1
                elif w in ("CHECK",):
                    j = matching_paren(part, j + 1) + 1
                elif w == "REFERENCES":
                    j += 2
                    if j < len(part) and part[j].text == "(":
                        j = matching_paren(part, j) + 1
                else:
                    j += 1
            if any(c[0] == col for c in cols):
                raise OraError(957)
            cols.append((col, ct, nullable, default))
        for _cn, ctype, clist in cons:
            for c in clist:
                if not any(x[0] == c for x in cols):
                    raise OraError(904, q(c))
        pk_cols = set(c for cn, t, cl in cons if t == "P" for c in cl)
        if sum(1 for c in cons if c[1] == "P") > 1:
            raise OraError(2260, message="table can have only one primary key")
        defs = []
        for col, ct, nullable, default in cols:
            nn = (not nullable) or col in pk_cols
            defs.append("%s %s%s" % (qs(col), ct.sqlite_type(), " NOT NULL" if nn else ""))
        stmts = ["CREATE TABLE %s.%s (%s)" % (qs(owner), qs(name), ", ".join(defs))]

        def catalog(cur):
            cur.execute("INSERT INTO ORACAT.TABS VALUES (?,?,'TABLE',NULL)", (owner, name))
            for i, (col, ct, nullable, default) in enumerate(cols):
                nn = (not nullable) or col in pk_cols
                cur.execute("INSERT INTO ORACAT.COLS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            (owner, name, col, i + 1, ct.data_type, ct.data_length(),
                             ct.precision if ct.data_type != "FLOAT" else ct.precision,
                             ct.scale if ct.family == "number" else (ct.scale if ct.family in ("ts", "tstz") else None),
                             "N" if nn else "Y", default,
                             (ct.length or 0) if ct.family == "char" else 0,
                             ct.char_used if ct.family == "char" else None, ct.encoded()))
                if nn:
                    cn = self.next_sys_name(cur)
                    cur.execute("INSERT INTO ORACAT.CONSTRAINTS VALUES (?,?,?,?,?,NULL,NULL)",
                                (owner, cn, "C", name, '"%s" IS NOT NULL' % col))
                    cur.execute("INSERT INTO ORACAT.CONS_COLUMNS VALUES (?,?,?,?,NULL)", (owner, cn, name, col))
            for cn, ctype, clist in cons:
                cn = cn or self.next_sys_name(cur)
                if self.name_used(owner, cn) or cur.execute(
                        "SELECT 1 FROM ORACAT.CONSTRAINTS WHERE OWNER=? AND CONSTRAINT_NAME=?", (owner, cn)).fetchone():
                    raise OraError(2264, message="name already used by an existing constraint")
                cur.execute("INSERT INTO ORACAT.CONSTRAINTS VALUES (?,?,?,?,NULL,?,?)", (owner, cn, ctype, name, owner, cn))
                for pos, c in enumerate(clist):
                    cur.execute("INSERT INTO ORACAT.CONS_COLUMNS VALUES (?,?,?,?,?)", (owner, cn, name, c, pos + 1))
                self.add_index(cur, owner, cn, owner, name, clist, True)

        stmts.append(catalog)
        self.run_ddl(stmts)

    def create_table_as(self, owner, name, sel_toks):
        st = Statement("", "query")
        st.toks = sel_toks
        cols, rows = self.query(st, [])
        specs = []
        for c in cols:
            specs.append((c.name, c.ctype))
        ddl = ["CREATE TABLE %s (" % q(name) + ", ".join(
            "%s %s" % (q(n), self.type_text(ct)) for n, ct in specs) + ")"]
        self.create_table(tokenize(ddl[0]), 2)
        st2 = self.prepare("INSERT INTO %s.%s VALUES (%s)" % (q(owner), q(name), ", ".join(":%d" % (i + 1) for i in range(len(specs)))))
        self.dml(st2, [list(r) for r in rows], False)
        self.commit()

    @staticmethod
    def type_text(ct):
        f = ct.family
        if f == "char":
            return "%s(%d %s)" % (ct.data_type, ct.length or 1, "CHAR" if ct.char_used == "C" else "BYTE") \
                if ct.data_type in ("VARCHAR2", "CHAR") else "%s(%d)" % (ct.data_type, ct.length or 1)
        if f == "number" and ct.data_type == "NUMBER" and ct.precision is not None:
            return "NUMBER(%d,%d)" % (ct.precision, ct.scale or 0)
        if ct.data_type == "RAW":
            return "RAW(%d)" % (ct.length or 2000)
        if f in ("ts", "tstz"):
            return ct.data_type.replace("(", "(").replace("TIMESTAMP(", "TIMESTAMP(")
        return ct.data_type

    def add_index(self, cur, owner, iname, towner, table, clist, unique):
        same = cur.execute(
            "SELECT INDEX_NAME, GROUP_CONCAT(COLUMN_NAME, ',') FROM (SELECT INDEX_NAME, COLUMN_NAME FROM ORACAT.IND_COLUMNS "
            "WHERE TABLE_OWNER=? AND TABLE_NAME=? ORDER BY INDEX_NAME, COLUMN_POSITION) GROUP BY INDEX_NAME",
            (towner, table)).fetchall()
        if any(r[1] == ",".join(clist) for r in same):
            raise OraError(1408)
        cur.execute("INSERT INTO ORACAT.INDEXES VALUES (?,?,?,?,?)",
                    (owner, iname, towner, table, "UNIQUE" if unique else "NONUNIQUE"))
        for pos, c in enumerate(clist):
            cur.execute("INSERT INTO ORACAT.IND_COLUMNS VALUES (?,?,?,?,?,?,'ASC')",
                        (owner, iname, towner, table, c, pos + 1))
        try:
            cur.execute("CREATE %sINDEX %s.%s ON %s (%s)" % (
                "UNIQUE " if unique else "", qs(towner), qs(iname), qs(table), ", ".join(qs(c) for c in clist)))
        except sqlite3.IntegrityError:
            raise OraError(1452)

    def create_index(self, toks):
        k = 1
        unique = False
        if toks[k].up() == "UNIQUE":
            unique = True
            k += 1
        elif toks[k].up() == "BITMAP":
            k += 1
        k += 1  # INDEX
        owner, iname, k = self.qualified(toks, k)
        if toks[k].up() != "ON":
            raise OraError(969, message="missing ON keyword")
        towner, table, k = self.target(toks, k + 1)
        e = matching_paren(toks, k)
        clist = []
        tcols = {c[0] for c in self.table_columns(towner, table)}
        for part in split_top(toks[k + 1:e]):
            if part and part[-1].kind == "word" and part[-1].up() in ("ASC", "DESC"):
                part = part[:-1]
            c = ident_name(part[-1])
            if c not in tcols:
                raise OraError(904, q(c))
            clist.append(c)
        if self.name_used(owner, iname):
            raise OraError(955)
        self.run_ddl([lambda cur: self.add_index(cur, owner, iname, towner, table, clist, unique)])

    def create_view(self, toks):
        k = find_word(toks, "VIEW") + 1
        owner, name, k = self.qualified(toks, k)
        replace = toks[1].up() == "OR"
        if toks[k].up() != "AS":
            raise OraError(905, message="missing keyword")
        sel = toks[k + 1:]
        self._bind_no = 0
        sql = self.translate(self.rewrite_rownum(sel))
        text = self.source(getattr(self, "_ddl_text", ""), sel)
        stmts = []
        if self.name_used(owner, name):
            if not replace:
                raise OraError(955)
            stmts += ["DROP VIEW %s.%s" % (qs(owner), qs(name)),
                      lambda cur: cur.execute("DELETE FROM ORACAT.TABS WHERE OWNER=? AND TABLE_NAME=?", (owner, name))]
        stmts.append("CREATE VIEW %s.%s AS %s" % (qs(owner), qs(name), sql))
        stmts.append(lambda cur: cur.execute("INSERT INTO ORACAT.TABS VALUES (?,?,'VIEW',?)", (owner, name, text)))
        self.run_ddl(stmts)

    def drop_table(self, toks, view=False):
        owner = None
        name = ident_name(toks[2])
        if len(toks) > 4 and toks[3].text == ".":
            owner, name = name, ident_name(toks[4])
        r = self.resolve_table(owner, name) if owner else (
            (self.schema, name, "X") if self.con.execute("SELECT 1 FROM ORACAT.TABS WHERE OWNER=? AND TABLE_NAME=?",
                                                         (self.schema, name)).fetchone() else None)
        if r is None or r[2] == "DICT":
            raise OraError(942)
        owner = r[0]

        def catalog(cur):
            for (iname,) in cur.execute("SELECT INDEX_NAME FROM ORACAT.INDEXES WHERE TABLE_OWNER=? AND TABLE_NAME=?",
                                        (owner, name)).fetchall():
                cur.execute("DELETE FROM ORACAT.IND_COLUMNS WHERE INDEX_NAME=? AND TABLE_OWNER=?", (iname, owner))
            for tab in ("INDEXES",):
                cur.execute("DELETE FROM ORACAT.%s WHERE TABLE_OWNER=? AND TABLE_NAME=?" % tab, (owner, name))
            for tab in ("TABS", "COLS", "CONSTRAINTS", "CONS_COLUMNS"):
                cur.execute("DELETE FROM ORACAT.%s WHERE OWNER=? AND TABLE_NAME=?" % tab, (owner, name))

        kind = "VIEW" if view else "TABLE"
        self.run_ddl(["DROP %s %s.%s" % (kind, qs(owner), qs(name)), catalog])

    def drop_index(self, toks):
        owner, iname, _k = self.qualified(toks, 2)
        r = self.con.execute("SELECT 1 FROM ORACAT.INDEXES WHERE OWNER=? AND INDEX_NAME=?", (owner, iname)).fetchone()
        if r is None:
            raise OraError(1418)
        self.run_ddl(["DROP INDEX %s.%s" % (qs(owner), qs(iname)),
                      lambda cur: cur.execute("DELETE FROM ORACAT.INDEXES WHERE OWNER=? AND INDEX_NAME=?", (owner, iname)),
                      lambda cur: cur.execute("DELETE FROM ORACAT.IND_COLUMNS WHERE INDEX_OWNER=? AND INDEX_NAME=?",
                                              (owner, iname))])

    def alter_table(self, toks):
        owner, name, k = self.target(toks, 2)
        if toks[k].up() == "ADD":
            k += 1
            parts = [toks[k:]] if toks[k].text != "(" else split_top(toks[k + 1:matching_paren(toks, k)])
            cols = self.table_columns(owner, name)
            stmts = []
            for i, part in enumerate(parts):
                col = ident_name(part[0])
                ct, j = parse_type(part, 1)
                nullable = not (find_word(part, "NOT") >= 0)
                cid = len(cols) + i + 1
                stmts.append("ALTER TABLE %s.%s ADD COLUMN %s %s" % (qs(owner), qs(name), qs(col), ct.sqlite_type()))
                stmts.append(lambda cur, col=col, ct=ct, cid=cid, nullable=nullable: cur.execute(
                    "INSERT INTO ORACAT.COLS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    (owner, name, col, cid, ct.data_type, ct.data_length(), ct.precision,
                     ct.scale if ct.family in ("number", "ts", "tstz") else None, "Y" if nullable else "N", None,
                     (ct.length or 0) if ct.family == "char" else 0, ct.char_used if ct.family == "char" else None,
                     ct.encoded())))
            self.run_ddl(stmts)
            return
        raise OraError(900)

    # --- errors --------------------------------------------------------------------------

    def map_error(self, e, sql=""):
        pending = getattr(_tls, "error", None)
        if pending is not None:
            _tls.error = None
            return pending
        msg = dec(str(e))
        m = re.match(r"no such table: (?:(\w+)\.)?(.*)", msg)
        if m:
            return OraError(942)
        m = re.match(r"no such column: (.*)", msg)
        if m:
            col = m.group(1).split(".")[-1].strip('"')
            return OraError(904, q(col))
        m = re.match(r"UNIQUE constraint failed: (.*)", msg) or re.match(r"PRIMARY KEY must be unique", msg)
        if m:
            return OraError(1, self.constraint_for(m.group(1) if m.groups() else ""))
        m = re.match(r"NOT NULL constraint failed: (\w+)\.(.*)", msg)
        if m:
            table, col = m.group(1), m.group(2)
            owner = self.owner_of(table)
            return OraError(1400, '"%s"."%s"."%s"' % (owner, table, col))
        if "database is locked" in msg or "locked" in msg:
            return OraError(54)
        if "syntax error" in msg or "incomplete input" in msg:
            return OraError(933 if "near" in msg else 900)
        if "no such function" in msg:
            f = msg.split(":")[-1].strip()
            return OraError(904, q(f.upper()))
        if "wrong number of arguments" in msg:
            return OraError(909, message="invalid number of arguments")
        if "ambiguous column" in msg:
            return OraError(918, message="column ambiguously defined")
        if "integer overflow" in msg:
            return OraError(1426, message="numeric overflow")
        return OraError(604, message="error occurred at recursive SQL level 1\n" + msg)

    def owner_of(self, table):
        r = self.con.execute("SELECT OWNER FROM ORACAT.TABS WHERE TABLE_NAME=? ORDER BY OWNER<>?",
                             (table, self.schema)).fetchone()
        return r[0] if r else self.schema

    def constraint_for(self, text):
        cols = [p.strip().split(".") for p in text.split(",") if p.strip()]
        if not cols:
            return "%s.SYS_C0000000" % self.schema
        table = cols[0][0]
        names = ",".join(c[-1] for c in cols)
        owner = self.owner_of(table)
        rows = self.con.execute(
            "SELECT INDEX_NAME, GROUP_CONCAT(COLUMN_NAME, ',') FROM (SELECT INDEX_NAME, COLUMN_NAME FROM ORACAT.IND_COLUMNS "
            "WHERE TABLE_OWNER=? AND TABLE_NAME=? ORDER BY INDEX_NAME, COLUMN_POSITION) GROUP BY INDEX_NAME",
            (owner, table)).fetchall()
        for iname, clist in rows:
            if clist == names:
                return "%s.%s" % (owner, iname)
        return "%s.SYS_C0000000" % owner


# --- SQLite user functions -------------------------------------------------------------

def _now_parts():
    n = datetime.datetime.now()
    return n.year, n.month, n.day, n.hour, n.minute, n.second, n.microsecond * 1000


def _to_dt(text, fmt, kind):
    if text is None:
        return None
    if isinstance(text, str) and CANON_RE.match(text):
        y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(text)
        if kind == "DATE":
            return codec.canonical(y, mo, d, h, mi, s)
        if kind == "TIMESTAMP":
            return codec.canonical(y, mo, d, h, mi, s, ns)
        return codec.canonical(y, mo, d, h, mi, s, ns, tz if tz is not None else oraformat.local_offset_minutes())
    if isinstance(text, (int, float)):
        text = as_text(text)
    if fmt is None:
        fmt = {"DATE": "DD-MON-RR", "TIMESTAMP": "DD-MON-RR HH.MI.SSXFF AM"}.get(kind, "DD-MON-RR HH.MI.SSXFF AM TZR")
    return oraformat.parse_datetime(text, fmt, kind)


def _to_char(v, fmt):
    if v is None:
        return None
    if isinstance(v, str) and CANON_RE.match(v):
        if fmt is None:
            y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(v)
            if len(v) == 19:
                return oraformat.format_datetime(v, "DD-MON-RR")
            return oraformat.format_datetime(v, "DD-MON-RR HH.MI.SSXFF AM" + (" TZR" if tz is not None else ""))
        return oraformat.format_datetime(v, fmt)
    if isinstance(v, (int, float)) or (isinstance(v, str) and v.startswith("#")):
        n = number_value(v)
        return codec.number_text(n) if fmt is None else oraformat.format_number(n, fmt)
    if fmt is not None and isinstance(v, str):
        return oraformat.format_number(number_value(v), fmt)
    return as_text(v)


def _is_date(v):
    return isinstance(v, str) and CANON_RE.match(v) is not None


def _add(a, b, sign):
    """Oracle's + and -: numbers exactly, date +/- days, date - date in days."""
    if a is None or b is None:
        return None
    if _is_date(a) and _is_date(b) and sign < 0:
        ya = codec.parse_canonical(a)
        yb = codec.parse_canonical(b)
        da = datetime.datetime(*ya[:6]) - datetime.timedelta(minutes=ya[7] or 0)
        db_ = datetime.datetime(*yb[:6]) - datetime.timedelta(minutes=yb[7] or 0)
        delta = da - db_
        days = D(delta.days) + D(delta.seconds) / D(86400) + D(ya[6] - yb[6]) / D(86400 * 10 ** 9)
        return store_number(codec.normalize_number(days))
    if _is_date(a) and not _is_date(b):
        y, mo, d, h, mi, s_, ns, tz = codec.parse_canonical(a)
        days = D(number_value(b)) * sign
        dt = datetime.datetime(y, mo, d, h, mi, s_) + datetime.timedelta(seconds=float(days * 86400))
        dt = dt.replace(microsecond=0) if dt.microsecond < 500000 else dt.replace(microsecond=0) + datetime.timedelta(seconds=1)
        if len(a) == 19:
            return codec.canonical(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second)
        # Oracle turns timestamp + number into a DATE
        return codec.canonical(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second)
    if _is_date(b):
        if sign > 0:
            return _add(b, a, 1)
        raise OraError(932, message="inconsistent datatypes: expected NUMBER got DATE")
    return store_number(codec.normalize_number(D(number_value(a)) + sign * D(number_value(b))))


def _div(a, b):
    if a is None or b is None:
        return None
    divisor = D(number_value(b))
    if divisor == 0:
        raise OraError(1476)
    quotient = decimal.Context(prec=40).divide(D(number_value(a)), divisor)
    return store_number(codec.normalize_number(quotient))


def _chr(n):
    """CHR in an AL32UTF8 database: n is the character's encoded bytes read as
    one big-endian number. Code points that are not whole are refused (the
    documentation leaves their result undetermined)."""
    if n is None:
        return None
    v = int(number_value(n))
    if v < 0:
        raise OraError(1428, str(v))
    raw = v.to_bytes(max(1, (v.bit_length() + 7) // 8), "big")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        raise OraError(1428, str(v))


def _instr(s, x, pos, nth):
    if s is None or x is None:
        return None
    s, pos, nth = as_text(s), int(number_value(pos)), int(number_value(nth))
    if pos > 0:
        at = pos - 2
        for _ in range(nth):
            at = s.find(x, at + 1)
            if at < 0:
                return 0
        return at + 1
    at = len(s) + pos + 1
    for _ in range(nth):
        at = s.rfind(x, 0, at)
        if at < 0:
            return 0
    return at + 1


def _decode(*args):
    if not args:
        return None
    x = args[0]
    i = 1
    while i + 1 < len(args):
        if args[i] == x or (args[i] is None and x is None):
            return args[i + 1]
        i += 2
    return args[i] if i < len(args) else None


def _trunc(v, fmt=None):
    if v is None:
        return None
    if isinstance(v, str) and CANON_RE.match(v):
        y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(v)
        f = (fmt or "DD").upper()
        if f in ("YYYY", "YEAR", "YY", "Y"):
            return codec.canonical(y, 1, 1)
        if f in ("MM", "MONTH", "MON"):
            return codec.canonical(y, mo, 1)
        if f in ("HH", "HH24"):
            return codec.canonical(y, mo, d, h)
        if f == "MI":
            return codec.canonical(y, mo, d, h, mi)
        return codec.canonical(y, mo, d)
    n = D(number_value(v))
    places = int(fmt or 0)
    q = D(1).scaleb(-places)
    return store_number(codec.normalize_number(n.quantize(q, rounding=decimal.ROUND_DOWN)))


def _round(v, places):
    if v is None:
        return None
    n = D(number_value(v))
    q = D(1).scaleb(-int(places or 0))
    return store_number(codec.normalize_number(n.quantize(q, rounding=decimal.ROUND_HALF_UP)))


def _pad(s, n, p, left):
    if s is None or n is None:
        return None
    s = as_text(s)
    n = int(number_value(n))
    if len(s) >= n:
        return s[:n]
    fill = (p * n)[:n - len(s)]
    return fill + s if left else s + fill


def _add_months(v, n):
    if v is None or n is None:
        return None
    y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(v)
    total = y * 12 + mo - 1 + int(number_value(n))
    y2, mo2 = total // 12, total % 12 + 1
    import calendar
    last = calendar.monthrange(y2, mo2)[1]
    if d == calendar.monthrange(y, mo)[1]:
        d = last
    return codec.canonical(y2, mo2, min(d, last), h, mi, s)


def _last_day(v):
    if v is None:
        return None
    import calendar
    y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(v)
    return codec.canonical(y, mo, calendar.monthrange(y, mo)[1], h, mi, s)


@functools.lru_cache(maxsize=4096)
def _bind_count(sql):
    nums = [int(x) for x in re.findall(r"\?(\d+)", sql)]
    return max(nums) if nums else 0


@functools.lru_cache(maxsize=4096)
def _parse_code(code):
    parts = code.split("|")
    return ColType.from_code("|".join(parts[:5])), parts[5], parts[6], parts[7], parts[8]


def _convert_value(code, v, update=False):
    """Applies a column's Oracle type rules to a value being stored."""
    ct, owner, table, col, nullable = _parse_code(code)
    if isinstance(v, str) and v == "":
        v = None
    if v is None:
        if nullable == "N":
            if update:
                raise OraError(1407, '"%s"."%s"."%s"' % (owner, table, col))
            raise OraError(1400, '"%s"."%s"."%s"' % (owner, table, col))
        return None
    f = ct.family
    if f == "char" or (f == "clob" and ct.data_type != "LONG" or ct.data_type == "LONG"):
        # Text is stored exactly as it came: a text that happens to look like
        # the internal form of a number ("#008000") or of a date
        # ("2006-08-21 11:07:02") is still that text.
        if isinstance(v, bytes):
            text = v.hex().upper()
        elif isinstance(v, str):
            text = v
        else:
            text = as_text(v)
        if ct.data_type in ("CHAR", "NCHAR"):
            text = text.ljust(ct.length or 1)
        if f == "char":
            limit = ct.length or 1
            actual = len(text) if ct.char_used == "C" else len(text.encode("utf-8"))
            if actual > limit:
                if v in getattr(_LONG_BINDS, "texts", ()):
                    raise OraError(1461, message="can bind a LONG value only for insert into a LONG column")
                raise OraError(12899, '"%s"."%s"."%s"' % (owner, table, col), actual, limit)
        return text
    if f == "number":
        n = number_value(v)
        if ct.data_type == "NUMBER" and (ct.precision is not None or ct.scale is not None):
            scale = ct.scale or 0
            precision = ct.precision if ct.precision is not None else 38
            d = D(n).quantize(D(1).scaleb(-scale), rounding=decimal.ROUND_HALF_UP) if scale >= -84 else D(n)
            digits_left = len(str(abs(int(d)))) if abs(d) >= 1 else 0
            if digits_left > precision - scale:
                raise OraError(1438)
            n = codec.normalize_number(d)
        else:
            d = D(n)
            if d != 0 and d.adjusted() > 125:
                raise OraError(1426, message="numeric overflow")
            if len(d.as_tuple().digits) > 40:
                d = d.quantize(D(1).scaleb(d.adjusted() - 39), rounding=decimal.ROUND_HALF_UP)
            n = codec.normalize_number(d)
        return store_number(n)
    if f in ("date", "ts", "tstz"):
        if isinstance(v, (int, float)):
            raise OraError(932, message="inconsistent datatypes: expected DATE got NUMBER")
        if isinstance(v, bytes):
            raise OraError(932, message="inconsistent datatypes: expected DATE got BINARY")
        text = str(v)
        if not CANON_RE.match(text):
            try:
                text = oraformat.parse_datetime(text, "DD-MON-RR" if f == "date" else "DD-MON-RR HH.MI.SSXFF AM",
                                                "DATE" if f == "date" else "TIMESTAMP")
            except oraformat.FormatError as e:
                raise OraError(e.code, message=e.message)
        y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(text)
        if f == "date":
            return codec.canonical(y, mo, d, h, mi, s)
        fsp = ct.scale if ct.scale is not None else 6
        if fsp < 9:
            unit = 10 ** (9 - fsp)
            ns = (ns + unit // 2) // unit * unit
            if ns >= 10 ** 9:
                ns = 10 ** 9 - unit
        if f == "ts":
            return codec.canonical(y, mo, d, h, mi, s, ns)
        return codec.canonical(y, mo, d, h, mi, s, ns, tz if tz is not None else oraformat.local_offset_minutes())
    if f == "blob":
        if isinstance(v, str):
            try:
                b = bytes.fromhex(v)
            except ValueError:
                raise OraError(1465, message="invalid hex number")
        elif isinstance(v, bytes):
            b = v
        else:
            raise OraError(932, message="inconsistent datatypes: expected BINARY got NUMBER")
        if ct.data_type == "RAW" and len(b) > (ct.length or 2000):
            raise OraError(12899, '"%s"."%s"."%s"' % (owner, table, col), len(b), ct.length or 2000)
        return b
    if f == "double":
        return float(number_value(v))
    return v
