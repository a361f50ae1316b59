// Conditions answered through the tags of structural index files give the
// rows a full scan gives: for every column of the indexed sample tables and
// several of its values, each operator through the tag against the same
// condition written so that the SQL engine cannot hand it to the table.
#include "dal/UDBFConnection.h"
#include "dal/UDBFTagCandidates.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFWarnings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace {

// Builds a path inside the shared sample folder.
std::string Samples(const std::string& rel) { return bmtest::SharedDir() + "/dbf-samples/files/" + rel; }

// Opens a read-only DBF connection on a folder.
struct TConn {
    TUniConnection Conn;
    explicit TConn(const std::string& folder) {
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = folder;
        Conn.SetSpecificOption("Direct=True");
        Conn.SetSpecificOption("ConnectMode=cmReadOnly");
        Conn.Open();
    }
    // Joins every column of a row with "|", with NULL shown as "<null>".
    std::vector<std::string> Rows(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) {
            std::string r;
            for (size_t i = 0; i < q.FieldCount(); ++i)
                r += (i ? "|" : "") + (q.Field(i).IsNull() ? "<null>" : q.Field(i).AsString());
            rows.push_back(r);
        }
        return rows;
    }
};

// Wraps the text in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

const char* const kFolders[] = {
    "albfernandez+javadbf/src/test/resources/fixtures/foxpro-xsource",
    "Valentin-Kaiser+go-dbase/examples/test_data/database",
    "infused+dbf/spec/fixtures/foxprodb",
    "luads+php-xbase/tests/Resources/foxpro",
    "iryndin+jdbf/src/test/resources/memo1",
};

}  // namespace

TEST(DBFTagConditions, TagAnswersEqualTheScan) {
    BM_REQUIRE_SHARED();
    int compared = 0, answeredByTag = 0;
    for (const char* folder : kFolders) {
        SCOPED_TRACE(folder);
        TConn c(Samples(folder));
        // With no restriction, the catalogue lists every indexed column of every table in the
        // folder.
        TUniMetaData md(&c.Conn);
        md.MetaDataKind = "IndexColumns";
        md.Open();
        std::vector<std::pair<std::string, std::string>> indexed;
        for (; !md.Eof(); md.Next())
            indexed.emplace_back(md.FieldByName("TABLE_NAME").AsString(), md.FieldByName("COLUMN_NAME").AsString());
        for (const auto& [table, column] : indexed) {
            SCOPED_TRACE(table + "." + column);
            const std::string t = "\"" + table + "\"", col = "\"" + column + "\"";
            // Whether the tag answers conditions on this column at all.
            {
                // The tag is asked directly whether it answers. A 'C' field gets a text equality
                // condition, and every other type an integer >= condition. The value stays unset,
                // since only the boolean result is counted.
                auto dbf = OpenDBFTable(Samples(folder), table + ".dbf", dfAuto, dpDefault, cmReadOnly);
                dbf->Open();
                auto index = OpenStructuralIndex(*dbf);
                ASSERT_TRUE(index);
                TVirtualCondition cond;
                cond.Column = dbf->GetFieldNo(column);
                cond.Operation = voGreaterEqual;
                cond.Value.Kind = dbf->GetFieldType(cond.Column) == 'C' ? vcText : vcInteger;
                cond.Operation = cond.Value.Kind == vcText ? voEqual : voGreaterEqual;
                std::vector<int> recNos;
                if (DBFTagCandidates(*dbf, *index, cond, recNos)) ++answeredByTag;
            }
            std::vector<std::string> values =
                c.Rows("select distinct " + col + " from " + t + " where " + col + " is not null order by 1");
            // Keeps about ten evenly spaced values plus the last one. For 25 values the step is 2,
            // giving indices 0, 2, ..., 24 and then index 24 again.
            if (values.size() > 12) {
                std::vector<std::string> some;
                for (size_t i = 0; i < values.size(); i += values.size() / 10) some.push_back(values[i]);
                some.push_back(values.back());
                values = some;
            }
            const bool text = c.Rows("select typeof(" + col + ") from " + t + " where " + col +
                                     " is not null limit 1") == std::vector<std::string>{"text"};
            for (const std::string& v : values) {
                const std::string lit = text ? Quoted(v) : v;
                // Concatenating '' or adding 0 keeps the value but hides the column from the tag,
                // so the right side is always the scan.
                const std::string opaque = text ? "(" + col + " || '')" : "(" + col + " + 0)";
                for (const char* op : {"=", "<", "<=", ">", ">="}) {
                    if (text && std::string(op) != "=") continue;
                    const std::string where = std::string(" ") + op + " " + lit;
                    EXPECT_EQ(c.Rows("select * from " + t + " where " + col + where),
                              c.Rows("select * from " + t + " where " + opaque + where))
                        << col << where;
                    ++compared;
                }
            }
            // Values between and beside the keys, and absent ones.
            if (!text) {
                for (const char* v : {"-1", "0.5", "1.5", "999999"}) {
                    EXPECT_EQ(c.Rows("select * from " + t + " where " + col + " = " + v),
                              c.Rows("select * from " + t + " where (" + col + " + 0) = " + v));
                    EXPECT_EQ(c.Rows("select * from " + t + " where " + col + " > " + v),
                              c.Rows("select * from " + t + " where (" + col + " + 0) > " + v));
                    compared += 2;
                }
            } else {
                EXPECT_EQ(c.Rows("select * from " + t + " where " + col + " = 'no such value'"),
                          std::vector<std::string>{});
            }
        }
    }
    std::printf("conditions compared %d, columns answered through a tag %d\n", compared, answeredByTag);
    // More than five columns must really go through a tag, so that the comparisons are not all a
    // scan against a scan.
    EXPECT_GT(answeredByTag, 5);
}

// A damaged tag leaves the condition to the scan: same rows, a warning.
TEST(DBFTagConditions, DamagedTagFallsBackToTheScan) {
    BM_REQUIRE_SHARED();
    namespace fs = std::filesystem;
    bmtest::TempDir dir;
    const std::string src = Samples("albfernandez+javadbf/src/test/resources/fixtures/foxpro-xsource");
    // The files are copied so that only the copy is damaged.
    fs::copy_file(src + "/employees.dbf", dir.file("employees.dbf"));
    fs::copy_file(src + "/employees.cdx", dir.file("employees.cdx"));
    std::string cdx = bmtest::ReadFile(dir.file("employees.cdx"));
    // The PRIMARYKEY tag's header sits at 1536; its root node's key count
    // becomes impossible.
    const uint32_t root = uint8_t(cdx[1536]) | uint8_t(cdx[1537]) << 8 | uint8_t(cdx[1538]) << 16;
    cdx[root + 2] = char(0xFF);
    cdx[root + 3] = char(0x7F);
    bmtest::WriteFile(dir.file("employees.cdx"), cdx);
    std::vector<std::string> warnings;
    auto old = SetDBFWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    TConn c(dir.path().string());
    const auto rows = c.Rows("select * from employees where employeeid = 3");
    // The condition still finds its one row, the same rows the opaque form gives.
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows, c.Rows("select * from employees where (employeeid + 0) = 3"));
    // The previous handler is restored before the ASSERT, so a failed check leaves the global
    // handler as it was.
    SetDBFWarningHandler(old);
    ASSERT_EQ(warnings.size(), 1u);
    // The single warning says that the damaged tag is not used.
    EXPECT_NE(warnings[0].find("is not used"), std::string::npos) << warnings[0];
}
