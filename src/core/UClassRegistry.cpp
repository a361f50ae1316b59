/*
 * Keeps a map of constructors keyed by the lower-cased "Unit.Class" name, with the original
 * spelling stored beside each one. It also derives qualified class names from database kind texts.
 * CreateComponent and CreateObject find a constructor case-insensitively and call it. The kind
 * helpers turn a free-form kind text into a framework kind name.
 */
#include "core/UClassRegistry.h"

#include "platform/UText.h"

#include "core/ULogger.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// Keyed by the lower-cased qualified name: lookups ignore case, as class
// names of the platform do.
std::map<std::string, std::pair<std::string, TObjectConstructor>>& Registry() {
    static std::map<std::string, std::pair<std::string, TObjectConstructor>> registry;
    return registry;
}

}  // namespace

void RegisterClassType(const std::string& unitName, const std::string& className, TObjectConstructor ctor) {
    // Registering a name already present, in any letter case, replaces the earlier constructor and
    // spelling.
    Registry()[LowerText(unitName + "." + className)] = {unitName + "." + className, std::move(ctor)};
}

bool IsClassRegistered(const std::string& qualifiedName) { return Registry().count(LowerText(qualifiedName)) > 0; }

std::vector<std::string> RegisteredClassNames() {
    std::vector<std::string> names;
    // Names keep their registered spelling but come out in the order of their lower-cased keys.
    for (const auto& [key, entry] : Registry()) names.push_back(entry.first);
    return names;
}

std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName, TObject* owner) {
    auto it = Registry().find(LowerText(qualifiedName));
    if (it == Registry().end()) {
        // The error is logged before it is thrown, so it reaches the log even if a caller swallows
        // the exception.
        std::string msg = "Can not find class type: " + qualifiedName;
        TLog::Global().Error(msg);
        throw std::runtime_error(msg);
    }
    return it->second.second(owner);
}

std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName) {
    return CreateComponent(qualifiedName, nullptr);
}

std::string NormalizeDBKind(const std::string& kind) {
    const std::string lower = LowerText(kind);
    static const std::pair<const char*, const char*> rules[] = {
        {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
    // Rules are tried in table order, and the first substring found wins. For example, "PostgreSQL
    // 15" lowers to "postgresql 15", contains "postgres", and gives "Postgres".
    for (const auto& [needle, name] : rules)
        if (lower.find(needle) != std::string::npos) return name;
    // An unmatched kind is returned in its original case, not lower-cased.
    return kind;
}

std::string ProviderNameOfKind(const std::string& kind) {
    const std::string k = NormalizeDBKind(kind);
    if (k == "MsSql") return "SQL Server";
    if (k == "Mysql") return "MySQL";
    if (k == "Postgres") return "PostgreSQL";
    if (k == "Sqlite") return "SQLite";
    // DBF and unrecognised kinds come back as their normalised name.
    return k;
}

std::string QualifiedClassName(const std::string& kind, const std::string& role) {
    const std::string k = NormalizeDBKind(kind);
    // For example, kind "dbf" with role "Reader" gives "UDBFReader.TDBFReader".
    return "U" + k + role + ".T" + k + role;
}

void RaiseCastError(const std::string& declaredType, const std::string& baseName, const std::string& realType) {
    throw std::runtime_error("Cast Error: " + declaredType + " to " + baseName + ", Real type: " + realType);
}
