// The SQL-file writer's rows, however their values come (in column order,
// out of order, twice, missing, failing halfway), hold the statement that
// replacing the placeholders value by value gives, in every encoding.
#include "core/UClassRegistry.h"
#include "db/UOracleDateFormatParser.h"
#include "db/USqlWriter.h"
#include "engine/UOracleDBHelper.h"
#include "platform/UCodePages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TCalls = std::vector<std::pair<int, std::string>>;  // SetValue calls of one row, in order

void Describe(TDBTableStruct& t) {
    t.SetDBType("Oracle");
    t.SchemaName = "APP";
    t.TableName = "T";
    t.FieldNames = {"NAME", "AMOUNT", "D", "NOTES"};
    t.FieldTypes = {{"NAME", TFieldType::ftString},
                    {"AMOUNT", TFieldType::ftFloat},
                    {"D", TFieldType::ftDateTime},
                    {"NOTES", TFieldType::ftString}};
    t.DateFormats.Add("D", "dd.mm.yyyy");
    t.LoadType = "Append";
}

// The row as the statement replaced value by value, or "" for a row that
// fails.
std::string Reference(TSqlCreator& c, const std::string& statement, const TCalls& calls) {
    std::string s = statement;
    try {
        for (const auto& [i, v] : calls) s = c.BindLiteral(s, i, v);
    } catch (const std::exception&) {
        return "";
    }
    return s;
}

}  // namespace

TEST(SqlWriterRows, EveryOrderOfValuesWritesTheReplacedStatement) {
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    const std::string memo = "l'\xC3\xA9t\xC3\xA9\r\n\t\"x\"\x01" + std::string(40, 'y');
    const std::vector<TCalls> rows = {
        {{0, "O'Brien"}, {1, "1234.5"}, {2, "04.03.2020"}, {3, memo}},    // in order: written in place
        {{0, "a"}, {1, "-0.25"}, {2, ""}, {3, ""}},                       // a null date keeps its placeholder form
        {{2, "05.03.2020"}, {0, "b"}, {1, "7"}, {3, "z"}},                // out of order
        {{0, "c"}, {1, "8"}, {0, "again"}, {2, "06.03.2020"}, {3, "w"}},  // a column twice
        {{0, "d"}, {1, "9"}, {3, "only three"}},                          // a column missing
        {{0, "e"}, {1, "12x"}},                                           // fails at its second value
        {{0, "f"}, {1, "10"}, {2, "07.03.2020"}},                         // the last column missing
        {{0, "g"}, {1, "11"}, {2, "08.03.2020"}, {3, "after a failure"}},
    };
    for (const std::string encoding : {"UTF-8", "Unicode"}) {
        SCOPED_TRACE(encoding);
        bmtest::TempDir dir;
        TDBTableStruct dest;
        Describe(dest);
        TSqlWriter w;
        w.SqlCreator->NumberParser = std::make_unique<TNumberFormatParser>(".");
        w.SetEncoding(encoding);
        w.SetFileName(dir.file("out.sql"));
        w.SetTableStruct(&dest);
        w.BeforeWork();

        TDBTableStruct refDest;
        Describe(refDest);
        TSqlCreator ref;
        ref.NumberParser = std::make_unique<TNumberFormatParser>(".");
        ref.SetTableStruct(&refDest);
        const std::string statement = ref.BuildWriteSQL() + ";\r\n";
        ASSERT_EQ(statement, w.Template);

        std::string expected;
        int failed = 0;
        for (const TCalls& calls : rows) {
            const std::string row = Reference(ref, statement, calls);
            expected += row;
            bool ok = true;
            w.StartRecord();
            try {
                for (const auto& [i, v] : calls) w.SetValue(i, v);
            } catch (const std::exception&) {
                ok = false;
                ++failed;
            }
            EXPECT_EQ(ok, !row.empty());
            if (ok) w.Write();
        }
        w.AfterWork();
        EXPECT_EQ(failed, 1);
        const std::string bytes = bmtest::ReadFile(dir.file("out.sql"));
        if (std::string(encoding) == "UTF-8") {
            EXPECT_EQ(bytes, expected);
        } else {
            ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
            EXPECT_EQ(bytes.substr(2), TCodePageConverter("UTF-16LE").FromUtf8(expected));
        }
        // The rows that went in place hold the memo's line breaks as character functions.
        EXPECT_NE(expected.find("'||chr(13)||chr(10)||'"), std::string::npos);
    }
}
