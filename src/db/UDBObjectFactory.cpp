/*
 * Builds one side's logon, dictionary and SQL executor for a kind, with static constructors that
 * take each per-kind class from the class registry. The logon owns the connection, and the
 * dictionary and executor get only its raw pointer, which fixes the order of construction and
 * destruction.
 */
#include "db/UDBObjectFactory.h"

#include "core/UClassRegistry.h"
#include "dal/UUniConnection.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UTableCreator.h"
#include "db/UUniSqlExecutor.h"
#include "db/UDBHelper.h"

TDBObjectFactory::TDBObjectFactory(const std::string& kind) : KindName(kind) {
    // The logon comes first because the dictionary and executor are built on its connection.
    Logon = NewLogon(kind);
    Dictionary = NewDBDictionary(Logon->GetConnection());
    SqlExecutor = NewSqlExecutor(Logon->GetConnection());
}

TDBObjectFactory::~TDBObjectFactory() {
    // The executor and dictionary hold the logon's connection pointer, so they go before the logon
    // that owns it.
    SqlExecutor.reset();
    Dictionary.reset();
    Logon.reset();
}

TUniConnection* TDBObjectFactory::GetConnection() const { return Logon ? Logon->GetConnection() : nullptr; }

std::unique_ptr<TUniConnection> TDBObjectFactory::NewConnection(const std::string& kind) {
    auto connection = std::make_unique<TUniConnection>();
    // Turns off the connection's own login prompt; the provider name comes from the kind.
    connection->LoginPrompt = false;
    connection->ProviderName = ProviderNameOfKind(kind);
    return connection;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const std::string& kind) {
    return CreateKindObject<TDBHelper>(kind, "DBHelper", "TDBHelper");
}

std::unique_ptr<TObject> TDBObjectFactory::NewLogonForm(const std::string& kind) {
    return CreateComponent(QualifiedClassName(kind, "LogonForm"), nullptr);
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewLogonOption(const std::string& kind) {
    return CreateKindObject<TDBLogonOption>(kind, "DBLogonOption", "TDBLogonOption");
}

std::unique_ptr<TTableCreator> TDBObjectFactory::NewTableCreator(const std::string& kind) {
    return CreateKindObject<TTableCreator>(kind, "TableCreator", "TTableCreator");
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewLogon(const std::string& kind) {
    auto connection = NewConnection(kind);
    auto form = NewLogonForm(kind);
    auto option = NewLogonOption(kind);
    return std::make_unique<TDBLogon>(kind, std::move(connection), std::move(form), std::move(option));
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDBDictionary(TUniConnection* connection) {
    // The dictionary class is chosen by the connection's provider name, or by "" when no
    // connection is given.
    auto dictionary =
        CreateKindObject<TDBDictionary>(connection ? connection->ProviderName : "", "DBDictionary", "TDBDictionary");
    dictionary->BindConnection(connection);
    return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::NewSqlExecutor(TUniConnection* connection) {
    return std::make_unique<TUniSqlExecutor>(connection);
}
