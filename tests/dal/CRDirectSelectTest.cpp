// The direct reading of plain selects against the SQL engine's own reading
// of the same statements, over every real sample table (damaged ones
// included): same columns, values, unreadable values, failures and log lines.
#include "core/ULogger.h"
#include "core/UMemoryLogAppender.h"
#include "dal/UCRDirectSelect.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/DBFRawTable.h"
#include "dbf/UDBFWarnings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// A statement and whether IsPlainColumnSelect must accept it.
struct TCase {
    const char* Sql;
    bool Plain;
};

TEST(CRDirectSelect, OnlyPlainColumnSelectsOfOneTableQualify) {
    // Accepted: a select of * or of bare column names, quoted with "", [] or backticks, from one
    // unqualified table, with optional spaces and a trailing semicolon. Any filter, ordering,
    // alias, DISTINCT, expression, literal, join, schema prefix, comment, second statement,
    // aggregate, subquery or non-select disqualifies it.
    const TCase cases[] = {
        {"select * from t", true},
        {"SELECT * FROM \"my \"\"t\"\"\";", true},
        {"  select \"A\",[B] , `c`,d from [t x]  ", true},
        {"select * from t where a = 1", false},
        {"select * from t order by a", false},
        {"select a b from t", false},
        {"select a as b from t", false},
        {"select distinct a from t", false},
        {"select a, from t", false},
        {"select a+1 from t", false},
        {"select 'a' from t", false},
        {"select * from t, u", false},
        {"select * from main.t", false},
        {"select * from t -- x", false},
        {"select * from t; select 1", false},
        {"select count(*) from t", false},
        {"select * from (select * from t)", false},
        {"update t set a = 1", false},
    };
    for (const TCase& c : cases) {
        std::string table;
        EXPECT_EQ(IsPlainColumnSelect(c.Sql, table), c.Plain) << c.Sql;
    }
    std::string table;
    ASSERT_TRUE(IsPlainColumnSelect("select * from \"my \"\"t\"\"\"", table));
    // The table name comes back unquoted, with doubled quotes collapsed: "my ""t""" gives my "t".
    EXPECT_EQ(table, "my \"t\"");
}

// Everything a reading shows: columns, rows (null, text, reason), the error
// that ended it and the log lines written meanwhile.
std::string Transcript(TDBFDirectConnector& connector, const std::string& sql, bool direct, bool& usedDirect) {
    // Warnings are passed on once per process: each reading starts afresh.
    SetDBFWarningHandler({});
    // Both the global log and the "cmdline" logger are captured at debug level, so log lines
    // written by either reading path become part of the transcript that is compared.
    TMemoryLogAppender log(0, llDebug);
    TMemoryLogAppender cmdline(0, llDebug);
    TLog::Global().AddAppender(&log);
    TLog::GetLogger("cmdline").AddAppender(&cmdline);
    std::string out;
    try {
        std::unique_ptr<TDACursor> cursor;
        std::unique_ptr<TCRDirectSelect> plain;
        std::unique_ptr<TDAStatement> st;
        // Only in direct mode is TryPrepare tried. A null result means the statement does not
        // qualify, and it falls through to the engine path below. In engine mode usedDirect is
        // left as the caller set it.
        if (direct) {
            plain = TCRDirectSelect::TryPrepare(connector.Virtual(), sql);
            usedDirect = plain != nullptr;
        }
        if (plain) {
            cursor = plain->Execute();
        } else {
            st = connector.Virtual().CreateStatement();
            st->Prepare(sql, {});
            int64_t affected = 0;
            cursor = st->Execute({}, 50, affected);
        }
        // One line per column: name, data type number, size, precision, scale and native type, so
        // any difference in column metadata shows.
        for (const TDAFieldDef& d : cursor->Fields())
            out += d.Name + ":" + std::to_string(int(d.DataType)) + ":" + std::to_string(d.Size) + ":" +
                   std::to_string(d.Precision) + ":" + std::to_string(d.Scale) + ":" + d.NativeType + "\n";
        std::vector<TDAValue> row;
        while (cursor->Fetch(row)) {
            for (const TDAValue& v : row)
                out += v.IsNull ? (v.ReadError.empty() ? "<null>" : "<unreadable " + v.ReadError + ">")
                                : "[" + v.Data + "]";
            out += "\n";
        }
    } catch (const std::exception& e) {
        // The error is recorded instead of propagating, so the rows delivered before a failure are
        // compared along with the failure itself.
        out += std::string("raised: ") + e.what() + "\n";
    }
    // The appenders are detached before their Lines are read, so nothing more is captured once the
    // reading is over.
    TLog::Global().RemoveAppender(&log);
    TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
    for (const auto* a : {&log, &cmdline})
        for (const std::string& line : a->Lines) {
            // Everything up to the first tab is dropped; a line without a tab is kept whole.
            const size_t cut = line.find('\t');
            out += "log: " + (cut == std::string::npos ? line : line.substr(cut + 1)) + "\n";
        }
    return out;
}

// A row source that fails where asked: a value that cannot be read, and a
// walk that breaks off at a given record (or at its start).
class TFailingSource : public TVirtualRowSource {
public:
    // With -1 nothing breaks, because Rec starts at 1. A value of 6 breaks on the call after the
    // fifth record, the one that would otherwise report the end.
    int BreakAt = -1;  // record number whose Next raises; 0: Open raises
    std::string Declaration() override {
        // H is declared HIDDEN, so select * leaves it out, while a select that names it reads it.
        return "CREATE TABLE VT(N INTEGER, F FLOAT, T VARCHAR(10), B BOOLEAN, X BLOB, H HIDDEN VARCHAR(3))";
    }
    std::unique_ptr<TVirtualScan> Open(const std::vector<TVirtualCondition>&) override {
        if (BreakAt == 0) throw std::runtime_error("cannot start");
        return std::make_unique<Scan>(this);
    }
    // Writes are never reached by the selects, so these are stubs.
    int64_t Insert(const std::vector<TVirtualCell>&) override { return 0; }
    void Update(int64_t, const std::vector<TVirtualCell>&) override {}
    void Delete(int64_t) override {}
    // Every Next and GetCell call is logged in order. The test can then compare which cells each
    // path read, and when, not only what it returned.
    std::vector<std::string> Events;

private:
    class Scan : public TVirtualScan {
    public:
        explicit Scan(TFailingSource* s) : S(s) {}
        bool Next() override {
            // Rec is advanced before the break check, so the first Next is record 1. Records 1 to
            // 5 exist, and the sixth call returns false.
            ++Rec;
            S->Events.push_back("next " + std::to_string(Rec));
            if (Rec == S->BreakAt) throw std::runtime_error("record " + std::to_string(Rec) + " is gone");
            return Rec <= 5;
        }
        int64_t Bookmark() override { return Rec; }
        void GetCell(int column, TVirtualCell& cell) override {
            S->Events.push_back("cell " + std::to_string(Rec) + "." + std::to_string(column));
            switch (column) {
                // Record 2 gives a null N. The others give values beyond 32 bits; record 3, for
                // example, gives -3000000021.
                case 0: cell.Kind = Rec == 2 ? vcNull : vcInteger, cell.Int = -Rec * 1000000007LL; break;
                case 1:
                    cell.Kind = vcFloat;
                    // Record 3 gives NaN and record 4 gives 1e300; the others give 0.1 times the
                    // record number.
                    cell.Float = Rec == 3 ? std::nan("") : Rec == 4 ? 1e300 : 0.1 * Rec;
                    break;
                case 2:
                    // Reading T of record 4 raises, which is how an unreadable value is produced.
                    if (Rec == 4) throw std::runtime_error("memo block 7 is beyond the end of the memo file");
                    Text = std::string("t\0") + std::to_string(Rec);
                    cell.Kind = vcText, cell.Bytes = Text;
                    break;
                // B alternates with the record number: 1 for odd records, 0 for even ones.
                case 3: cell.Kind = vcInteger, cell.Int = Rec % 2; break;
                case 4:
                    Text = "\x01\xFF";
                    cell.Kind = vcBlob, cell.Bytes = Text;
                    break;
                default: cell.Kind = vcText, cell.Bytes = "hid"; break;
            }
        }
        TFailingSource* S;
        int64_t Rec = 0;
        std::string Text;
    };
};

TEST(CRDirectSelect, FailuresAndUnusualValuesAsTheSqlEngineHasThem) {
    // Each break point and each statement are run once through the engine (direct = 0) and once
    // directly. The second statement differs from the declared names in case and order, names the
    // hidden H and ends in a semicolon.
    for (int breakAt : {-1, 0, 1, 3, 6}) {
        for (const char* sql : {"select * from t", "select X, T, N, H, b from T;"}) {
            std::string transcripts[2];
            for (int direct = 0; direct < 2; ++direct) {
                // A fresh source and connection for each run, so Events starts empty and both
                // transcripts list only their own calls.
                auto source = std::make_shared<TFailingSource>();
                source->BreakAt = breakAt;
                TCRVirtualConnection conn;
                conn.Open();
                conn.RegisterTable("", "t", source);
                conn.CreateVirtualTable(conn.Tables().front());
                std::string& out = transcripts[direct];
                try {
                    std::unique_ptr<TDACursor> cursor;
                    std::unique_ptr<TDAStatement> st;
                    auto plain = direct ? TCRDirectSelect::TryPrepare(conn, sql) : nullptr;
                    // Both statements must qualify for the direct path.
                    ASSERT_EQ(plain != nullptr, direct == 1) << sql;
                    if (plain) {
                        cursor = plain->Execute();
                    } else {
                        st = conn.CreateStatement();
                        st->Prepare(sql, {});
                        int64_t affected = 0;
                        cursor = st->Execute({}, 50, affected);
                    }
                    for (const TDAFieldDef& d : cursor->Fields())
                        out += d.Name + ":" + std::to_string(int(d.DataType)) + " ";
                    out += "\n";
                    std::vector<TDAValue> row;
                    while (cursor->Fetch(row)) {
                        // The last event before each row shows how far the source had been read
                        // when that row was delivered.
                        out += "row after " + source->Events.back() + ":";
                        for (const TDAValue& v : row)
                            out += v.IsNull ? (v.ReadError.empty() ? " <null>" : " <unreadable " + v.ReadError + ">")
                                            : " [" + bmtest::Hex(v.Data) + "]";
                        out += "\n";
                    }
                } catch (const std::exception& e) {
                    out += std::string("raised: ") + e.what() + "\n";
                }
                out += "events:";
                for (const std::string& e : source->Events) out += " " + e;
            }
            EXPECT_EQ(transcripts[1], transcripts[0]) << "break at " << breakAt << ": " << sql;
        }
    }
}

// Wraps a name in double quotes and doubles any quote inside it: my "t" becomes "my ""t""".
std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

TEST(CRDirectSelect, SameAsTheSqlEngineOverEveryRealSampleTable) {
    BM_REQUIRE_SHARED();
    const fs::path files = fs::path(bmtest::SharedDir()) / "dbf-samples" / "files";
    ASSERT_TRUE(fs::is_directory(files));
    std::set<fs::path> folders;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(files)) {
        std::string ext = e.path().extension().string();
        // The extension is lowercased, so .DBF files count as well.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (e.is_regular_file() && ext == ".dbf") folders.insert(e.path().parent_path());
    }
    int tables = 0, direct = 0, withUnreadable = 0, failed = 0;
    for (const fs::path& folder : folders) {
        // Each reading on a fresh connection, so that warnings logged once
        // per table appear in both.
        auto connect = [&] {
            TDBFConnectOptions o;
            o.Database = folder.string();
            o.ConnectMode = cmReadOnly;
            auto c = std::make_unique<TDBFDirectConnector>(o);
            c->Connect();
            return c;
        };
        std::unique_ptr<TDBFDirectConnector> probe;
        try {
            // Folders that cannot be opened read-only are skipped.
            probe = connect();
        } catch (const std::exception&) {
            continue;
        }
        for (const auto& [name, data] : probe->Tables()) {
            // Each table is read twice: with * and with its visible columns listed in reverse
            // order, so the direct path also has to reorder columns.
            std::vector<std::string> statements = {"select * from " + Quoted(name)};
            // The columns the engine shows, in reverse order.
            std::vector<std::string> columns;
            try {
                // Fields can raise on a damaged table; then only the * statement is tried.
                for (const TVirtualFieldDesc& f : data->Fields())
                    if (!f.Hidden) columns.insert(columns.begin(), f.Name);
            } catch (const std::exception&) {
            }
            if (!columns.empty()) {
                std::string list;
                for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + Quoted(c);
                statements.push_back("select " + list + " from " + Quoted(name));
            }
            for (const std::string& sql : statements) {
                ++tables;
                bool used = false, unused = false;
                // Each reading gets its own connection, released before the next one opens, so
                // neither reading sees state the other left behind.
                auto a = connect();
                const std::string viaEngine = Transcript(*a, sql, false, unused);
                a.reset();
                auto b = connect();
                const std::string viaDirect = Transcript(*b, sql, true, used);
                b.reset();
                if (used) ++direct;
                if (viaEngine.find("<unreadable") != std::string::npos) ++withUnreadable;
                // Counts direct readings whose engine reading failed, for the printed summary
                // only.
                if (used && viaEngine.find("raised: ") != std::string::npos) ++failed;
                EXPECT_EQ(viaDirect, viaEngine) << folder.string() << ": " << sql;
            }
        }
    }
    // The comparison is not vacuous: most readings went the direct way, and
    // some of them met values that cannot be read.
    EXPECT_GT(tables, 200);
    // More than three quarters of the readings must have taken the direct path.
    EXPECT_GT(direct, tables * 3 / 4);
    EXPECT_GT(withUnreadable, 0);
    std::printf("%d readings, %d direct, %d with unreadable values, %d direct ones failing\n", tables, direct,
                withUnreadable, failed);
}

// Decimal numbers of every shape read the same both ways: those already in
// their shortest form are handed on as they stand, the others printed from
// their double.
TEST(CRDirectSelect, DecimalNumbersOfEveryShapeAsTheSqlEngineHasThem) {
    bmtest::TempDir dir;
    dbftest::TRawTable t;
    // N is a 20-character numeric field with 6 decimals; F is a 20-character float field with 4.
    t.Fields = {{"N", 'N', 20, 6}, {"F", 'F', 20, 4}};
    const std::vector<std::string> shapes = {"1.5",
                                             "12.50",
                                             "0.5",
                                             "-0.5",
                                             "-.5",
                                             "007.25",
                                             "0.000001",
                                             "123456789.123456",
                                             "1.0",
                                             "-0.000",
                                             "0.0",
                                             "100.25",
                                             "-12.05",
                                             "1234567890.12345",
                                             "12345678901.2345",
                                             "99999999999999.9",
                                             "3",
                                             "-3",
                                             "+4.5",
                                             "",
                                             "1e5",
                                             "1.5e-3",
                                             "0.1",
                                             "-100000.000001",
                                             "10.01",
                                             "00.0001",
                                             "5.",
                                             "123.4560",
                                             "-0.25",
                                             "1234567.1234567",
                                             "2.675",
                                             "0.30000000000000004"};
    for (const std::string& s : shapes) {
        // The leading byte is the dBASE deletion flag; a space marks a live record.
        std::string rec = " ";
        // Each shape is right-aligned in 20 characters and written to both fields: "1.5" becomes
        // 17 spaces followed by 1.5.
        for (int k = 0; k < 2; ++k) rec += std::string(20 - std::min<size_t>(20, s.size()), ' ') + s.substr(0, 20);
        t.Records.push_back(rec);
    }
    bmtest::WriteFile(dir.file("nums.dbf"), t.Bytes());
    auto connect = [&] {
        TDBFConnectOptions o;
        o.Database = dir.path().string();
        o.ConnectMode = cmReadOnly;
        auto c = std::make_unique<TDBFDirectConnector>(o);
        c->Connect();
        return c;
    };
    for (const std::string sql : {"select * from nums", "select F, N from nums"}) {
        bool used = false, unused = false;
        auto a = connect();
        const std::string viaEngine = Transcript(*a, sql, false, unused);
        auto b = connect();
        const std::string viaDirect = Transcript(*b, sql, true, used);
        EXPECT_TRUE(used);
        EXPECT_EQ(viaDirect, viaEngine) << sql;
        // "-0.5" is already in its shortest form and is handed on as is. "12.50" is not, so it is
        // printed from its double as 12.5.
        EXPECT_NE(viaDirect.find("[-0.5][-0.5]"), std::string::npos) << viaDirect;
        EXPECT_NE(viaDirect.find("[12.5][12.5]"), std::string::npos) << viaDirect;
    }
}

}  // namespace

// A prepared plain select executed again after an engine statement replaced
// its table reads the new table (columns and rows), as the SQL engine does.
TEST(CRDirectSelect, ReadsTheTableAnEngineStatementPutInItsPlace) {
    bmtest::TempDir dir;
    RegisterDBFProvider();
    TUniConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = dir.path().string();
    conn.SetSpecificOption("Direct=True");
    conn.SetSpecificOption("DBFFormat=dfdBaseIII");
    conn.Open();
    auto exec = [&](const std::string& sql) {
        TUniQuery q(&conn);
        q.SetSQL(sql);
        q.Execute();
    };
    exec("create table t (a char(5), b numeric(5,0))");
    exec("insert into t (a, b) values ('one', 1)");
    TUniQuery q(&conn);
    q.SetSQL("select * from t");
    // The same prepared query is executed again on each call, so the later checks show that it
    // picks up the table's new shape.
    auto rows = [&] {
        q.Execute();
        std::string out;
        for (const TDAField& f : q.Fields()) out += f.Name() + ";";
        for (; !q.Eof(); q.Next())
            for (size_t i = 0; i < q.FieldCount(); ++i) out += "[" + q.Field(i).AsString() + "]";
        q.Close();
        return out;
    };
    EXPECT_EQ(rows(), "a;b;[one][1]");
    // Once a column has been added, the same query shows c and its value.
    exec("ALTER TABLE t ADD COLUMN c CHAR(3)");
    exec("update t set c = 'new'");
    EXPECT_EQ(rows(), "a;b;c;[one][1][new]");
    // Once a column has been dropped, the same query no longer shows a.
    exec("ALTER TABLE t DROP COLUMN a");
    EXPECT_EQ(rows(), "b;c;[1][new]");
}
