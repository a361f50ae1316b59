/*
 * Tests how database kinds are normalised and turned into registered class names, and how the
 * object factories build helpers, dictionaries, logons, writers, readers and date parsers from
 * those names. A kind the product does not register raises a runtime error naming the qualified
 * class. A registration whose factory makes the wrong type raises a cast error; TNotAHelper exists
 * to provoke it.
 */
#include "app/UBrindlemoor.h"
#include "core/UClassRegistry.h"
#include "db/UDBConvertObjectFactory.h"
#include "core/UDBImportSettings.h"
#include "db/UDBObjectFactory.h"
#include "core/UDBReadSettings.h"
#include "core/UDebugLog.h"
#include "dal/UUniConnection.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "db/UTableCreator.h"
#include "ui/UDBLogonForm.h"
#include "db/UDateFormatParser.h"
#include "engine/UDBFWriter.h"
#include "db/UDBHelper.h"
#include "engine/UOracleWriter.h"
#include "db/UUniDBReader.h"
#include "db/UUniDBWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
struct ProductClasses : ::testing::Environment {
    void SetUp() override { InitProductClasses(); }
};
[[maybe_unused]] auto* const env = ::testing::AddGlobalTestEnvironment(new ProductClasses);

class TNotAHelper : public TObject {
public:
    BM_CLASS_NAME(TNotAHelper)
};
}  // namespace

TEST(ClassRegistry, KindNormalisation) {
    // The cases show loose matching: case is ignored, and a known kind anywhere in the text wins,
    // so "MyDbfFolder" gives "DBF". When two kinds appear, "mysql dbf" gives "Mysql", and an empty
    // kind stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"dbf", "DBF"},
        {"DBF", "DBF"},
        {"Dbf", "DBF"},
        {"MyDbfFolder", "DBF"},
        {"Oracle", "Oracle"},
        {"mysql dbf", "Mysql"},
        {"PostgreSQL", "Postgres"},
        {"SQL Server", "MsSql"},
        {"sqlite3", "Sqlite"},
        {"DB2", "DB2"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeDBKind(in), out) << in;
    EXPECT_EQ(ProviderNameOfKind("dbf"), "DBF");
    EXPECT_EQ(ProviderNameOfKind("Oracle"), "Oracle");
    EXPECT_EQ(ProviderNameOfKind("Microsoft SQL Server"), "SQL Server");
    EXPECT_EQ(ProviderNameOfKind("mysql"), "MySQL");
    EXPECT_EQ(ProviderNameOfKind("postgres"), "PostgreSQL");
    EXPECT_EQ(ProviderNameOfKind("SQLite"), "SQLite");
    // Every spelling of dbf yields the same "U<Kind><Role>.T<Kind><Role>" name, built from the
    // normalised kind.
    for (const char* k : {"dbf", "DBF", "Dbf"})
        EXPECT_EQ(QualifiedClassName(k, "DBHelper"), "UDBFDBHelper.TDBFDBHelper");
    EXPECT_EQ(QualifiedClassName("Oracle", "DBHelper"), "UOracleDBHelper.TOracleDBHelper");
}

TEST(ClassRegistry, EveryProductRegistrationIsThere) {
    // Both product kinds must register all seven roles; a failure reports the kind and the role.
    for (const char* kind : {"DBF", "Oracle"})
        for (const char* role :
             {"LogonForm", "DBLogonOption", "TableCreator", "DBHelper", "DBDictionary", "Writer", "DateFormatParser"})
            EXPECT_TRUE(IsClassRegistered(QualifiedClassName(kind, role))) << kind << role;
}

TEST(ClassRegistry, UnknownClassIsLoggedAndRaised) {
    InitDebugLog();
    ClearDebugLog();
    try {
        // "SQL Server" normalises to MsSql, which this product does not register. The factory is
        // expected to log the error and also throw it.
        TDBObjectFactory::NewDBHelper("SQL Server");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find class type: UMsSqlDBHelper.TMsSqlDBHelper");
    }
    EXPECT_NE(GetDebugLog().find("[error]\tCan not find class type: UMsSqlDBHelper.TMsSqlDBHelper"), std::string::npos);
}

TEST(ClassRegistry, WrongBaseClassGivesCastError) {
    RegisterClassType<TNotAHelper>("UTestKindDBHelper");
    // Maps UTestKindDBHelper.TTestKindDBHelper to a factory that makes a TNotAHelper. The lookup
    // in NewDBHelper succeeds and the cast to TDBHelper fails.
    RegisterClassType("UTestKindDBHelper", "TTestKindDBHelper",
                      [](TObject*) { return std::unique_ptr<TObject>(new TNotAHelper()); });
    try {
        TDBObjectFactory::NewDBHelper("TestKind");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cast Error: TObject to TDBHelper, Real type: TNotAHelper");
    }
}

TEST(ConvertObjectFactory, WritersByProviderAndGenericReaders) {
    TUniConnection dbf, ora, other;
    dbf.ProviderName = "DBF";
    ora.ProviderName = "Oracle";
    other.ProviderName = "Firebird";
    TDBConvertObjectFactory f;
    // The writer follows the connection's provider name: DBF and Oracle get their own writers, and
    // Firebird falls back to TUniDBWriter. Readers are the generic TUniDBReader bound to the
    // connection, while SQL Server throws.
    f.SetConnection(&dbf);
    EXPECT_EQ(f.NewWriter()->ClassName(), "TDBFWriter");
    f.SetConnection(&ora);
    EXPECT_EQ(f.NewWriter()->ClassName(), "TOracleWriter");
    f.SetConnection(&other);
    EXPECT_EQ(f.NewWriter()->ClassName(), "TUniDBWriter");
    f.SetConnection(&ora);
    auto reader = f.NewReader();
    EXPECT_EQ(reader->ClassName(), "TUniDBReader");
    EXPECT_EQ(reader->Connection, &ora);
    other.ProviderName = "SQL Server";
    f.SetConnection(&other);
    EXPECT_THROW(f.NewWriter(), std::runtime_error);  // a kind this product does not register
}

TEST(ConvertObjectFactory, FetchSizeFromTheReadBufferSetting) {
    // In these cases, values above 65535 or below 1 give 50, while 1000 and 65535 pass through
    // unchanged.
    EXPECT_EQ(NormalizeFetchSize(70000), 50);
    EXPECT_EQ(NormalizeFetchSize(1000), 1000);
    EXPECT_EQ(NormalizeFetchSize(0), 50);
    EXPECT_EQ(NormalizeFetchSize(-3), 50);
    EXPECT_EQ(NormalizeFetchSize(65535), 65535);
    TUniConnection dbf;
    dbf.ProviderName = "DBF";
    TDBConvertObjectFactory f;
    f.SetConnection(&dbf);
    // ReadBuffer is a process-wide setting, so it is saved and put back; the reader's fetch rows
    // follow it.
    const int saved = TDBImportSettings::Instance().ReadBuffer;
    TDBImportSettings::Instance().ReadBuffer = 50;
    EXPECT_EQ(f.NewReader()->GetFetchRows(), 50);
    TDBImportSettings::Instance().ReadBuffer = 1000;
    EXPECT_EQ(f.NewReader()->GetFetchRows(), 1000);
    TDBImportSettings::Instance().ReadBuffer = saved;
}

TEST(DBObjectFactory, BuildsTheSideFromTheKind) {
    // The side keeps the kind as given ("dbf"), while its connection gets the provider name "DBF"
    // and no login prompt.
    TDBObjectFactory side("dbf");
    EXPECT_EQ(side.GetDBKind(), "dbf");
    ASSERT_NE(side.GetConnection(), nullptr);
    EXPECT_EQ(side.GetConnection()->ProviderName, "DBF");
    EXPECT_FALSE(side.GetConnection()->LoginPrompt);
    EXPECT_EQ(side.GetDictionary()->ClassName(), "TDBFDBDictionary");
    EXPECT_EQ(side.GetLogon()->LogonOption->ClassName(), "TDBFDBLogonOption");
    EXPECT_EQ(TDBObjectFactory::NewTableCreator("Oracle")->ClassName(), "TOracleTableCreator");
    EXPECT_EQ(TDBObjectFactory::NewLogonForm("oracle")->ClassName(), "TOracleLogonForm");
}

TEST(DBObjectFactory, SideLogsOnAndReadsItsCatalogue) {
    bmtest::TempDir dir;
    TDBObjectFactory side("DBF");
    EXPECT_EQ(side.GetDictionary()->Connection, side.GetConnection());
    // An empty temporary folder logs on as a DBF database with no tables, and its connection name
    // is the folder path.
    ASSERT_TRUE(side.GetLogon()->LogonFromParams({"dbf_database=" + dir.path().string(), "dbf_format=dfdBaseIII"}));
    EXPECT_TRUE(side.GetDictionary()->GetTables("").empty());
    EXPECT_EQ(side.GetDictionary()->GetConnectionName(), dir.path().string());
    side.GetLogon()->Logoff();
    EXPECT_FALSE(side.GetLogon()->IsConnected());
}

TEST(ConvertObjectFactory, DateFormatParsersByKind) {
    EXPECT_EQ(TDBConvertObjectFactory::NewDateFormatParser("Oracle")->ClassName(), "TOracleDateFormatParser");
    EXPECT_EQ(TDBConvertObjectFactory::NewDateFormatParser("dbf")->ClassName(), "TDBFDateFormatParser");
}

TEST(ClassRegistry, DBHelpersOfBothKindsSpeakTheirDialect) {
    // InitProductClasses is called again on top of the environment's call.
    InitProductClasses();
    auto oracle = TDBObjectFactory::NewDBHelper("Oracle");
    EXPECT_EQ(oracle->ClassName(), "TOracleDBHelper");
    // Oracle qualifies the schema and table as two quoted names. The DBF helper quotes names the
    // same way and calls its long-text type Memo.
    EXPECT_EQ(oracle->QualifyName("APP", "SALES"), "\"APP\".\"SALES\"");
    auto dbf = TDBObjectFactory::NewDBHelper("dbf");
    EXPECT_EQ(dbf->ClassName(), "TDBFDBHelper");
    EXPECT_EQ(dbf->QuoteName("NAME"), "\"NAME\"");
    EXPECT_EQ(dbf->ClobTypeName(), "Memo");
}
