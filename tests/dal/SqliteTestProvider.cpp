#include "SqliteTestProvider.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

std::runtime_error Error(sqlite3* db, const std::string& what) {
    return std::runtime_error(what + "\r\n" + sqlite3_errmsg(db));
}

class Cursor : public TDACursor {
public:
    Cursor(sqlite3* db, sqlite3_stmt* st, bool hasRow) : FDb(db), FSt(st), FHasRow(hasRow) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            TDAFieldDef d;
            d.Name = sqlite3_column_name(st, i);
            const char* decl = sqlite3_column_decltype(st, i);
            d.NativeType = decl ? decl : "";
            d.DataType = d.NativeType == "INTEGER" ? TFieldType::ftInteger : TFieldType::ftString;
            FDefs.push_back(d);
        }
    }
    const std::vector<TDAFieldDef>& Fields() const override { return FDefs; }
    bool Fetch(std::vector<TDAValue>& row) override {
        if (!FHasRow) return false;
        row.clear();
        for (int i = 0; i < sqlite3_column_count(FSt); ++i) {
            if (sqlite3_column_type(FSt, i) == SQLITE_NULL)
                row.push_back(TDAValue::Null());
            else
                row.push_back(TDAValue::Of(reinterpret_cast<const char*>(sqlite3_column_text(FSt, i))));
        }
        const int rc = sqlite3_step(FSt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw Error(FDb, "step");
        FHasRow = rc == SQLITE_ROW;
        return true;
    }

private:
    sqlite3* FDb;
    sqlite3_stmt* FSt;
    bool FHasRow;
    std::vector<TDAFieldDef> FDefs;
};

class Statement : public TDAStatement {
public:
    explicit Statement(sqlite3* db) : FDb(db) {}
    ~Statement() override { sqlite3_finalize(FSt); }
    void Prepare(const std::string& sql, const std::vector<std::string>&) override {
        if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &FSt, nullptr) != SQLITE_OK) throw Error(FDb, sql);
    }
    std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int, int64_t& rowsAffected) override {
        sqlite3_reset(FSt);
        for (const TDAParam& p : params) {
            const int idx = sqlite3_bind_parameter_index(FSt, (":" + p.Name).c_str());
            if (idx == 0) continue;
            if (p.Value.IsNull)
                sqlite3_bind_null(FSt, idx);
            else
                sqlite3_bind_text(FSt, idx, p.Value.Data.c_str(), static_cast<int>(p.Value.Data.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(FSt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw Error(FDb, sqlite3_sql(FSt));
        if (sqlite3_column_count(FSt) > 0) return std::make_unique<Cursor>(FDb, FSt, rc == SQLITE_ROW);
        rowsAffected = sqlite3_changes(FDb);
        return nullptr;
    }

private:
    sqlite3* FDb;
    sqlite3_stmt* FSt = nullptr;
};

class Connection : public TDAConnectionImpl {
public:
    ~Connection() override { Close(); }
    void Open(const TDAConnectSettings& s) override {
        if (s.Option("FailOpen", "") == "1") throw std::runtime_error("cannot open");
        sqlite3_open(":memory:", &FDb);
    }
    void Close() override {
        if (FDb) sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
    std::string ServerVersion() const override { return sqlite3_libversion(); }
    void StartTransaction() override { Exec("begin"); }
    void Commit() override { Exec("commit"); }
    void Rollback() override { Exec("rollback"); }
    std::unique_ptr<TDAStatement> CreateStatement() override { return std::make_unique<Statement>(FDb); }
    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind, const std::map<std::string, std::string>&) override {
        std::vector<std::vector<TDAValue>> rows;
        rows.push_back({TDAValue::Of(kind)});
        return std::make_unique<TDAMemoryCursor>(std::vector<TDAFieldDef>{{"KIND"}}, std::move(rows));
    }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw Error(FDb, sql);
    }
    sqlite3* FDb = nullptr;
};

}  // namespace

void RegisterSqliteTestProvider() {
    RegisterDAProvider("SqliteTest", [] { return std::make_unique<Connection>(); });
}
