// One side's bundle of per-kind database objects (logon with its connection,
// catalogue reader, SQL executor) and the class-level constructors that find
// the kind's classes in the class registry. Destruction frees the SQL
// executor, then the dictionary, then the logon.
#pragma once

#include "core/UObject.h"

#include <memory>
#include <string>

class TUniConnection;
class TDBLogon;
class TDBDictionary;
class TUniSqlExecutor;
class TDBHelper;
class TDBLogonOption;
class TTableCreator;

class TDBObjectFactory : public TObject {
public:
    BM_CLASS_NAME(TDBObjectFactory)
    explicit TDBObjectFactory(const std::string& kind);
    ~TDBObjectFactory() override;

    virtual std::string GetDBKind() const { return KindName; }
    virtual TDBDictionary* GetDictionary() const { return Dictionary.get(); }
    virtual TDBLogon* GetLogon() const { return Logon.get(); }
    virtual TUniSqlExecutor* GetSqlExecutor() const { return SqlExecutor.get(); }
    TUniConnection* GetConnection() const;

    static std::unique_ptr<TUniConnection> NewConnection(const std::string& kind);
    static std::unique_ptr<TDBHelper> NewDBHelper(const std::string& kind);
    // The kind's logon dialog; the window layer above defines its classes, so
    // it is handed on as the object the logon keeps.
    static std::unique_ptr<TObject> NewLogonForm(const std::string& kind);
    static std::unique_ptr<TDBLogonOption> NewLogonOption(const std::string& kind);
    static std::unique_ptr<TTableCreator> NewTableCreator(const std::string& kind);
    static std::unique_ptr<TDBLogon> NewLogon(const std::string& kind);
    static std::unique_ptr<TDBDictionary> NewDBDictionary(TUniConnection* connection);
    static std::unique_ptr<TUniSqlExecutor> NewSqlExecutor(TUniConnection* connection);

    const std::string KindName;

private:
    std::unique_ptr<TDBLogon> Logon;
    std::unique_ptr<TDBDictionary> Dictionary;
    std::unique_ptr<TUniSqlExecutor> SqlExecutor;
};
