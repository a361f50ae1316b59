// NDX and NTX files through a DBF connection (tests/dbf/ndx_ntx_fixture.py
// writes the folder): the files named after a table and those of the
// option IndexFiles give the catalogue one index per single-column key and
// answer conditions with the rows a scan gives; a write into such a table
// warns once per statement that those files are not kept up to date.
#include "dal/UDBFConnection.h"
#include "dal/UDBFTagCandidates.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/UDBFSingleTagIndexes.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFWarnings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// SetUp writes the folder with the Python fixture script, or skips the test when the dbf module
// cannot be imported. It then routes DBF warnings into Warnings, and TearDown puts the previous
// handler back. Warnings collects across every connection of one test, so the counts checked in a
// test only grow.
class SingleTagUse : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbf is needed to write the table";
        const std::string cmd = "/usr/bin/python3 '" + bmtest::SourceDir() + "/tests/dbf/ndx_ntx_fixture.py' make '" +
                                Dir.path().string() + "' 400";
        // The arguments after the script path are the script's own; a non-zero exit fails the test
        // here before any connection opens.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Old = SetDBFWarningHandler([this](const std::string& w) { Warnings.push_back(w); });
    }
    void TearDown() override { SetDBFWarningHandler(Old); }
    // The default mode is read-only. IndexFiles is set only when the text is non-empty, so an
    // empty argument leaves only the files named after the table.
    void Connect(const std::string& indexFiles, const std::string& mode = "cmReadOnly") {
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = Dir.path().string();
        Conn.SetSpecificOption("Direct=True");
        Conn.SetSpecificOption("ConnectMode=" + mode);
        if (!indexFiles.empty()) Conn.SetSpecificOption("IndexFiles=" + indexFiles);
        Conn.Open();
    }
    // Joins every column of a row with "|", with NULL shown as "<null>", so whole rows can be
    // compared.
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
    void Exec(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Execute();
    }
    // Lists catalogue rows of the given kind for table people, joins the chosen columns with "|",
    // and sorts the rows so the comparison does not depend on the order the catalogue uses.
    std::vector<std::string> Meta(const std::string& kind, const std::vector<std::string>& columns) {
        TUniMetaData md(&Conn);
        md.MetaDataKind = kind;
        md.Restrictions = {{"TABLE_NAME", "people"}};
        md.Open();
        std::vector<std::string> rows;
        for (; !md.Eof(); md.Next()) {
            std::string r;
            for (const auto& c : columns) r += (r.empty() ? "" : "|") + md.FieldByName(c).AsString();
            rows.push_back(r);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Counts the collected warnings that contain the text anywhere.
    int WarningsWith(const std::string& text) const {
        return int(std::count_if(Warnings.begin(), Warnings.end(),
                                 [&](const std::string& w) { return w.find(text) != std::string::npos; }));
    }

    bmtest::TempDir Dir;
    TUniConnection Conn;
    std::vector<std::string> Warnings;
    TDBFWarningHandler Old;
};

}  // namespace

TEST_F(SingleTagUse, TheCatalogueListsTheirSingleColumnKeys) {
    Connect("");
    // Only the files named after the table.
    EXPECT_EQ(Meta("IndexColumns", {"INDEX_NAME", "COLUMN_NAME"}),
              (std::vector<std::string>{"PEOPLE|NAME", "PEOPLE|NAME"}));
    Conn.Close();
    Connect("amount.ndx;born.ntx;upper.ndx;other.ntx");
    // The listed AMOUNT and BORN files each add one index. The key of upper.ndx is an expression,
    // so it is left out with a warning, and other.ntx adds no row for people.
    EXPECT_EQ(Meta("IndexColumns", {"INDEX_NAME", "COLUMN_NAME"}),
              (std::vector<std::string>{"AMOUNT|AMOUNT", "BORN|BORN", "PEOPLE|NAME", "PEOPLE|NAME"}));
    // An xBase index file's keys do not make values unique.
    for (const std::string& r : Meta("Indexes", {"UNIQUE"})) EXPECT_EQ(r, "0");
    // The warning carries the file's full path, and it must come exactly once even though the
    // catalogue is read twice on this connection.
    EXPECT_EQ(
        WarningsWith("UPPER(CITY)) of " + Dir.file("upper.ndx") + " is not listed: its key is not a single column"), 1);
    // other.ntx appears in no warning at all.
    EXPECT_EQ(WarningsWith("other.ntx"), 0);
}

// compared counts the SQL conditions checked, and it is printed at the end.
TEST_F(SingleTagUse, ConditionsThroughThemGiveTheRowsOfTheScan) {
    int compared = 0;
    // First the NDX files answer, then (people.ndx gone) the NTX files.
    for (const char* listed : {"amount.ndx", "amount.ntx"}) {
        SCOPED_TRACE(listed);
        // The removal lasts for the rest of the pass, so in the second pass the name conditions of
        // both the direct check and the connection can only go through people.ntx.
        if (std::string(listed) == "amount.ntx") std::filesystem::remove(Dir.file("people.ndx"));
        {
            // The files do answer the conditions.
            auto table = OpenDBFTable(Dir.path().string(), "people.dbf", dfAuto, dpDefault, cmReadOnly);
            table->Open();
            // The checks below treat the first file as one named after the table (a NAME key) and
            // the last one as the listed AMOUNT file.
            auto files = OpenSingleTagIndexFiles(*table, {listed});
            // people.ndx (first pass), people.ntx and the listed one.
            ASSERT_EQ(files.size(), std::string(listed) == "amount.ndx" ? 3u : 2u);
            TVirtualCondition byName;
            byName.Column = table->GetFieldNo("NAME");
            byName.Value.Kind = vcText;
            byName.Value.Owned = "n005";
            byName.Value.Bytes = byName.Value.Owned;
            TVirtualCondition byAmount;
            byAmount.Column = table->GetFieldNo("AMOUNT");
            byAmount.Operation = voGreaterEqual;
            byAmount.Value.Kind = vcFloat;
            byAmount.Value.Float = 50.5;
            std::vector<int> recNos;
            // A true result means the file answered the condition. A non-empty recNos shows that
            // the data holds 'n005' and amounts of at least 50.5.
            EXPECT_TRUE(DBFTagCandidates(*table, *files.front(), byName, recNos)) << files.front()->FileName();
            EXPECT_FALSE(recNos.empty());
            EXPECT_TRUE(DBFTagCandidates(*table, *files.back(), byAmount, recNos)) << files.back()->FileName();
            EXPECT_FALSE(recNos.empty());
        }
        Connect(listed);
        const std::vector<std::string> names = Rows("select distinct name from people order by 1");
        // More than 50 names with a step of 7 compare at least 8 names (indices 0, 7, ..., 49).
        ASSERT_GT(names.size(), 50u);
        for (size_t i = 0; i < names.size(); i += 7) {
            const std::string where = " = '" + names[i] + "'";
            const auto rows = Rows("select * from people where name" + where);
            EXPECT_FALSE(rows.empty());
            // The concatenation keeps the value but hides the column from every index file, so
            // this side is always the scan.
            EXPECT_EQ(rows, Rows("select * from people where (name || '')" + where));
            ++compared;
        }
        EXPECT_TRUE(Rows("select * from people where name = 'n9999'").empty());
        // Ten values times five operators give 50 comparisons per pass, on either side of 0, with
        // fractions, and 1e9 far past the others.
        for (const char* v : {"-100", "-99.07", "-12.5", "-0.005", "0", "0.5", "13.37", "99.99", "100", "1e9"}) {
            for (const char* op : {"=", "<", "<=", ">", ">="}) {
                const std::string where = std::string(" ") + op + " " + v;
                EXPECT_EQ(Rows("select * from people where amount" + where),
                          Rows("select * from people where (amount + 0)" + where))
                    << where;
                ++compared;
            }
        }
        // Joins, IN lists and OR terms.
        EXPECT_EQ(Rows("select a.name, b.born from people a join people b on b.name = a.name where a.amount > 90 "
                       "order by 1, 2"),
                  Rows("select a.name, b.born from people a join people b on (b.name || '') = a.name "
                       "where a.amount > 90 order by 1, 2"));
        // An IN list on one indexed column combined by OR with a condition on another indexed
        // column.
        EXPECT_EQ(Rows("select * from people where name in ('n001', 'n017', 'n150') or amount = -12.5 order by 1, 2"),
                  Rows("select * from people where (name || '') in ('n001', 'n017', 'n150') or (amount + 0) = -12.5 "
                       "order by 1, 2"));
        compared += 2;
        Conn.Close();
    }
    // "is not used" is the warning given when an index file is set aside, so none may come in
    // either pass.
    EXPECT_EQ(WarningsWith("is not used"), 0);
    std::printf("conditions compared %d\n", compared);
}

TEST_F(SingleTagUse, AWriteWarnsOncePerStatementThatTheyAreNotKeptUpToDate) {
    // Writes need a mode other than the default read-only one.
    Connect("amount.ndx", "cmExclusive");
    const std::string text = "does not keep its index files up to date";
    // A read through the index files gives no warning.
    Rows("select count(*) from people where name = 'n001'");
    EXPECT_EQ(WarningsWith(text), 0);
    // One statement that writes many records: one warning naming the files.
    Exec("update people set city = 'Tromsø' where amount < 0");
    // The update changes many records but warns once, not once per record.
    ASSERT_EQ(WarningsWith(text), 1);
    // The one warning names all three files: the two named after the table and the listed one.
    for (const std::string& w : Warnings)
        if (w.find(text) != std::string::npos) {
            EXPECT_NE(w.find("people.ndx"), std::string::npos) << w;
            EXPECT_NE(w.find("people.ntx"), std::string::npos) << w;
            EXPECT_NE(w.find("amount.ndx"), std::string::npos) << w;
        }
    // One statement executed again with other values: no new warning; a
    // new statement warns again.
    {
        // One query with parameters executed three times counts as one statement, so the total
        // goes up by one to 2.
        TUniQuery q(&Conn);
        q.SetSQL("insert into people (name, amount) values (:n, :a)");
        for (int i = 0; i < 3; ++i) {
            q.ParamByName("n").Value = TDAValue::Of("new" + std::to_string(i));
            q.ParamByName("a").Value = TDAValue::Of(std::to_string(i));
            q.Execute();
        }
    }
    EXPECT_EQ(WarningsWith(text), 2);
    // A new statement text warns again, making 3.
    Exec("delete from people where name = 'new0'");
    EXPECT_EQ(WarningsWith(text), 3);
    // A table without such files writes without the warning.
    bmtest::WriteFile(
        Dir.file("plain.py"),
        "import dbf, sys\nt = dbf.Table(sys.argv[1], 'name C(10)', dbf_type='db3')\nt.open(dbf.READ_WRITE)\n"
        "t.append(('x',))\nt.close()\n");
    // The connection is closed while the script writes plain.dbf, and it is opened again once the
    // file exists.
    Conn.Close();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + Dir.file("plain.py") + "' '" + Dir.file("plain.dbf") + "'").c_str()),
              0);
    Connect("amount.ndx", "cmExclusive");
    // plain has no index files, so the count stays at 3.
    Exec("insert into plain (name) values ('y')");
    EXPECT_EQ(WarningsWith(text), 3);
    // The engine's own statements that change a table say so too.
    Exec("pack people");
    EXPECT_EQ(WarningsWith(text), 4);
    // Each of the four warnings names people.dbf before the text, the three from the SQL writes
    // included.
    EXPECT_EQ(WarningsWith("people.dbf " + text), 4);
    // Only the PACK warning has "Changing ".
    EXPECT_EQ(WarningsWith("Changing "), 1);
    // PACK on plain gives no warning, since it has no index files.
    Exec("pack plain");
    EXPECT_EQ(WarningsWith(text), 4);
}

// The sample folder's NDX files (another xBase library wrote them; nothing
// names them after their table), listed in the option: the single-column
// key becomes an index of the catalogue, the two-field one is reported;
// conditions give the rows of the scan.
TEST(SingleTagSamples, ListedSampleNdxFiles) {
    BM_REQUIRE_SHARED();
    std::vector<std::string> warnings;
    // The handler is installed before Open, so warnings given while the connection opens and reads
    // the listed files are collected too.
    auto old = SetDBFWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    RegisterDBFProvider();
    TUniConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = bmtest::SharedDir() + "/dbf-samples/files/kbohling+xBaseJ/core/testfiles";
    conn.SetSpecificOption("Direct=True");
    conn.SetSpecificOption("ConnectMode=cmReadOnly");
    conn.SetSpecificOption("IndexFiles=classId.ndx; TchrClass.ndx");
    conn.Open();
    TUniMetaData md(&conn);
    md.MetaDataKind = "IndexColumns";
    md.Restrictions = {{"TABLE_NAME", "class"}};
    md.Open();
    std::vector<std::string> rows;
    for (; !md.Eof(); md.Next())
        rows.push_back(md.FieldByName("INDEX_NAME").AsString() + "|" + md.FieldByName("COLUMN_NAME").AsString());
    // Only the single-column key becomes an index.
    EXPECT_EQ(rows, std::vector<std::string>{"CLASSID|CLASSID"});
    bool reported = false;
    // The two-field key is reported by its key expression.
    for (const auto& w : warnings) reported = reported || w.find("teacherID+classId") != std::string::npos;
    EXPECT_TRUE(reported);
    // Joins the first two columns of each row with "|".
    auto select = [&](const std::string& sql) {
        TUniQuery q(&conn);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) out.push_back(q.Field(0).AsString() + "|" + q.Field(1).AsString());
        return out;
    };
    // Each value is compared against the scan whether or not it is present in the table.
    for (const char* v : {"JAVA10100", "JAVA501", "JAVA999"})
        EXPECT_EQ(select(std::string("select classid, classname from class where classid = '") + v + "'"),
                  select(std::string("select classid, classname from class where (classid || '') = '") + v + "'"));
    SetDBFWarningHandler(old);
}
