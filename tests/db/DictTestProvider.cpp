#include "DictTestProvider.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

std::runtime_error Error(sqlite3* db, const std::string& what) {
    return std::runtime_error(what + "\r\n" + sqlite3_errmsg(db));
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

class Cursor : public TDACursor {
public:
    Cursor(sqlite3* db, sqlite3_stmt* st, bool hasRow, bool owns) : FDb(db), FSt(st), FHasRow(hasRow), FOwns(owns) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            TDAFieldDef d;
            d.Name = Upper(sqlite3_column_name(st, i));
            d.DataType = TFieldType::ftString;
            FDefs.push_back(d);
        }
    }
    ~Cursor() override {
        if (FOwns) sqlite3_finalize(FSt);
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
    bool FOwns;
    std::vector<TDAFieldDef> FDefs;
};

class Statement : public TDAStatement {
public:
    explicit Statement(sqlite3* db) : FDb(db) {}
    ~Statement() override { sqlite3_finalize(FSt); }
    void Prepare(const std::string& sql, const std::vector<std::string>&) override {
        DictTestLog().Statements.push_back(sql);
        if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &FSt, nullptr) != SQLITE_OK) throw Error(FDb, sql);
    }
    std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int, int64_t& rowsAffected) override {
        sqlite3_reset(FSt);
        for (const TDAParam& p : params) {
            DictTestLog().Binds.emplace_back(p.Name, p.Value.Data);
            const int idx = sqlite3_bind_parameter_index(FSt, (":" + p.Name).c_str());
            if (idx == 0) continue;
            if (p.Value.IsNull)
                sqlite3_bind_null(FSt, idx);
            else
                sqlite3_bind_text(FSt, idx, p.Value.Data.c_str(), static_cast<int>(p.Value.Data.size()),
                                  SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(FSt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw Error(FDb, sqlite3_sql(FSt));
        if (sqlite3_column_count(FSt) > 0) return std::make_unique<Cursor>(FDb, FSt, rc == SQLITE_ROW, false);
        rowsAffected = sqlite3_changes(FDb);
        return nullptr;
    }

private:
    sqlite3* FDb;
    sqlite3_stmt* FSt = nullptr;
};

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
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

class Connection : public TDAConnectionImpl {
public:
    ~Connection() override { Close(); }
    void Open(const TDAConnectSettings& s) override {
        if (!s.Option("FailOpen", "").empty()) throw std::runtime_error(s.Option("FailOpen", ""));
        sqlite3_open(":memory:", &FDb);
        sqlite3_create_function(FDb, "SYS_CONTEXT", 2, SQLITE_UTF8, FDb, SysContext, nullptr, nullptr);
        Exec("attach ':memory:' as sys");
        Exec(s.Option("Setup", "").c_str());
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
    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                           const std::map<std::string, std::string>& restrictions) override {
        DictTestLog().MetaData.emplace_back(kind, restrictions);
        const std::string table = "META_" + kind;
        std::vector<std::string> columns;
        {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(FDb, ("select * from " + table + " where 0").c_str(), -1, &st, nullptr) !=
                SQLITE_OK)
                throw Error(FDb, "Unsupported metadata kind");
            for (int i = 0; i < sqlite3_column_count(st); ++i) columns.push_back(Upper(sqlite3_column_name(st, i)));
            sqlite3_finalize(st);
        }
        std::string sql = "select * from " + table + " where 1=1";
        std::vector<std::string> values;
        for (const auto& [name, value] : restrictions) {
            if (value.empty() || std::find(columns.begin(), columns.end(), Upper(name)) == columns.end()) continue;
            values.push_back(value);
            sql += " and upper(" + Upper(name) + ")=upper(?" + std::to_string(values.size()) + ")";
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, (sql + " order by rowid").c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw Error(FDb, sql);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        return std::make_unique<Cursor>(FDb, st, rc == SQLITE_ROW, true);
    }

private:
    void Exec(const char* sql) {
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw Error(FDb, sql);
    }
    sqlite3* FDb = nullptr;
};

}  // namespace

TDictTestLog& DictTestLog() {
    static TDictTestLog log;
    return log;
}

void RegisterDictTestProvider() {
    if (!IsDAProviderRegistered("DictTest")) RegisterDAProvider("DictTest", [] { return std::make_unique<Connection>(); });
}
