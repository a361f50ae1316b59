/*
 * Checks ParseDBFStatement, which turns SQL text into a TDBFStatement: the action on a table, the
 * table name, the pack flags, and for CREATE and ALTER the column definitions and constraints. The
 * optional second argument maps a table name and a field name to a field number, which fills the
 * constraint columns of CREATE INDEX; each test passes a lambda that returns a fixed number. A
 * statement the parser rejects comes out as an exception whose what() text the Errors test
 * compares exactly.
 */
#include "dal/UDBFStatementParser.h"

#include <gtest/gtest.h>

namespace {
// Returns the message of the exception the parse throws, or an empty string when the text parses.
std::string ErrorOf(const std::string& sql) {
    try {
        ParseDBFStatement(sql, [](const std::string&, const std::string&) { return 2; });
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
}  // namespace

TEST(DBFStatementParser, RecognisesEngineStatements) {
    struct Case {
        const char* sql;
        TTableAction action;
        const char* table;
        bool packMemo, packDbf;
    };
    // Plain SQL gives taNone and is left to the SQL engine. The parser removes double quotes and
    // brackets around names, drops a "main." prefix and a trailing ";", and skips comments. PACK
    // with neither MEMO nor DBF sets both flags.
    const Case cases[] = {
        {"select * from t", taNone, "", false, false},
        {"insert into t values (1)", taNone, "", false, false},
        {"CREATE TABLE", taNone, "", false, false},  // no name: left to the SQL engine
        {"drop table \"Orders\"", taDrop, "Orders", false, false},
        {"DROP TABLE main.orders;", taDrop, "orders", false, false},
        {"pack memo T", taPack, "T", true, false},
        {"PACK DBF T", taPack, "T", false, true},
        {"PACK T", taPack, "T", true, true},
        {"/* x */ zap   T -- why", taZap, "T", false, false},
        {"Reindex [my table]", taReindex, "my table", false, false},
        {"create index I1 on T F1", taCreateIndex, "T", false, false},
        {"drop index I1 on T", taDropIndex, "T", false, false},
    };
    for (const Case& c : cases) {
        // This callback returns 0; field numbers are not checked in this test.
        const TDBFStatement st = ParseDBFStatement(c.sql, [](const std::string&, const std::string&) { return 0; });
        EXPECT_EQ(st.TableAction, c.action) << c.sql;
        EXPECT_EQ(st.TableName, c.table) << c.sql;
        EXPECT_EQ(st.PackMemo, c.packMemo) << c.sql;
        EXPECT_EQ(st.PackDbf, c.packDbf) << c.sql;
    }
}

TEST(DBFStatementParser, Errors) {
    // Each missing part is named in the order the statement needs it: the index name, then the
    // table, then the field.
    EXPECT_EQ(ErrorOf("create index I1 on T"), "FieldName expected");
    EXPECT_EQ(ErrorOf("create index"), "IndexName expected");
    EXPECT_EQ(ErrorOf("create index I1 on"), "TableName expected");
    EXPECT_EQ(ErrorOf("create view v as select 1"), "Unexpected token view");
    EXPECT_EQ(ErrorOf("drop trigger x"), "Unexpected token trigger");
    EXPECT_EQ(ErrorOf("pack"), "TableName expected");
    // The message quotes the token that was found where NULL had to follow NOT.
    EXPECT_EQ(ErrorOf("alter table T add X int not 5"), "\"NULL\" expected after \"NOT\" instead of \"5\"");
}

TEST(DBFStatementParser, CreateIndexBecomesAConstraintOnTheField) {
    const TDBFStatement st =
        ParseDBFStatement("CREATE INDEX I1 ON T F1", [](const std::string& t, const std::string& f) {
            EXPECT_EQ(t, "T");
            EXPECT_EQ(f, "F1");
            return 3;
        });
    ASSERT_EQ(st.Members.Constraints.size(), 1u);
    EXPECT_EQ(st.Members.Constraints[0].Name, "I1");
    EXPECT_EQ(st.Members.Constraints[0].ConstraintType, 0);
    EXPECT_EQ(st.Members.Constraints[0].Columns[0].FieldNo, 3);
    EXPECT_EQ(st.IndexName, "I1");

    const TDBFStatement unique = ParseDBFStatement("create unique index UQ on T (\"F1\")",
                                                   [](const std::string&, const std::string&) { return 2; });
    EXPECT_EQ(unique.TableAction, taCreateIndex);
    ASSERT_EQ(unique.Members.Constraints.size(), 1u);
    EXPECT_EQ(unique.Members.Constraints[0].ConstraintType, 1);
    EXPECT_EQ(unique.Members.Constraints[0].Columns[0].FieldNo, 2);
}

TEST(DBFStatementParser, AlterTable) {
    TDBFStatement st = ParseDBFStatement("ALTER TABLE T ADD COLUMN X INTEGER PRIMARY KEY");
    EXPECT_EQ(st.TableAction, taAlter);
    EXPECT_EQ(st.AlterOperation, TAlterOperation::aoAddColumn);
    ASSERT_EQ(st.Members.Columns.size(), 1u);
    EXPECT_EQ(st.Members.Columns[0].DataType, "AUTOINC");
    EXPECT_TRUE(st.Members.Columns[0].IsAutoIncrement);
    ASSERT_EQ(st.Members.Constraints.size(), 1u);
    EXPECT_EQ(st.Members.Constraints[0].Name, "");

    // The default keeps its quotes as written, and a UNIQUE after the column gives a constraint of
    // type 1.
    st = ParseDBFStatement("alter table T alter NAME varchar(40) not null default 'x' unique");
    EXPECT_EQ(st.AlterOperation, TAlterOperation::aoAlterColumn);
    EXPECT_EQ(st.Members.Columns[0].Length, 40);
    EXPECT_TRUE(st.Members.Columns[0].NotNull);
    EXPECT_EQ(st.Members.Columns[0].DefaultValue, "'x'");
    EXPECT_EQ(st.Members.Constraints.at(0).ConstraintType, 1);

    // The "null" keyword makes DefaultValue the text "NULL", and the nextvalue and step clauses
    // are accepted.
    st = ParseDBFStatement("alter table T add AMOUNT numeric(12, 2) null nextvalue 5 step 1");
    EXPECT_EQ(st.Members.Columns[0].Scale, 2);
    EXPECT_EQ(st.Members.Columns[0].DefaultValue, "NULL");

    // DROP COLUMN puts the name in FieldName and defines no column.
    st = ParseDBFStatement("ALTER TABLE T DROP COLUMN OLD");
    EXPECT_EQ(st.AlterOperation, TAlterOperation::aoDropColumn);
    EXPECT_EQ(st.FieldName, "OLD");
    EXPECT_TRUE(st.Members.Columns.empty());
}

TEST(DBFStatementParser, CreateTableDefinitionsAndConstraintNames) {
    const TDBFStatement st =
        ParseDBFStatement("CREATE TABLE Orders (ID integer PRIMARY KEY, CODE varchar(10) NOT NULL UNIQUE, "
                          "AMOUNT numeric(12,2) DEFAULT 0, NOTE memo, CHECK (AMOUNT > 0), UNIQUE (CODE, AMOUNT))");
    EXPECT_EQ(st.TableAction, taCreate);
    const TTableMembers& m = st.Members;
    // CHECK and the table-level UNIQUE are constraints, not columns, so there are four columns.
    ASSERT_EQ(m.Columns.size(), 4u);
    EXPECT_TRUE(m.Columns[0].IsAutoIncrement);
    EXPECT_EQ(m.Columns[1].Length, 10);
    EXPECT_TRUE(m.Columns[1].NotNull);
    EXPECT_EQ(m.Columns[2].Length, 12);
    EXPECT_EQ(m.Columns[2].Scale, 2);
    EXPECT_EQ(m.Columns[2].DefaultValue, "0");
    EXPECT_EQ(m.Columns[3].DataType, "memo");
    ASSERT_EQ(m.Constraints.size(), 4u);
    // The names are built as: pk_ plus the table in lower case; u_ plus the table as written plus
    // the lower-case column; c_ plus the table; and for several columns, u_ plus the table plus
    // the columns joined with "_".
    EXPECT_EQ(m.Constraints[0].Name, "pk_orders");
    EXPECT_EQ(m.Constraints[1].Name, "u_Orders_code");
    EXPECT_EQ(m.Constraints[2].Name, "c_Orders");
    EXPECT_EQ(m.Constraints[3].Name, "u_Orders_code_amount");
    EXPECT_EQ(m.Constraints[3].Columns.size(), 2u);
    EXPECT_EQ(m.Constraints[3].Columns[1].FieldNo, 2);
}
