// The statement builder: parameter names, placeholders, statement shapes by
// load type, literals for SQL files, and hostile column names and values.
// Statements with hostile names and values are run on SQLite (which reads the
// same quoted identifiers, string literals and ":name" parameters) so that
// they are proven to keep their meaning, not only compared with text.
#include "core/UClassRegistry.h"
#include "db/UDBFDateFormatParser.h"
#include "db/UOracleDateFormatParser.h"
#include "engine/UDBFDBHelper.h"
#include "engine/UOracleDBHelper.h"
#include "db/USqlCreator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {

// Registers the helper and date-parser classes under their names, which every Fixture does before
// it sets its database kind. Each fixture builds a TSqlCreator over its own TDBTableStruct.
// BuildWriteSQL gives a statement with named parameters and fills ParamNames, Placeholders and the
// per-column NumberFormats. BindLiteral swaps one column's placeholder for a literal.
// SplitStatement, AppendLiteral and Render fill a statement that was cut once. The checks compare
// these paths with fixed texts, with each other, and with what SQLite stores when it runs them.
void RegisterKinds() {
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TDBFDBHelper>("UDBFDBHelper");
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    RegisterClassType<TDBFDateFormatParser>("UDBFDateFormatParser");
}

// One column for a fixture; DateFormat reaches the struct only when it is not empty.
struct Column {
    std::string Name;
    TFieldType Type;
    std::string DateFormat;
};

// Creator keeps the address of Struct, so a check can change Struct (load type, key, null markers)
// and rebuild, and the creator sees the change.
struct Fixture {
    TDBTableStruct Struct;
    TSqlCreator Creator;
    Fixture(const std::string& kind, const std::string& schema, const std::string& table,
            const std::vector<Column>& columns, const std::string& loadType = "Append", const std::string& key = "") {
        RegisterKinds();
        Struct.SetDBType(kind);
        Struct.SchemaName = schema;
        Struct.TableName = table;
        for (const auto& c : columns) {
            // Both name lists get every column in the given order, so column index i in
            // ParamNames, Placeholders and BindLiteral is position i in the vector passed in.
            Struct.FieldNames.push_back(c.Name);
            Struct.AllFieldNames.push_back(c.Name);
            Struct.FieldTypes[c.Name] = c.Type;
            if (!c.DateFormat.empty()) Struct.DateFormats.Add(c.Name, c.DateFormat);
        }
        Struct.LoadType = loadType;
        Struct.UpdateKey = key;
        Creator.SetTableStruct(&Struct);
    }
};

// Names with quotes, brackets, separators, comment markers, a parameter-like name, a tab, a line
// break and non-ASCII letters. Entry 3 is also part of the table name and later serves as the
// update key.
const std::vector<std::string> HostileNames = {
    "plain",      "Unit Price", "a\"b",       "x\"; drop table t; --",
    "a]b",        "[a]",        "semi;colon", "it's",
    ":p_plain_0", "a,b",        "a=b",        "a+b",
    "{x}",        "tab\tcol",   "new\nline",  "Größe",
    "-- comment", "/* c */",    "a/b",
};

// Values with single and doubled quotes, a backslash, concatenation, parameter-like text, a double
// quote, a bracket and CR/LF.
const std::vector<std::string> HostileValues = {
    "O'Brien", "'",    "''", "'); drop table t; --", "\\'", "a'||'b", ":p_plain_0", "\"",
    "]",       "x'&y", "ok", "two\r\nlines\n",
};

// An in-memory SQLite database that runs the generated statements, either with bound parameters or
// as literal text.
class SqliteDb {
public:
    SqliteDb() {
        EXPECT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
        // Oracle's chr for the ASCII codes that Oracle literals carry outside quotes.
        auto chr = [](sqlite3_context* c, int, sqlite3_value** v) {
            const char b = static_cast<char>(sqlite3_value_int(v[0]));
            // SQLITE_TRANSIENT makes SQLite copy the one byte, since b is a local that is gone
            // when the function returns.
            sqlite3_result_text(c, &b, 1, SQLITE_TRANSIENT);
        };
        // DBF literals use char(n), which SQLite already has; only chr is added.
        sqlite3_create_function(Db, "chr", 1, SQLITE_UTF8, nullptr, chr, nullptr, nullptr);
    }
    ~SqliteDb() { sqlite3_close(Db); }
    // sqlite3_exec runs every statement in the text. A literal that left its quotes and carried a
    // second statement would therefore run it here.
    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in: " + sql);
        }
    }
    // Runs sql once with the named parameters bound as texts.
    void ExecBound(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in: " + sql);
        // Only the first statement is prepared. Its parameter count must equal the number of names
        // given, so a ":name" that slipped out of a quoted column name would show up as an extra
        // parameter.
        EXPECT_EQ(sqlite3_bind_parameter_count(st), static_cast<int>(params.size())) << sql;
        for (const auto& [name, value] : params) {
            // The lookup needs the leading colon. An index of 0 means the statement has no such
            // name, and the text then stays unbound.
            const int idx = sqlite3_bind_parameter_index(st, (":" + name).c_str());
            EXPECT_GT(idx, 0) << name;
            sqlite3_bind_text(st, idx, value.c_str(), -1, SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        // A single step must finish the statement; any other result throws with the SQL text.
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in: " + sql);
    }
    // Gives the first column of every result row as text, with "<null>" for SQL NULL.
    std::vector<std::string> Column(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in: " + sql);
        std::vector<std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto* t = sqlite3_column_text(st, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
        }
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* Db = nullptr;
};

}  // namespace

TEST(SqlCreator, OracleInsertWithDateColumn) {
    Fixture f("Oracle", "APP", "SALES", {{"ORDER DATE", TFieldType::ftDateTime, "yyyy-mm-dd"}});
    // Schema, table and column are double-quoted. The blank in the column name becomes an
    // underscore in the parameter, and the date format is written in upper case inside to_date.
    EXPECT_EQ(f.Creator.BuildWriteSQL(),
              "insert into \"APP\".\"SALES\" (\"ORDER DATE\") \r\n  values (to_date(:p_ORDER_DATE_0,'YYYY-MM-DD')) ");
    EXPECT_EQ(f.Creator.BuildDeleteSQL(), "delete from \"APP\".\"SALES\"");
}

// A placeholder depends on the field type and the format. A date gets to_date and a timestamp gets
// to_timestamp. "auto detect" gives the bare parameter, and a format with fractional seconds goes
// through TO_TIMESTAMP and to_char back to TO_DATE.
TEST(SqlCreator, DatePlaceholdersByFieldTypeAndFormat) {
    struct Case {
        TFieldType Type;
        std::string Format, Expected;
    } cases[] = {
        {TFieldType::ftDate, "dd.mm.yyyy hh24:mi:ss", "to_date(:p_D_0,'DD.MM.YYYY HH24:MI:SS')"},
        {TFieldType::ftTimeStamp, "yyyy-mm-dd hh24:mi:ss", "to_timestamp(:p_D_0,'YYYY-MM-DD HH24:MI:SS')"},
        {TFieldType::ftDate, "auto detect", ":p_D_0"},
        {TFieldType::ftDate, "yyyy-mm-dd hh24:mi:ss.fff",
         "TO_DATE(to_char(TO_TIMESTAMP(:p_D_0,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD HH24:MI:SS'),'YYYY-MM-DD "
         "HH24:MI:SS')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        // A new fixture for each case, because the format belongs to the table struct.
        // PrepareColumns fills Placeholders without building a statement.
        Fixture f("Oracle", "", "T", {{"D", c.Type, c.Format}});
        f.Creator.PrepareColumns();
        EXPECT_EQ(f.Creator.Placeholders.at(0), c.Expected);
        // ConvertsDateOnServer is true exactly where the placeholder is more than the bare
        // parameter.
        EXPECT_EQ(f.Creator.ConvertsDateOnServer(0), c.Expected != ":p_D_0");
    }
    // DBF has no date function: plain parameters.
    Fixture d("DBF", "", "T", {{"D", TFieldType::ftDate, "yyyy-mm-dd"}});
    EXPECT_EQ(d.Creator.BuildWriteSQL(), "insert into \"T\" (\"D\") \r\n  values (:p_D_0) ");
    EXPECT_FALSE(d.Creator.ConvertsDateOnServer(0));
    // Only date columns convert; a date column without a format is a plain parameter.
    Fixture n("Oracle", "", "T", {{"N", TFieldType::ftString, ""}, {"D", TFieldType::ftDateTime, ""}});
    n.Creator.PrepareColumns();
    EXPECT_FALSE(n.Creator.ConvertsDateOnServer(0));
    EXPECT_FALSE(n.Creator.ConvertsDateOnServer(1));
    // The suffix counts per name, not per position: D is the second column and its parameter still
    // ends in _0.
    EXPECT_EQ(n.Creator.Placeholders.at(1), ":p_D_0");
}

TEST(SqlCreator, UpdateFindsKeyWithoutCase) {
    Fixture f("Oracle", "", "T", {{"ID", TFieldType::ftInteger, ""}, {"NAME", TFieldType::ftString, ""}}, "Update",
              "id");
    // The key "id" finds the column ID without regard to case. The key goes into the where clause
    // and only the other columns into the set list.
    EXPECT_EQ(f.Creator.BuildWriteSQL(), "update \"T\" set \"NAME\"=:p_NAME_0\r\nwhere \"ID\"=:p_ID_0 ");
    // A key that names no column would turn the update into one of every row.
    f.Struct.UpdateKey = "missing";
    EXPECT_THROW(f.Creator.BuildWriteSQL(), std::runtime_error);
}

TEST(SqlCreator, UpsertSetListWhereverTheKeyStands) {
    // The key stands first, last and in the middle. The set list must be A then B every time, with
    // the key left out.
    const std::vector<std::vector<std::string>> orders = {{"A", "B", "K"}, {"K", "A", "B"}, {"A", "K", "B"}};
    for (const auto& order : orders) {
        std::vector<Column> cols;
        for (const auto& n : order) cols.push_back({n, TFieldType::ftString, ""});
        Fixture f("Oracle", "S", "T", cols, "Upsert", "K");
        const std::string sql = f.Creator.BuildWriteSQL();
        SCOPED_TRACE(sql);
        EXPECT_NE(sql.find("MERGE INTO \"S\".\"T\" USING dual ON (\"K\"=:p_K_0)\r\n"), std::string::npos);
        EXPECT_NE(sql.find("UPDATE SET \"A\"=:p_A_0,\"B\"=:p_B_0\r\n"), std::string::npos);
    }
    Fixture m("Oracle", "", "T", {{"K", TFieldType::ftString, ""}}, "Upsert", "missing");
    EXPECT_THROW(m.Creator.BuildWriteSQL(), std::runtime_error);
    // The DBF dialect refuses an upsert; the split test below skips the same pair.
    Fixture d("DBF", "", "T", {{"K", TFieldType::ftString, ""}}, "upsert", "K");
    EXPECT_THROW(d.Creator.BuildWriteSQL(), std::runtime_error);
}

TEST(SqlCreator, ParameterNames) {
    // Forty characters, so the name must be cut to keep the parameter within 30 characters.
    const std::string forty(40, 'x');
    Fixture f("Oracle", "", "T",
              {{"Unit Price", TFieldType::ftString, ""},
               {"Unit-Price", TFieldType::ftString, ""},
               {"unit.price", TFieldType::ftString, ""},
               {forty, TFieldType::ftString, ""},
               {forty + "y", TFieldType::ftString, ""},
               {forty + "z", TFieldType::ftString, ""},
               {"a/b", TFieldType::ftString, ""},
               {"x\"; drop table t; --", TFieldType::ftString, ""},
               {"semi;colon,=+{}", TFieldType::ftString, ""},
               {"Größe", TFieldType::ftString, ""},
               {"new\r\nline", TFieldType::ftString, ""}});
    f.Creator.PrepareColumns();
    const auto& p = f.Creator.ParamNames;
    // Characters other than letters and digits become underscores: "Unit Price" gives
    // p_Unit_Price_0.
    EXPECT_EQ(p[0], "p_Unit_Price_0");
    // "Unit-Price" also maps to p_Unit_Price_0, so "_1" is appended.
    EXPECT_EQ(p[1], "p_Unit_Price_0_1");
    // Collisions are found without regard to case. p_unit_price_0 meets p_Unit_Price_0 and becomes
    // p_unit_price_0_1, which meets the previous name and becomes p_unit_price_0_1_1.
    EXPECT_EQ(p[2], "p_unit_price_0_1_1");
    // "p_" plus 26 x plus "_0" is 30 characters.
    EXPECT_EQ(p[3], "p_" + std::string(26, 'x') + "_0");
    EXPECT_EQ(p[3].size(), 30u);
    // The next two long names start with the same forty x. They get stems of 24 x with suffixes _1
    // and _2, still unique and within 30.
    EXPECT_EQ(p[4], "p_" + std::string(24, 'x') + "_1");
    EXPECT_EQ(p[5], "p_" + std::string(24, 'x') + "_2");
    // The name is cut at the slash: only "a" remains.
    EXPECT_EQ(p[6], "p_a_0");
    // Each quote, semicolon, blank and dash becomes one underscore, giving five underscores
    // between "t" and "0".
    EXPECT_EQ(p[7], "p_x___drop_table_t_____0");
    EXPECT_EQ(p[8], "p_semi_colon______0");
    // Each of the two UTF-8 bytes of the umlaut becomes an underscore.
    EXPECT_EQ(p[9], "p_Gr__e_0");
    // CR and LF are dropped rather than replaced.
    EXPECT_EQ(p[10], "p_newline_0");
    // Every generated name holds to the limit of 30 and uses only letters, digits and underscores.
    for (const auto& name : p) {
        EXPECT_LE(name.size(), 30u);
        for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
    }
}

TEST(SqlCreator, NullDateTexts) {
    // Empty text, lower-case "null" and "n/a" in either case count as null dates, as do dates made
    // only of zeros in any separator style. Upper-case "NULL" and real early dates such as
    // 1899-12-30 do not.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"null", true},
        {"n/a", true},
        {"N/A", true},
        {"1900-01-01", false},
        {"1900-01-02", false},
        {"1899-12-30 00:00:00", false},
        {"1899-12-30", false},
        {"0000-00-00 00:00:00.0", true},
        {"00-00-0000", true},
        {"0/0/0 0:0:0.0", true},
        {"NULL", false},
        {"2020-01-01", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(TSqlCreator::IsNullDateText(text), expected) << text;
}

TEST(SqlCreator, LiteralsByColumnKind) {
    Fixture f("Oracle", "", "T",
              {{"NAME", TFieldType::ftString, ""},
               {"AMOUNT", TFieldType::ftFloat, ""},
               {"FLAG", TFieldType::ftBoolean, ""},
               {"D", TFieldType::ftDate, "yyyy-mm-dd"}});
    // A decimal point separator. The number cases below need a parser on the creator.
    f.Creator.NumberParser = std::make_unique<TNumberFormatParser>(".");
    // The template is built once; each case binds one column into a fresh copy of it.
    const std::string tpl = f.Creator.BuildWriteSQL();
    struct Case {
        int Col;
        std::string Value, Literal;
    } cases[] = {
        {0, "O'Brien", "'O''Brien'"},
        {0, "a\r\nb", "'a'||chr(13)||chr(10)||'b'"},
        {0, "\r\nx\n", "''||chr(13)||chr(10)||'x'||chr(10)||''"},
        {0, "NuLL", "null"},
        {0, "x'&y", "'x''&y'"},
        {1, "(1,234.50)", "1234.5"},
        {1, "n/a", "null"},
        {1, "12", "12"},
        {2, "", "null"},
        {2, "yes", "1"},
        {3, "2020-03-04", "to_date('2020-03-04','YYYY-MM-DD')"},
        {3, "1900-01-01", "to_date('1900-01-01','YYYY-MM-DD')"},
        {3, "", "null"},
        {3, "sysdate", "sysdate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // A column learns its number format from the values it sees, so the formats are reset to
        // keep one case from steering the next.
        f.Creator.NumberFormats.assign(4, nfUndefined);
        const std::string out = f.Creator.BindLiteral(tpl, c.Col, c.Value);
        // For the date column the whole to_date(...) expression is replaced, not only the
        // parameter inside it.
        const std::string placeholder = c.Col == 3 ? f.Creator.Placeholders[3] : ":" + f.Creator.ParamNames[c.Col];
        const std::string expected = c.Col == 3 ? c.Literal : c.Literal;
        std::string want = tpl;
        want.replace(want.find(placeholder), placeholder.size(), expected);
        EXPECT_EQ(out, want);
    }
    // Number text that is no number fails the row rather than reach the SQL.
    f.Creator.NumberFormats.assign(4, nfUndefined);
    // Text that is no number throws instead of reaching the statement.
    EXPECT_THROW(f.Creator.BindLiteral(tpl, 1, "1); drop table t; --"), std::runtime_error);
}

// Plain decimals of a column whose numbers are plain are written in the
// shortest form of their double, fixed or with an exponent, whichever
// std::to_chars gives: compared over every shape of up to 15 digits.
TEST(SqlCreator, PlainDecimalsAreWrittenAsTheirShortestDouble) {
    Fixture f("Oracle", "", "T", {{"AMOUNT", TFieldType::ftFloat, ""}});
    f.Creator.NumberParser = std::make_unique<TNumberFormatParser>(".");
    // Every AppendLiteral check first splits a valid statement built by the same creator.
    ASSERT_TRUE(f.Creator.SplitStatement(f.Creator.BuildWriteSQL() + ";\r\n").Valid);
    // nfNormal marks the column as plain numbers, so each text goes the plain decimal way.
    f.Creator.NumberFormats.assign(1, nfNormal);
    auto shortest = [](const std::string& text) {
        char buf[64];
        // std::to_chars with no format argument writes the shortest text that reads back as the
        // same double. For example, "1.50" and "1.5" both give "1.5".
        const auto r = std::to_chars(buf, buf + sizeof buf, std::strtod(text.c_str(), nullptr));
        return std::string(buf, r.ptr);
    };
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.0",
                                      "00",
                                      "007",
                                      "1",
                                      "10",
                                      "100",
                                      "1000",
                                      "10000",
                                      "100000",
                                      "1200000",
                                      "-100000",
                                      "0.1",
                                      "0.001",
                                      "0.0001",
                                      "0.00012",
                                      "-0.00012",
                                      "1.50",
                                      "1.5",
                                      "12345.6789",
                                      "9.0",
                                      "-9",
                                      "999999999999999",
                                      "100000000000000",
                                      "0.000000000000001",
                                      "123456789012.345",
                                      "386922902.32",
                                      "-386922902.32"};
    // A fixed seed gives the same 20000 texts each run. Each text has an optional minus, 0 to 8
    // whole digits (a single 0 when there are none) and 0 to 8 fraction digits after a point.
    // Zeros are favoured, including leading zeros.
    std::mt19937 rng(11);
    for (int round = 0; round < 20000; ++round) {
        std::string s = rng() % 4 == 0 ? "-" : "";
        const size_t whole = rng() % 9, fraction = rng() % 9;
        // One digit in three is forced to 0, and the other draws can also give 0.
        for (size_t i = 0; i < whole; ++i) s += static_cast<char>('0' + (rng() % 3 == 0 ? 0 : rng() % 10));
        if (whole == 0) s += '0';
        if (fraction) s += '.';
        for (size_t i = 0; i < fraction; ++i) s += static_cast<char>('0' + (rng() % 3 == 0 ? 0 : rng() % 10));
        texts.push_back(s);
    }
    for (const std::string& text : texts) {
        std::string got;
        bool whole = false;
        f.Creator.AppendLiteral(0, text, got, whole);
        ASSERT_EQ(got, shortest(text)) << text;
    }
}

// Logical values read into a number column whose numbers are yes/no words
// skip the number parser only where it would give the same digit.
TEST(SqlCreator, YesNoWordsInNumberColumns) {
    // The same checks run with a point and with a comma separator.
    for (const std::string separator : {".", ","}) {
        Fixture f("Oracle", "", "T", {{"ACTIVE", TFieldType::ftInteger, ""}});
        f.Creator.NumberParser = std::make_unique<TNumberFormatParser>(separator);
        ASSERT_TRUE(f.Creator.SplitStatement(f.Creator.BuildWriteSQL() + ";\r\n").Valid);
        // The first value makes the column's format.
        EXPECT_EQ(f.Creator.BooleanNumberAt(0, "True"), nullptr);
        EXPECT_EQ(f.Creator.ParseNumber(0, "False", "DB"), "0");
        ASSERT_EQ(f.Creator.NumberFormats.at(0), nfBoolean);
        // Only the exact words "True" and "False" take the shortcut. Lower case, a leading blank,
        // "yes", "N", empty text and "1" return nullptr.
        const char* const shortcut[][2] = {{"True", "1"},    {"False", "0"}, {"true", nullptr}, {" True", nullptr},
                                           {"yes", nullptr}, {"N", nullptr}, {"", nullptr},     {"1", nullptr}};
        for (const auto& [value, digit] : shortcut) {
            SCOPED_TRACE(separator + " [" + value + "]");
            const char* got = f.Creator.BooleanNumberAt(0, value);
            EXPECT_EQ(got == nullptr, digit == nullptr);
            if (!got) continue;
            EXPECT_STREQ(got, digit);
            // The shortcut digit must equal what ParseNumber gives for both the "DB" and the "SQL"
            // target, and what AppendLiteral writes.
            EXPECT_EQ(f.Creator.ParseNumber(0, value, "DB"), digit);
            EXPECT_EQ(f.Creator.ParseNumber(0, value, "SQL"), digit);
            std::string literal;
            bool whole = false;
            f.Creator.AppendLiteral(0, value, literal, whole);
            EXPECT_EQ(literal, digit);
        }
        // Words that go the long way give the same digits.
        for (const auto& [value, digit] : {std::pair{"true", "1"}, {" True ", "1"}, {"yes", "1"}, {"n", "0"}}) {
            std::string literal;
            bool whole = false;
            f.Creator.AppendLiteral(0, value, literal, whole);
            EXPECT_EQ(literal, digit) << value;
        }
    }
}

TEST(SqlCreator, PlaceholderReplacementKeepsNameBoundariesAndQuotedText) {
    Fixture f("Oracle", "", "T",
              {{"A", TFieldType::ftString, ""}, {"a", TFieldType::ftString, ""}, {":p_A_0", TFieldType::ftString, ""}});
    std::string sql = f.Creator.BuildWriteSQL();
    // "a" first maps to p_a_0, which meets p_A_0 without regard to case, so it takes "_1". The
    // colon of ":p_A_0" becomes an underscore.
    ASSERT_EQ(f.Creator.ParamNames, (std::vector<std::string>{"p_A_0", "p_a_0_1", "p__p_A_0_0"}));
    // The bound values look like the other placeholders. Later bindings must replace only real
    // placeholders, not text inside quotes, and "p_A_0" must not match inside longer names or
    // inside the quoted column name ":p_A_0".
    sql = f.Creator.BindLiteral(sql, 0, ":p_a_0_1");
    sql = f.Creator.BindLiteral(sql, 1, ":p__p_A_0_0");
    sql = f.Creator.BindLiteral(sql, 2, "third");
    EXPECT_EQ(sql, "insert into \"T\" (\"A\",\"a\",\":p_A_0\") \r\n  values (':p_a_0_1',':p__p_A_0_0','third') ");
}

// Hostile names and values: the statement with parameters and the statement
// with literals write exactly the values into exactly the named columns.
TEST(SqlCreator, HostileNamesAndValuesKeepTheirMeaningOnSqlite) {
    for (const std::string kind : {"Oracle", "DBF"}) {
        std::vector<Column> cols;
        for (const auto& n : HostileNames) cols.push_back({n, TFieldType::ftString, ""});
        // The table name also holds a quote and a drop statement, so the table name is checked as
        // well as the columns.
        Fixture f(kind, "", "t " + HostileNames[3], cols);
        SqliteDb db;
        // guard must still exist and hold no rows at the end. Otherwise a statement that escaped
        // its quotes has run.
        db.Exec("create table guard (x integer)");
        // The table is created with the creator's own quoting, so SQLite must read those quoted
        // names as the same columns that the insert names.
        std::string create = "create table " + f.Creator.QualifiedTableName() + " (";
        for (size_t i = 0; i < HostileNames.size(); ++i)
            create += (i ? "," : "") + f.Creator.QuoteColumn(HostileNames[i]) + " text";
        db.Exec(create + ")");
        const std::string tpl = f.Creator.BuildWriteSQL();
        SCOPED_TRACE(kind + ": " + tpl);
        for (const auto& value : HostileValues) {
            std::vector<std::pair<std::string, std::string>> params;
            std::string literal = tpl;
            for (size_t i = 0; i < HostileNames.size(); ++i) {
                // The column index is appended to each value, so a value that lands in the wrong
                // column shows up.
                params.emplace_back(f.Creator.ParamNames[i], value + std::to_string(i));
                literal = f.Creator.BindLiteral(literal, static_cast<int>(i), value + std::to_string(i));
            }
            // Every value row is written twice, once with bound parameters and once as literals.
            // The expected column therefore holds each value twice, in rowid order.
            db.ExecBound(tpl, params);
            db.Exec(literal);
        }
        for (size_t i = 0; i < HostileNames.size(); ++i) {
            std::vector<std::string> expected;
            for (const auto& value : HostileValues) {
                expected.push_back(value + std::to_string(i));
                expected.push_back(value + std::to_string(i));
            }
            auto got = db.Column("select " + f.Creator.QuoteColumn(HostileNames[i]) + " from " +
                                 f.Creator.QualifiedTableName() + " order by rowid");
            EXPECT_EQ(got, expected) << HostileNames[i];
        }
        EXPECT_EQ(db.Column("select count(*) from guard"), std::vector<std::string>{"0"});
        f.Struct.LoadType = "Update";
        // The key is the hostile name at index 3. Only the rows whose key column holds "ok3"
        // (value "ok" plus index 3) match: the two rows written for "ok". So exactly 2 rows get
        // "new" in the column named "plain".
        f.Struct.UpdateKey = HostileNames[3];
        const std::string upd = f.Creator.BuildWriteSQL();
        std::vector<std::pair<std::string, std::string>> params;
        for (size_t i = 0; i < HostileNames.size(); ++i)
            params.emplace_back(f.Creator.ParamNames[i], i == 3 ? "ok3" : "new");
        db.ExecBound(upd, params);
        EXPECT_EQ(db.Column("select count(*) from " + f.Creator.QualifiedTableName() + " where " +
                            f.Creator.QuoteColumn("plain") + "='new'"),
                  std::vector<std::string>{"2"});
        // The delete statement has no where clause and must empty the table.
        db.Exec(f.Creator.BuildDeleteSQL());
        EXPECT_EQ(db.Column("select count(*) from " + f.Creator.QualifiedTableName()), std::vector<std::string>{"0"});
    }
}

// With a decimal comma the literal is still a plain SQL number: "1,5" would
// be two values in a values list.
TEST(SqlCreator, DecimalCommaLiteralsArePlainNumbers) {
    // Two columns, so a number written with a comma would read as an extra value in the list.
    Fixture f("Oracle", "", "T", {{"N", TFieldType::ftFloat, ""}, {"M", TFieldType::ftFloat, ""}});
    f.Creator.NumberParser = std::make_unique<TNumberFormatParser>(",");
    const std::string tpl = f.Creator.BuildWriteSQL();
    // With a comma separator, "1.234,5" becomes 1234.5. In the next line, "2.5" in the other
    // column still gives 2.5.
    std::string sql = f.Creator.BindLiteral(tpl, 0, "1.234,5");
    sql = f.Creator.BindLiteral(sql, 1, "2.5");
    EXPECT_EQ(sql, "insert into \"T\" (\"N\",\"M\") \r\n  values (1234.5,2.5) ");
    // The learned format stays with the column until the statement is rebuilt.
    EXPECT_NE(f.Creator.NumberFormats[0], nfUndefined);
    f.Creator.BuildWriteSQL();
    EXPECT_EQ(f.Creator.NumberFormats[0], nfUndefined);
}

TEST(SqlCreator, NullMarkersAndHostileDateFormats) {
    Fixture f("Oracle", "", "T", {{"NAME", TFieldType::ftString, ""}});
    // The null marker is keyed by "name" in lower case and still applies to the column NAME. The
    // value "N/A" matches "n/a" without regard to case, but "N/A2" does not.
    f.Struct.NullValues.Add("name", "n/a");
    const std::string tpl = f.Creator.BuildWriteSQL();
    EXPECT_EQ(f.Creator.BindLiteral(tpl, 0, "N/A"), "insert into \"T\" (\"NAME\") \r\n  values (null) ");
    EXPECT_EQ(f.Creator.BindLiteral(tpl, 0, "N/A2"), "insert into \"T\" (\"NAME\") \r\n  values ('N/A2') ");

    // A format is written between quotes escaped, or refused where the
    // date parser would embed it as it is.
    Fixture d("Oracle", "", "T", {{"D", TFieldType::ftDate, "yyyy-mm-dd') --"}});
    d.Creator.PrepareColumns();
    const std::string& p = d.Creator.Placeholders[0];
    EXPECT_EQ(p.substr(0, 15), "to_date(:p_D_0,");
    EXPECT_NE(p.find("'') --')"), std::string::npos) << p;
    Fixture e("Oracle", "", "T", {{"D", TFieldType::ftDate, "yyyy-mm-dd hh24:mi:ss.fff') --"}});
    // A format with fractional seconds goes the TO_TIMESTAMP way, and there a quote in it makes
    // PrepareColumns throw.
    EXPECT_THROW(e.Creator.PrepareColumns(), std::runtime_error);
}

// A statement split once and filled with each row's literals is, row by row,
// the text that BindLiteral gives column after column: every statement shape,
// dialect, column kind and date placeholder form, with hostile names and
// values, nulls, markers, line breaks, control characters and failing values.
TEST(SqlCreator, SplitStatementWritesWhatBindLiteralWrites) {
    // Columns of every kind, including a parameter-like name, a quoted name, and date columns with
    // a plain format, with fractional seconds and with no format.
    const std::vector<Column> columns = {
        {"ID", TFieldType::ftInteger, ""},          {"NAME", TFieldType::ftString, ""},
        {":p_NAME_0", TFieldType::ftString, ""},    {"it's \"x\"", TFieldType::ftString, ""},
        {"AMOUNT", TFieldType::ftFloat, ""},        {"OK", TFieldType::ftBoolean, ""},
        {"BORN", TFieldType::ftDate, "yyyy-mm-dd"}, {"AT", TFieldType::ftDate, "yyyy-mm-dd hh24:mi:ss.fff"},
        {"PLAIN", TFieldType::ftDateTime, ""},      {"NOTES", TFieldType::ftMemo, ""},
    };
    // Rows hold CR/LF and non-ASCII text, null words and markers, a NUL byte and other control
    // bytes, bracketed thousands, "sysdate", zero dates, and values that fail (an amount of "not a
    // number" or "-").
    const std::vector<std::vector<std::string>> rows = {
        {"1", "O'Brien", "x'&y", "a\r\nb\rc\nd", "12.5", "yes", "2020-03-04", "2020-03-04 10:11:12.123",
         "2020-01-01 00:00:00", "l'été\tœ €"},
        {"2", "null", " NULL\r\n", "''&'&", "(1,234.50)", "", "", "", "", ""},
        {"3", ":p_NAME_0", "'); drop table t; --", std::string("nul\0x", 5), "n/a", "no", "sysdate", "1900-01-01",
         "n/a", std::string("\x01\x7F\x1F", 3)},
        {"4", "NA-MARK", "na-mark", "]", "-", "1", "1899-12-30", "0000-00-00 00:00:00.0", "x", "'&'&'"},
        {"5", "ok", "ok", "ok", "not a number", "1", "2021-05-06", "", "", "ok"},
        {"6", "ok", "ok", "ok", "7", "maybe", "2021-05-06", "", "", "ok"},
    };
    for (const std::string kind : {"Oracle", "DBF"}) {
        for (const std::string load : {"Append", "Update", "Upsert"}) {
            if (kind == "DBF" && load == "Upsert") continue;
            SCOPED_TRACE(kind + " " + load);
            // Two fixtures that are built the same way. One fills the statement by BindLiteral and
            // the other by split slots, and their templates must match exactly.
            Fixture byReplace(kind, "APP", "T", columns, load, "ID");
            Fixture bySlots(kind, "APP", "T", columns, load, "ID");
            for (Fixture* f : {&byReplace, &bySlots}) {
                f->Struct.NullValues.Add("name", "na-mark");
                f->Creator.NumberParser = std::make_unique<TNumberFormatParser>(".");
            }
            // The same ";\r\n" ending that every SplitStatement call gets.
            const std::string tpl = byReplace.Creator.BuildWriteSQL() + ";\r\n";
            ASSERT_EQ(bySlots.Creator.BuildWriteSQL() + ";\r\n", tpl);
            const TLiteralTemplate split = bySlots.Creator.SplitStatement(tpl);
            ASSERT_TRUE(split.Valid) << tpl;
            const size_t n = columns.size();
            std::vector<std::string> literals(n);
            std::vector<char> set(n), whole(n);
            for (const auto& row : rows) {
                std::string expected = tpl;
                // failed records the columns whose BindLiteral throws. Their placeholders stay in
                // the expected text.
                std::vector<bool> failed(n);
                for (size_t i = 0; i < n; ++i) {
                    try {
                        expected = byReplace.Creator.BindLiteral(expected, int(i), row[i]);
                    } catch (const std::runtime_error&) {
                        failed[i] = true;
                    }
                }
                // set is cleared for every row. A column whose AppendLiteral throws stays unset,
                // and Render must then give the same text as the expected statement, which still
                // holds that column's placeholder.
                std::fill(set.begin(), set.end(), 0);
                for (size_t i = 0; i < n; ++i) {
                    literals[i].clear();
                    bool w = false;
                    try {
                        bySlots.Creator.AppendLiteral(int(i), row[i], literals[i], w);
                        set[i] = 1;
                        whole[i] = w;
                        // AppendLiteral must fail for exactly the same columns and values as
                        // BindLiteral.
                        EXPECT_FALSE(failed[i]) << "column " << i << " value " << row[i];
                    } catch (const std::runtime_error&) {
                        EXPECT_TRUE(failed[i]) << "column " << i << " value " << row[i];
                    }
                }
                std::string got;
                TSqlCreator::Render(split, literals, set, whole, got);
                EXPECT_EQ(got, expected) << row[0];
            }
        }
    }
}

// Text literals against the rules written out byte by byte: "'&" loses its
// quote, other quotes double, CR and LF become blanks, tabs stay, other
// control characters and DEL go as chr(n) joined with "||"; every length and
// position (the writer works on blocks of bytes).
// Oracle takes at most 4000 bytes in one text literal: a longer text goes as
// pieces joined onto a CLOB, cut between characters; the DBF dialect has no
// such limit.
TEST(SqlCreator, LongTextsAreWrittenAsPieces) {
    // Builds a string of n copies of unit.
    auto repeat = [](const std::string& unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += unit;
        return s;
    };
    struct Case {
        std::string Kind, Value, Literal;
    } cases[] = {
        {"Oracle", repeat("x", 4000), "'" + repeat("x", 4000) + "'"},
        {"Oracle", repeat("x", 4001), "to_clob('" + repeat("x", 4000) + "')||'x'"},
        {"Oracle", "a" + repeat("é", 2000), "to_clob('a" + repeat("é", 1999) + "')||'é'"},
        {"Oracle", repeat("'", 4001), "to_clob('" + repeat("''", 4000) + "')||''''"},
        {"Oracle", repeat("y", 3999) + "\r\nz", "to_clob('" + repeat("y", 3999) + "'||chr(13)||'')||''||chr(10)||'z'"},
        {"DBF", repeat("x", 9000), "'" + repeat("x", 9000) + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind + " " + std::to_string(c.Value.size()));
        Fixture f(c.Kind, "", "T", {{"NAME", TFieldType::ftString, ""}});
        ASSERT_TRUE(f.Creator.SplitStatement(f.Creator.BuildWriteSQL() + ";\r\n").Valid);
        std::string got;
        bool whole = false;
        f.Creator.AppendLiteral(0, c.Value, got, whole);
        EXPECT_EQ(got, c.Literal);
    }
}

TEST(SqlCreator, TextLiteralsByteByByte) {
    Fixture f("Oracle", "", "T", {{"NAME", TFieldType::ftString, ""}});
    ASSERT_TRUE(f.Creator.SplitStatement(f.Creator.BuildWriteSQL() + ";\r\n").Valid);
    // Reference writer: a quote is doubled. A run of control bytes (below 0x20 except tab, and
    // 0x7F) closes the literal, adds "||fn(n)" for each byte and reopens it with "||'". For
    // example, "a\rb" gives 'a'||chr(13)||'b'.
    auto reference = [](const std::string& v, const std::string& fn = "chr") {
        auto control = [](unsigned char u) { return (u < 0x20 && u != '\t') || u == 0x7F; };
        std::string out = "'";
        for (size_t i = 0; i < v.size(); ++i) {
            const unsigned char u = static_cast<unsigned char>(v[i]);
            if (u == '\'') out += "''";
            else if (!control(u)) out += static_cast<char>(u);
            else {
                out += "'";
                for (; i < v.size() && control(static_cast<unsigned char>(v[i])); ++i)
                    out += "||" + fn + "(" + std::to_string(static_cast<unsigned char>(v[i])) + ")";
                out += "||'";
                // Steps back one byte, because the inner loop already moved past the run and the
                // outer loop will advance again.
                --i;
            }
        }
        return out + "'";
    };
    std::mt19937 rng(7);
    // The explicit length of 16 and the separate '\0' keep the NUL byte in the alphabet.
    const std::string alphabet = std::string("ab'&\r\n\t\x01\x7F\x1F \xC3\xA9\x80\xFF", 16) + std::string(1, '\0');
    for (int round = 0; round < 3000; ++round) {
        std::string v;
        const size_t n = rng() % 80;
        // Odd rounds are mostly letters with one special byte in eight. Even rounds draw only from
        // the alphabet. Lengths run from 0 to 79.
        const bool sparse = round % 2;
        for (size_t i = 0; i < n; ++i)
            v += sparse && rng() % 8 ? char('a' + rng() % 26) : alphabet[rng() % alphabet.size()];
        std::string got;
        bool whole = false;
        f.Creator.AppendLiteral(0, v, got, whole);
        ASSERT_EQ(got, reference(v)) << bmtest::Hex(v);
    }
    // Long texts with a special byte at each place of several blocks.
    for (const char special : {'\'', '\r', '\x01', '\x7F', '\t'})
        for (size_t at = 0; at < 70; ++at) {
            std::string v(70, 'x');
            v[at] = special;
            std::string got;
            bool whole = false;
            f.Creator.AppendLiteral(0, v, got, whole);
            ASSERT_EQ(got, reference(v)) << at;
        }
    // Pieces are bytes 0 to 3999, 4000 to 7999 and 8000 onward. The control byte at 4095 falls in
    // the second piece and the quote at 9000 in the third, and only the first piece opens the
    // to_clob.
    std::string big(10000, 'y');  // beyond the writer's buffer
    big[4095] = '\x02';
    big[9000] = '\'';
    std::string got;
    bool whole = false;
    f.Creator.AppendLiteral(0, big, got, whole);
    EXPECT_EQ(got, "to_clob(" + reference(big.substr(0, 4000)) + ")||" + reference(big.substr(4000, 4000)) + "||" +
                       reference(big.substr(8000)));
    // One literal of any length where the dialect has no limit.
    Fixture d("DBF", "", "T", {{"NAME", TFieldType::ftString, ""}});
    ASSERT_TRUE(d.Creator.SplitStatement(d.Creator.BuildWriteSQL() + ";\r\n").Valid);
    got.clear();
    d.Creator.AppendLiteral(0, big, got, whole);
    EXPECT_EQ(got, reference(big, "char"));
    // Runs of character functions longer than the writer's buffer, starting
    // at every place of a block near its end.
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        if (c != '\t') controls += static_cast<char>(c);
    controls += '\x7F';
    for (size_t lead = 4070; lead < 4100; ++lead) {
        std::string run = std::string(lead, 'z');
        for (int r = 0; r < 150; ++r) run += controls;
        run += "\r\nend'";
        got.clear();
        d.Creator.AppendLiteral(0, run, got, whole);
        ASSERT_EQ(got, reference(run, "char")) << lead;
    }
}
