#!/usr/bin/python3
"""Conformance scenario for the Oracle test server, driven by Debian's
python3-oracledb in thin mode. Usage: scenario_python.py HOST PORT.
The node twin (scenario_node.js) runs the same steps; keep them in step."""

import datetime
import decimal
import sys

import oracledb

HOST, PORT = sys.argv[1], int(sys.argv[2])
DSN = "%s:%d/ORCLPDB1" % (HOST, PORT)
failures = []


def check(name, cond, detail=""):
    if cond:
        print("ok   " + name)
    else:
        print("FAIL " + name + " " + str(detail))
        failures.append(name)


def ora_code(exc):
    err = exc.args[0]
    return getattr(err, "code", None) or 0


def expect_error(name, code, fn):
    try:
        fn()
    except oracledb.Error as e:
        got = ora_code(e)
        check(name, got == code or ("ORA-%05d" % code) in str(e) or str(code) in str(e), str(e))
        return
    check(name, False, "no error raised")


# --- logon ----------------------------------------------------------------
expect_error("wrong password is ORA-01017", 1017,
             lambda: oracledb.connect(user="scott", password="wrong", dsn=DSN))
expect_error("unknown service is ORA-12514", 12514,
             lambda: oracledb.connect(user="scott", password="tiger", dsn="%s:%d/NOSUCH" % (HOST, PORT)))
expect_error("unknown SID is ORA-12505", 12505,
             lambda: oracledb.connect(user="scott", password="tiger",
                                      dsn=oracledb.makedsn(HOST, PORT, sid="NOSID")))
con = oracledb.connect(user="scott", password="tiger", dsn=DSN)
check("server version", con.version == "19.3.0.0.0", con.version)
sid_con = oracledb.connect(user="scott", password="tiger", dsn=oracledb.makedsn(HOST, PORT, sid="ORCL"))
sid_con.close()
cur = con.cursor()
cur.execute("select banner from v$version")
check("banner", cur.fetchone()[0].startswith("Oracle Database 19c Enterprise Edition Release 19.0.0.0.0"))
cur.execute("select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual")
check("current schema", cur.fetchone()[0] == "SCOTT")

# --- DDL --------------------------------------------------------------------
for t in ("CONF_T", "CONF_LOB", "CONF_MANY"):
    try:
        cur.execute("drop table " + t)
    except oracledb.DatabaseError as e:
        check("drop missing table is ORA-00942", ora_code(e) == 942, str(e))
cur.execute('create table "SCOTT"."CONF_T" (\r\n"ID" number(10) not null ,\r\n"NAME" varchar2(20 char),\r\n'
            '"AMOUNT" number(12,2) default 0,\r\n"BORN" date,\r\n"NOTE" varchar2(40),\r\n'
            'CONSTRAINT pk_CONF_T PRIMARY KEY("ID")\r\n)')
cur.execute('create unique index UX_NAME_CONF_T on "SCOTT"."CONF_T" ("NAME")')
cur.execute('create index IX_BORN_CONF_T on "SCOTT"."CONF_T" ("BORN","NOTE")')
expect_error("duplicate table is ORA-00955", 955, lambda: cur.execute("create table conf_t (x number)"))

# --- catalogue queries ---------------------------------------------------------
cur.execute("select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1")
users = [r[0] for r in cur]
check("all_users", "SCOTT" in users and "PUBLIC" in users and "HR" in users, users)
cur.execute("SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME='CONF_T'  and OWNER='SCOTT'  order by COLUMN_ID")
check("column types", cur.fetchall() == [("ID", "NUMBER"), ("NAME", "VARCHAR2"), ("AMOUNT", "NUMBER"),
                                         ("BORN", "DATE"), ("NOTE", "VARCHAR2")])
cur.execute("SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT FROM ALL_TAB_COLUMNS "
            "WHERE TABLE_NAME='CONF_T'  and OWNER='SCOTT'  order by COLUMN_ID")
rows = cur.fetchall()
check("table info columns", [c[0] for c in cur.description] ==
      ["COLUMN_NAME", "DATA_TYPE", "CHAR_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "DATA_DEFAULT"])
check("table info values", rows[0][:6] == ("ID", "NUMBER", 0, 10, 0, "N") and rows[1][:6] == ("NAME", "VARCHAR2", 20, None, None, "Y")
      and rows[2][6] is not None and rows[2][6].strip() == "0", rows)
cur.execute("SELECT c.column_name, i.index_name, i.uniqueness FROM user_ind_columns c, user_indexes i where "
            "c.index_name=i.index_name and c.table_name=i.table_name and i.TABLE_NAME='CONF_T'  and i.TABLE_OWNER='SCOTT' ")
idx = sorted(cur.fetchall())
check("indexes", idx == [("BORN", "IX_BORN_CONF_T", "NONUNIQUE"), ("ID", "PK_CONF_T", "UNIQUE"),
                         ("NAME", "UX_NAME_CONF_T", "UNIQUE"), ("NOTE", "IX_BORN_CONF_T", "NONUNIQUE")], idx)
cur.execute("SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = 'P' "
            "AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND "
            "cons.owner = cols.owner AND cons.table_name='CONF_T' AND cons.owner='SCOTT' ")
check("primary key", cur.fetchall() == [("ID",)])
cur.execute("select table_name from all_tables where owner='SCOTT' and table_name like 'CONF%'")
check("all_tables", ("CONF_T",) in cur.fetchall())
cur.execute('select * from "SCOTT"."CONF_T" where 1=0')
check("field names", [d[0] for d in cur.description] == ["ID", "NAME", "AMOUNT", "BORN", "NOTE"])

# --- DML ---------------------------------------------------------------------------
cur.execute('insert into "SCOTT"."CONF_T" ("ID","NAME","AMOUNT","BORN") values (:p_ID_0,:p_NAME_1,:p_AMOUNT_2,'
            "to_date(:p_BORN_3,'YYYY-MM-DD'))", ["1", "Ann", "12.345", "1990-05-17"])
check("single insert count", cur.rowcount == 1)
rows = [[2, "Bob", 10, "1991-01-02"], [3, "Cy", 20.5, "1992-02-03"], [2, "Dup", 1, "1993-03-04"],
        [4, "Dee", 7, "1994-04-05"]]
cur.executemany('insert into "SCOTT"."CONF_T" ("ID","NAME","AMOUNT","BORN") values (:1,:2,:3,to_date(:4,\'YYYY-MM-DD\'))',
                rows, batcherrors=True, arraydmlrowcounts=True)
errs = cur.getbatcherrors()
check("batch error row", len(errs) == 1 and errs[0].offset == 2 and errs[0].code == 1, [(e.offset, e.message) for e in errs])
check("batch error text", errs and errs[0].message.startswith("ORA-00001: unique constraint (SCOTT.PK_CONF_T) violated"),
      errs and errs[0].message)
check("row counts", cur.getarraydmlrowcounts() == [1, 1, 0, 1], cur.getarraydmlrowcounts())
cur.execute('select "ID","NAME","AMOUNT","BORN","NOTE" from "SCOTT"."CONF_T" order by "ID"')
got = cur.fetchall()
check("read back", got[0] == (1, "Ann", 12.35, datetime.datetime(1990, 5, 17), None) and len(got) == 4, got)

# --- value rules ----------------------------------------------------------------------
ins = 'insert into CONF_T (ID, NAME, AMOUNT, NOTE) values (:1, :2, :3, :4)'
expect_error("too long is ORA-12899", 12899, lambda: cur.execute(ins, [10, "x" * 21, 1, None]))
cur.execute(ins, [11, "\u00e9" * 20, 1, None])
check("char semantics count characters", cur.rowcount == 1)
expect_error("byte limit is ORA-12899", 12899, lambda: cur.execute(ins, [12, "a", 1, "\u00e9" * 21]))
expect_error("precision is ORA-01438", 1438, lambda: cur.execute(ins, [13, "b", 12345678901, None]))
expect_error("not null is ORA-01400", 1400, lambda: cur.execute(ins, [None, "c", 1, None]))
expect_error("invalid number is ORA-01722", 1722, lambda: cur.execute(ins, ["abc", "d", 1, None]))
expect_error("missing table is ORA-00942", 942, lambda: cur.execute("select * from no_such_table"))
expect_error("unique index is ORA-00001", 1, lambda: cur.execute(ins, [14, "Ann", 1, None]))
cur.execute(ins, [15, "", 1, ""])
cur.execute("select count(1) from conf_t where id = 15 and name is null and note is null")
check("empty string is NULL", cur.fetchone()[0] == 1)
cur.execute("select amount from conf_t where id = 15")
check("number kept exactly", cur.fetchone()[0] == 1)
cur.execute("select count(1) from (select * from CONF_T where AMOUNT > 5) a")
check("count of subquery", cur.fetchone()[0] == 4)
cur.execute("select id from conf_t where ROWNUM <= 2")
check("rownum", len(cur.fetchall()) == 2)
cur.execute("insert into conf_t (id, amount) values (99, :1)", [decimal.Decimal("1234567890.12")])
cur.execute("select to_char(amount) from conf_t where id = 99")
check("decimal exact", cur.fetchone()[0] == "1234567890.12")
cur.execute("create table conf_num (n number(38), m number)")
cur.execute("insert into conf_num values (:1, :2)", [decimal.Decimal("12345678901234567890123456789012345678"),
                                                     "-0.000123456789012345678901234567890123"])
cur.execute("select to_char(n), to_char(m) from conf_num")
check("38 digits kept", cur.fetchone() == ("12345678901234567890123456789012345678",
                                            "-.000123456789012345678901234567890123"))
cur.execute("drop table conf_num")

cur.execute('create table "Mixed" ("Id" number, ID varchar2(5))')
cur.execute('insert into "Mixed" ("Id", ID) values (1, \'up\')')
cur.execute('select "Id", id from "Mixed"')
check("quoted and unquoted names differ", cur.fetchall() == [(1, "up")] and [d[0] for d in cur.description] == ["Id", "ID"])
expect_error("quoted name needs its case (ORA-00942)", 942, lambda: cur.execute("select * from mixed"))
expect_error("quoted column needs its case (ORA-00904)", 904, lambda: cur.execute('select "iD" from "Mixed"'))
cur.execute('drop table "Mixed"')

# --- MERGE ---------------------------------------------------------------------------------
merge = ('MERGE INTO "SCOTT"."CONF_T" USING dual ON ("ID"=:p_ID_0)\r\nWHEN MATCHED THEN UPDATE SET "NAME"=:p_NAME_1\r\n'
         'WHEN NOT MATCHED THEN INSERT ("ID","NAME")\r\nVALUES (:p_ID_0,:p_NAME_1)')
cur.execute(merge, {"p_ID_0": "1", "p_NAME_1": "Anne"})
cur.execute(merge, {"p_ID_0": "50", "p_NAME_1": "Fifty"})
cur.execute('select "ID","NAME" from CONF_T where "ID" in (1, 50) order by 1')
check("merge update and insert", cur.fetchall() == [(1, "Anne"), (50, "Fifty")])

# --- dates -----------------------------------------------------------------------------------
cases = [("2024-03-05 13:04:05", "YYYY-MM-DD HH24:MI:SS", datetime.datetime(2024, 3, 5, 13, 4, 5)),
         ("05.03.2024", "DD.MM.YYYY", datetime.datetime(2024, 3, 5)),
         ("03/05/2024 01:04:05 PM", "MM/DD/YYYY HH:MI:SS AM", datetime.datetime(2024, 3, 5, 13, 4, 5)),
         ("05-MAR-2024", "DD-MON-YYYY", datetime.datetime(2024, 3, 5)),
         ("20240305", "YYYYMMDD", datetime.datetime(2024, 3, 5))]
for text, mask, want in cases:
    cur.execute("select to_date(:1, '%s') from dual" % mask, [text])
    got = cur.fetchone()[0]
    check("to_date " + mask, got == want, got)
cur.execute("select to_timestamp(:1, 'YYYY-MM-DD\"T\"HH24:MI:SS.FF6') from dual", ["2024-03-05T13:04:05.123456"])
check("to_timestamp FF6", cur.fetchone()[0] == datetime.datetime(2024, 3, 5, 13, 4, 5, 123456))
cur.execute("select to_char(to_timestamp_tz(:1, 'YYYY-MM-DD HH24:MI:SS TZH:TZM'), 'YYYY-MM-DD HH24:MI:SS TZH:TZM') from dual",
            ["2024-03-05 13:04:05 +02:00"])
check("to_timestamp_tz", cur.fetchone()[0] == "2024-03-05 13:04:05 +02:00")
expect_error("bad literal is ORA-01861", 1861, lambda: cur.execute("select to_date('2024x03', 'YYYY-MM') from dual"))
expect_error("bad month is ORA-01843", 1843, lambda: cur.execute("select to_date('2024-13-01', 'YYYY-MM-DD') from dual"))
expect_error("bad day is ORA-01847", 1847, lambda: cur.execute("select to_date('2024-01-32', 'YYYY-MM-DD') from dual"))
cur.execute("select to_char(to_date('2024-03-05','YYYY-MM-DD'), 'DD-MON-YYYY') from dual")
check("to_char date", cur.fetchone()[0] == "05-MAR-2024")

# --- schemas -----------------------------------------------------------------------------------
con.commit()
hr = oracledb.connect(user="hr", password="hr", dsn=DSN)
hcur = hr.cursor()
hcur.execute("select user, SYS_CONTEXT('USERENV','CURRENT_SCHEMA') from dual")
check("second user", hcur.fetchone() == ("HR", "HR"))
hcur.execute('select count(1) from "SCOTT"."CONF_T"')
check("other schema with qualifier", hcur.fetchone()[0] > 0)
expect_error("other schema without qualifier is ORA-00942", 942, lambda: hcur.execute("select * from conf_t"))
hr.close()

# --- transactions -------------------------------------------------------------------------------
con.commit()
cur.execute("insert into conf_t (id, name) values (60, 'tx')")
con.rollback()
cur.execute("select count(1) from conf_t where id = 60")
check("rollback", cur.fetchone()[0] == 0)
cur.execute("insert into conf_t (id, name) values (61, 'tx')")
other = oracledb.connect(user="scott", password="tiger", dsn=DSN)
ocur = other.cursor()
ocur.execute("select count(1) from conf_t where id = 61")
check("uncommitted invisible", ocur.fetchone()[0] == 0)
con.commit()
ocur.execute("select count(1) from conf_t where id = 61")
check("committed visible", ocur.fetchone()[0] == 1)
cur.execute("insert into conf_t (id, name) values (62, 'ddl')")
cur.execute("create table conf_many (id number, txt varchar2(30))")
con.rollback()
cur.execute("select count(1) from conf_t where id = 62")
check("DDL commits", cur.fetchone()[0] == 1)
con.autocommit = True
cur.execute("insert into conf_t (id, name) values (63, 'auto')")
ocur.execute("select count(1) from conf_t where id = 63")
check("autocommit", ocur.fetchone()[0] == 1)
con.autocommit = False
other.close()

# --- fetch across packets ------------------------------------------------------------------------
cur.executemany("insert into conf_many (id, txt) values (:1, :2)", [(i, "row %05d" % i) for i in range(1, 1201)])
con.commit()
cur.arraysize = 7
cur.execute("select id, txt from conf_many order by id")
allrows = cur.fetchall()
check("fetch 1200 rows", len(allrows) == 1200 and allrows[-1] == (1200, "row 01200"), len(allrows))
cur.arraysize = 500
cur.execute("select id, 'same' s, txt from conf_many order by id")
allrows = cur.fetchall()
check("fetch big batches", len(allrows) == 1200 and sum(r[0] for r in allrows) == 720600)

# --- LOBs -------------------------------------------------------------------------------------------
cur.execute("create table conf_lob (id number primary key, note clob, pic blob)")
big_text = "".join(chr(0x41 + i % 26) for i in range(100000)) + "\u00e9"
big_bin = bytes(i % 251 for i in range(100000))
cur.setinputsizes(None, oracledb.DB_TYPE_LONG, oracledb.DB_TYPE_LONG_RAW)
cur.execute("insert into conf_lob (id, note, pic) values (:1, :2, :3)", [1, big_text, big_bin])
cur.execute("insert into conf_lob (id, note, pic) values (:1, :2, :3)", [2, "small", b"\x01\x02"])
con.commit()
cur.execute("select note, pic from conf_lob where id = 1")
note, pic = cur.fetchone()
check("clob via locator", note.read() == big_text)
check("blob via locator", pic.read() == big_bin)
oracledb.defaults.fetch_lobs = False
cur2 = con.cursor()
cur2.execute("select id, note, pic from conf_lob order by id")
lobrows = cur2.fetchall()
check("clob as string", lobrows[0][1] == big_text and lobrows[1][1] == "small")
check("blob as bytes", lobrows[0][2] == big_bin and lobrows[1][2] == b"\x01\x02")
oracledb.defaults.fetch_lobs = True
temp_clob = con.createlob(oracledb.DB_TYPE_CLOB)
temp_clob.write(big_text)
temp_blob = con.createlob(oracledb.DB_TYPE_BLOB)
temp_blob.write(big_bin)
cur.execute("insert into conf_lob (id, note, pic) values (3, :1, :2)", [temp_clob, temp_blob])
cur.execute("select dbms_lob_len, pic from (select length(note) dbms_lob_len, pic from conf_lob where id = 3)")
n, pic = cur.fetchone()
check("temporary LOB binds", n == len(big_text) and pic.read() == big_bin, n)

# Text that looks like the server's internal number or date forms is text.
cur.execute("create table conf_text (id number, v varchar2(40), n nvarchar2(40), c clob)")
looks_alike = ["#008000", "2006-08-21 11:07:02", "#1e5", "2024-01-02 03:04:05.123456 +01:00", "00123"]
cur.executemany("insert into conf_text (id, v, n, c) values (:1, :2, :3, :4)",
                [(i, t, t, t) for i, t in enumerate(looks_alike)])
oracledb.defaults.fetch_lobs = False
cur.execute("select v, n, c from conf_text order by id")
got = cur.fetchall()
oracledb.defaults.fetch_lobs = True
check("text kept exactly", got == [(t, t, t) for t in looks_alike], got)
cur.execute("select count(*) from conf_text where v = :1 and n = :2", ["#008000", "#008000"])
check("text compared exactly", cur.fetchone()[0] == 1)
cur.execute("drop table conf_text")

cur.execute("drop table conf_lob")
cur.execute("drop table conf_many")
con.close()
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
