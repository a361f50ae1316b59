// The Oracle table creator's statements run for real: through the Oracle
// provider and the statement executor against the Oracle test server, then
// read back through the Oracle catalogue reader (columns, types, not-null
// flags, defaults, primary key, indexes). Names that try to break out of
// their quoting create exactly the columns they name or fail, and never touch
// another table.
#include "core/UClassRegistry.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UCreateDestTableCommand.h"
#include "db/UDBFieldTypeMap.h"
#include "db/UDBFDBDictionary.h"
#include "db/UOracleDBDictionary.h"
#include "db/UOracleTableCreator.h"
#include "db/UTableInfoMapper.h"
#include "db/UUniSqlExecutor.h"
#include "oracle/UOraProvider.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts one Oracle test server for the whole suite, if one is available. SetUp skips a test
// without it, then opens a scott/tiger connection and wires the executor, the catalogue reader and
// the creator to that connection. The creator runs its statements through the executor, and the
// executor runs them on the connection.
class TOracleCreatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a server, Server stays null, so the suite is skipped rather than failed.
        if (!bmtest::OracleTestServer::Available()) return;
        Server = new bmtest::OracleTestServer();
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also works when no server was started.
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        ASSERT_NE(Server, nullptr);
        // The provider is registered before Open so that the name "Oracle" resolves.
        RegisterOracleProvider();
        Connection.ProviderName = "Oracle";
        Connection.Server = Server->connectString();
        Connection.Username = "scott";
        Connection.Password = "tiger";
        Connection.Open();
        Executor.SetConnection(&Connection);
        Dict.BindConnection(&Connection);
        Creator.SetExecutor(&Executor);
    }
    void TearDown() override {
        // Closes only an open connection, since SetUp may have stopped before Open succeeded.
        if (Connection.Connected()) Connection.Close();
    }
    // Returns the first column of the first row as text, or "" when the query yields no rows.
    std::string Scalar(const std::string& sql) {
        TUniQuery q(&Connection);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? "" : q.Field(0).AsString();
    }

    static bmtest::OracleTestServer* Server;
    TUniConnection Connection;
    TUniSqlExecutor Executor;
    TOracleDBDictionary Dict;
    TOracleTableCreator Creator;
};

bmtest::OracleTestServer* TOracleCreatorTest::Server = nullptr;

// Creates ORDERS and reads it back through the catalogue. number(10) comes back as number(10,0),
// and the untyped column gets nvarchar2(255). Not-null is set only on the key column ID and on
// CODE, the single column of a unique index. Index names gain the "_ORDERS" suffix, and the index
// over the key column is not created.
TEST_F(TOracleCreatorTest, ColumnsTypesFlagsDefaultsKeyAndIndexesArrive) {
    TTableInfo info("SCOTT", "ORDERS");
    info.FieldNames = {"ID", "NAME", "CODE", "FLAG", "CREATED", "AMOUNT", "NOTES", "UNTYPED"};
    info.FieldTypes.Add("ID", "number(10)");
    info.FieldTypes.Add("NAME", "varchar2(40)");
    info.FieldTypes.Add("CODE", "varchar2(10)");
    info.FieldTypes.Add("FLAG", "number(1)");
    info.FieldTypes.Add("CREATED", "date");
    info.FieldTypes.Add("AMOUNT", "number(12,2)");
    info.FieldTypes.Add("NOTES", "clob");
    info.PrimaryKeys.Add("ID", "true");
    // The apostrophe must reach the table as data, which checks that the quote is doubled inside
    // the DEFAULT literal.
    info.DefaultValues.Add("NAME", "it's");
    // On number(1), TRUE becomes DEFAULT 1, and a date column gets sysdate whatever its value text
    // says.
    info.DefaultValues.Add("FLAG", "TRUE");
    info.DefaultValues.Add("CREATED", "now");
    info.IndexColumns.Add("IX_NAME", "NAME");
    info.IndexTypes.Add("IX_NAME", "NON_UNIQUE");
    info.IndexColumns.Add("UQ_CODE", "CODE");
    info.IndexTypes.Add("UQ_CODE", "UNIQUE");
    info.IndexColumns.Add("IX_KEY", "ID");  // over the key: not created
    Creator.SetTableInfo(&info);
    ASSERT_TRUE(Creator.CreateTable()) << Creator.GetSqlText();

    auto back = Dict.GetTableInfo("SCOTT", "ORDERS");
    EXPECT_EQ(back->FieldNames, info.FieldNames);
    EXPECT_EQ(back->FieldTypes.Value("ID"), "number(10,0)");
    EXPECT_EQ(back->FieldTypes.Value("NAME"), "varchar2(40)");
    EXPECT_EQ(back->FieldTypes.Value("FLAG"), "number(1,0)");
    EXPECT_EQ(back->FieldTypes.Value("CREATED"), "date");
    EXPECT_EQ(back->FieldTypes.Value("AMOUNT"), "number(12,2)");
    EXPECT_EQ(back->FieldTypes.Value("NOTES"), "clob");
    EXPECT_EQ(back->FieldTypes.Value("UNTYPED"), "nvarchar2(255)");
    for (const std::string& name : info.FieldNames) {
        const bool expected = name == "ID" || name == "CODE";
        EXPECT_EQ(TextToBool(back->NotNulls.Value(name)), expected) << name;
    }
    // The catalogue reports a key column with the value -1.
    EXPECT_EQ(back->PrimaryKeys.Lines(), std::vector<std::string>{"ID=-1"});
    EXPECT_EQ(back->IndexColumns.Value("IX_NAME_ORDERS"), "NAME");
    EXPECT_EQ(back->IndexTypes.Value("IX_NAME_ORDERS"), "NON_UNIQUE");
    EXPECT_EQ(back->IndexColumns.Value("UQ_CODE_ORDERS"), "CODE");
    EXPECT_EQ(back->IndexTypes.Value("UQ_CODE_ORDERS"), "UNIQUE");
    EXPECT_FALSE(back->IndexColumns.Has("IX_KEY_ORDERS"));

    // The defaults work as the statement said.
    TUniQuery q(&Connection);
    // Only ID and CODE are given, so NAME, FLAG and CREATED must take their defaults.
    q.SetSQL("insert into ORDERS (ID, CODE) values (1, 'A')");
    q.Execute();
    EXPECT_EQ(Scalar("select NAME from ORDERS"), "it's");
    EXPECT_EQ(Scalar("select FLAG from ORDERS"), "1");
    EXPECT_NE(Scalar("select CREATED from ORDERS"), "");
    // The key and the unique index hold.
    q.SetSQL("insert into ORDERS (ID, CODE) values (1, 'B')");
    EXPECT_THROW(q.Execute(), std::exception);
    q.SetSQL("insert into ORDERS (ID, CODE) values (2, 'A')");
    EXPECT_THROW(q.Execute(), std::exception);
}

// Plain names become ordinary identifiers that need no quoting; a quoted
// name keeps its letter case.
TEST_F(TOracleCreatorTest, PlainNamesBecomeOrdinaryIdentifiers) {
    // CreateTable writes the settled names back into info. The plain table and column names are
    // upper-cased with spaces turned into underscores, and the quoted column keeps its case
    // without the quotes.
    TTableInfo info("SCOTT", "kontakty");
    info.FieldNames = {"fio", "Summa Itogo", "\"Prim\""};
    info.FieldTypes.Add("Summa Itogo", "number(12,2)");
    info.IndexColumns.Add("ix_fio", "fio");
    Creator.SetTableInfo(&info);
    ASSERT_TRUE(Creator.CreateTable()) << Creator.GetSqlText();
    EXPECT_EQ(info.TableName, "KONTAKTY");
    EXPECT_EQ(info.FieldNames, (std::vector<std::string>{"FIO", "SUMMA_ITOGO", "Prim"}));
    EXPECT_EQ(Scalar("select count(*) from USER_TABLES where TABLE_NAME = 'KONTAKTY'"), "1");
    // The lower() query finding exactly one table shows that no second, lower-case table was made.
    EXPECT_EQ(Scalar("select count(*) from USER_TABLES where lower(TABLE_NAME) = 'kontakty'"), "1");
    auto back = Dict.GetTableInfo("SCOTT", "KONTAKTY");
    EXPECT_EQ(back->FieldNames, info.FieldNames);
    EXPECT_EQ(back->FieldTypes.Value("SUMMA_ITOGO"), "number(12,2)");
    EXPECT_EQ(back->IndexColumns.Lines(), std::vector<std::string>{"IX_FIO_KONTAKTY=FIO"});
    // Unquoted statements reach the table and its plain columns.
    TUniQuery q(&Connection);
    // Unquoted names in the insert resolve to the upper-case table and columns, and "Prim" needs
    // its quotes.
    q.SetSQL("insert into kontakty (fio, summa_itogo, \"Prim\") values ('x', 1.5, 'p')");
    q.Execute();
    EXPECT_EQ(Scalar("select Summa_Itogo from Kontakty where FIO = 'x'"), "1.5");
}

// VICTIM is a table that every hostile text tries to drop. The table, column names and default
// text are all quoted, so they arrive as written. The default holding a statement is stored as
// plain text, and VICTIM must still exist and stay empty.
TEST_F(TOracleCreatorTest, HostileNamesCreateExactlyWhatTheyName) {
    // No "]" here: the test server keeps names in SQLite brackets, which
    // cannot hold one (the statement texts with "]" are checked without it).
    // Quoted, the names are taken as they stand.
    TUniQuery q(&Connection);
    q.SetSQL("create table VICTIM (X number)");
    q.Execute();
    const std::vector<std::string> names = {"semi;colon",  "brack[et",   "quo'te",           "dash--dash",
                                            "slash/*star", "colon:name", "drop table VICTIM"};
    TTableInfo info("SCOTT", "\"Odd;Table[1\"");
    for (const std::string& n : names) info.FieldNames.push_back("\"" + n + "\"");
    info.FieldTypes.Add("quo'te", "varchar2(60)");
    info.DefaultValues.Add("quo'te", "'); drop table VICTIM; --");
    info.IndexColumns.Add("ix;drop table VICTIM", "semi;colon");
    Creator.SetTableInfo(&info);
    ASSERT_TRUE(Creator.CreateTable()) << Creator.GetSqlText();
    auto back = Dict.GetTableInfo("SCOTT", "Odd;Table[1");
    EXPECT_EQ(back->FieldNames, names);
    // Index name cleaning drops the spaces of the given name, then appends "_" and the table name.
    EXPECT_EQ(back->IndexColumns.Lines(), std::vector<std::string>{"ix;droptableVICTIM_Odd;Table[1=semi;colon"});
    q.SetSQL("insert into \"Odd;Table[1\" (\"semi;colon\") values ('v')");
    q.Execute();
    EXPECT_EQ(Scalar("select \"quo'te\" from \"Odd;Table[1\""), "'); drop table VICTIM; --");
    // This select would throw if VICTIM had been dropped.
    EXPECT_EQ(Scalar("select count(*) from VICTIM"), "0");
}

TEST_F(TOracleCreatorTest, ANameWithADoubleQuoteFailsAndTouchesNothingElse) {
    TUniQuery q(&Connection);
    q.SetSQL("create table VICTIM2 (X number)");
    q.Execute();
    TTableInfo info("SCOTT", "QT");
    info.FieldNames = {"\"a\"); drop table VICTIM2; --\""};  // 27 characters inside the quotes
    ASSERT_LE(info.FieldNames[0].size(), 32u);
    Creator.SetTableInfo(&info);
    // Oracle identifiers cannot hold a double quote: the doubled quote leaves
    // the server only adjacent quoted identifiers, and the statement fails.
    EXPECT_THROW(Creator.CreateTable(), std::exception) << Creator.TableSql;
    // For a table that does not exist, the catalogue reader returns a description with no field
    // names.
    EXPECT_TRUE(Dict.GetTableInfo("SCOTT", "QT")->FieldNames.empty());
    EXPECT_EQ(Scalar("select count(*) from VICTIM2"), "0");
}

// Creating the same table twice makes the second table statement fail with ORA-00955. IX_A must
// then never be created, so IX_B from the first run is the only index.
TEST_F(TOracleCreatorTest, AFailedTableStatementRunsNoIndexStatement) {
    TTableInfo info("SCOTT", "TWICE");
    info.FieldNames = {"A", "B"};
    info.IndexColumns.Add("IX_B", "B");
    Creator.SetTableInfo(&info);
    ASSERT_TRUE(Creator.CreateTable());
    // The index list is replaced so that the second run would add IX_A only if its table statement
    // had succeeded.
    info.IndexColumns.Clear();
    info.IndexColumns.Add("IX_A", "A");
    try {
        Creator.CreateTable();
        FAIL() << "the second create succeeded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-00955"), std::string::npos) << e.what();
    }
    auto back = Dict.GetTableInfo("SCOTT", "TWICE");
    EXPECT_EQ(back->IndexColumns.Lines(), std::vector<std::string>{"IX_B_TWICE=B"});
}

// The command finds the Oracle creator under its registered class name. Each entry is "name=type",
// and an entry without a type gets nvarchar2(255). The command returns the cleaned table name,
// here "Price List" becoming PRICE_LIST.
TEST_F(TOracleCreatorTest, FieldListThroughTheDestinationCommand) {
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    TCreateDestTableCommand command("Oracle", &Executor, nullptr);
    EXPECT_EQ(command.CreateFromFieldList("SCOTT", "Price List", {"Unit Price (EUR)=number(10,2)", "Item Name"}),
              "PRICE_LIST");
    auto back = Dict.GetTableInfo("SCOTT", "PRICE_LIST");
    EXPECT_EQ(back->FieldNames, (std::vector<std::string>{"UNIT_PRICE_EUR", "ITEM_NAME"}));
    EXPECT_EQ(back->FieldTypes.Value("UNIT_PRICE_EUR"), "number(10,2)");
    EXPECT_EQ(back->FieldTypes.Value("ITEM_NAME"), "nvarchar2(255)");
}

// A real DBF table mapped and created in Oracle.
TEST_F(TOracleCreatorTest, DBFSourceTableThroughTheDestinationCommand) {
    // Skips the test when the shared sample folder is unavailable.
    BM_REQUIRE_SHARED();
    RegisterDBFProvider();
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    TUniConnection dbf;
    dbf.ProviderName = "DBF";
    dbf.Database = bmtest::SharedDir() + "/dbf-samples/files/Valentin-Kaiser+go-dbase/examples/test_data/database";
    dbf.SpecificOptions["ConnectMode"] = "cmReadOnly";
    dbf.Open();
    TDBFDBDictionary source;
    source.BindConnection(&dbf);
    const auto sourceInfo = source.GetTableInfo("", "expense details");
    ASSERT_FALSE(sourceInfo->FieldNames.empty());

    TCreateDestTableCommand command("Oracle", &Executor, &source);
    EXPECT_EQ(command.CreateFromSourceTable("DBF", "", "expense details", "Oracle", "SCOTT", "EXPENSE_DETAILS"),
              "EXPENSE_DETAILS");
    auto back = Dict.GetTableInfo("SCOTT", "EXPENSE_DETAILS");
    EXPECT_EQ(back->FieldNames, sourceInfo->FieldNames);
    // Each column gets the Oracle type its DBF type maps to.
    TDBFieldTypeMap map;
    map.SetSourceKind("DBF");
    map.SetDestKind("Oracle");
    for (const std::string& name : back->FieldNames) {
        std::string mapped = map.ConvertType(sourceInfo->FieldTypes.Value(name));
        // A DBF type with no Oracle mapping gets the creator's default type.
        if (mapped.empty()) mapped = "nvarchar2(255)";
        const std::string base = mapped.substr(0, mapped.find('('));
        EXPECT_EQ(back->FieldTypes.Value(name).substr(0, base.size()), base) << name << " " << mapped;
    }
    command.CreateIndexes();
    // One index must be found for each index statement built, so every statement created exactly
    // one index.
    EXPECT_EQ(Dict.GetTableInfo("SCOTT", "EXPENSE_DETAILS")->IndexColumns.Count(), command.Creator().IndexSqls.size());

    // With index tags as the DBF catalogue reports them (one non-unique
    // index per tagged column, named after it), mapped the same way.
    auto tagged = source.GetTableInfo("", "expense reports");
    ASSERT_GE(tagged->FieldNames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        tagged->IndexColumns.Add(tagged->FieldNames[i], tagged->FieldNames[i]);
        tagged->IndexTypes.Add(tagged->FieldNames[i], "NON_UNIQUE");
    }
    tagged->SchemaName = "SCOTT";
    // The quoted name keeps its space and case in the table name. The index names below use the
    // name with the space removed, cut to 30 characters.
    tagged->TableName = "\"Expense Reports\"";
    TTableInfoMapper mapper(&source);
    mapper.SourceKind = "DBF";
    mapper.DestKind = "Oracle";
    mapper.SourceKindKey = "dbf";
    mapper.DestKindKey = "oracle";
    // MapInfo converts the description's types to Oracle types in place, before the creator sees
    // it.
    mapper.MapInfo(*tagged);
    Creator.SetTableInfo(tagged.get());
    ASSERT_TRUE(Creator.CreateTable()) << Creator.GetSqlText();
    back = Dict.GetTableInfo("SCOTT", "Expense Reports");
    EXPECT_EQ(back->FieldNames, tagged->FieldNames);
    ASSERT_EQ(back->IndexColumns.Count(), 2u) << Creator.GetSqlText();
    for (size_t i = 0; i < 2; ++i) {
        const std::string column = tagged->FieldNames[i];
        const std::string index = Utf8Left(column + "_ExpenseReports", 30);
        EXPECT_EQ(back->IndexColumns.Value(index), column) << Creator.GetSqlText();
        EXPECT_EQ(back->IndexTypes.Value(index), "NON_UNIQUE");
    }
}

}  // namespace
