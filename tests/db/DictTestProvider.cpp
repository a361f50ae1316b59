/*
 * Implements the "DictTest" data-access provider. Each connection opens its own in-memory SQLite
 * database, registers SYS_CONTEXT on it, attaches a second in-memory database as sys and runs the
 * Setup script. Statements it creates are SQLite test statements whose prepare and bind hooks
 * append to the process-wide log from DictTestLog. GetMetaData records each request in that log
 * before answering it from the META_ table of that kind. Nothing here clears the log, so tests
 * clear it after opening to see only their own calls.
 */
#include "DictTestProvider.h"

#include "platform/UText.h"
#include "support/SqliteTestStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Body of SYS_CONTEXT(ns, name). It looks the pair up in USERENV_CONTEXT on the connection passed
// as user data and returns the first matching VALUE, or NULL when no row matches. If that table
// does not exist, the prepare fails and the call reports an SQL error instead of NULL.
void SysContext(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = static_cast<sqlite3*>(sqlite3_user_data(ctx));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select VALUE from USERENV_CONTEXT where NAMESPACE=?1 and PARAMETER=?2", -1, &st,
                           nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, "ORA-02003: invalid USERENV parameter", -1);
        return;
    }
    sqlite3_bind_value(st, 1, argv[0]);
    sqlite3_bind_value(st, 2, argv[1]);
    // The result value is set before sqlite3_finalize releases the column value it was read from.
    if (sqlite3_step(st) == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

class Connection : public TDAConnectionImpl {
public:
    ~Connection() override { Close(); }
    void Open(const TDAConnectSettings& s) override {
        // A non-empty FailOpen option makes Open throw with that text before any database is
        // opened, so FDb stays null and Close has nothing to do.
        if (!s.Option("FailOpen", "").empty()) throw std::runtime_error(s.Option("FailOpen", ""));
        sqlite3_open(":memory:", &FDb);
        // The database handle is the function's user data, which SysContext reads back to run its
        // lookup on the same connection.
        sqlite3_create_function(FDb, "SYS_CONTEXT", 2, SQLITE_UTF8, FDb, SysContext, nullptr, nullptr);
        // Attaching under the name sys lets setup scripts create schema-qualified tables such as
        // sys.all_users.
        Exec("attach ':memory:' as sys");
        // Any error in the setup script throws out of Open through Exec, carrying the SQLite
        // error.
        Exec(s.Option("Setup", "").c_str());
    }
    void Close() override {
        // sqlite3_close_v2 defers the real close until statements still open on the handle are
        // finalized, so cursors that outlive the connection do not make closing fail.
        if (FDb) sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    std::string ServerVersion() const override { return sqlite3_libversion(); }
    void StartTransaction() override { Exec("begin"); }
    void Commit() override { Exec("commit"); }
    void Rollback() override { Exec("rollback"); }
    std::unique_ptr<TDAStatement> CreateStatement() override {
        auto st = std::make_unique<bmtest::SqliteTestStatement>(FDb, bmtest::TSqliteCursorStyle{true, false});
        // Hooks record every prepared SQL text and every bound name/value pair, in call order, for
        // the tests to compare.
        st->OnPrepare = [](const std::string& sql) { DictTestLog().Statements.push_back(sql); };
        st->OnBind = [](const TDAParam& p) { DictTestLog().Binds.emplace_back(p.Name, p.Value.Data); };
        return st;
    }
    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                           const std::map<std::string, std::string>& restrictions) override {
        // The request is logged before the table is checked, so an unsupported kind still appears
        // in the log.
        DictTestLog().MetaData.emplace_back(kind, restrictions);
        const std::string table = "META_" + kind;
        std::vector<std::string> columns;
        {
            sqlite3_stmt* st = nullptr;
            // The clause "where 0" compiles the query but returns no rows, which is enough to
            // learn the column names. A missing META_ table fails here and throws.
            if (sqlite3_prepare_v2(FDb, ("select * from " + table + " where 0").c_str(), -1, &st, nullptr) != SQLITE_OK)
                throw bmtest::SqliteError(FDb, "Unsupported metadata kind");
            for (int i = 0; i < sqlite3_column_count(st); ++i) columns.push_back(UpperText(sqlite3_column_name(st, i)));
            sqlite3_finalize(st);
        }
        std::string sql = "select * from " + table + " where 1=1";
        std::vector<std::string> values;
        for (const auto& [name, value] : restrictions) {
            // Restrictions with an empty value, or whose name matches no column once upper-cased,
            // are skipped. For example, {TABLE_SCHEMA: SCOTT, TABLE_TYPE: TABLE} on META_Tables
            // gives "where 1=1 and upper(TABLE_SCHEMA)=upper(?1) and upper(TABLE_TYPE)=upper(?2)",
            // since the map iterates in key order.
            if (value.empty() || std::find(columns.begin(), columns.end(), UpperText(name)) == columns.end()) continue;
            values.push_back(value);
            // The placeholder number is values.size() after the push, so ?N binds values[N-1]. A
            // column name enters the SQL text only after it matched a real column.
            sql += " and upper(" + UpperText(name) + ")=upper(?" + std::to_string(values.size()) + ")";
        }
        sqlite3_stmt* st = nullptr;
        // Ordering by rowid returns rows in the order the setup script inserted them.
        if (sqlite3_prepare_v2(FDb, (sql + " order by rowid").c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw bmtest::SqliteError(FDb, sql);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        // The first step happens here, and its outcome tells the cursor whether a current row
        // exists.
        const int rc = sqlite3_step(st);
        return std::make_unique<bmtest::SqliteTestCursor>(FDb, st, rc == SQLITE_ROW, true,
                                                          bmtest::TSqliteCursorStyle{true, false});
    }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw bmtest::SqliteError(FDb, sql);
    }
    sqlite3* FDb = nullptr;
};

}  // namespace

// A function-local static gives one log shared by every connection for the life of the process,
// created on first use.
TDictTestLog& DictTestLog() {
    static TDictTestLog log;
    return log;
}

// Registration is skipped when the name already exists, so every fixture can call this in its
// SetUp.
void RegisterDictTestProvider() {
    if (!IsDAProviderRegistered("DictTest"))
        RegisterDAProvider("DictTest", [] { return std::make_unique<Connection>(); });
}
