// The DBF destination's writer over a folder written by python3-dbf: the
// "Upsert" load type updates the row with the key and inserts the others,
// each row as literal statements; the file is read back by python3-dbfread.
#include "app/UBrindlemoor.h"
#include "core/UClassRegistry.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "engine/UDBFWriter.h"
#include "db/USqlCreator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

using enum TFieldType;

bool HavePythonDbf() { return std::system("/usr/bin/python3 -c 'import dbf, dbfread' > /dev/null 2>&1") == 0; }

using bmtest::ErrorOf;

struct DBFDest {
    bmtest::TempDir Dir;
    TUniConnection Conn;
    TDBTableStruct Struct;
    TDBFWriter Writer;
    DBFDest() {
        InitProductClasses();
        const std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py make '" +
                                Dir.path().string() + "' > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error(cmd);
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = Dir.path().string();
        Conn.SetSpecificOption("Direct=True");
        Conn.Open();
        Struct.SetDBType("DBF");
        Writer.SetConnection(&Conn);
        Writer.SetTableStruct(&Struct);
    }
    void Table(const std::string& name, const std::string& loadType, const std::string& key) {
        Struct.TableName = name;
        Struct.LoadType = loadType;
        Struct.UpdateKey = key;
        Struct.FieldTypes = {{"NAME", ftString}, {"AMOUNT", ftFloat}, {"BORN", ftDate}};
        Struct.FieldNames = {"NAME", "AMOUNT", "BORN"};
    }
    void Row(const std::vector<std::string>& values) {
        Writer.StartRecord();
        for (size_t i = 0; i < values.size(); ++i) Writer.SetValue(static_cast<int>(i), values[i]);
        Writer.Write();
    }
    // The live records of a table as python3-dbfread reads them, in file
    // order: "name|amount|born".
    std::vector<std::string> ReadBack(const std::string& table) {
        Conn.Close();
        const std::string out = (Dir.path() / "out.txt").string();
        const std::string cmd = "/usr/bin/python3 -c \"import dbfread,sys\n"
                                "for r in dbfread.DBF(sys.argv[1], encoding='cp1251'):\n"
                                "  print('%s|%s|%s' % (r['NAME'], r['AMOUNT'], r['BORN']))\" '" +
                                (Dir.path() / (table + ".dbf")).string() + "' > '" + out + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error(cmd);
        std::vector<std::string> rows;
        std::string text = bmtest::ReadFile(out), line;
        for (char c : text) {
            if (c == '\n') {
                rows.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return rows;
    }
};

}  // namespace

TEST(DBFWriter, UpsertUpdatesTheKeyedRowAndInsertsTheOthers) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf and python3-dbfread are needed";
    // Every table kind the fixture writes: dBase III, Clipper, FoxPro, Visual FoxPro.
    for (const std::string table : {"db3", "clp", "fp", "vfp"}) {
        SCOPED_TRACE(table);
        DBFDest d;
        d.Table(table, "Upsert", "NAME");
        d.Writer.BeforeWork();
        EXPECT_FALSE(d.Conn.InTransaction());
        d.Row({"second", "2.5", "2001-02-03"});
        d.Row({"O'Brien", "-3", "2002-03-04"});
        d.Row({"O'Brien", "4", "2003-04-05"});  // the row just inserted is now updated
        d.Row({"x') or ('1'='1", "5", ""});
        d.Writer.AfterWork();
        EXPECT_EQ(d.Writer.RowCount, 4);
        EXPECT_EQ(d.ReadBack(table),
                  (std::vector<std::string>{"Привет мир|1234567890123.45|2024-02-29", "second|2.5|2001-02-03",
                                            "O'Brien|4.0|2003-04-05", "x') or ('1'='1|5.0|None"}));
    }
}

TEST(DBFWriter, AFailedRowLeavesNoValuesForTheNext) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf and python3-dbfread are needed";
    DBFDest d;
    d.Table("db3", "Upsert", "NAME");
    d.Writer.BeforeWork();
    EXPECT_EQ(d.Writer.CurrentUpdate, d.Writer.UpdateTemplate);
    EXPECT_NE(d.Writer.UpdateTemplate.find("update "), std::string::npos);
    EXPECT_NE(d.Writer.InsertTemplate.find("insert into "), std::string::npos);
    // The second value cannot be a number: the row stops half bound.
    d.Writer.StartRecord();
    d.Writer.SetValue(0, "half");
    const std::string error = ErrorOf([&] { d.Writer.SetValue(1, "1.2.3.4"); });
    ASSERT_EQ(error.rfind("Set value to field AMOUNT\r\n", 0), 0u) << error;
    ASSERT_NE(d.Writer.CurrentUpdate.find("'half'"), std::string::npos);
    // The row loop goes on with the next row: nothing of "half" reaches it.
    d.Row({"fresh", "1", "2020-01-01"});
    d.Row({"second", "2", "2021-01-01"});
    d.Writer.AfterWork();
    EXPECT_EQ(d.ReadBack("db3"), (std::vector<std::string>{"Привет мир|1234567890123.45|2024-02-29",
                                                           "second|2.0|2021-01-01", "fresh|1.0|2020-01-01"}));
    // An update key that is not a column refuses before any row.
    DBFDest e;
    e.Table("db3", "Upsert", "NOPE");
    EXPECT_NE(ErrorOf([&] { e.Writer.BeforeWork(); }).find("the update key NOPE is not a column"), std::string::npos);
}

TEST(DBFWriter, OtherLoadTypesUseTheParameterisedStatement) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf and python3-dbfread are needed";
    DBFDest d;
    d.Table("db3", "Append", "");
    d.Writer.BeforeWork();
    EXPECT_TRUE(d.Writer.UpdateTemplate.empty());
    d.Row({"third", "7", "2010-10-10"});
    d.Writer.AfterWork();
    EXPECT_EQ(d.ReadBack("db3"), (std::vector<std::string>{"Привет мир|1234567890123.45|2024-02-29",
                                                           "second|-0.5|1999-12-31", "third|7.0|2010-10-10"}));
}
