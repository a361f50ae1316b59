// The local index of IndexOnReading=ikLocal: its candidates hold every record
// that satisfies a condition (nulls never, numbers too close to call always),
// and queries through a connection with ikLocal return exactly the rows of a
// connection that scans the table.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dal/UVirtualDBFIndex.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFTableMaintenance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Builds a column description for CreateTable; length and scale default to zero.
TColumnInfo Col(const std::string& name, const std::string& type, int len = 0, int scale = 0) {
    TColumnInfo c;
    c.Name = name;
    c.DataType = type;
    c.Length = len;
    c.Scale = scale;
    return c;
}

// A Visual FoxPro table with text, integer, numeric and double columns,
// nulls, a long decimal and values a hair apart.
void MakeTable(const std::string& folder) {
    // Creates the table files, then reopens the table to write records through it.
    auto t = CreateDBFTable(dfVisualFoxPro, folder, "T");
    TTableMembers m;
    m.Columns = {Col("S", "CHAR", 6), Col("I", "INTEGER"), Col("N", "NUMERIC", 25, 4), Col("D", "DOUBLE")};
    TDBFTableMaintenance(*t).CreateTable(m);
    auto w = OpenDBFTable(folder, "T");
    w->Open();
    const struct {
        const char *S, *I, *N, *D;
    } rows[] = {{"b", "3", "1.5", "0.1"},
                {"a", "-2", "2", "0.30000000000000004"},
                {nullptr, nullptr, nullptr, nullptr},
                {"c", "3", "123456789012345678.1234", "1e300"},
                {"ab", "0", "-0.0001", "-5"},
                {"b", "7", "1.5000", "0.3"}};
    for (const auto& r : rows) {
        // Holds one value per table field. A null pointer leaves that value default-constructed,
        // which gives the all-null third record.
        std::vector<TVirtualValue> v(size_t(w->FieldCount()));
        const char* vals[] = {r.S, r.I, r.N, r.D};
        for (int i = 0; i < 4; ++i)
            if (vals[i]) v[size_t(i)] = TVirtualValue::String(vals[i]);
        w->InsertRecord(v);
    }
    // Deletes the record holding "b" and 7. The last query of the first test expects only 3 for s
    // = 'b', while Candidates still lists this record as 5.
    w->SetRecno(5);
    w->SetRecordDeleted(true);
}

// Runs one query on a new DBF connection with the given IndexOnReading kind, shows nulls as
// "<null>", and sorts the rows so the two kinds compare regardless of row order.
std::vector<std::string> Rows(const std::string& folder, const std::string& kind, const std::string& sql) {
    RegisterDBFProvider();
    TUniConnection c;
    c.ProviderName = "DBF";
    c.Database = folder;
    c.SetSpecificOption("Direct=True");
    c.SetSpecificOption("IndexOnReading=" + kind);
    c.Open();
    TUniQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> out;
    for (; !q.Eof(); q.Next()) {
        std::string r;
        for (size_t i = 0; i < q.FieldCount(); ++i)
            r += (i ? "|" : "") + (q.Field(i).IsNull() ? std::string("<null>") : q.Field(i).AsString());
        out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(VirtualDBFIndex, LocalIndexAnswersAsTheScanDoes) {
    bmtest::TempDir dir;
    MakeTable(dir.path().string());
    // The conditions cover each operator on each column type, values of another type (s = 3, i =
    // '3', i = 3.0), nulls, and AND, OR and BETWEEN.
    const char* const conditions[] = {
        "s = 'b'",
        "s > 'a'",
        "s >= 'ab'",
        "s < 'b'",
        "s <= 'b'",
        "s <> 'b'",
        "s = 'zz'",
        "i = 3",
        "i > 0",
        "i < 3",
        "i >= -2",
        "i <= 0",
        "i <> 3",
        "i = 3.0",
        "n = 1.5",
        "n > 1.5",
        "n >= 2",
        "n < 0",
        "n <> 2",
        "n > 1e17",
        "d = 0.3",
        "d < 0.3",
        "d > 0.1",
        "d <= -5",
        "d <> 0.1",
        "s = 3",
        "i = '3'",
        "s is null",
        "i = 3 and s = 'c'",
        "n between 0 and 2",
        "s = 'b' or i = 0",
    };
    for (const char* cond : conditions) {
        const std::string sql = std::string("select s, i, n, d from t where ") + cond;
        // ikNative gives the reference rows from a scan.
        const auto scanned = Rows(dir.path().string(), "ikNative", sql);
        EXPECT_EQ(Rows(dir.path().string(), "ikLocal", sql), scanned) << cond;
    }
    EXPECT_EQ(Rows(dir.path().string(), "ikLocal", "select i from t where s = 'b'"), (std::vector<std::string>{"3"}));
}

TEST(VirtualDBFIndex, CandidatesHoldEveryMatchAndSkipNulls) {
    bmtest::TempDir dir;
    MakeTable(dir.path().string());
    auto t = OpenDBFTable(dir.path().string(), "T");
    t->Open();
    // Builds one index each over S, N and D, columns 0, 2 and 3. Candidates are 0-based record
    // positions.
    TVirtualDBFIndex text(*t, 0), number(*t, 2), dbl(*t, 3);
    auto cond = [](int op, TVirtualCell v) {
        TVirtualCondition c;
        c.Operation = op;
        c.Value = v;
        return c;
    };
    auto textCell = [](const char* s) {
        TVirtualCell c;
        c.Kind = vcText;
        c.Bytes = s;
        return c;
    };
    auto numCell = [](double d) {
        TVirtualCell c;
        c.Kind = vcFloat;
        c.Float = d;
        return c;
    };
    auto set = [](std::vector<int> v) { return std::set<int>(v.begin(), v.end()); };
    // Records 0 and 5 hold "b"; record 5 is deleted but is still a candidate.
    EXPECT_EQ(set(text.Candidates(cond(voEqual, textCell("b")))), (std::set<int>{0, 5}));
    // Only the null record 2 is left out. Records 0 and 5, which equal "b", remain, so candidates
    // can include rows the scan then rejects.
    EXPECT_EQ(set(text.Candidates(cond(voNotEqual, textCell("b")))), (std::set<int>{0, 1, 3, 4, 5}));  // no null
    // A text index cannot answer a comparison with a number.
    EXPECT_FALSE(text.Usable(cond(voEqual, numCell(3))));
    // 1.5 and 1.5000 are the same number; the 18-digit decimal is always a candidate.
    EXPECT_EQ(set(number.Candidates(cond(voEqual, numCell(1.5)))), (std::set<int>{0, 5, 3}));
    // 0.30000000000000004 is too close to 0.3 to call: kept for the scan to decide.
    EXPECT_EQ(set(dbl.Candidates(cond(voEqual, numCell(0.3)))), (std::set<int>{1, 5}));
    // Record 4 (-5) is less than 0.1. Record 0, which holds 0.1 itself, is also kept for the scan
    // to reject.
    EXPECT_EQ(set(dbl.Candidates(cond(voLess, numCell(0.1)))), (std::set<int>{0, 4}));
}
