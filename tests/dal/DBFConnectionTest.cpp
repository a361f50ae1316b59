// The provider "DBF" end to end through the data access layer: real tables
// from other projects (read in place, read-only), tables written by Debian's
// python3-dbf, SQL over them, writes through SQL, transactions over the undo
// journals, engine statements, metadata and the connect errors.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/DBFRawTable.h"
#include "dbf/JsonLite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

struct DBFConn {
    TUniConnection Conn;
    explicit DBFConn(const std::string& folder, const std::vector<std::string>& options = {}) {
        // Registration comes before the provider name is set, and every connection in these tests
        // goes through here or through an equivalent sequence.
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = folder;
        Conn.SetSpecificOption("Direct=True");
        // Caller options are applied after Direct=True and in the order given, for example
        // {"ConnectMode=cmReadOnly"} or {"DBFFormat=dfVisualFoxPro"}.
        for (const std::string& o : options) Conn.SetSpecificOption(o);
        // Opening happens in the constructor, so a failing connect throws out of the construction
        // itself; ConnectErrorsAndTableNames relies on this when it wraps a bare construction in
        // ErrorOf.
        Conn.Open();
    }
    // Every row of a query as "a|b|c" texts (null as "<null>").
    std::vector<std::string> Rows(const std::string& sql) {
        // Each call builds its own query on the shared connection, and the query ends with the
        // call.
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> rows;
        // Fields are joined with "|", so a value that itself holds "|" cannot be told apart from a
        // column break; the join test therefore splits each row at its last bar.
        for (; !q.Eof(); q.Next()) {
            std::string r;
            for (size_t i = 0; i < q.FieldCount(); ++i) {
                if (i) r += "|";
                r += q.Field(i).IsNull() ? "<null>" : q.Field(i).AsString();
            }
            rows.push_back(r);
        }
        return rows;
    }
    std::string One(const std::string& sql) {
        auto rows = Rows(sql);
        return rows.empty() ? "<none>" : rows[0];
    }
    // Returns the driver's affected-row count; DDL and engine statements also go through here, and
    // their count is ignored.
    int64_t Exec(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Execute();
        return q.RowsAffected();
    }
};

using bmtest::ErrorOf;

// Checks only these two fixed paths; DBFProviderPy::SetUp skips the whole fixture when either is
// missing.
bool HavePythonDbf() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/lib/python3/dist-packages/dbf"); }

// Tables db3, clp, fp and vfp written by python3-dbf (code page 1251), each
// with two live rows and one deleted row.
void MakePythonTables(const std::string& folder) {
    // The folder is single-quoted for the shell, and stderr is merged into stdout so a failing
    // script's text appears in the command's output.
    const std::string cmd =
        "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py make '" + folder + "' 2>&1";
    // A non-zero exit status fails the test; being an ASSERT inside a void helper, it returns only
    // from this helper, not from the calling SetUp.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::string SamplesDir(const std::string& sub) { return bmtest::SharedDir() + "/dbf-samples/" + sub; }

// Returns a reference to one static default-constructed TJson when the key is absent, so callers
// can chain lookups without a dangling reference.
const TJson& Get(const TJson& j, const std::string& key) {
    static const TJson null;
    const TJson* v = j.Find(key);
    return v ? *v : null;
}
bool Deleted(const TJson& r) { return Get(r, "_deleted").b; }
// std::stoll throws std::invalid_argument when the text does not begin with a number.
int64_t IntOf(const TJson& j) { return std::stoll(j.text); }

// Reads one JSON document per non-empty line; a file that cannot be opened yields an empty vector,
// because the first getline already fails.
std::vector<TJson> ReadJsonl(const std::string& file) {
    std::vector<TJson> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(TJsonParser::Parse(line));
    return out;
}

}  // namespace

// --- real tables of another project, read in place ---------------------------

TEST(DBFProvider, RealFolderTablesCountsJoinsAndAggregates) {
    BM_REQUIRE_SHARED();
    const std::string rel = "Valentin-Kaiser+go-dbase/examples/test_data/database";
    // Read-only because the shared sample tables are read in place and must stay unchanged.
    DBFConn c(SamplesDir("files/" + rel), {"ConnectMode=cmReadOnly"});
    EXPECT_EQ(c.Conn.ServerVersion(), "Direct access");

    // Every ".dbf" file is a table; the database container (.DBC) is not.
    TUniMetaData md(&c.Conn);
    md.MetaDataKind = "Tables";
    md.Open();
    std::set<std::string> tables;
    for (; !md.Eof(); md.Next()) {
        EXPECT_EQ(md.FieldByName("TABLE_TYPE").AsString(), "TABLE");
        tables.insert(md.FieldByName("TABLE_NAME").AsString());
    }
    // Table names keep their spaces, which is why every later SQL quotes them in double quotes.
    EXPECT_EQ(tables, (std::set<std::string>{"employees", "expense categories", "expense details", "expense reports"}));

    // Counts equal the live records of the independent dumps.
    for (const std::string& t : tables) {
        // Each table's dump lives at expected/<rel>/<table>.dbf.jsonl; the live count leaves out
        // records whose _deleted flag is set.
        const auto recs = ReadJsonl(SamplesDir("expected/" + rel + "/" + t + ".dbf.jsonl"));
        int live = 0;
        for (const TJson& r : recs)
            if (!Deleted(r)) ++live;
        EXPECT_EQ(c.One("select count(*) from \"" + t + "\""), std::to_string(live)) << t;
    }

    // A join across two tables of the folder against the dumps.
    const auto details = ReadJsonl(SamplesDir("expected/" + rel + "/expense details.dbf.jsonl"));
    const auto reports = ReadJsonl(SamplesDir("expected/" + rel + "/expense reports.dbf.jsonl"));
    std::map<int64_t, std::string> reportName;
    // Maps each report number to its report name; the keys are the table's truncated field names,
    // exactly as the dump writes them.
    for (const TJson& r : reports) reportName[IntOf(Get(r, "EXPENSEREP"))] = Get(r, "EXPENSERPT").text;
    std::map<std::string, int> expectedPerReport;
    // Counts each detail under its report's name; a detail whose number has no report is counted
    // under the empty name, because operator[] inserts a default entry.
    for (const TJson& d : details) ++expectedPerReport[reportName[IntOf(Get(d, "EXPENSEREP"))]];
    std::map<std::string, int> got;
    for (const std::string& row :
         c.Rows("select r.EXPENSERPT, count(*) from \"expense details\" d join \"expense reports\" r "
                "on r.EXPENSEREP = d.EXPENSEREP group by r.EXPENSERPT")) {
        // The count is the last column, so splitting at the last bar keeps a report name intact;
        // "Trip|3" becomes {"Trip", 3}.
        const size_t bar = row.rfind('|');
        got[row.substr(0, bar)] = std::stoi(row.substr(bar + 1));
    }
    EXPECT_EQ(got, expectedPerReport);

    // Conditions handed to the row source keep exactly the rows SQL keeps.
    EXPECT_EQ(c.One("select count(*) from \"expense details\" where EXPENSEREP = 1"),
              std::to_string(std::count_if(details.begin(), details.end(),
                                           [](const TJson& d) { return IntOf(Get(d, "EXPENSEREP")) == 1; })));
    // The row reads "min|max", and find("1995-") == 0 requires the minimum date of the filtered
    // rows to start with 1995-.
    EXPECT_EQ(c.One("select min(EXPENSEDAT), max(EXPENSEDAT) from \"expense details\" where EXPENSECAT >= 2 "
                    "and EXPENSEDAT > '1990-01-01'")
                  .find("1995-"),
              0u);
}

TEST(DBFProvider, MemoValuesArriveWholeFromRealTables) {
    BM_REQUIRE_SHARED();
    const std::string rel = "infused+dbf/spec/fixtures/foxprodb";
    DBFConn c(SamplesDir("files/" + rel), {"ConnectMode=cmReadOnly"});
    const auto recs = ReadJsonl(SamplesDir("expected/" + rel + "/contacts.dbf.jsonl"));
    ASSERT_FALSE(recs.empty());
    // Every text and memo field of every live record, compared through SQL.
    std::vector<std::string> names;
    // Columns come from the first record: keys starting with '_' (dump bookkeeping such as
    // _deleted and _recno) and non-string values are skipped.
    for (const auto& [k, v] : recs[0].members)
        if (k[0] != '_' && v.kind == TJson::String) names.push_back(k);
    ASSERT_FALSE(names.empty());
    std::string sql = "select ";
    for (size_t i = 0; i < names.size(); ++i) sql += (i ? ", " : "") + names[i];
    auto rows = c.Rows(sql + " from contacts");
    // k counts only live records, so the n-th live dump record is compared with the n-th SQL row;
    // the query has no order by and must return records in file order.
    size_t k = 0;
    for (const TJson& r : recs) {
        if (Deleted(r)) continue;
        ASSERT_LT(k, rows.size());
        std::string expect;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) expect += "|";
            const TJson& v = Get(r, names[i]);
            // Nulls render as "<null>", matching the convention of Rows.
            expect += v.kind == TJson::Null ? "<null>" : v.text;
        }
        EXPECT_EQ(rows[k], expect) << "record " << IntOf(Get(r, "_recno"));
        ++k;
    }
    // Also rejects SQL returning more rows than the dump has live records.
    EXPECT_EQ(k, rows.size());
}

// --- tables written by python3-dbf -------------------------------------------

class DBFProviderPy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed (scripts/install-deps.sh installs it)";
        // Each test gets freshly written tables in its own temporary folder, so writes in one test
        // never reach another.
        MakePythonTables(dir.path().string());
    }
    bmtest::TempDir dir;
};

TEST_F(DBFProviderPy, ValuesLeaveExactly) {
    DBFConn c(dir.path().string());
    for (const char* t : {"db3", "clp", "fp", "vfp"}) {
        SCOPED_TRACE(t);
        // Ordering by born puts "second" (1999-12-31) first and "Привет мир" (2024-02-29) second.
        const auto rows = c.Rows(std::string("select name, amount, born, ok, notes from ") + t + " order by born");
        ASSERT_EQ(rows.size(), 2u);  // the deleted row is not a row
        // 17 significant digits leave as the file's decimal text.
        EXPECT_EQ(rows[1].substr(0, rows[1].find("|Мемо")), "Привет мир|1234567890123.45|2024-02-29|True");
        // The 29-byte prefix "second|-0.5|1999-12-31|False|" is all ASCII: 6+1+4+1+10+1+5+1 bytes.
        EXPECT_EQ(rows[0].substr(0, 29), "second|-0.5|1999-12-31|False|");
        // The memo as python3-dbf rewrote it.
        EXPECT_EQ(rows[0].size(), std::string("second|-0.5|1999-12-31|False|").size() +
                                      150 * std::string("строка 0000; ").size() + std::string(" (изменено)").size());
        // A comparison in the select list comes back as "1" for true.
        EXPECT_EQ(c.One(std::string("select sum(amount) > 1234567890122 from ") + t), "1");
    }
    EXPECT_EQ(c.Rows("select cnt, price, stamp, opt from vfp order by cnt"),
              (std::vector<std::string>{"-7|-0.0001|1999-12-31 23:59:59|99", "42|12.5|2024-01-02 03:04:05|<null>"}));
    // A null never satisfies a condition, not even "not equal".
    EXPECT_EQ(c.One("select count(*) from vfp where opt <> 5"), "1");
    EXPECT_EQ(c.One("select count(*) from vfp where opt is null"), "1");
}

TEST_F(DBFProviderPy, WritesThroughSqlReadBackInPythonDbf) {
    {
        // Scoped so the connection is gone before the python dump reads fp.dbf.
        DBFConn c(dir.path().string());
        TUniQuery q(&c.Conn);
        // Parameters are bound by name, and every value is given as text, including the number,
        // the date and the logical.
        q.SetSQL("insert into fp (name, amount, born, ok, notes) values (:n, :a, :b, :o, :m)");
        q.ParamByName("n").Value = TDAValue::Of("Ёлка");
        q.ParamByName("a").Value = TDAValue::Of("1234567890123456.25");
        q.ParamByName("b").Value = TDAValue::Of("2001-02-03");
        q.ParamByName("o").Value = TDAValue::Of("1");
        q.ParamByName("m").Value = TDAValue::Of(std::string(5000, 'x') + "конец");
        q.Execute();
        EXPECT_EQ(q.RowsAffected(), 1);
        // The "second" row's -0.5 doubles to -1, read back as "second|-1".
        EXPECT_EQ(c.Exec("update fp set amount = amount * 2 where name = 'second'"), 1);
        // The pattern matches only the original "Привет мир" row, so exactly one row goes.
        EXPECT_EQ(c.Exec("delete from fp where name like 'Прив%'"), 1);
        EXPECT_EQ(c.Rows("select name, amount from fp order by born"),
                  (std::vector<std::string>{"second|-1", "Ёлка|1234567890123456.25"}));
    }
    const std::string out = [&] {
        std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py dump '" +
                          dir.path().string() + "/fp.dbf' 2>&1";
        std::string s;
        // Reads the whole dump output, stderr included, until EOF.
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
        pclose(p);
        return s;
    }();
    EXPECT_EQ(out.find("_disagree"), std::string::npos) << out.substr(0, 2000);
    // The python side reads AMOUNT as a double, hence 1234567890123456.2 instead of the exact
    // text.
    EXPECT_NE(out.find("\"NAME\": \"Ёлка\", \"AMOUNT\": 1234567890123456.2, \"BORN\": \"2001-02-03\", \"OK\": true"),
              std::string::npos);
    EXPECT_NE(out.find(std::string(5000, 'x') + "конец\""), std::string::npos);
    // The doubled value reads as the float -1.0 on the python side.
    EXPECT_NE(out.find("\"NAME\": \"second\", \"AMOUNT\": -1.0,"), std::string::npos);
    // dbfread reads N fields as doubles: the exact digits are in the file.
    EXPECT_NE(bmtest::ReadFile(dir.path().string() + "/fp.dbf").find("1234567890123456.25"), std::string::npos);
}

TEST_F(DBFProviderPy, RollbackRestoresTheFileAndCommitKeepsIt) {
    const std::string file = dir.path().string() + "/db3.dbf";
    // Raw bytes before any change, kept so the rollback can be compared byte for byte.
    const std::string before = bmtest::ReadFile(file);
    DBFConn c(dir.path().string());
    c.Conn.StartTransaction();
    c.Exec("update db3 set name = 'changed' where ok = 1");
    c.Exec("delete from db3 where name = 'second'");
    c.Exec("insert into db3 (name, amount, born, ok) values ('new', 1, '2020-01-01', 0)");
    // "Привет мир" (ok = 1) was renamed and "second" deleted; the insert adds "new".
    EXPECT_EQ(c.Rows("select name from db3"), (std::vector<std::string>{"changed", "new"}));
    c.Conn.Rollback();
    // After rollback both original rows are back, and the inserted row no longer counts.
    EXPECT_EQ(c.Rows("select name from db3 order by born"), (std::vector<std::string>{"second", "Привет мир"}));
    // Records edited or deleted are byte for byte as before; the inserted one
    // stays behind as a deleted record.
    const std::string after = bmtest::ReadFile(file);
    // The file grew because the rolled-back insert stays as a deleted record appended at the end.
    ASSERT_GT(after.size(), before.size());
    // The first 64 bytes are skipped because the record count stored in them changed.
    const size_t headerEnd = 32 * 2;  // the record count changed: compare past the header
    // Compares from byte 64 to one byte before the old file's end, covering the original records
    // that the rollback must restore exactly.
    EXPECT_EQ(after.substr(headerEnd, before.size() - 1 - headerEnd),
              before.substr(headerEnd, before.size() - 1 - headerEnd));

    c.Conn.StartTransaction();
    // Committed changes persist: both rows now have ok = 0.
    c.Exec("update db3 set ok = 0");
    c.Conn.Commit();
    EXPECT_EQ(c.One("select count(*) from db3 where ok = 0"), "2");
}

TEST_F(DBFProviderPy, SharedModeSeesChangesOfOtherConnections) {
    // Both connections use the default, non-read-only mode on the same folder.
    DBFConn reader(dir.path().string());
    EXPECT_EQ(reader.One("select count(*) from clp"), "2");
    DBFConn writer(dir.path().string());
    writer.Exec("insert into clp (name) values ('third')");
    // The reader sees the writer's insert (2 becomes 3) without reopening anything.
    EXPECT_EQ(reader.One("select count(*) from clp"), "3");
}

TEST_F(DBFProviderPy, ColumnsMetadataAndDeclarations) {
    DBFConn c(dir.path().string());
    TUniMetaData md(&c.Conn);
    md.MetaDataKind = "Columns";
    // " DB3 " with spaces and in upper case still selects db3, so the restriction is matched after
    // trimming and ignoring case.
    md.Restrictions = {{"TABLE_NAME", " DB3 "}};
    md.Open();
    std::vector<std::string> cols;
    for (; !md.Eof(); md.Next()) {
        // Absent attributes come back as empty strings, which gives entries like
        // "BORN:DATE::::0:3".
        cols.push_back(md.FieldByName("COLUMN_NAME").AsString() + ":" + md.FieldByName("DATA_TYPE").AsString() + ":" +
                       md.FieldByName("DATA_LENGTH").AsString() + ":" + md.FieldByName("DATA_PRECISION").AsString() +
                       ":" + md.FieldByName("DATA_SCALE").AsString() + ":" + md.FieldByName("NULLABLE").AsString() +
                       ":" + md.FieldByName("POSITION").AsString());
    }
    // Under dBase III no column is nullable (0), and positions run 1 to 5 in field order.
    EXPECT_EQ(cols, (std::vector<std::string>{"NAME:VARCHAR:20:::0:1", "AMOUNT:NUMERIC::19:2:0:2", "BORN:DATE::::0:3",
                                              "OK:BOOLEAN::::0:4", "NOTES:TEXT::::0:5"}));
    // Visual FoxPro: nullable columns report it; the null-flags field is a column too.
    md.Close();
    md.Restrictions = {{"TABLE_NAME", "vfp"}, {"COLUMN_NAME", "opt"}};
    md.Open();
    ASSERT_FALSE(md.Eof());
    EXPECT_EQ(md.FieldByName("NULLABLE").AsString(), "1");
    EXPECT_EQ(md.FieldByName("DATA_TYPE").AsString(), "BIGINT");

    // The data set's fields take the declared types.
    TUniQuery q(&c.Conn);
    q.SetSQL("select * from vfp");
    q.Open();
    std::vector<std::string> types;
    for (const TDAField& f : q.Fields()) types.push_back(f.Name() + ":" + FieldTypeName(f.DataType()));
    // Ten fields in file order; the null-flags column does not appear among the query's fields.
    EXPECT_EQ(types, (std::vector<std::string>{"NAME:ftString", "AMOUNT:ftFMTBcd", "BORN:ftDate", "OK:ftBoolean",
                                               "NOTES:ftMemo", "CNT:ftInteger", "PRICE:ftCurrency", "STAMP:ftDateTime",
                                               "DBL:ftFloat", "OPT:ftLargeint"}));

    // ErrorOf yields the thrown message; Constraints refuses to open without a TABLE_NAME
    // restriction.
    EXPECT_EQ(ErrorOf([&] {
                  TUniMetaData m(&c.Conn);
                  m.MetaDataKind = "Constraints";
                  m.Open();
              }),
              "TABLE_NAME restriction must be set");
    EXPECT_EQ(ErrorOf([&] {
                  TUniMetaData m(&c.Conn);
                  m.MetaDataKind = "Procedures";
                  m.Open();
              }),
              "Unsupported metadata kind");
}

TEST_F(DBFProviderPy, EngineStatementsAndTheirErrors) {
    DBFConn c(dir.path().string());
    struct Case {
        std::string Sql;
        std::string Error;
    };
    // Each pair is a statement and the exact error it must raise; all cases run after the index on
    // vfp exists.
    const Case cases[] = {
        {"CREATE TABLE db3 (a INTEGER)", "Table \"db3\" already exists"},
        {"CREATE TABLE fresh (a INTEGER)", "Unknown DBFFormat dfAuto"},
        {"DROP TABLE missing", "Table \"missing\" not found"},
        {"PACK MEMO missing", "Table \"missing\" not found"},
        {"CREATE INDEX i1 ON db3", "FieldName expected"},
        {"CREATE INDEX i1 ON nothere name", "Table nothere not found"},
        {"CREATE VIEW v AS select 1", "Unexpected token VIEW"},
        {"ALTER TABLE db3 ADD COLUMN x INTEGER PRIMARY KEY",
         "Type \"+\" of the field \"x\" is not allowed for a table of type dfdBaseIII.\r\n\r\n" + dir.path().string() +
             "/db3.dbf"},
        {"ALTER TABLE db3 DROP COLUMN nothere", "Field nothere not found"},
        {"CREATE INDEX i1 ON db3 name", "CREAETE INDEX is not supported"},
        {"CREATE INDEX i1 ON vfp name", "Index I1 already exists"},
    };
    // The first CREATE INDEX on the FoxPro table makes its index file.
    c.Exec("CREATE INDEX i1 ON vfp name");
    // A case whose expected text contains "needs" is matched as a substring; every other case must
    // match exactly.
    for (const Case& k : cases) {
        const std::string err = ErrorOf([&] { c.Exec(k.Sql); });
        if (k.Error.find("needs") != std::string::npos)
            EXPECT_NE(err.find(k.Error), std::string::npos) << k.Sql << ": " << err;
        else EXPECT_EQ(err, k.Error) << k.Sql;
    }
    // The tables are still there and whole.
    EXPECT_EQ(c.One("select count(*) from db3"), "2");
    EXPECT_EQ(c.One("select count(*) from vfp"), "2");
}

TEST_F(DBFProviderPy, MaintenanceStatementsThroughSql) {
    DBFConn c(dir.path().string());
    for (const char* t : {"db3", "clp", "fp", "vfp"}) {
        SCOPED_TRACE(t);
        const std::string n = t;
        // The snapshot taken before the changes must come back after the column round trip and
        // PACK.
        const auto before = c.Rows("select name, amount, born, ok, notes from " + n + " order by name");
        c.Exec("ALTER TABLE " + n + " ADD COLUMN extra CHAR(5)");
        EXPECT_EQ(c.Exec("update " + n + " set extra = 'x' where name = 'second'"), 1);
        // Ordering by name puts "second" first; the new column is null for the row that was not
        // updated.
        EXPECT_EQ(c.Rows("select extra from " + n + " order by name"), (std::vector<std::string>{"x", "<null>"}));
        // Widening the column from 5 to 8 keeps the stored value.
        c.Exec("ALTER TABLE " + n + " ALTER COLUMN extra CHAR(8)");
        EXPECT_EQ(c.One("select extra from " + n + " where name = 'second'"), "x");
        c.Exec("ALTER TABLE " + n + " DROP COLUMN extra");
        // PACK physically drops the fixture's deleted row, which was never visible, so the visible
        // rows match the snapshot.
        c.Exec("PACK " + n);
        EXPECT_EQ(c.Rows("select name, amount, born, ok, notes from " + n + " order by name"), before);
        // ZAP removes every record.
        c.Exec("ZAP " + n);
        // Registered again at once: an immediate query sees the empty table.
        EXPECT_EQ(c.One("select count(*) from " + n), "0");
        c.Exec("DROP TABLE " + n);
        // After DROP TABLE the table cannot be queried: anything but "<no error>" passes.
        EXPECT_NE(ErrorOf([&] { c.One("select count(*) from " + n); }), "<no error>");
    }
    // Only the fixture's other tables remain: no memo, temporary file or journal.
    std::set<std::string> left;
    // Drops must remove each table's files, including memo files, and leave no temporary or
    // journal file behind.
    for (const auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"vfpai.dbf", "vfpnull.dbf", "vfpnull.fpt"}));
}

TEST(DBFProvider, EveryTypeOfTheDbfTableCreatorMakesAColumn) {
    // The types the create-table dialog offers for DBF, on the format new
    // tables get when formats are recognised.
    bmtest::TempDir dir;
    // An explicit Visual FoxPro format lets CREATE TABLE run; without one it fails, as the
    // engine-statement case above shows.
    DBFConn c(dir.path().string(), {"DBFFormat=dfVisualFoxPro"});
    c.Exec("create table every (a Varchar(254), b Memo, c Blob, d Numeric, e Integer, f Double, g Float, "
           "h DateTime, i Date, j Currency, k Logical, l General)");
    // c (Blob) and l (General) get no value.
    EXPECT_EQ(c.Exec("insert into every (a, b, d, e, f, g, h, i, j, k) values ('x', 'memo', 12345, -7, 0.5, 125, "
                     "'2024-02-29 13:14:15', '2024-02-29', 12.3456, 1)"),
              1);
    // || concatenates across every type; the logical reads as 1 and the float 125 as "125".
    EXPECT_EQ(c.One("select a || '|' || b || '|' || d || '|' || e || '|' || f || '|' || g || '|' || h || '|' || i || "
                    "'|' || j || '|' || k from every"),
              "x|memo|12345|-7|0.5|125|2024-02-29 13:14:15|2024-02-29|12.3456|1");
}

TEST(DBFProvider, CreateTableThroughSqlPerFormat) {
    // Format names are given here without the "df" prefix, while other tests use the prefixed
    // form.
    for (const char* format :
         {"dBaseIII", "dBaseIV", "dBaseV", "dBaseVII", "FoxPro2", "VisualFoxPro", "HiPerSix", "Codebase", "Clipper"}) {
        SCOPED_TRACE(format);
        bmtest::TempDir dir;
        {
            DBFConn c(dir.path().string(), {std::string("DBFFormat=") + format});
            // NUMERIC(8,2) stores 12.5, which reads back as "12.5" and not "12.50".
            c.Exec("CREATE TABLE people (name CHAR(10), amount NUMERIC(8,2), born DATE, notes MEMO)");
            EXPECT_EQ(c.Exec("insert into people (name, amount, born, notes) values ('Ann', 12.5, '2024-02-29', "
                             "'memo text')"),
                      1);
            EXPECT_EQ(c.One("select name || '|' || amount || '|' || born || '|' || notes from people"),
                      "Ann|12.5|2024-02-29|memo text");
        }
        // A fresh connection that recognises the format reads the same
        // (Codebase tables carry the dBase III version byte: they are opened
        // as what they are).
        DBFConn c(dir.path().string(),
                  {std::string("DBFFormat=") + (std::string(format) == "Codebase" ? format : "dfAuto")});
        EXPECT_EQ(c.One("select name || '|' || amount || '|' || born || '|' || notes from people"),
                  "Ann|12.5|2024-02-29|memo text");
    }
}

// --- connecting --------------------------------------------------------------

TEST(DBFProvider, ConnectErrorsAndTableNames) {
    bmtest::TempDir dir;
    // The missing folder makes the constructor throw, and the message quotes the full path.
    EXPECT_EQ(ErrorOf([&] { DBFConn c(dir.path().string() + "/nowhere"); }),
              "\"" + dir.path().string() + "/nowhere\" is not a valid path");

    // A.DBF and b.dbf are tables A and b; C.TXT is not a table.
    const std::string header = std::string("\x03\x7C\x01\x01\0\0\0\0\x41\0\x0B\0", 12) + std::string(20, '\0') +
                               std::string("ID\0\0\0\0\0\0\0\0\0N\0\0\0\0\x0A\0", 18) + std::string(14, '\0') +
                               "\r\x1A";
    bmtest::WriteFile(dir.path().string() + "/A.DBF", header);
    bmtest::WriteFile(dir.path().string() + "/b.dbf", header);
    // A file without the .dbf extension is not listed as a table.
    bmtest::WriteFile(dir.path().string() + "/C.TXT", "not a table");
    {
        // Option names with a space ("DBF Format", "Code Page") are accepted here as well.
        DBFConn c(dir.path().string(), {"DBF Format=dBaseIII", "Code Page=dpWesternEuropeanANSI"});
        TUniMetaData md(&c.Conn);
        // The metadata kind is given in lower case here and still lists tables.
        md.MetaDataKind = "tables";
        md.Open();
        std::vector<std::string> names;
        for (; !md.Eof(); md.Next()) names.push_back(md.FieldByName("TABLE_NAME").AsString());
        // Table names keep the file's case and drop the extension.
        EXPECT_EQ(names, (std::vector<std::string>{"A", "b"}));
        // Table names in SQL ignore case: "a" finds A.DBF, and "B" finds b.dbf.
        EXPECT_EQ(c.One("select count(*) from a"), "0");
        EXPECT_EQ(c.Exec("insert into B (id) values (42)"), 1);
        EXPECT_EQ(c.One("select id from b"), "42");
    }
    // An unknown option value also fails the connection itself.
    EXPECT_EQ(ErrorOf([&] { DBFConn c(dir.path().string(), {"DBFFormat=dfdBaseX"}); }),
              "Invalid value \"dfdBaseX\" of the option DBFFormat");

    // A table file shorter than a header never keeps the folder from
    // connecting: the table is there and raises its reason when read.
    bmtest::WriteFile(dir.path().string() + "/short.dbf", std::string(10, '\x03'));
    // Default options, with the 10-byte short.dbf now in the folder.
    DBFConn c(dir.path().string());
    EXPECT_EQ(c.One("select count(*) from a"), "0");
    const std::string err = ErrorOf([&] { c.Rows("select * from short"); });
    // The message names the file and the size it found (10).
    EXPECT_NE(err.find("Table short.dbf cannot be read: Invalid header size (10): "), std::string::npos) << err;
}

TEST(DBFProvider, BadTablesValuesAndNamesStayWithinTheirOwnScope) {
    bmtest::TempDir dir;
    using dbftest::L;
    using dbftest::R;
    // An unknown type letter and fields longer than the record: the table
    // fails when used, the folder connects.
    dbftest::TRawTable bad;
    // A field of unknown type 'X'; the leading space of each record is the dBase deletion flag for
    // a live record.
    bad.Fields = {{"A", 'X', 4}};
    bad.Records = {" abcd"};
    bmtest::WriteFile(dir.file("badtype.dbf"), bad.Bytes());
    // Repeated and empty names are read under names that differ.
    dbftest::TRawTable dups;
    dups.Fields = {{"NAME", 'C', 2}, {"Name", 'C', 2}, {"", 'C', 2}, {"NAME_2", 'C', 2}};
    // One live record; its eight data bytes give the four 2-byte values "aa", "bb", "cc" and "dd".
    dups.Records = {" aabbccdd"};
    bmtest::WriteFile(dir.file("dups.dbf"), dups.Bytes());
    // One unreadable value fails its own row only.
    dbftest::TRawTable vals;
    vals.Fields = {{"ID", 'N', 2}, {"D", 'D', 8}};
    // The second record's date text is "2024x101"; the first and third hold valid dates.
    vals.Records = {" " + R("1", 2) + "20240101", " " + R("2", 2) + "2024x101", " " + R("3", 2) + "20240301"};
    bmtest::WriteFile(dir.file("vals.dbf"), vals.Bytes());

    DBFConn c(dir.path().string());
    // Reading badtype fails only when the table is used; the connection itself opened.
    const std::string err = ErrorOf([&] { c.Rows("select * from badtype"); });
    EXPECT_NE(err.find("Table badtype.dbf cannot be read: Type \"X\" of the field \"A\" is not allowed"),
              std::string::npos)
        << err;
    EXPECT_EQ(c.Rows("select * from dups"), (std::vector<std::string>{"aa|bb|cc|dd"}));
    TUniQuery q(&c.Conn);
    q.SetSQL("select * from dups");
    q.Open();
    std::vector<std::string> names;
    for (size_t i = 0; i < q.FieldCount(); ++i) names.push_back(q.Field(i).Name());
    EXPECT_EQ(names, (std::vector<std::string>{"NAME", "Name_2", "Field_2", "NAME_2_2"}));

    TUniQuery v(&c.Conn);
    v.SetSQL("select ID, D from vals");
    v.Open();
    std::vector<std::string> seen;
    for (; !v.Eof(); v.Next()) {
        // An unreadable value carries its message in ReadError and the row is still delivered;
        // readable values use Data.
        const TDAValue& d = v.Field(1).Value;
        seen.push_back(v.Field(0).AsString() + "|" + (d.ReadError.empty() ? d.Data : "! " + d.ReadError));
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "1|2024-01-01");
    // rfind(..., 0) == 0 checks a prefix; the record number in the message starts at 1.
    EXPECT_EQ(seen[1].rfind("2|! Invalid date \"2024x101\" (table ", 0), 0u) << seen[1];
    EXPECT_NE(seen[1].find("vals.dbf, record 2, field D)"), std::string::npos) << seen[1];
    EXPECT_EQ(seen[2], "3|2024-03-01");
    // Taken by an expression, an unreadable value fails the statement.
    const std::string expr = ErrorOf([&] { c.Rows("select ID, D || 'x' from vals"); });
    EXPECT_NE(expr.find("A value that cannot be read was used by an expression or a condition"), std::string::npos)
        << expr;
    // Selecting only ID with a condition on ID never uses D, so record 2 is just filtered out.
    EXPECT_EQ(c.Rows("select ID from vals where ID <> 2"), (std::vector<std::string>{"1", "3"}));
}

TEST_F(DBFProviderPy, AutoincrementAndNullsThroughSql) {
    DBFConn c(dir.path().string());
    c.Exec("insert into vfpai (name) values ('first')");
    c.Exec("insert into vfpai (name) values ('second')");
    // The expected ids 100 and 110 come from the autoincrement field of the fixture table.
    EXPECT_EQ(c.Rows("select id, name from vfpai"), (std::vector<std::string>{"100|first", "110|second"}));
    // Every nullable Visual FoxPro type: nulls in, nulls out, the null-flags
    // column hidden from "select *".
    c.Exec("insert into vfpnull (id) values (NULL)");
    // Two rows, the fixture's all-null row and the one inserted here, each with nine null columns
    // and no null-flags column.
    EXPECT_EQ(c.Rows("select * from vfpnull where id is null"),
              (std::vector<std::string>(2, "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>")));
    EXPECT_EQ(c.Rows("select id, name, d, l, m, n, t, y, b from vfpnull where id = 7"),
              (std::vector<std::string>{"7|zürich|2001-02-03|False|mémo|-12.34|2001-02-03 04:05:06|5.0001|0.5"}));
}
