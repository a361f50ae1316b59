#!/usr/bin/python3
"""Unit tests of the test server's codecs, format models and SQL rewriting."""

import decimal
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import oracodec as codec  # noqa: E402
import oraengine  # noqa: E402
import oraformat  # noqa: E402

D = decimal.Decimal


class NumberCodec(unittest.TestCase):
    # byte forms as python-oracledb and node-oracledb write them
    CASES = [(0, "80"), (1, "c102"), (100, "c202"), (D("0.5"), "c033"), (-1, "3e6466"),
             (D("123.45"), "c202182e"), (D("-123.45"), "3d644e3866"), (D("0.001"), "bf0b"),
             (10 ** 20, "cb02"), (D("-0.01"), "3f6466")]

    def test_encode_and_decode(self):
        for value, hexform in self.CASES:
            with self.subTest(value=value):
                self.assertEqual(codec.encode_number(value).hex(), hexform)
                self.assertEqual(codec.decode_number(bytes.fromhex(hexform)), value)

    def test_38_digits_round_trip(self):
        for text in ("12345678901234567890123456789012345678", "-0.000000000000000000000000000000000001",
                     "99999999999999999999999999999999999999", "1234567890.0987654321"):
            with self.subTest(text=text):
                self.assertEqual(codec.decode_number(codec.encode_number(D(text))), codec.normalize_number(D(text)))

    def test_storage_keeps_every_digit(self):
        for text in ("12345678901234567890.123456789", "0.1", "1e30", "123"):
            stored = oraengine.store_number(codec.normalize_number(D(text)))
            self.assertEqual(oraengine.number_value(stored), codec.normalize_number(D(text)))


class DateCodec(unittest.TestCase):
    def test_date_bytes(self):
        self.assertEqual(codec.encode_date("2024-02-29 13:45:59").hex(), "787c021d0e2e3c")
        self.assertEqual(codec.decode_date(bytes.fromhex("787c021d0e2e3c")), "2024-02-29 13:45:59")

    def test_timestamp_with_zone_round_trip(self):
        for text in ("2024-03-05 13:04:05.123456000 +02:00", "2024-03-05 13:04:05.000000000 -05:30",
                     "1999-12-31 23:59:59.999999999 +00:00"):
            with self.subTest(text=text):
                self.assertEqual(codec.decode_date(codec.encode_date(text, 181), 181), text)


class FormatModels(unittest.TestCase):
    # (mask as the program builds it, input, expected canonical value)
    PARSE = [
        ("YYYY-MM-DD HH24:MI:SS", "2019-12-31 23:59:58", "2019-12-31 23:59:58"),
        ("DD.MM.YYYY", "31.12.2019", "2019-12-31 00:00:00"),
        ("DD.MM.YYYY HH24:MI:SS", "31.12.2019 23:59:58", "2019-12-31 23:59:58"),
        ("MM/DD/YYYY HH:MI:SS AM", "12/31/2019 11:59:58 PM", "2019-12-31 23:59:58"),
        ("MM/DD/YYYY HH:MI:SS AM", "12/31/2019 12:00:01 AM", "2019-12-31 00:00:01"),
        ("DD-MON-YYYY", "31-DEC-2019", "2019-12-31 00:00:00"),
        ("DD-MON-YY", "31-dec-19", "2019-12-31 00:00:00"),
        ("YYYYMMDD", "20191231", "2019-12-31 00:00:00"),
        ("YYYYMMDDHH24MISS", "20191231235958", "2019-12-31 23:59:58"),
        ("MON DD YYYY HH:MIAM", "Dec 31 2019 11:59PM", "2019-12-31 23:59:00"),
        ("MON DD, YYYY", "Dec 31, 2019", "2019-12-31 00:00:00"),
        ("DY, DD MON YYYY", "Tue, 31 Dec 2019", "2019-12-31 00:00:00"),
        ("YYYY.MM.DD", "2019.12.31", "2019-12-31 00:00:00"),
        ("DD.MM.YYYY.", "31.12.2019.", "2019-12-31 00:00:00"),
        ("MM.DD.YYYY HH24.MI.SS", "12.31.2019 23.59.58", "2019-12-31 23:59:58"),
        ("YYYY-MM", "2019-12", "2019-12-01 00:00:00"),
        ("YYYY:MM:DD HH24:MI:SS", "2019:12:31 23:59:58", "2019-12-31 23:59:58"),
        ("YYYY-MM-DD", "2019-12-31 ", "2019-12-31 00:00:00"),
    ]
    PARSE_TS = [
        ('YYYY-MM-DD"T"HH24:MI:SS.FF6', "2019-12-31T23:59:58.123456", "2019-12-31 23:59:58.123456000"),
        ("YYYY-MM-DD HH24:MI:SS.FF3", "2019-12-31 23:59:58.5", "2019-12-31 23:59:58.500000000"),
        ("YYYY-MM-DD-HH24.MI.SS.FF6", "2019-12-31-23.59.58.000001", "2019-12-31 23:59:58.000001000"),
    ]
    PARSE_TZ = [
        ("DD/MON/YYYY:HH24:MI:SS TZH:TZM", "31/Dec/2019:23:59:58 +01:00", "2019-12-31 23:59:58.000000000 +01:00"),
        ('YYYY-MM-DD"T"HH24:MI:SS.FF3TZH:TZM', "2019-12-31T23:59:58.250-05:30", "2019-12-31 23:59:58.250000000 -05:30"),
        ("YYYY-MM-DD HH24:MI:SS TZH:TZM", "2024-03-05 13:04:05 +02:00", "2024-03-05 13:04:05.000000000 +02:00"),
    ]
    ERRORS = [
        ("YYYY-MM-DD", "2019-13-01", 1843), ("YYYY-MM-DD", "2019-02-30", 1839), ("YYYY-MM-DD", "2019-01-32", 1847),
        ("YYYY-MM", "2019x03", 1861), ("YYYY-MM-DD", "2019-01-01 10", 1830), ("DD-MON-YYYY", "01-XYZ-2019", 1843),
        ("HH24:MI", "24:00", 1850), ("HH24:MI", "10:60", 1851), ("YYYY-MM-DD", "abcd", 1858),
        ("YYYY-MM-DD HH:MI:SS", "2019-01-01 13:00:00", 1849), ("YYYY-MM-DD BBB", "2019", 1821),
    ]

    def test_dates(self):
        for mask, text, want in self.PARSE:
            with self.subTest(mask=mask, text=text):
                self.assertEqual(oraformat.parse_datetime(text, mask), want)

    def test_timestamps(self):
        for mask, text, want in self.PARSE_TS:
            with self.subTest(mask=mask):
                self.assertEqual(oraformat.parse_datetime(text, mask, "TIMESTAMP"), want)

    def test_timestamps_with_zone(self):
        for mask, text, want in self.PARSE_TZ:
            with self.subTest(mask=mask):
                self.assertEqual(oraformat.parse_datetime(text, mask, "TIMESTAMP WITH TIME ZONE"), want)

    def test_errors(self):
        for mask, text, code in self.ERRORS:
            with self.subTest(mask=mask, text=text):
                with self.assertRaises(oraformat.FormatError) as ctx:
                    oraformat.parse_datetime(text, mask)
                self.assertEqual(ctx.exception.code, code)

    def test_to_char(self):
        cases = [("2019-12-31 23:59:58", "DD-MON-YYYY HH:MI:SS AM", "31-DEC-2019 11:59:58 PM"),
                 ("2019-12-31 23:59:58.123456789 +01:00", 'YYYY-MM-DD"T"HH24:MI:SS.FF6TZH:TZM',
                  "2019-12-31T23:59:58.123456+01:00"),
                 ("2019-01-05 00:00:00", "FMDD.MM.YYYY", "5.1.2019")]
        for value, mask, want in cases:
            self.assertEqual(oraformat.format_datetime(value, mask), want)
        self.assertEqual(oraformat.format_number(D("1234.5"), "9999.99"), " 1234.50")
        self.assertEqual(oraformat.format_number(-3, "FM000"), "-003")


class Translation(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = oraengine.Database(self.dir.name, ["SCOTT", "HR"])
        self.s = self.db.open_session("SCOTT")

    def tearDown(self):
        self.s.close()
        self.dir.cleanup()

    def run_sql(self, sql, binds=()):
        st = self.s.prepare(sql)
        if st.is_query:
            return self.s.query(st, list(binds))
        return self.s.dml(st, [list(binds)], False)

    def test_rownum_becomes_limit(self):
        self.run_sql("create table t (id number)")
        for i in range(5):
            self.run_sql("insert into t values (:1)", [i])
        for sql, n in [("select * from t where ROWNUM <= 3", 3), ("select * from t where id > 0 and ROWNUM < 3", 2),
                       ("select * from t where ROWNUM = 1", 1), ("select * from (select * from t where ROWNUM <= 2) a", 2)]:
            with self.subTest(sql=sql):
                self.assertEqual(len(self.run_sql(sql)[1]), n)

    def test_value_rules(self):
        self.run_sql('create table v (n number(5,2) not null, s varchar2(3), c varchar2(2 char), d date)')
        cases = [(["123.456", "abc", "éé", None], None), (["1234", "a", "a", None], 1438),
                 (["1", "abcd", "a", None], 12899), (["1", "a", "ééé", None], 12899),
                 ([None, "a", "a", None], 1400), (["x", "a", "a", None], 1722),
                 (["1", "é", "a", None], None), (["1", "é", "a", "2019-02-30"], 1839)]
        for binds, code in cases:
            with self.subTest(binds=binds):
                sql = "insert into v (n, s, c, d) values (:1, :2, :3, to_date(:4, 'YYYY-MM-DD'))"
                if code is None:
                    self.run_sql(sql, binds)
                else:
                    with self.assertRaises(oraengine.OraError) as ctx:
                        self.run_sql(sql, binds)
                    self.assertEqual(ctx.exception.code, code)
        cols, rows = self.run_sql("select n from v where s = 'abc'")
        self.assertEqual(oraengine.number_value(rows[0][0]), D("123.46"))

    def test_expressions_follow_oracle(self):
        self.run_sql("create table e (a varchar2(5), n number, d date)")
        self.run_sql("insert into e values (null, 1.5, to_date('2024-03-01', 'YYYY-MM-DD'))")
        cases = [("select 'x' || a || 'y' from e", "xy"), ("select a || a from e", None),
                 ("select 0.1 + 0.2 from e", 0.3), ("select n + 1 - 0.25 from e", 2.25),
                 ("select d - 1 from e", "2024-02-29 00:00:00"), ("select d + 0.5 from e", "2024-03-01 12:00:00"),
                 ("select (d + 2) - d from e", 2), ("select 2 * 3 + 1 from e", 7),
                 ("select 1 + 2 * 3 - 4 / 2 from e", 5), ("select 5 / 2 from e", 2.5), ("select n * 2 from e", 3),
                 ("select count(*) / 4 from e", 0.25),
                 ("select 'a'||chr(13)||chr(10)||'b'||chr(0)||chr(50089) from e", "a\r\nb\x00\u00e9"),
                 ("select to_char(12345678901234567890.1 + 1) from e", "12345678901234567891.1")]
        for sql, want in cases:
            with self.subTest(sql=sql):
                got = self.run_sql(sql)[1][0][0]
                if isinstance(want, float):
                    self.assertEqual(oraengine.number_value(got), D(str(want)))
                else:
                    self.assertEqual(got, want)

    def test_text_literals_hold_at_most_4000_bytes(self):
        self.run_sql("create table l (c clob)")
        self.run_sql("insert into l values ('" + "é" * 2000 + "')")
        for text in ["x" * 4001, "é" * 2001, "''" * 4001]:
            with self.subTest(n=len(text)):
                with self.assertRaises(oraengine.OraError) as ctx:
                    self.run_sql("insert into l values ('" + text + "')")
                self.assertEqual(ctx.exception.code, 1704)
        self.run_sql("insert into l values ('" + "''" * 4000 + "')")
        self.run_sql("insert into l values (to_clob('" + "x" * 4000 + "')||'" + "y" * 4000 + "')")
        self.assertEqual(self.run_sql("select length(c) from l")[1], [(2000,), (4000,), (8000,)])

    def test_division_by_zero(self):
        with self.assertRaises(oraengine.OraError) as ctx:
            self.run_sql("select 1 / 0 from dual")
        self.assertEqual(ctx.exception.code, 1476)

    def test_quoted_names_keep_their_case(self):
        self.run_sql('create table "Mixed" ("Id" number, ID number)')
        self.run_sql('insert into "Mixed" ("Id", ID) values (1, 2)')
        self.assertEqual(self.run_sql('select "Id", id from "Mixed"')[1], [(1, 2)])
        for sql, code in [("select * from mixed", 942), ('select "iD" from "Mixed"', 904),
                          ("select * from hr_table", 942)]:
            with self.subTest(sql=sql):
                with self.assertRaises(oraengine.OraError) as ctx:
                    self.run_sql(sql)
                self.assertEqual(ctx.exception.code, code)

    def test_quoted_names_hold_any_character(self):
        self.run_sql('create table "a]b`c" ("x]" number, "y`z" number)')
        self.run_sql('insert into "a]b`c" ("x]", "y`z") values (1, 2)')
        self.assertEqual(self.run_sql('select "x]", "y`z" from "a]b`c"')[1], [(1, 2)])

    def test_dictionary_reports_declared_types(self):
        self.run_sql('create table "Mixed" ("a" number, b number(10), c varchar2(40 char), d timestamp, '
                     'e clob, f nvarchar2(7), constraint pk_m primary key ("a"))')
        cols, rows = self.run_sql("select column_name, data_type, data_length, data_precision, data_scale, "
                                  "char_length, nullable from all_tab_columns where table_name = 'Mixed' order by column_id")
        self.assertEqual(rows, [("a", "NUMBER", 22, None, None, 0, "N"), ("B", "NUMBER", 22, 10, 0, 0, "Y"),
                                ("C", "VARCHAR2", 160, None, None, 40, "Y"), ("D", "TIMESTAMP(6)", 11, None, 6, 0, "Y"),
                                ("E", "CLOB", 4000, None, None, 0, "Y"), ("F", "NVARCHAR2", 14, None, None, 7, "Y")])


class ListenerAndBindRules(unittest.TestCase):
    def test_long_bind_order(self):
        import oraserver

        def meta(kind, size, long=False):
            return {"type": kind, "size": size, "long": long}
        LONG, CLOB, VC = meta(1, 0x7FFFFFFF, True), meta(112, 112), meta(1, 5000)
        cases = [([VC, LONG], None), ([LONG, meta(1, 4000)], None), ([LONG, LONG], None),
                 ([CLOB, meta(2, 22)], None), ([LONG, VC], 24816), ([CLOB, VC], 24816),
                 ([meta(1, 10), LONG, meta(23, 4001)], 24816), ([VC, VC, CLOB, LONG], None)]
        for metas, code in cases:
            with self.subTest(metas=metas):
                err = oraserver.Connection.long_bind_order_error(metas)
                self.assertEqual(err.code if err else None, code)

    def test_redirected_connect_data_names_the_instance(self):
        import oraserver
        cases = [(b"(DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=X)))",
                  b"(DESCRIPTION=(CONNECT_DATA=(INSTANCE_NAME=ORCL)(SERVICE_NAME=X)))"),
                 (b"(description=(connect_data = (sid=X)))",
                  b"(description=(connect_data =(INSTANCE_NAME=ORCL) (sid=X)))"),
                 (b"(DESCRIPTION=(ADDRESS=(HOST=h)))", b"(DESCRIPTION=(ADDRESS=(HOST=h)))")]
        for data, expected in cases:
            with self.subTest(data=data):
                self.assertEqual(oraserver.Server.redirected_connect_data(data), expected)


if __name__ == "__main__":
    unittest.main()
