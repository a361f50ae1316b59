// Catalogue readers: the metadata path (over a SQLite-backed test provider
// and over real DBF folders written by python3-dbf), the Oracle dictionary
// statements (answered from SQLite tables named like Oracle's views), and the
// SQL executor.
#include "DictTestProvider.h"
#include "dbf/JsonLite.h"
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBFDBDictionary.h"
#include "db/UOracleDBDictionary.h"
#include "db/UUniSqlExecutor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Rows cover the cases the dictionary must handle: two owners each with an EMP table, COLUMN_ID
// order differing from insertion order, null precision, quoted and function defaults, a mixed-case
// table name, a current schema with trailing blanks, and a check constraint beside the primary
// key.
const char* kOracleViews = R"(
create table dual(DUMMY text); insert into dual values('X');
create table sys.all_users(USERNAME text); insert into sys.all_users values('SCOTT'),('HR');
create table USERENV_CONTEXT(NAMESPACE text, PARAMETER text, VALUE text);
insert into USERENV_CONTEXT values('USERENV','CURRENT_SCHEMA','SCOTT  ');
create table ALL_TAB_COLUMNS(OWNER text, TABLE_NAME text, COLUMN_NAME text, COLUMN_ID int, DATA_TYPE text,
  CHAR_LENGTH int, DATA_PRECISION int, DATA_SCALE int, NULLABLE text, DATA_DEFAULT text);
insert into ALL_TAB_COLUMNS values
 ('SCOTT','EMP','ENAME',2,'VARCHAR2',40,null,null,'Y',null),
 ('SCOTT','EMP','EMPNO',1,'NUMBER',0,10,0,'N',null),
 ('SCOTT','EMP','AMOUNT',3,'NUMBER',0,null,null,'Y','0'),
 ('SCOTT','EMP','NOTES',4,'CLOB',0,null,null,'Y',null),
 ('SCOTT','EMP','CODE',5,'NCHAR',3,null,null,'Y','''AB'''),
 ('SCOTT','EMP','HIRED',6,'DATE',0,null,null,'Y','SYSDATE'),
 ('HR','EMP','ID',1,'NUMBER',0,5,0,'N',null),
 ('SCOTT','Mixed Case','X',1,'DATE',0,null,null,'Y',null);
create table user_indexes(INDEX_NAME text, TABLE_NAME text, TABLE_OWNER text, UNIQUENESS text);
create table user_ind_columns(INDEX_NAME text, TABLE_NAME text, COLUMN_NAME text, COLUMN_POSITION int);
insert into user_indexes values('EMP_PK','EMP','SCOTT','UNIQUE'),('EMP_NAME','EMP','SCOTT','NONUNIQUE');
insert into user_ind_columns values('EMP_PK','EMP','EMPNO',1),('EMP_NAME','EMP','ENAME',1),('EMP_NAME','EMP','CODE',2);
create table all_constraints(OWNER text, CONSTRAINT_NAME text, CONSTRAINT_TYPE text, TABLE_NAME text);
create table all_cons_columns(OWNER text, CONSTRAINT_NAME text, TABLE_NAME text, COLUMN_NAME text);
insert into all_constraints values('SCOTT','EMP_PK','P','EMP'),('SCOTT','EMP_CK','C','EMP'),('HR','HR_PK','P','EMP');
insert into all_cons_columns values('SCOTT','EMP_PK','EMP','EMPNO'),('SCOTT','EMP_CK','EMP','AMOUNT'),('HR','HR_PK','EMP','ID');
create table META_Tables(TABLE_CATALOG text, TABLE_SCHEMA text, TABLE_NAME text, TABLE_TYPE text);
insert into META_Tables values('','SCOTT','EMP','TABLE'),('','SCOTT','EMP_V','VIEW'),('','HR','EMP','TABLE');
)";

// Each test gets a fresh connection and so a fresh in-memory database built from kOracleViews. The
// log is cleared after Open and BindConnection, so anything recorded while opening or binding is
// not counted.
struct TOracleFixture : ::testing::Test {
    void SetUp() override {
        RegisterDictTestProvider();
        Connection.ProviderName = "DictTest";
        Connection.SpecificOptions["Setup"] = kOracleViews;
        Connection.Open();
        Dict.BindConnection(&Connection);
        DictTestLog().Clear();
    }
    TUniConnection Connection;
    TOracleDBDictionary Dict;
};

TEST_F(TOracleFixture, SchemasAndCurrentSchema) {
    // PUBLIC sorts between HR and SCOTT because "order by 1" applies to the whole union.
    EXPECT_EQ(Dict.GetSchemas(), (std::vector<std::string>{"HR", "PUBLIC", "SCOTT"}));
    EXPECT_EQ(DictTestLog().Statements.at(0),
              "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1");
    // USERENV_CONTEXT stores 'SCOTT  ' with trailing blanks, so the expected "SCOTT" requires the
    // dictionary to trim the value.
    EXPECT_EQ(Dict.GetCurrentSchema(), "SCOTT");
    EXPECT_EQ(DictTestLog().Statements.at(1),
              "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual");
}

TEST_F(TOracleFixture, CurrentSchemaErrorGivesEmptyText) {
    TUniConnection bare;
    bare.ProviderName = "DictTest";
    // Without a Setup option, the database has neither dual, sys.all_users nor USERENV_CONTEXT, so
    // both dictionary queries fail.
    bare.Open();  // no views at all
    TOracleDBDictionary d;
    d.BindConnection(&bare);
    // A failing current-schema query is expected to yield empty text, while the schema list lets
    // the error propagate.
    EXPECT_EQ(d.GetCurrentSchema(), "");
    EXPECT_THROW(d.GetSchemas(), std::exception);
}

TEST_F(TOracleFixture, TableInfoTypesFlagsIndexesAndPrimaryKey) {
    // EMP exists under both SCOTT and HR, and giving SCOTT must leave out HR's ID column.
    auto info = Dict.GetTableInfo("SCOTT", "EMP");
    // Fields follow COLUMN_ID, not the insertion order in which ENAME came first.
    EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"EMPNO", "ENAME", "AMOUNT", "NOTES", "CODE", "HIRED"}));
    // AMOUNT has null precision and scale, giving "number(,)". CHAR_LENGTH supplies the varchar2
    // and nchar lengths.
    const std::pair<const char*, const char*> types[] = {{"EMPNO", "number(10,0)"}, {"ENAME", "varchar2(40)"},
                                                         {"AMOUNT", "number(,)"},   {"NOTES", "clob"},
                                                         {"CODE", "nchar(3)"},      {"HIRED", "date"}};
    for (const auto& [name, type] : types) EXPECT_EQ(info->FieldTypes.Value(name), type) << name;
    EXPECT_TRUE(TextToBool(info->NotNulls.Value("EMPNO")));
    EXPECT_FALSE(TextToBool(info->NotNulls.Value("ENAME")));
    // Defaults come back as stored, so CODE's literal keeps its single quotes.
    EXPECT_EQ(info->DefaultValues.Value("CODE"), "'AB'");
    EXPECT_EQ(info->DefaultValues.Value("HIRED"), "SYSDATE");
    EXPECT_EQ(info->IndexColumns.Value("EMP_PK"), "EMPNO");
    EXPECT_EQ(info->IndexTypes.Value("EMP_PK"), "UNIQUE");
    EXPECT_EQ(info->IndexColumns.Value("EMP_NAME"), "ENAME,CODE");
    // UNIQUENESS NONUNIQUE is reported as NON_UNIQUE, and EMP_NAME's columns are joined in
    // COLUMN_POSITION order.
    EXPECT_EQ(info->IndexTypes.Value("EMP_NAME"), "NON_UNIQUE");
    // Only constraint type P counts: EMP_CK on AMOUNT is not a key, and HR_PK belongs to another
    // owner.
    EXPECT_TRUE(TextToBool(info->PrimaryKeys.Value("EMPNO")));
    EXPECT_FALSE(TextToBool(info->PrimaryKeys.Value("AMOUNT")));  // a check constraint
    EXPECT_EQ(info->PrimaryKeys.Count(), 1u);
    // Four statements, names passed as bind values.
    ASSERT_EQ(DictTestLog().Statements.size(), 3u);
    // The owner filter appears as a bind placeholder, not as literal text.
    EXPECT_NE(DictTestLog().Statements[0].find(" and OWNER=:OWNER "), std::string::npos);
    // Each of the three logged statements binds OWNER=SCOTT once.
    EXPECT_EQ(std::count(DictTestLog().Binds.begin(), DictTestLog().Binds.end(),
                         std::pair<std::string, std::string>{"OWNER", "SCOTT"}),
              3);
}

TEST_F(TOracleFixture, EmptySchemaOmitsOwnerAndQuotedNamesAreUnquoted) {
    // An empty schema drops the owner condition entirely, so SCOTT's six columns and HR's one are
    // all returned.
    auto all = Dict.GetTableInfo("", "EMP");
    EXPECT_EQ(all->FieldNames.size(), 7u);  // both owners' columns
    for (const std::string& s : DictTestLog().Statements) EXPECT_EQ(s.find("OWNER"), std::string::npos) << s;
    // Surrounding blanks and double quotes are stripped before the lookup, yet TableName keeps the
    // text as it was given.
    auto quoted = Dict.GetTableInfo(" \"SCOTT\" ", "\"Mixed Case\"");
    EXPECT_EQ(quoted->FieldNames, std::vector<std::string>{"X"});
    EXPECT_EQ(quoted->TableName, "\"Mixed Case\"");
    // An unknown table yields an empty description rather than an error.
    auto missing = Dict.GetTableInfo("SCOTT", "NOPE");
    EXPECT_TRUE(missing->FieldNames.empty());
}

TEST_F(TOracleFixture, NamesWithQuotesCannotChangeTheStatement) {
    // The quoted text reaches the query only as a bind value, so it matches no table name and
    // never becomes part of the SQL text.
    auto info = Dict.GetTableInfo("SCOTT", "EMP' or '1'='1");
    EXPECT_TRUE(info->FieldNames.empty());
    for (const std::string& s : DictTestLog().Statements) EXPECT_EQ(s.find("1'='1"), std::string::npos);
}

TEST_F(TOracleFixture, FieldTypesAsReportedInColumnOrder) {
    // GetDBFieldTypes gives the bare DATA_TYPE with no lengths, in column order, so EMPNO
    // (COLUMN_ID 1) comes first.
    const TNameValueList types = Dict.GetDBFieldTypes("SCOTT", "EMP");
    ASSERT_EQ(types.Count(), 6u);
    EXPECT_EQ(types.Lines().front(), "EMPNO=NUMBER");
    EXPECT_EQ(types.Value("ENAME"), "VARCHAR2");
}

TEST_F(TOracleFixture, TablesAndViewsFromMetadata) {
    // Tables and views come from GetMetaData of kind Tables, split by TABLE_TYPE. An empty schema
    // adds no filter, because empty restriction values are skipped, so both EMP rows are counted.
    EXPECT_EQ(Dict.GetTables("SCOTT"), std::vector<std::string>{"EMP"});
    EXPECT_EQ(Dict.GetViews("SCOTT"), std::vector<std::string>{"EMP_V"});
    EXPECT_EQ(Dict.GetTables("").size(), 2u);
    // front() is the first metadata request, which came from GetTables("SCOTT").
    const auto& md = DictTestLog().MetaData.front();
    EXPECT_EQ(md.first, "Tables");
    EXPECT_EQ(md.second.at("TABLE_TYPE"), "TABLE");
    EXPECT_EQ(md.second.at("TABLE_SCHEMA"), "SCOTT");
}

TEST_F(TOracleFixture, StatementTextsAndCounting) {
    // Names are trimmed and double-quoted, and an empty schema leaves the table name unqualified.
    EXPECT_EQ(Dict.GetSelectSql(" SCOTT ", " EMP "), "select * from \"SCOTT\".\"EMP\"");
    EXPECT_EQ(Dict.GetCountSql("", "EMP"), "select count(1) from \"EMP\"");
    // A name that is already quoted is not quoted a second time.
    EXPECT_EQ(Dict.GetDropTableSql("SCOTT", "\"Mixed Case\""), "drop table \"SCOTT\".\"Mixed Case\"");
    EXPECT_TRUE(Dict.SupportsSchemas());
    // A PIVOT clause makes counting unsupported, but the same letters inside an identifier such as
    // pivots do not.
    EXPECT_FALSE(Dict.CanCountRecords("select * from t PIVOT (sum(x) for y in (1))"));
    EXPECT_TRUE(Dict.CanCountRecords("select * from pivots"));
    // Field names are read from the real table, and an unknown table gives an empty list rather
    // than an exception.
    EXPECT_EQ(Dict.GetFieldNames("", "dual"), std::vector<std::string>{"DUMMY"});
    EXPECT_TRUE(Dict.GetFieldNames("", "no_such_table").empty());
}

// The generic metadata path, over the test provider's META_ tables.
class TTestDictionary : public TUniDBDictionary {
public:
    // Only the schema methods are overridden, so every other call runs TUniDBDictionary's
    // metadata-driven code.
    std::vector<std::string> GetSchemas() override { return {}; }
    std::string GetCurrentSchema() override { return ""; }
};

TEST(MetadataDictionary, TableInfoIndexesAndUniqueKeys) {
    RegisterDictTestProvider();
    TUniConnection c;
    c.ProviderName = "DictTest";
    // Columns are declared without types, so SQLite keeps values exactly as inserted. NULLABLE '0'
    // marks not null, DATA_LENGTH -1 is expected as MAX, and UNIQUE appears as '1', 'True' and
    // '0'.
    c.SpecificOptions["Setup"] = R"(
create table META_Columns(TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION,
  DATA_SCALE, NULLABLE, DEFAULT_VALUE);
insert into META_Columns values
 ('dbo','T','ID','INT',null,null,null,'0',null),
 ('dbo','T','NAME','nvarchar',-1,null,null,'1','N''x'''),
 ('dbo','T','CODE','char',4,null,null,'1',null),
 ('dbo','T','PRICE','decimal',null,12,2,'1','((0))'),
 ('dbo','U','OTHER','int',null,null,null,'1',null);
create table META_Indexes(TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, "UNIQUE");
insert into META_Indexes values('dbo','T','PK_T','1'),('dbo','T','UQ_PAIR','True'),('dbo','T','IX_NAME','0');
create table META_IndexColumns(TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME);
insert into META_IndexColumns values('dbo','T','PK_T','ID'),('dbo','T','UQ_PAIR','CODE'),('dbo','T','UQ_PAIR','PRICE'),
 ('dbo','T','IX_NAME','NAME');
)";
    c.Open();
    TTestDictionary d;
    d.BindConnection(&c);
    auto info = d.GetTableInfo("dbo", "T");
    EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"ID", "NAME", "CODE", "PRICE"}));
    EXPECT_EQ(info->FieldTypes.Value("ID"), "int");
    EXPECT_EQ(info->FieldTypes.Value("NAME"), "nvarchar(MAX)");
    EXPECT_EQ(info->FieldTypes.Value("CODE"), "char(4)");
    EXPECT_EQ(info->FieldTypes.Value("PRICE"), "decimal(12,2)");
    EXPECT_TRUE(TextToBool(info->NotNulls.Value("ID")));
    EXPECT_FALSE(TextToBool(info->NotNulls.Value("NAME")));
    EXPECT_EQ(info->DefaultValues.Value("PRICE"), "((0))");
    EXPECT_EQ(info->IndexColumns.Value("UQ_PAIR"), "CODE,PRICE");
    EXPECT_EQ(info->IndexTypes.Value("UQ_PAIR"), "UNIQUE");
    EXPECT_EQ(info->IndexTypes.Value("IX_NAME"), "NON_UNIQUE");
    // Only ID from PK_T is expected here, although UQ_PAIR is unique too.
    EXPECT_EQ(d.GetUniqueKeyColumns("dbo", "T"), std::vector<std::string>{"ID"});
    // GetDBFieldTypes keeps the raw length -1 where GetTableInfo shows MAX.
    EXPECT_EQ(d.GetDBFieldTypes("dbo", "T").Value("NAME"), "nvarchar(-1)");
    EXPECT_TRUE(d.GetTableInfo("dbo", "MISSING")->FieldNames.empty());
    EXPECT_THROW(d.GetTables(""), std::exception);  // no META_Tables: the provider's error propagates
}

TEST(MetadataDictionary, DBFIndexesAreOneColumnNonUnique) {
    RegisterDictTestProvider();
    TUniConnection c;
    c.ProviderName = "DictTest";
    // The tables have no TABLE_SCHEMA column, so GetMetaData skips any schema restriction it is
    // given.
    c.SpecificOptions["Setup"] = R"(
create table META_Indexes(TABLE_NAME, INDEX_NAME, "UNIQUE");
insert into META_Indexes values('CUST','TAG1',0),('CUST','TAG2',0);
create table META_IndexColumns(TABLE_NAME, INDEX_NAME, COLUMN_NAME);
insert into META_IndexColumns values('CUST','TAG1','NAME'),('CUST','TAG2','CITY');)";
    c.Open();
    TDBFDBDictionary d;
    d.BindConnection(&c);
    TTableInfo info;
    d.ReadIndexes("", "CUST", info);
    // Each index is named after its single column, not after its tag.
    EXPECT_EQ(info.IndexColumns.Lines(), (std::vector<std::string>{"NAME=NAME", "CITY=CITY"}));
    EXPECT_EQ(info.IndexTypes.Lines(), (std::vector<std::string>{"NAME=NON_UNIQUE", "CITY=NON_UNIQUE"}));
    // With no unique tag, every indexed column is expected as a key column, in tag order.
    EXPECT_EQ(d.GetUniqueKeyColumns("", "CUST"), (std::vector<std::string>{"NAME", "CITY"}));
}

// A tag the catalogue reports unique (a Visual FoxPro candidate tag) makes
// its column's index unique, also when another tag on the same column is
// not; still one index per column, named after it.
TEST(MetadataDictionary, DBFUniqueTagsMakeUniqueIndexes) {
    RegisterDictTestProvider();
    TUniConnection c;
    c.ProviderName = "DictTest";
    // PRIMARYKEY (unique) and BYID (not unique) both cover ID, and OTHER's unique tag must not
    // affect CUST.
    c.SpecificOptions["Setup"] = R"(
create table META_Indexes(TABLE_NAME, INDEX_NAME, "UNIQUE");
insert into META_Indexes values('CUST','PRIMARYKEY',1),('CUST','BYID',0),('CUST','CITY',0),('CUST','ZIP',1),
  ('OTHER','NAME',1);
create table META_IndexColumns(TABLE_NAME, INDEX_NAME, COLUMN_NAME);
insert into META_IndexColumns values('CUST','BYID','ID'),('CUST','PRIMARYKEY','ID'),('CUST','CITY','CITY'),
  ('CUST','ZIP','ZIP'),('OTHER','NAME','NAME');)";
    c.Open();
    TDBFDBDictionary d;
    d.BindConnection(&c);
    TTableInfo info;
    d.ReadIndexes("", "CUST", info);
    // ID appears once, as unique, at the position of its first tag row.
    EXPECT_EQ(info.IndexColumns.Lines(), (std::vector<std::string>{"ID=ID", "CITY=CITY", "ZIP=ZIP"}));
    EXPECT_EQ(info.IndexTypes.Lines(), (std::vector<std::string>{"ID=UNIQUE", "CITY=NON_UNIQUE", "ZIP=UNIQUE"}));
}

// Real DBF folders written by python3-dbf.
bool HavePythonDbf() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/lib/python3/dist-packages/dbf"); }

struct TDBFFixture : ::testing::Test {
    void SetUp() override {
        // The test is skipped, not failed, when the generator script cannot run.
        if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
        const std::string cmd =
            "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py make " + Dir.path().string();
        // The Python fixture writes the sample tables into the temporary folder, and a non-zero
        // exit stops the test.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The four classic tables only.
        for (const char* t : {"vfpnull.dbf", "vfpnull.fpt", "vfpai.dbf"}) fs::remove(Dir.path() / t);
        RegisterDBFProvider();
        Connection.ProviderName = "DBF";
        Connection.Database = Dir.path().string();
        Connection.SpecificOptions["Direct"] = "True";
        Connection.Open();
        Dict.BindConnection(&Connection);
    }
    // New tables need a format: keep the dBase III table only.
    void UseDBaseIII() {
        // The connection is closed before files are removed, so no table in use is deleted
        // underneath it.
        Connection.Close();
        // Files are matched by stem, so a table's data and memo files are removed together.
        for (const char* t : {"clp", "fp", "vfp"})
            for (const auto& e : fs::directory_iterator(Dir.path()))
                if (e.path().stem() == t) fs::remove(e.path());
        Connection.SpecificOptions["DBFFormat"] = "dfdBaseIII";
        Connection.Open();
    }
    bmtest::TempDir Dir;
    TUniConnection Connection;
    TDBFDBDictionary Dict;
};

std::string Lower(std::string s) {
    // Converting to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

TEST_F(TDBFFixture, TablesColumnsAndTypes) {
    // Table names come from file stems, and vfpnull and vfpai were removed in SetUp.
    EXPECT_EQ(Dict.GetTables(""), (std::vector<std::string>{"clp", "db3", "fp", "vfp"}));
    EXPECT_TRUE(Dict.GetViews("").empty());
    EXPECT_TRUE(Dict.GetSchemas().empty());
    EXPECT_EQ(Dict.GetCurrentSchema(), "");
    EXPECT_FALSE(Dict.SupportsSchemas());
    auto info = Dict.GetTableInfo("", "db3");
    std::vector<std::string> names;
    for (const auto& n : info->FieldNames) names.push_back(Lower(n));
    EXPECT_EQ(names, (std::vector<std::string>{"name", "amount", "born", "ok", "notes"}));
    EXPECT_EQ(info->FieldTypes.Value("name"), "varchar(20)");
    EXPECT_EQ(info->FieldTypes.Value("amount"), "numeric(19,2)");
    EXPECT_EQ(info->FieldTypes.Value("born"), "date");
    EXPECT_TRUE(info->IndexColumns.Empty());
    EXPECT_EQ(Lower(Dict.GetFieldNames("", "vfp").at(5)), "cnt");
    EXPECT_EQ(Dict.GetSelectSql("", "db3"), "select * from \"db3\"");
    EXPECT_EQ(Dict.GetDropTableSql("x", "db3"), "drop table \"db3\"");
    // Unquoted, "a]b" would drop the table "a".
    EXPECT_EQ(Dict.GetDropTableSql("", "a]b"), "drop table \"a]b\"");
    // The connection name is the folder path given as Database.
    EXPECT_EQ(Dict.GetConnectionName(), Dir.path().string());
}

TEST_F(TDBFFixture, MissingTableGivesEmptyDescriptionAndNoFieldNames) {
    EXPECT_TRUE(Dict.GetTableInfo("", "nope")->FieldNames.empty());
    EXPECT_TRUE(Dict.GetFieldNames("", "nope").empty());
}

TEST_F(TDBFFixture, ExecutorReopensSoThatNewTableFilesAreSeen) {
    UseDBaseIII();
    // Copying db3's files under a new stem creates a table the open connection does not yet list.
    for (const auto& e : fs::directory_iterator(Dir.path()))
        if (e.path().stem() == "db3") fs::copy_file(e.path(), Dir.path() / ("newone" + e.path().extension().string()));
    EXPECT_EQ(Dict.GetTables(""), std::vector<std::string>{"db3"});
    TUniSqlExecutor exec(&Connection);
    // The statement changes no rows, yet the table list afterwards includes newone, which shows
    // the executor reopened the connection.
    EXPECT_TRUE(exec.Execute("update db3 set amount=1 where 1=0"));
    EXPECT_EQ(Dict.GetTables(""), (std::vector<std::string>{"db3", "newone"}));
    EXPECT_EQ(Dict.GetTableInfo("", "newone")->FieldNames.size(), 5u);
}

TEST_F(TDBFFixture, ExecutorStopsAtTheFirstFailingStatement) {
    UseDBaseIII();
    TUniSqlExecutor exec(&Connection);
    try {
        // Three statements, of which the second names a missing table, so the error text must
        // mention no_such.
        exec.Execute("update db3 set amount=7;\nselect * from no_such;\ndelete from db3;");
        FAIL() << "no error raised";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("no_such"), std::string::npos) << e.what();
    }
    TUniQuery q(&Connection);
    q.SetSQL("select count(*), min(amount) from db3");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "2");             // the delete never ran
    EXPECT_EQ(std::stod(q.Field(1).AsString()), 7.0);  // the update did
}

TEST(SharedDBFSamples, DescriptionsMatchTheIndependentDumps) {
    BM_REQUIRE_SHARED();
    const std::string rel = "Valentin-Kaiser+go-dbase/examples/test_data/database";
    const std::string files = bmtest::SharedDir() + "/dbf-samples/files/" + rel;
    const std::string expected = bmtest::SharedDir() + "/dbf-samples/expected/" + rel;
    RegisterDBFProvider();
    TUniConnection c;
    c.ProviderName = "DBF";
    c.Database = files;
    // The samples are shared, so the connection is opened with ConnectMode cmReadOnly.
    c.SpecificOptions["ConnectMode"] = "cmReadOnly";
    c.Open();
    TDBFDBDictionary d;
    d.BindConnection(&c);
    const auto tables = d.GetTables("");
    // Table names keep their embedded spaces.
    EXPECT_EQ(tables,
              (std::vector<std::string>{"employees", "expense categories", "expense details", "expense reports"}));
    for (const std::string& t : tables) {
        // Field names and character lengths as python3-dbfread reported them.
        const TJson meta = TJsonParser::Parse(bmtest::ReadFile(expected + "/" + t + ".dbf.meta.json"));
        const TJson* fields = nullptr;
        // If dbfread_fields occurs more than once, the last one wins; if it is absent, the check
        // for this table fails.
        for (const auto& [k, v] : meta.members)
            if (k == "dbfread_fields") fields = &v;
        ASSERT_NE(fields, nullptr) << t;
        auto info = d.GetTableInfo("", t);
        ASSERT_EQ(info->FieldNames.size(), fields->items.size()) << t;
        for (size_t i = 0; i < fields->items.size(); ++i) {
            const TJson& f = fields->items[i];
            // Each field entry is an array of name, type letter and length, and names are compared
            // ignoring case.
            EXPECT_EQ(Lower(info->FieldNames[i]), Lower(f.items[0].text)) << t;
            // Only character fields have their type checked, and they must appear as varchar with
            // the dumped length.
            if (f.items[1].text == "C") {
                EXPECT_EQ(info->FieldTypes.Value(info->FieldNames[i]), "varchar(" + f.items[2].text + ")") << t;
            }
        }
        EXPECT_EQ(d.GetFieldNames("", t), info->FieldNames) << t;  // "[expense details]" quoted for the query
    }
}

}  // namespace
