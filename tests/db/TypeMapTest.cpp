// Field type mapping and the shared database utilities: kind names, the
// Oracle field type table, default value cleaning, the destination table
// description built from a DBF source, parameter names, durations.
#include "DictTestProvider.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBFDBDictionary.h"
#include "core/UClassRegistry.h"
#include "db/UDBUtils.h"
#include "db/UFieldKindTypeMap.h"
#include "db/UOracleDBDictionary.h"
#include "db/UTableInfoMapper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(DBUtils, KindNames) {
    const std::pair<const char*, const char*> kinds[] = {{"Microsoft SQL Server", "MsSql"},
                                                         {"PostgreSQL 9", "Postgres"},
                                                         {"Oracle", "Oracle"},
                                                         {"dbf", "DBF"},
                                                         {"MyDbfFolder", "DBF"},
                                                         {"mysql dbf", "Mysql"},
                                                         {"SQLite", "Sqlite"}};
    for (const auto& [in, out] : kinds) EXPECT_EQ(NormalizeDBKind(in), out) << in;
    EXPECT_EQ(GetProviderName("MsSql"), "SQL Server");
    EXPECT_EQ(GetProviderName("Postgres"), "PostgreSQL");
    EXPECT_EQ(GetProviderName("Oracle"), "Oracle");
    EXPECT_EQ(GetProviderName("Dbf"), "DBF");
    EXPECT_EQ(ExpandShortKindName("Ora"), "Oracle");
    EXPECT_EQ(ExpandShortKindName("Mdb"), "Access");
    EXPECT_EQ(ExpandShortKindName("Xyz"), "Xyz");
    EXPECT_EQ(GetKindClassName("dbf", "DBHelper"), "UDBFDBHelper.TDBFDBHelper");
}

// Autoinc counts as numeric here, while FMTBcd and Single do not.
TEST(DBUtils, CategoriesParamNamesDurations) {
    EXPECT_TRUE(IsNumericType(TFieldType::ftAutoInc));
    EXPECT_FALSE(IsNumericType(TFieldType::ftFMTBcd));
    EXPECT_FALSE(IsNumericType(TFieldType::ftSingle));
    // A varchar type counts as sized only when a parenthesised length follows the name; the bare
    // name does not.
    EXPECT_TRUE(IsSizedVarchar("nvarchar2(40)"));
    EXPECT_FALSE(IsSizedVarchar("varchar2"));
    // The name gets a "p_" prefix and a "_0" suffix, and the blank inside becomes an underscore.
    EXPECT_EQ(MakeParamName("Order Date"), "p_Order_Date_0");
    // Each punctuation character becomes its own underscore, so adjacent ones double up: ")["
    // gives "__", and the closing quote plus the suffix gives "g__0".
    EXPECT_EQ(MakeParamName("a.b-c(d)[e]<f>'g'"), "p_a_b_c_d__e__f__g__0");
    // The expected name keeps only "x", so nothing from the slash onward, including the CR/LF,
    // reaches the name.
    EXPECT_EQ(MakeParamName("x/y\r\n"), "p_x_0");
    const std::string forty(40, 'F');
    // Forty characters are cut to 26, so the whole name is 2 + 26 + 2 = 30 characters.
    EXPECT_EQ(MakeParamName(forty), "p_" + forty.substr(0, 26) + "_0");
    // The argument is in milliseconds: 3,723,000 ms is 1 h 2 min 3 s.
    EXPECT_EQ(FormatDuration(3723000), "01:02:03");
    // 59,600 ms rounds to 60 seconds, and the rounding is not carried into the minutes, hence
    // "00:00:60" rather than "00:01:00".
    EXPECT_EQ(FormatDuration(59600), "00:00:60");
    // 25 of 100 done in 10 time units leaves 75 at the same rate, so 75 × 10 / 25 = 30; with
    // nothing done yet the estimate is 0, not a division by zero.
    EXPECT_DOUBLE_EQ(EstimateRemaining(25, 100, 10), 30);
    EXPECT_DOUBLE_EQ(EstimateRemaining(0, 100, 10), 0);
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so tm_mon = 1 is February.
    t.tm_year = 2024 - 1900, t.tm_mon = 1, t.tm_mday = 9, t.tm_hour = 7, t.tm_min = 5, t.tm_sec = 3;
    // Each #...# token is replaced by that part of the date, zero-padded to its width: 7 h becomes
    // "07" and 5 min becomes "05".
    EXPECT_EQ(ExpandDatePlaceholders("log_#YYYY##mm##dd#_#hh##MI##ss#.txt", t), "log_20240209_070503.txt");
    EXPECT_EQ(ExpandDatePlaceholders("plain.txt", t), "plain.txt");
}

// The text follows the field's declared type, not the stored text. A date drops the time part, a
// timestamp gets three fraction digits (".5" becomes ".500"), an offset is printed without its
// sign, and a string or float keeps its text.
TEST(DBUtils, FieldValueAsText) {
    struct Case {
        TFieldType Type;
        const char* Data;
        const char* Text;
    } cases[] = {
        {TFieldType::ftDate, "2024-02-29", "2024-02-29"},
        {TFieldType::ftDate, "2024-02-29 13:14:15", "2024-02-29"},
        {TFieldType::ftTime, "13:14:15", "13:14:15"},
        {TFieldType::ftDateTime, "2024-02-29 13:14:15", "2024-02-29 13:14:15"},
        {TFieldType::ftTimeStamp, "2024-02-29 13:14:15.5", "2024-02-29 13:14:15.500"},
        {TFieldType::ftTimeStampOffset, "2024-02-29 13:14:15.25 +02:30", "2024-02-29 13:14:15.250 02:30"},
        {TFieldType::ftString, "2024-02-29", "2024-02-29"},
        {TFieldType::ftFloat, "1.5", "1.5"},
    };
    for (const Case& c : cases) {
        // A fresh field for each case, so no type or value leaks from the previous case.
        TDAField f;
        f.Def.DataType = c.Type;
        f.Value = TDAValue::Of(c.Data);
        EXPECT_EQ(FieldValueAsText(f), c.Text) << c.Data;
    }
}

TEST(FieldKindTypeMap, OracleTable) {
    TFieldKindTypeMap m;
    // Before SetDestKind is called, every lookup yields an empty string.
    EXPECT_EQ(m.MapFieldType("ftString"), "");  // nothing selected
    m.SetDestKind("Oracle");
    // Types the table lacks, such as Smallint, WideMemo and Guid, come out as the same
    // varchar2(255) that a string maps to.
    const std::pair<TFieldType, const char*> cases[] = {
        {TFieldType::ftInteger, "number"},
        {TFieldType::ftLargeint, "number"},
        {TFieldType::ftBytes, "blob"},
        {TFieldType::ftBoolean, "number(1)"},
        {TFieldType::ftString, "varchar2(255)"},
        {TFieldType::ftDateTime, "date"},
        {TFieldType::ftDate, "date"},
        {TFieldType::ftTime, "date"},
        {TFieldType::ftFloat, "number"},
        {TFieldType::ftBlob, "blob"},
        {TFieldType::ftWideString, "nvarchar2(255)"},
        {TFieldType::ftMemo, "clob"},
        {TFieldType::ftTimeStamp, "timestamp"},
        {TFieldType::ftSmallint, "varchar2(255)"},
        {TFieldType::ftWideMemo, "varchar2(255)"},
        {TFieldType::ftGuid, "varchar2(255)"},
    };
    // FieldTypeName turns the enum into its "ft..." name, which is the key MapFieldType looks up.
    for (const auto& [type, oracle] : cases)
        EXPECT_EQ(m.MapFieldType(FieldTypeName(type)), oracle) << FieldTypeName(type);
    // The key is matched regardless of case.
    EXPECT_EQ(m.MapFieldType("FTMEMO"), "clob");
    // A kind with no table, or "dbf" as destination, maps nothing, even after a table had been
    // selected.
    m.SetDestKind("Informix");
    EXPECT_EQ(m.MapFieldType("ftString"), "");
    m.SetDestKind("dbf");
    EXPECT_EQ(m.MapFieldType("ftString"), "");
}

// Wrapping parentheses, an N prefix, quotes and a "::" cast are stripped, and a doubled quote
// collapses to one. A nextval sequence default becomes empty, while other function calls such as
// getdate() are kept as written.
TEST(TableInfoMapper, SimplifyDefaultValue) {
    const std::pair<const char*, const char*> cases[] = {
        {"((0))", "0"},
        {"N'abc'", "abc"},
        {"'abc'::character varying", "abc"},
        {"nextval('t_id_seq'::regclass)", ""},
        {"'it''s'", "it's"},
        {"getdate()", "getdate()"},
        {"plain", "plain"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(in), out) << in;
}

// With equal source and destination kinds only touch-ups apply: "number(,)", which has neither
// precision nor scale, becomes "number", and a sized varchar2 is kept.
TEST(DBFieldTypeMap, SameKindTouchUpsAndUnselectedSides) {
    TDBFieldTypeMap m;
    m.SetSourceKind("Oracle");
    m.SetDestKind("Oracle");
    TNameValueList types;
    types.SetValue("A", "number(,)");
    types.SetValue("B", "varchar2(40)");
    EXPECT_EQ(m.MapTypes(types).Lines(), (std::vector<std::string>{"A=number", "B=varchar2(40)"}));
    // There is no table for this source kind, so single types convert to "" and MapTypes drops
    // every entry.
    m.SetSourceKind("Access");
    EXPECT_EQ(m.ConvertType("varchar(20)"), "");
    EXPECT_TRUE(m.MapTypes(types).Empty());
}

// Text types keep their length up to at least 254 and become a national LOB at 3000. Every numeric
// becomes plain "number" whatever its precision. Byte types become raw(n) or blob by size. An
// unknown type such as geometry maps to "". Matching ignores case ("VARCHAR").
TEST(DBFieldTypeMap, DBFCatalogueTypesToOracle) {
    TDBFieldTypeMap m;
    m.SetSourceKind("DBF");
    m.SetDestKind("Oracle");
    const std::pair<const char*, const char*> cases[] = {
        {"varchar(20)", "nvarchar2(20)"},
        {"VARCHAR(254)", "nvarchar2(254)"},
        {"varchar(3000)", "nclob"},
        {"text", "clob"},
        {"numeric(19,2)", "number"},
        {"numeric(40,2)", "number"},
        {"numeric(13,11)", "number"},
        {"float(20,2)", "number"},
        {"bigint", "number"},
        {"integer", "number"},
        {"float", "number"},
        {"money", "number"},
        {"date", "date"},
        {"datetime", "date"},
        {"timestamp", "timestamp"},
        {"boolean", "number(1)"},
        {"varbytes(16)", "raw(16)"},
        {"varbytes(4000)", "blob"},
        {"blob", "blob"},
        {"geometry", ""},
    };
    for (const auto& [source, dest] : cases) EXPECT_EQ(m.ConvertType(source), dest) << source;
}

TEST(TableInfoMapper, OracleDestinationDropsLobIndexesAndNullDefaults) {
    // The two arguments become the schema and table names.
    TTableInfo info("S", "T");
    for (const char* n : {"ID", "DOC", "NAME", "CNT"}) info.FieldNames.push_back(n);
    info.FieldTypes.SetValue("ID", "number(10,0)");
    info.FieldTypes.SetValue("DOC", "clob");
    info.FieldTypes.SetValue("NAME", "varchar2(20)");
    info.FieldTypes.SetValue("CNT", "integer");
    info.DefaultValues.SetValue("NAME", "NULL");
    info.DefaultValues.SetValue("CNT", "null");
    info.IndexColumns.SetValue("IX_DOC", "DOC");
    info.IndexTypes.SetValue("IX_DOC", "NON_UNIQUE");
    info.IndexColumns.SetValue("IX_PAIR", "DOC,NAME");
    info.IndexTypes.SetValue("IX_PAIR", "UNIQUE");
    // "-1" is the true flag in these lists; after mapping, DOC's flag turns to "false" because DOC
    // is a clob.
    info.PrimaryKeys.SetValue("DOC", "-1");
    info.AutoIncrements.SetValue("ID", "-1");
    // A copy taken before mapping, so the second pass starts from the unmapped description.
    TTableInfo other = info;
    TTableInfoMapper m;
    m.SourceKind = m.DestKind = "Oracle";
    m.SourceKindKey = m.DestKindKey = "oracle";
    m.MapInfo(info);
    EXPECT_EQ(info.FieldTypes.Value("DOC"), "clob");
    // An index on the clob column alone is removed from both lists; IX_PAIR, which also covers
    // NAME, survives.
    EXPECT_FALSE(info.IndexColumns.Has("IX_DOC"));
    EXPECT_FALSE(info.IndexTypes.Has("IX_DOC"));
    EXPECT_TRUE(info.IndexColumns.Has("IX_PAIR"));
    EXPECT_EQ(info.PrimaryKeys.Value("DOC"), "false");
    // ID is only flagged as auto-increment in the input, yet it comes out as a primary key.
    EXPECT_TRUE(TextToBool(info.PrimaryKeys.Value("ID")));
    EXPECT_EQ(info.DefaultValues.Value("NAME"), "NULL");  // same kinds: no destination rules

    m.SourceKind = "Access";
    m.SourceKindKey = "access";
    m.MapInfo(other);
    // No table for the source kind: no types, so every "null" becomes empty
    // and no index is removed.
    EXPECT_TRUE(other.FieldTypes.Empty());
    EXPECT_EQ(other.DefaultValues.Value("NAME"), "");
    EXPECT_EQ(other.DefaultValues.Value("CNT"), "");
    EXPECT_TRUE(other.IndexColumns.Has("IX_DOC"));
}

TEST(TableInfoMapper, DBFSourceToOracleMapsColumnTypes) {
    // The fixture script needs python3 and its dbf package; without them the case is skipped
    // rather than failed.
    if (!fs::exists("/usr/lib/python3/dist-packages/dbf")) GTEST_SKIP() << "python3-dbf is not installed";
    bmtest::TempDir dir;
    const std::string cmd =
        "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py make " + dir.path().string();
    // std::system returns 0 only when the fixture script exited successfully and wrote its tables
    // into the temporary directory.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Registration makes the provider name "DBF" resolvable by the connection below.
    RegisterDBFProvider();
    TUniConnection c;
    c.ProviderName = "DBF";
    // For this provider the database is the directory that holds the table files.
    c.Database = dir.path().string();
    c.Open();
    TDBFDBDictionary source;
    source.BindConnection(&c);
    TTableInfoMapper m(&source);
    // The result carries the destination schema and table names given here, not the source ones.
    auto info = m.Map("DBF", "", "db3", "Oracle", "SCOTT", "DB3_COPY");
    EXPECT_EQ(info->SchemaName, "SCOTT");
    EXPECT_EQ(info->TableName, "DB3_COPY");
    // Field order follows the source table.
    EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"NAME", "AMOUNT", "BORN", "OK", "NOTES"}));
    EXPECT_EQ(info->FieldTypes.Lines(), (std::vector<std::string>{"NAME=nvarchar2(20)", "AMOUNT=number", "BORN=date",
                                                                  "OK=number(1)", "NOTES=clob"}));
    // Map also fills the lower-case kind keys as a side effect.
    EXPECT_EQ(m.SourceKindKey, "dbf");
    EXPECT_EQ(m.DestKindKey, "oracle");
}

}  // namespace
