/*
 * Keeps the destination schema and batch load type of an N-item destination, caches the table
 * names the connected destination reports for that schema, and turns each source/destination pair
 * into settings on the current destination item. The cache is filled at construction and again
 * after a load. IsNewTable and ExistingTableName answer only from that cache, so a caller that
 * needs fresh answers calls RefreshTables first.
 */
#include "session/UDestSetContainOptions.h"

#include "db/UDBObjectFactory.h"
#include "db/UDBDictionary.h"

#include <algorithm>
#include <strings.h>

TSchemaContainOptions::TSchemaContainOptions()
    : SchemaOptions(std::make_unique<TDestSchemaOptions>()), BatchOptions(std::make_unique<TDestBatchDBOptions>()) {
    RefreshTables();
}

TSchemaContainOptions::~TSchemaContainOptions() = default;

void TSchemaContainOptions::RefreshTables() {
    ExistingTables.clear();
    // With no connected destination the cache stays empty, and IsNewTable then answers true for
    // every name.
    if (TDBObjectFactory* db = ConnectedDestDB())
        ExistingTables = db->GetDictionary()->GetTables(SchemaOptions->Schema);
}

void TSchemaContainOptions::ApplyItem(TDestOptions& destOptions, const TReferableItems& items) {
    const std::string name = SanitizeName(items.DestName);
    // Every item goes into the container's schema with the batch load type; the fields are cleared
    // before AfterLoad so none of the previous item's fields carry over to the new table.
    destOptions.ApplyTarget(SchemaOptions->Schema, name, BatchOptions->LoadType);
    destOptions.ClearFields();
    destOptions.AfterLoad();
}

bool TSchemaContainOptions::IsNewTable(const std::string& name) const {
    // Letter case is ignored: with "Orders" cached, "ORDERS" is not new.
    return std::none_of(ExistingTables.begin(), ExistingTables.end(),
                        [&](const std::string& t) { return strcasecmp(t.c_str(), name.c_str()) == 0; });
}

std::string TSchemaContainOptions::ExistingTableName(const std::string& name) const {
    // An exact match wins, so with both "orders" and "Orders" cached, "Orders" returns itself
    // rather than the first case-insensitive hit.
    if (std::find(ExistingTables.begin(), ExistingTables.end(), name) != ExistingTables.end()) return name;
    for (const std::string& t : ExistingTables)
        if (strcasecmp(t.c_str(), name.c_str()) == 0) return t;
    return "";
}

std::string TSchemaContainOptions::SchemaOrDatabase() const {
    if (!SchemaOptions->Schema.empty()) return SchemaOptions->Schema;
    TDBObjectFactory* db = ConnectedDestDB();
    // Without a schema, the connected database's name stands in; with no connection the result is
    // empty.
    return db ? db->GetDictionary()->GetDatabase() : std::string();
}

std::string TSchemaContainOptions::SanitizeName(const std::string& name) const {
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '_');
    std::replace(s.begin(), s.end(), '/', '_');
    return s;
}

void TSchemaContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SchemaOptions->SaveToFile(fileName, section);
    BatchOptions->SaveToFile(fileName, section);
}

void TSchemaContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SchemaOptions->LoadFromFile(fileName, section);
    BatchOptions->LoadFromFile(fileName, section);
}

bool TSchemaContainOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TSchemaContainOptions*>(&other);
    return o && SchemaOptions->Equals(*o->SchemaOptions) && BatchOptions->Equals(*o->BatchOptions);
}
