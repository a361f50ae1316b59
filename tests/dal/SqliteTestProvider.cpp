/*
 * Connection runs the provider interface over a private in-memory SQLite database that Open
 * creates and that Close or the destructor closes. Statements share its handle, and transactions
 * are plain begin, commit and rollback commands. Metadata is a single-row cursor that echoes the
 * requested kind. RegisterSqliteTestProvider makes the connection available under "SqliteTest".
 */
#include "SqliteTestProvider.h"

#include "support/SqliteTestStatement.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

class Connection : public TDAConnectionImpl {
public:
    ~Connection() override { Close(); }
    void Open(const TDAConnectSettings& s) override {
        // FailOpen=1 makes Open throw before any database exists, which leaves FDb null.
        if (s.Option("FailOpen", "") == "1") throw std::runtime_error("cannot open");
        sqlite3_open(":memory:", &FDb);
    }
    void Close() override {
        // Clearing FDb lets the destructor call Close again without closing the handle twice.
        if (FDb) sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    std::string ServerVersion() const override { return sqlite3_libversion(); }
    void StartTransaction() override { Exec("begin"); }
    void Commit() override { Exec("commit"); }
    void Rollback() override { Exec("rollback"); }
    std::unique_ptr<TDAStatement> CreateStatement() override {
        return std::make_unique<bmtest::SqliteTestStatement>(FDb, bmtest::TSqliteCursorStyle{false, true});
    }
    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                           const std::map<std::string, std::string>&) override {
        std::vector<std::vector<TDAValue>> rows;
        rows.push_back({TDAValue::Of(kind)});
        TDAFieldDef kindField;
        kindField.Name = "KIND";
        return std::make_unique<TDAMemoryCursor>(std::vector<TDAFieldDef>{kindField}, std::move(rows));
    }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw bmtest::SqliteError(FDb, sql);
    }
    sqlite3* FDb = nullptr;
};

}  // namespace

void RegisterSqliteTestProvider() {
    RegisterDAProvider("SqliteTest", [] { return std::make_unique<Connection>(); });
}
