// Table creators: name cleaning and checks with their messages, the kinds'
// type lists and properties, the CREATE TABLE / CREATE INDEX texts built
// from descriptions (hand-made and mapped from real DBF folders), names that
// try to break out of their quoting, and the DBF format switch around a
// statement that fails.
#include "core/UClassRegistry.h"
#include "core/UDBImportSettings.h"
#include "dal/UDASqlText.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "db/UCreateDestTableCommand.h"
#include "db/UDBFDBDictionary.h"
#include "db/UDBFTableCreator.h"
#include "db/UOracleTableCreator.h"
#include "db/UTableInfoMapper.h"
#include "db/UUniSqlExecutor.h"
#include "engine/UDBFDBHelper.h"
#include "engine/UOracleDBHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// rfind from position 0 can only match at the start, so an empty prefix always matches.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// One raw name and the name each kind's CleanFieldName must make of it.
struct TNameCase {
    std::string input;
    std::string oracle;
    std::string dbf;
};

// Oracle upper-cases the name, DBF keeps its case. Spaces, tabs, dots, "|;:-+," and "<br>" become
// "_". Parentheses, quotes, brackets and "#$'" are dropped. Names are cut to 30 characters for
// Oracle and 10 for DBF. For example, "Unit Price (EUR)" becomes UNIT_PRICE_EUR for Oracle but
// Unit_Price for DBF. In the Größe row, DBF keeps ten characters rather than ten bytes.
TEST(TableCreatorNames, CleanFieldName) {
    const TNameCase cases[] = {
        {"Unit Price (EUR)", "UNIT_PRICE_EUR", "Unit_Price"},
        {"  \"Name\"  ", "NAME", "Name"},
        {"[a].b", "A_B", "a_b"},
        {"x#y$z'q", "XYZQ", "xyzq"},
        {"a|b;c:d", "A_B_C_D", "a_b_c_d"},
        {"e-f+g,h", "E_F_G_H", "e_f_g_h"},
        {"a\tb", "A_B", "a_b"},
        {"a<br>b", "A_B", "a_b"},
        {"a<br/>b", "A<BR_>B", "a<br_>b"},  // "/" goes first
        {"\xEF\xBC\x88x\xEF\xBC\x89", "_X_", "_x_"},
        {"abcdefghijabcdefghijabcdefghijK", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", "abcdefghij"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e_Stra\xC3\x9F"
         "e",
         // Letters beyond ASCII fold too (ö to Ö); ß has no one-letter
         // upper case and stays.
         "GR\xC3\x96\xC3\x9F"
         "E_STRA\xC3\x9F"
         "E",
         "Gr\xC3\xB6\xC3\x9F"
         "e_Stra"},
        {"", "", ""},
    };
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    for (const auto& c : cases) {
        EXPECT_EQ(oracle.CleanFieldName(c.input), c.oracle) << c.input;
        EXPECT_EQ(dbf.CleanFieldName(c.input), c.dbf) << c.input;
    }
}

// The table limit applies rather than the field limit: Oracle cuts to 30 characters and
// upper-cases, and DBF allows 255, so 40 characters stay whole.
TEST(TableCreatorNames, CleanTableNameUsesTheTableLimit) {
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    const std::string longName(40, 'n');
    EXPECT_EQ(oracle.CleanTableName(longName), std::string(30, 'N'));
    EXPECT_EQ(dbf.CleanTableName(longName), longName);
    EXPECT_EQ(dbf.CleanTableName(std::string(300, 'x')), std::string(255, 'x'));
    EXPECT_EQ(oracle.CleanTableName("expense categories"), "EXPENSE_CATEGORIES");
    EXPECT_EQ(dbf.CleanTableName("expense categories"), "expense_categories");
}

struct TCheckCase {
    const char* what;  // "table", "field", "index"
    std::string name;
    std::string oracle;
    std::string dbf;
};

// Any text other than "table" or "field" checks an index name.
std::string Check(const TTableCreator& c, const std::string& what, const std::string& name) {
    if (what == "table") return c.CheckTableName(name);
    if (what == "field") return c.CheckFieldName(name);
    return c.CheckIndexName(name);
}

// An empty message means the name is accepted. Oracle allows 30 characters for every kind of name;
// DBF allows 10 for fields and indexes and 255 for tables. Each offending character is listed in
// the message after a space. Names wrapped in quotes or brackets pass the checks.
TEST(TableCreatorNames, CheckMessages) {
    const std::string n31(31, 'A'), n11(11, 'A');
    const TCheckCase cases[] = {
        {"field", n31, "Field Name length can not > 30.", "Field Name length can not > 10."},
        {"table", n31, "Table Name length can not > 30.", ""},
        {"index", n31, "Index Name length can not > 30.", "Index Name length can not > 10."},
        {"field", n11, "", "Field Name length can not > 10."},
        {"table", std::string(256, 'A'), "Table Name length can not > 30.", "Table Name length can not > 255."},
        {"field", "a b", "Field Name can not contain char \"    \".", "Field Name can not contain char \"    \"."},
        {"table", "a(b)", "Table Name can not contain char \" ( )  \".", "Table Name can not contain char \" ( )  \"."},
        {"index", "x.y-z", "Index Name can not contain char \" . -  \".",
         "Index Name can not contain char \" . -  \"."},
        {"field", "a'#$", "Field Name can not contain char \" ' # $  \".",
         "Field Name can not contain char \" ' # $  \"."},
        {"field", "a;b", "Field Name can not contain char \" ;  \".", "Field Name can not contain char \" ;  \"."},
        {"field", "\"q\"", "", ""},
        {"field", "[q]", "", ""},
        {"field", "\xEF\xBC\x88q\xEF\xBC\x89", "", ""},
        {"field", "GOOD_NAME", "", ""},
        {"field",
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "", ""},  // 5 characters, 7 bytes
    };
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    for (const auto& c : cases) {
        EXPECT_EQ(Check(oracle, c.what, c.name), c.oracle) << c.what << " " << c.name;
        EXPECT_EQ(Check(dbf, c.what, c.name), c.dbf) << c.what << " " << c.name;
    }
}

// The cases show the stem keeping at most max minus four characters before "_1". "ABCDEFGHIJ" with
// max 10 becomes ABCDEF_1, while 8 characters with max 12 stay whole. An existing numeric suffix
// is counted up from _7 to _8, and a non-numeric one ends as _1.
TEST(TableCreatorNames, MakeUniqueName) {
    const std::tuple<std::string, int, std::string> cases[] = {
        {"NAME", 30, "NAME_1"},       {"ABCDEFGHIJ", 10, "ABCDEF_1"}, {"ABCDEF_7", 10, "ABCDEF_8"},
        {"ABCDEF_x", 10, "ABCDEF_1"}, {"ABCDEFGH", 12, "ABCDEFGH_1"},
    };
    for (const auto& [name, max, expected] : cases)
        EXPECT_EQ(TTableCreator::MakeUniqueName(name, max), expected) << name;
}

// The Oracle creator appends the table name to index names, and the DBF creator leaves them as
// given; the SQL texts below bear this out against IndexNamesPerTable.
TEST(TableCreatorKinds, TypesDefaultsAndProperties) {
    TOracleTableCreator oracle;
    EXPECT_EQ(oracle.DataTypes, (std::vector<std::string>{
                                    "binary_double", "binary_float", "blob", "clob", "char(255)", "date", "long",
                                    "long raw", "nclob", "number", "nvarchar2(255)", "raw(2000)", "timestamp",
                                    "timestamp with local time zone", "timestamp with time zone", "varchar2(255)"}));
    EXPECT_EQ(oracle.DefaultFieldType, "nvarchar2(255)");
    EXPECT_EQ(oracle.LobTypes, (std::vector<std::string>{"blob", "clob", "long", "long raw", "nclob"}));
    EXPECT_FALSE(oracle.SupportsAutoIncrement());
    EXPECT_TRUE(oracle.SupportsDefault());
    EXPECT_TRUE(oracle.SupportsNotNull());
    EXPECT_TRUE(oracle.SupportsIndexes());
    EXPECT_FALSE(oracle.IndexNamesPerTable());
    EXPECT_EQ(oracle.GetAutoIncrementClause(), "");
    EXPECT_EQ(oracle.GetTableSuffix(), "");

    TDBFTableCreator dbf;
    EXPECT_EQ(dbf.DataTypes, (std::vector<std::string>{"Varchar(254)", "Memo", "Blob", "Numeric", "Integer", "Double",
                                                       "Float", "DateTime", "Date", "Currency", "Logical", "General"}));
    EXPECT_EQ(dbf.DefaultFieldType, "Varchar(254)");
    EXPECT_EQ(dbf.LobTypes, (std::vector<std::string>{"General", "Memo"}));
    EXPECT_FALSE(dbf.SupportsAutoIncrement());
    EXPECT_FALSE(dbf.SupportsDefault());
    EXPECT_FALSE(dbf.SupportsNotNull());
    EXPECT_TRUE(dbf.SupportsIndexes());
    EXPECT_TRUE(dbf.IndexNamesPerTable());
    // A fresh DBF creator has not switched any connection's format.
    EXPECT_FALSE(dbf.FormatSwitched);
}

// The configured default type is read when a creator is constructed. Restoring the setting right
// afterwards leaves both creators with the value they took, even though the text is an Oracle
// type.
TEST(TableCreatorKinds, ConfiguredDefaultTypeAppliesToCreatorsMadeAfterwards) {
    auto& settings = TDBImportSettings::Instance();
    const std::string saved = settings.DefaultFieldType;
    settings.DefaultFieldType = "varchar2(100)";
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    settings.DefaultFieldType = saved;
    EXPECT_EQ(oracle.DefaultFieldType, "varchar2(100)");
    EXPECT_EQ(dbf.DefaultFieldType, "varchar2(100)");
    TTableInfo info("", "T");
    info.FieldNames = {"A"};
    oracle.SetTableInfo(&info);
    oracle.BuildSql();
    // Without a schema, only the quoted table name appears, and lines are separated by CRLF.
    EXPECT_EQ(oracle.TableSql, "create table \"T\" (\r\n\"A\" varchar2(100)\r\n)");
}

// The kind name is matched regardless of case ("Oracle", "dbf", "Dbf") to find the class
// registered under its U name.
TEST(TableCreatorKinds, CreatedByComposedClassName) {
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    RegisterClassType<TDBFTableCreator>("UDBFTableCreator");
    EXPECT_EQ(CreateKindObject<TTableCreator>("Oracle", "TableCreator", "TTableCreator")->ClassName(),
              "TOracleTableCreator");
    EXPECT_EQ(CreateKindObject<TTableCreator>("dbf", "TableCreator", "TTableCreator")->ClassName(), "TDBFTableCreator");
    // The registered object is fully constructed (its lists are filled).
    EXPECT_EQ(CreateKindObject<TTableCreator>("Dbf", "TableCreator", "TTableCreator")->DefaultFieldType,
              "Varchar(254)");
}

// The creators quote exactly as the kinds' dialect helpers do.
TEST(TableCreatorKinds, QuotingAgreesWithTheDialectHelpers) {
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    TOracleDBHelper oracleHelper;
    TDBFDBHelper dbfHelper;
    // The names include an embedded quote, a closing bracket and an empty name, where the quoting
    // rules are most likely to differ.
    for (const std::string name : {"A", "Mixed Case", "a\"b", "x]y", "with space", "\"\"", ""}) {
        EXPECT_EQ(oracle.QuoteName(name), oracleHelper.QuoteName(name)) << name;
        // Both sides get the same spaces around schema and name, so any trimming must match too.
        EXPECT_EQ(oracle.QualifyName(" S ", name + " "), oracleHelper.QualifyName(" S ", name + " ")) << name;
    }
    for (const std::string name : {"A", "Mixed Case", "x]y", "a\"]b", "with space", ""})
        EXPECT_EQ(dbf.QuoteName(name), dbfHelper.QuoteName(name)) << name;
    // Both double each single quote, so "it's ''" must come out the same from both.
    EXPECT_EQ(TTableCreator::QuoteString("it's ''"), oracleHelper.QuoteString("it's ''"));
}

TTableInfo OrdersInfo() {
    TTableInfo info("SCOTT", "ORDERS");
    info.FieldNames = {"ID", "NAME"};
    info.FieldTypes.Add("ID", "number");
    info.FieldTypes.Add("NAME", "varchar2(40)");
    info.PrimaryKeys.Add("ID", "true");
    return info;
}

// The schema-qualified quoted name is used. The key column gets "not null ," and a CONSTRAINT
// pk_<table> line closes the list. With no indexes, GetSqlText is the table statement followed by
// CRLF.
TEST(TableCreatorSql, OracleShape) {
    TTableInfo info = OrdersInfo();
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.TableSql, "create table \"SCOTT\".\"ORDERS\" (\r\n"
                          "\"ID\" number not null ,\r\n"
                          "\"NAME\" varchar2(40),\r\n"
                          "CONSTRAINT pk_ORDERS PRIMARY KEY(\"ID\")\r\n"
                          ")");
    EXPECT_TRUE(c.IndexSqls.empty());
    EXPECT_EQ(c.GetSqlText(), c.TableSql + "\r\n");
}

// With no key, the last column carries no comma. The incoming not-null flag on A is overwritten
// with false, because BuildSql recomputes the flags.
TEST(TableCreatorSql, WithoutPrimaryKeyNoConstraintAndNoTrailingComma) {
    TTableInfo info("", "T");
    info.FieldNames = {"A", "B"};
    info.FieldTypes.Add("A", "number");
    info.NotNulls.Add("A", "-1");  // incoming flags are not used
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.TableSql, "create table \"T\" (\r\n\"A\" number,\r\n\"B\" nvarchar2(255)\r\n)");
    EXPECT_FALSE(TextToBool(info.NotNulls.Value("A")));
}

// PK_CUSTOMER covers the key column and MIXED includes it, so neither index is built. Only the
// one-column unique index puts not null on its column. IX_CITY_ZIP_CUSTOMER already ends in the
// table name and is not suffixed again. The long name loses its spaces and turns its dot into "_",
// giving AVERYLONGINDEXNAME_WITHDOTS (27 characters). "_CUSTOMER" is then appended and the result
// cut to 30.
TEST(TableCreatorSql, IndexesNamesAndNotNulls) {
    TTableInfo info("", "CUSTOMER");
    info.FieldNames = {"ID", "NAME", "CODE", "CITY", "ZIP"};
    info.PrimaryKeys.Add("ID", "-1");
    info.IndexColumns.Add("PK_CUSTOMER", "ID");
    info.IndexTypes.Add("PK_CUSTOMER", "UNIQUE");
    info.IndexColumns.Add("IX_NAME", "NAME");
    info.IndexTypes.Add("IX_NAME", "NON_UNIQUE");
    info.IndexColumns.Add("UQ_CODE", "CODE");
    info.IndexTypes.Add("UQ_CODE", "UNIQUE");
    info.IndexColumns.Add("IX_CITY_ZIP_CUSTOMER", "CITY,ZIP");
    info.IndexTypes.Add("IX_CITY_ZIP_CUSTOMER", "UNIQUE");
    info.IndexColumns.Add("A VERY LONG INDEX NAME.WITH DOTS", "ZIP");
    info.IndexColumns.Add("MIXED", "ID,ZIP");  // includes a key column: skipped
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.TableSql, "create table \"CUSTOMER\" (\r\n"
                          "\"ID\" nvarchar2(255) not null ,\r\n"
                          "\"NAME\" nvarchar2(255),\r\n"
                          "\"CODE\" nvarchar2(255) not null ,\r\n"
                          "\"CITY\" nvarchar2(255),\r\n"
                          "\"ZIP\" nvarchar2(255),\r\n"
                          "CONSTRAINT pk_CUSTOMER PRIMARY KEY(\"ID\")\r\n"
                          ")");
    EXPECT_EQ(c.IndexSqls, (std::vector<std::string>{
                               "create index IX_NAME_CUSTOMER on \"CUSTOMER\" (\"NAME\")",
                               "create unique index UQ_CODE_CUSTOMER on \"CUSTOMER\" (\"CODE\")",
                               "create unique index IX_CITY_ZIP_CUSTOMER on \"CUSTOMER\" (\"CITY\",\"ZIP\")",
                               "create index AVERYLONGINDEXNAME_WITHDOTS_CU on \"CUSTOMER\" (\"ZIP\")",
                           }));
    EXPECT_EQ(c.GetSqlText(), c.TableSql + "\r\n" + c.IndexSqls[0] + "\r\n" + c.IndexSqls[1] + "\r\n" + c.IndexSqls[2] +
                                  "\r\n" + c.IndexSqls[3]);
    // NotNulls is written back as -1 for the key column and the unique-index column.
    EXPECT_EQ(info.NotNulls.Lines(), (std::vector<std::string>{"ID=-1", "CODE=-1"}));
}

// The three names cut to the same 30 characters. The first keeps the stem, and each later one gets
// the stem cut to 27 plus "_" and a drawn number. The third draw, 42, would repeat the second
// name, so a further number is drawn and 7 is used.
TEST(TableCreatorSql, RepeatedIndexNamesGetANumber) {
    TTableInfo info("", "T");
    info.FieldNames = {"A", "B", "C"};
    // All three are cut to the same 30 characters.
    const std::string stem(30, 'I');
    info.IndexColumns.Add(stem + "X1", "A");
    info.IndexColumns.Add(stem + "X2", "B");
    info.IndexColumns.Add(stem + "X3", "C");
    TOracleTableCreator c;
    int next = 0;
    const int numbers[] = {42, 42, 7};
    // Replacing the random source with a fixed sequence makes the numbered names predictable.
    c.RandomIndexSuffix = [&] { return numbers[next++]; };
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.IndexSqls, (std::vector<std::string>{
                               "create index " + stem + " on \"T\" (\"A\")",
                               "create index " + std::string(27, 'I') + "_42 on \"T\" (\"B\")",
                               "create index " + std::string(27, 'I') + "_7 on \"T\" (\"C\")",
                           }));
}

// For number(1), TRUE and false become 1 and 0 and plain digits stay bare; anything else is
// quoted. A bare number column quotes even "5". Date types give sysdate and the timestamp with
// time zone type gives CURRENT_TIMESTAMP whatever the value, with the type matched regardless of
// case. Text is quoted with its apostrophes doubled. DBF writes no default clause for any of
// these.
TEST(TableCreatorSql, OracleDefaultClauses) {
    struct TCase {
        std::string type, value, clause;
    };
    const TCase cases[] = {
        {"number(1)", "TRUE", " DEFAULT 1 "},
        {"number(1)", "false", " DEFAULT 0 "},
        {"number(1)", "2", " DEFAULT 2 "},
        {"number(1)", "1) , x number(2", " DEFAULT '1) , x number(2' "},
        {"number", "5", " DEFAULT '5' "},
        {"date", "whatever", " DEFAULT sysdate "},
        {"DATE", "x", " DEFAULT sysdate "},
        {"timestamp with time zone", "x", " DEFAULT CURRENT_TIMESTAMP "},
        {"varchar2(10)", "it's", " DEFAULT 'it''s' "},
        {"varchar2(10)", "'); drop table x; --", " DEFAULT '''); drop table x; --' "},
    };
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    for (const auto& c : cases) {
        oracle.FieldInfo.DataType = c.type;
        oracle.FieldInfo.DefaultValue = c.value;
        EXPECT_EQ(oracle.GetDefaultClause(), c.clause) << c.type << " " << c.value;
        // The DBF creator gets the same field data so that both kinds see identical input.
        dbf.FieldInfo = oracle.FieldInfo;
        EXPECT_EQ(dbf.GetDefaultClause(), "");
    }
}

// Default values are trimmed first. " true " becomes DEFAULT 1, and a value of only spaces trims
// to nothing and gives no clause.
TEST(TableCreatorSql, DefaultsInTheStatementAndTrimmed) {
    TTableInfo info("", "T");
    info.FieldNames = {"F", "N", "S"};
    info.FieldTypes.Add("F", "number(1)");
    info.FieldTypes.Add("N", "number");
    info.FieldTypes.Add("S", "varchar2(5)");
    info.DefaultValues.Add("F", " true ");
    info.DefaultValues.Add("N", "5");
    info.DefaultValues.Add("S", "   ");
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.TableSql, "create table \"T\" (\r\n\"F\" number(1) DEFAULT 1 ,\r\n\"N\" number DEFAULT '5' ,\r\n"
                          "\"S\" varchar2(5)\r\n)");
}

// A quoted name with "-" or a space is reduced to letters, digits and underscores. A quoted name
// containing a quote or dot yields a quoted constraint name, with the quote doubled. In both forms
// the whole name is cut to 30 characters, "pk_" included.
TEST(TableCreatorSql, ConstraintNames) {
    // Quoted table names reach the constraint as they stand; plain ones are
    // cleaned first.
    const std::pair<std::string, std::string> cases[] = {
        {"\"my-table 1\"", "pk_my_table1"},
        {"ORDERS", "pk_ORDERS"},
        {"\"A_VERY_LONG_TABLE_NAME_OF_MANY_CHARS\"", "pk_A_VERY_LONG_TABLE_NAME_OF_M"},
        {"\"t\"x\"", "\"pk_t\"\"x\""},
        {"\"a.b\"", "\"pk_a.b\""},
        {"my-table 1", "pk_MY_TABLE_1"},
        {"a.b", "pk_A_B"},
        {"A_VERY_LONG_TABLE_NAME_OF_MANY_CHARS", "pk_A_VERY_LONG_TABLE_NAME_OF_M"},
    };
    for (const auto& [table, constraint] : cases) {
        TTableInfo info("", table);
        info.FieldNames = {"ID"};
        info.PrimaryKeys.Add("ID", "true");
        TOracleTableCreator c;
        c.SetTableInfo(&info);
        c.BuildSql();
        EXPECT_NE(c.TableSql.find("CONSTRAINT " + constraint + " PRIMARY KEY(\"ID\")"), std::string::npos)
            << c.TableSql;
    }
}

// Key words inside names or default values do not suppress the key.
TEST(TableCreatorSql, PrimaryKeyWordsInNamesOrDefaultsKeepTheConstraint) {
    TTableInfo info("", "T");
    info.FieldNames = {"\"primary key\"", "B"};
    info.PrimaryKeys.Add("primary key", "true");
    info.DefaultValues.Add("B", "PRIMARY KEY");
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_NE(c.TableSql.find("CONSTRAINT pk_T PRIMARY KEY(\"primary key\")"), std::string::npos) << c.TableSql;
}

// The DBF statement ignores the schema and leaves a plain table name unquoted, and the default on
// NAME is dropped. The index over the key column ID is skipped, and the other index keeps its
// given name with no table suffix. A table name with a space is cleaned to expense_categories
// unless it is quoted.
TEST(TableCreatorSql, DBFTexts) {
    TTableInfo info("SCHEMA_IGNORED", "orders");
    info.FieldNames = {"ID", "NAME", "NOTES"};
    info.FieldTypes.Add("ID", "Integer");
    info.FieldTypes.Add("NOTES", "Memo");
    info.PrimaryKeys.Add("ID", "true");
    info.DefaultValues.Add("NAME", "x");
    info.IndexColumns.Add("NAME", "NAME");
    info.IndexTypes.Add("NAME", "NON_UNIQUE");
    info.IndexColumns.Add("ID", "ID");
    TDBFTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();
    EXPECT_EQ(c.TableSql, "create table orders (\r\n"
                          "\"ID\" Integer not null ,\r\n"
                          "\"NAME\" Varchar(254),\r\n"
                          "\"NOTES\" Memo,\r\n"
                          "CONSTRAINT pk_orders PRIMARY KEY(\"ID\")\r\n"
                          ")");
    EXPECT_EQ(c.IndexSqls, std::vector<std::string>{"create index NAME on orders (\"NAME\")"});
    info.TableName = "expense categories";
    c.BuildSql();
    EXPECT_TRUE(StartsWith(c.TableSql, "create table expense_categories (\r\n")) << c.TableSql;
    EXPECT_EQ(c.IndexSqls, std::vector<std::string>{"create index NAME on expense_categories (\"NAME\")"});
    info.TableName = "\"expense categories\"";
    c.BuildSql();
    EXPECT_TRUE(StartsWith(c.TableSql, "create table \"expense categories\" (\r\n")) << c.TableSql;
    EXPECT_EQ(c.IndexSqls, std::vector<std::string>{"create index NAME on \"expense categories\" (\"NAME\")"});
}

// Every statement stays one statement with no parameter markers, whatever
// the names and defaults hold, and every name reads back whole: quoted, the
// hostile text itself reaches the statement; plain, its cleaned form does.
TEST(TableCreatorSql, HostileNamesAndDefaultsStayInsideTheirQuoting) {
    // Each text tries to end a quoted name or literal, start a comment, add a ":p" parameter
    // marker or add a line break with "/". Each is tried as a table, column, key, default and
    // index name, quoted and plain.
    const std::string hostile[] = {
        "a\";drop table x;--", "b];drop table x;--", "c'; drop table x; --", "d:p", "e/*", "f\r\n/\r\n", "g[h]",
        "semi;colon",
    };
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    for (TTableCreator* c : std::vector<TTableCreator*>{&oracle, &dbf}) {
        for (const std::string& bare : hostile)
            for (const bool quoted : {true, false}) {
                const std::string name = quoted ? "\"" + bare + "\"" : bare;
                TTableInfo info("S", name);
                info.FieldNames = {name, "V"};
                info.FieldTypes.Add("V", "varchar2(10)");
                info.PrimaryKeys.Add(name, "true");
                info.DefaultValues.Add("V", name);
                info.IndexColumns.Add(name, "V");
                info.IndexTypes.Add(name, "UNIQUE");
                c->SetTableInfo(&info);
                c->BuildSql();
                // SplitScript must return the whole text as one statement, and ParseParamNames
                // must find no marker, so nothing escaped its quoting.
                for (const std::string& sql : std::vector<std::string>{c->TableSql, c->IndexSqls.at(0)}) {
                    const auto statements = SplitScript(sql);
                    ASSERT_EQ(statements.size(), 1u) << c->ClassName() << "\n" << sql;
                    EXPECT_EQ(statements[0].Text, sql) << c->ClassName();
                    EXPECT_TRUE(ParseParamNames(sql).empty()) << c->ClassName() << "\n" << sql;
                }
                // Quoted names are kept as written inside the quotes; plain ones become what
                // CleanFieldName makes of them.
                const std::string created = quoted ? bare : c->CleanFieldName(bare);
                EXPECT_EQ(info.FieldNames.at(0), created);
                // The quoted name followed by a space is the column's definition in the statement.
                EXPECT_NE(c->TableSql.find(c->QuoteName(created) + " "), std::string::npos) << c->TableSql;
                // The key entry is moved to the settled column name.
                EXPECT_TRUE(TextToBool(info.PrimaryKeys.Value(created))) << created;
            }
    }
}

// The names a table and its columns are created under, per kind: plain names
// cleaned (Oracle upper case), quoted names as they stand inside the quotes.
TEST(TableCreatorNames, CreatedNamesPerKind) {
    struct TCase {
        std::string input, oracle, dbf;
    };
    const TCase cases[] = {
        {"kontakty", "KONTAKTY", "kontakty"},
        {"Kontakty", "KONTAKTY", "Kontakty"},
        // Oracle folds every letter of an unquoted name, not only ASCII ones.
        {"контакты", "КОНТАКТЫ", "контакты"},
        {"Café Menü", "CAFÉ_MENÜ", "Café_Menü"},
        {"\"kontakty\"", "kontakty", "kontakty"},
        {" \"Mixed Case\" ", "Mixed Case", "Mixed Case"},
        {"order lines", "ORDER_LINES", "order_lines"},
        {"\"order lines\"", "order lines", "order lines"},
        {"Unit Price (EUR)", "UNIT_PRICE_EUR", "Unit_Price_EUR"},
        {"\"a\"b\"", "a\"b", "a\"b"},
        {"\"", "", ""},
        {"\"\"", "", ""},
    };
    TOracleTableCreator oracle;
    TDBFTableCreator dbf;
    for (const auto& c : cases) {
        EXPECT_EQ(oracle.CreatedTableName(c.input), c.oracle) << c.input;
        EXPECT_EQ(dbf.CreatedTableName(c.input), c.dbf) << c.input;
        EXPECT_EQ(oracle.CreatedFieldName(c.input), c.oracle) << c.input;
    }
    // The field limit applies to plain names only.
    EXPECT_EQ(dbf.CreatedFieldName("kontakty_name"), "kontakty_n");
    EXPECT_EQ(dbf.CreatedFieldName("\"kontakty_name\""), "kontakty_name");
}

// BuildSql settles every name of the description and writes the settled
// names back into it: the table, the columns, every keyed list and the index
// column lists; the statements use exactly those names.
TEST(TableCreatorSql, NamesAreSettledAndWrittenBack) {
    TTableInfo info("SCOTT", "kontakty");
    info.FieldNames = {"id", "Unit Price (EUR)", "\"MixedCase\"", "a-b", "a b", "#$", "ID", "note"};
    info.FieldTypes.Add("id", "number(10)");
    info.FieldTypes.Add("Unit Price (EUR)", "number(12,2)");
    info.FieldTypes.Add("MixedCase", "varchar2(10)");  // a quoted column named without its quotes
    info.FieldTypes.Add("a b", "date");
    info.DefaultValues.Add("note", "none");
    info.PrimaryKeys.Add("id", "true");
    info.AutoIncrements.Add("id", "false");
    info.IndexColumns.Add("IX_PRICE", "Unit Price (EUR), \"MixedCase\"");
    info.IndexTypes.Add("IX_PRICE", "NON_UNIQUE");
    info.IndexColumns.Add("UQ_AB", "a b");
    info.IndexTypes.Add("UQ_AB", "UNIQUE");
    TOracleTableCreator c;
    c.SetTableInfo(&info);
    c.BuildSql();

    const std::vector<std::string> names = {"ID",    "UNIT_PRICE_EUR", "MixedCase", "A_B",
                                            "A_B_1", "FIELD_5",        "ID_1",      "NOTE"};
    EXPECT_EQ(info.TableName, "KONTAKTY");
    EXPECT_EQ(info.FieldNames, names);
    EXPECT_EQ(info.FieldTypes.Lines(),
              (std::vector<std::string>{"ID=number(10)", "UNIT_PRICE_EUR=number(12,2)", "MixedCase=varchar2(10)",
                                        "A_B_1=date", "ID_1=number(10)"}));
    EXPECT_EQ(info.DefaultValues.Lines(), std::vector<std::string>{"NOTE=none"});
    EXPECT_EQ(info.PrimaryKeys.Lines(), (std::vector<std::string>{"ID=true", "ID_1=true"}));
    EXPECT_EQ(info.AutoIncrements.Lines(), (std::vector<std::string>{"ID=false", "ID_1=false"}));
    EXPECT_EQ(info.IndexColumns.Lines(),
              (std::vector<std::string>{"IX_PRICE=UNIT_PRICE_EUR,MixedCase", "UQ_AB=A_B_1"}));
    EXPECT_EQ(info.NotNulls.Lines(), (std::vector<std::string>{"ID=-1", "ID_1=-1", "A_B_1=-1"}));
    EXPECT_EQ(c.TableSql, "create table \"SCOTT\".\"KONTAKTY\" (\r\n"
                          "\"ID\" number(10) not null ,\r\n"
                          "\"UNIT_PRICE_EUR\" number(12,2),\r\n"
                          "\"MixedCase\" varchar2(10),\r\n"
                          "\"A_B\" nvarchar2(255),\r\n"
                          "\"A_B_1\" date not null ,\r\n"
                          "\"FIELD_5\" nvarchar2(255),\r\n"
                          "\"ID_1\" number(10) not null ,\r\n"
                          "\"NOTE\" nvarchar2(255) DEFAULT 'none' ,\r\n"
                          "CONSTRAINT pk_KONTAKTY PRIMARY KEY(\"ID\",\"ID_1\")\r\n"
                          ")");
    EXPECT_EQ(c.IndexSqls,
              (std::vector<std::string>{
                  "create index IX_PRICE_KONTAKTY on \"SCOTT\".\"KONTAKTY\" (\"UNIT_PRICE_EUR\",\"MixedCase\")",
                  "create unique index UQ_AB_KONTAKTY on \"SCOTT\".\"KONTAKTY\" (\"A_B_1\")",
              }));

    // Settling again changes nothing, the quoted column's case included.
    const std::string sql = c.GetSqlText();
    // A second BuildSql on names already settled must leave the texts unchanged.
    c.BuildSql();
    EXPECT_EQ(c.GetSqlText(), sql);
    EXPECT_EQ(info.FieldNames, names);
    // A name changed afterwards is settled again; the others stay.
    info.FieldNames[7] = "more notes";
    c.BuildSql();
    EXPECT_EQ(info.FieldNames[7], "MORE_NOTES");
    EXPECT_EQ(info.FieldNames[2], "MixedCase");
    // A fresh description with the same plain names is cleaned as usual.
    TTableInfo other("", "MixedCase");
    other.FieldNames = {"MixedCase"};
    c.SetTableInfo(&other);
    c.BuildSql();
    EXPECT_EQ(other.TableName, "MIXEDCASE");
    EXPECT_EQ(other.FieldNames, std::vector<std::string>{"MIXEDCASE"});
}

// Long names cut to the same text, and DBF's ten characters, stay distinct
// within the kind's limit.
TEST(TableCreatorSql, RepeatsWithinTheLengthLimitStayDistinct) {
    const std::string stem(30, 'L');
    TTableInfo info("", "T");
    info.FieldNames = {stem + "A", stem + "B", stem + "C"};
    TOracleTableCreator oracle;
    oracle.SetTableInfo(&info);
    oracle.BuildSql();
    EXPECT_EQ(info.FieldNames,
              (std::vector<std::string>{stem, std::string(26, 'L') + "_1", std::string(26, 'L') + "_2"}));

    TTableInfo dbfInfo("", "t");
    dbfInfo.FieldNames = {"customer_name", "customer_note", "Customer_n", "x", "X"};
    TDBFTableCreator dbf;
    dbf.SetTableInfo(&dbfInfo);
    dbf.BuildSql();
    EXPECT_EQ(dbfInfo.FieldNames, (std::vector<std::string>{"customer_n", "custom_1", "Custom_2", "x", "X_1"}));
    for (const std::string& n : dbfInfo.FieldNames) EXPECT_LE(n.size(), 10u) << n;
}

// Descriptions read from real DBF folders and mapped to each kind.
struct TMappedFixture : ::testing::Test {
    void SetUp() override {
        BM_REQUIRE_SHARED();
        RegisterDBFProvider();
        Connection.ProviderName = "DBF";
        Connection.Database =
            bmtest::SharedDir() + "/dbf-samples/files/Valentin-Kaiser+go-dbase/examples/test_data/database";
        Connection.SpecificOptions["ConnectMode"] = "cmReadOnly";
        Connection.Open();
        Dict.BindConnection(&Connection);
    }
    TUniConnection Connection;
    TDBFDBDictionary Dict;
};

TEST_F(TMappedFixture, DBFTableMappedToOracleGetsMappedTypesAndPerTableIndexNames) {
    const auto source = Dict.GetTableInfo("", "expense categories");
    ASSERT_FALSE(source->FieldNames.empty());
    TTableInfoMapper mapper(&Dict);
    auto info = mapper.Map("DBF", "", "expense categories", "Oracle", "SCOTT", "EXPENSE_CATEGORIES");
    TOracleTableCreator c;
    c.SetTableInfo(info.get());
    c.BuildSql();
    TDBFieldTypeMap map;
    map.SetSourceKind("DBF");
    map.SetDestKind("Oracle");
    std::string expected = "create table \"SCOTT\".\"EXPENSE_CATEGORIES\" (\r\n";
    for (size_t i = 0; i < source->FieldNames.size(); ++i) {
        const std::string& n = source->FieldNames[i];
        // A DBF type with no Oracle mapping is written as nvarchar2(255).
        const std::string type = map.ConvertType(source->FieldTypes.Value(n));
        expected += "\"" + n + "\" " + (type.empty() ? "nvarchar2(255)" : type) +
                    (i + 1 < source->FieldNames.size() ? ",\r\n" : "");
    }
    EXPECT_EQ(c.TableSql, expected + "\r\n)");
    // Every tag becomes one non-unique index named after its column and the table.
    ASSERT_EQ(c.IndexSqls.size(), source->IndexColumns.Count());
    for (size_t i = 0; i < c.IndexSqls.size(); ++i) {
        const std::string column = source->IndexColumns.ValueAt(i);
        // Each expected index name is the tag name plus "_EXPENSE_CATEGORIES", cut to 30
        // characters and passed through ObjectName as the creator does.
        const std::string name = Utf8Left(source->IndexColumns.Name(i) + "_EXPENSE_CATEGORIES", 30);
        EXPECT_EQ(c.IndexSqls[i],
                  "create index " + c.ObjectName(name) + " on \"SCOTT\".\"EXPENSE_CATEGORIES\" (\"" + column + "\")");
    }
}

TEST_F(TMappedFixture, DBFTableMappedToDBF) {
    TTableInfoMapper mapper(&Dict);
    auto info = mapper.Map("DBF", "", "employees", "DBF", "", "employees copy");
    ASSERT_FALSE(info->FieldNames.empty());
    TDBFTableCreator c;
    c.SetTableInfo(info.get());
    c.BuildSql();
    // "employees copy" is cleaned to employees_copy, and the description is updated to match.
    EXPECT_EQ(info->TableName, "employees_copy");
    EXPECT_TRUE(StartsWith(c.TableSql, "create table employees_copy (\r\n")) << c.TableSql;
    for (const std::string& name : info->FieldNames) {
        const std::string type = info->FieldTypes.Value(name).empty() ? "Varchar(254)" : info->FieldTypes.Value(name);
        EXPECT_NE(c.TableSql.find("\"" + name + "\" " + type), std::string::npos) << name << "\n" << c.TableSql;
    }
    for (const std::string& sql : c.IndexSqls) EXPECT_NE(sql.find(" on employees_copy ("), std::string::npos) << sql;
}

// A folder that detects formats on its own is switched to Visual FoxPro for
// the statements and back afterwards, also when the statement fails.
TEST(TableCreatorDBF, FormatSwitchIsUndoneAfterAFailedStatement) {
    bmtest::TempDir dir;
    RegisterDBFProvider();
    TUniConnection connection;
    connection.ProviderName = "DBF";
    connection.Database = dir.path().string();
    connection.SpecificOptions["Direct"] = "True";
    connection.SpecificOptions["DBFFormat"] = "dfAuto";
    connection.Open();
    TTableInfo info("", "fresh");
    info.FieldNames = {"A"};
    info.IndexColumns.Add("A", "A");
    TDBFTableCreator c;
    c.SetTableInfo(&info);
    std::string seenFormat;
    struct TSpy : TUniSqlExecutor {
        using TUniSqlExecutor::TUniSqlExecutor;
        std::string* seen = nullptr;
        bool Execute(const std::string& script) override {
            *seen = Connection->SpecificOption("DBFFormat");
            return TUniSqlExecutor::Execute(script);
        }
    } spy(&connection);
    spy.seen = &seenFormat;
    c.SetExecutor(&spy);
    // Table creation is not available in the DBF engine yet: whatever it
    // answers, the failure is passed on and the format restored.
    std::string failure;
    try {
        c.CreateTable();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    EXPECT_EQ(seenFormat, "dfVisualFoxPro");
    EXPECT_EQ(connection.SpecificOption("DBFFormat"), "dfAuto");
    EXPECT_TRUE(connection.Connected());
    EXPECT_FALSE(c.FormatSwitched);
    // The engine's answer is only recorded, because either outcome is accepted here.
    RecordProperty("CreateTableAnswer", failure.empty() ? "created" : failure);
}

// With a fixed format, BeforeExecute switches nothing, and AfterExecute has nothing to restore.
TEST(TableCreatorDBF, NoSwitchForAFixedFormat) {
    bmtest::TempDir dir;
    RegisterDBFProvider();
    TUniConnection connection;
    connection.ProviderName = "DBF";
    connection.Database = dir.path().string();
    connection.SpecificOptions["Direct"] = "True";
    connection.SpecificOptions["DBFFormat"] = "dfdBaseIII";
    connection.Open();
    TUniSqlExecutor executor(&connection);
    TDBFTableCreator c;
    c.SetExecutor(&executor);
    c.BeforeExecute();
    EXPECT_FALSE(c.FormatSwitched);
    EXPECT_EQ(connection.SpecificOption("DBFFormat"), "dfdBaseIII");
    c.AfterExecute();
    EXPECT_EQ(connection.SpecificOption("DBFFormat"), "dfdBaseIII");
}

// Statements go to the executor in order; the first failure stops the rest.
struct TRecordingExecutor : TSqlExecutor {
    std::vector<std::string> Seen;
    size_t FailAt = SIZE_MAX;
    bool Execute(const std::string& script) override {
        Seen.push_back(script);
        if (Seen.size() - 1 == FailAt)
            throw std::runtime_error("ORA-00955: name is already used by an existing object");
        return true;
    }
};

// The table statement runs first, then the index statements in list order. A failure at the table
// statement runs no index, and a failure at the first index stops the second. CreateTableOnly runs
// just the table statement, and CreateIndexes then runs the two indexes. A creator without an
// executor throws on CreateTable, and one without a description throws on BuildSql.
TEST(TableCreatorRun, OrderAndFailures) {
    TTableInfo info("", "T");
    info.FieldNames = {"A", "B"};
    info.IndexColumns.Add("I1", "A");
    info.IndexColumns.Add("I2", "B");
    TOracleTableCreator c;
    TRecordingExecutor exec;
    c.SetExecutor(&exec);
    c.SetTableInfo(&info);
    EXPECT_TRUE(c.CreateTable());
    ASSERT_EQ(exec.Seen.size(), 3u);
    EXPECT_EQ(exec.Seen[0], c.TableSql);
    EXPECT_EQ(exec.Seen[1], c.IndexSqls[0]);
    EXPECT_EQ(exec.Seen[2], c.IndexSqls[1]);

    for (size_t failAt : {0u, 1u}) {
        TRecordingExecutor failing;
        failing.FailAt = failAt;
        c.SetExecutor(&failing);
        EXPECT_THROW(c.CreateTable(), std::runtime_error);
        EXPECT_EQ(failing.Seen.size(), failAt + 1);
    }

    TRecordingExecutor later;
    c.SetExecutor(&later);
    EXPECT_TRUE(c.CreateTableOnly());
    EXPECT_EQ(later.Seen, std::vector<std::string>{c.TableSql});
    c.CreateIndexes();
    EXPECT_EQ(later.Seen.size(), 3u);

    TOracleTableCreator none;
    none.SetTableInfo(&info);
    EXPECT_THROW(none.CreateTable(), std::runtime_error);
    TOracleTableCreator noInfo;
    EXPECT_THROW(noInfo.BuildSql(), std::runtime_error);
}

// The command runs only the table statement here. A field without a type gets nvarchar2(255), and
// names are cleaned as usual.
TEST(CreateDestTableCommand, FromFieldListCleansNamesAndUsesTheDefaultType) {
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    TRecordingExecutor exec;
    TCreateDestTableCommand command("Oracle", &exec, nullptr);
    const std::string name =
        command.CreateFromFieldList("SCOTT", "order lines", {"Unit Price (EUR)=number", "Name", "When=date"});
    EXPECT_EQ(name, "ORDER_LINES");
    ASSERT_EQ(exec.Seen.size(), 1u);
    EXPECT_EQ(exec.Seen[0],
              "create table \"SCOTT\".\"ORDER_LINES\" (\r\n\"UNIT_PRICE_EUR\" number,\r\n\"NAME\" nvarchar2(255),\r\n"
              "\"WHEN\" date\r\n)");
}

// Through the command, names that clean to nothing become FIELD_ plus their zero-based position,
// and repeats get their position as the suffix: NAME_2 and NAME_3, not _1 and _2.
TEST(CreateDestTableCommand, NamesThatCleanToNothingOrRepeatAreMadeUnique) {
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    TRecordingExecutor exec;
    TCreateDestTableCommand command("Oracle", &exec, nullptr);
    command.CreateFromFieldList("SCOTT", "T", {"()=number", "name", "NAME", "Name=date", "$#"});
    ASSERT_EQ(exec.Seen.size(), 1u);
    EXPECT_EQ(exec.Seen[0], "create table \"SCOTT\".\"T\" (\r\n\"FIELD_0\" number,\r\n\"NAME\" nvarchar2(255),\r\n"
                            "\"NAME_2\" nvarchar2(255),\r\n\"NAME_3\" date,\r\n\"FIELD_4\" nvarchar2(255)\r\n)");
    // A description without columns, or with a column without a name, is
    // refused before anything reaches the server.
    TTableInfo empty("SCOTT", "E");
    TOracleTableCreator creator;
    creator.SetExecutor(&exec);
    creator.SetTableInfo(&empty);
    // ErrorOf returns the thrown message. The nameless column is reported by its one-based
    // position, 2.
    EXPECT_EQ(bmtest::ErrorOf([&] { creator.CreateTable(); }), "Table E cannot be created: it has no columns");
    empty.FieldNames = {"A", " "};
    EXPECT_EQ(bmtest::ErrorOf([&] { creator.CreateTable(); }), "Table E cannot be created: column 2 has no name");
    // Still one statement: neither refused description reached the executor.
    EXPECT_EQ(exec.Seen.size(), 1u);
}

// A table name that cleans to nothing is refused before anything runs.
TEST(TableCreatorSql, ATableNameThatCleansToNothingIsRefused) {
    TTableInfo info("", "()#$");
    info.FieldNames = {"A"};
    TRecordingExecutor exec;
    TOracleTableCreator c;
    c.SetExecutor(&exec);
    c.SetTableInfo(&info);
    // "()#$" loses every character in cleaning, so CreateTable refuses before building or running
    // anything.
    EXPECT_EQ(bmtest::ErrorOf([&] { c.CreateTable(); }), "Table ()#$ cannot be created: its name cleans to nothing");
    EXPECT_TRUE(exec.Seen.empty());
}

// CreateFromSourceTable runs only the table statement. The index statements built with it run
// later, when CreateIndexes is called.
TEST_F(TMappedFixture, CreateDestTableCommandDefersTheIndexes) {
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    TRecordingExecutor exec;
    TCreateDestTableCommand command("Oracle", &exec, &Dict);
    EXPECT_EQ(command.CreateFromSourceTable("DBF", "", "employees", "Oracle", "SCOTT", "EMPLOYEES"), "EMPLOYEES");
    ASSERT_EQ(exec.Seen.size(), 1u);
    EXPECT_TRUE(StartsWith(exec.Seen[0], "create table \"SCOTT\".\"EMPLOYEES\" (\r\n\"")) << exec.Seen[0];
    const size_t indexes = command.Creator().IndexSqls.size();
    command.CreateIndexes();
    EXPECT_EQ(exec.Seen.size(), 1 + indexes);
}

}  // namespace
