/*
 * Implements the schema-based item choice: SchemaOptions holds the schema and ItemsOptions the
 * ordered list of item names, and an item is handed to a source options object by setting that
 * object's schema and then its item name. Saving, loading and comparing go to the two parts in
 * schema-then-items order, with both using the same file section.
 */
#include "session/USourceSetChoiceOptions.h"

#include "db/UDBObjectFactory.h"
#include "db/UDBDictionary.h"

#include <stdexcept>

TSchemaChoiceOptions::TSchemaChoiceOptions()
    : SchemaOptions(std::make_unique<TSourceSchemaOptions>()), ItemsOptions(std::make_unique<TSourceItemsOptions>()) {}

TSchemaChoiceOptions::~TSchemaChoiceOptions() = default;

std::string TSchemaChoiceOptions::FirstItem() const {
    // An empty item list gives an empty name rather than raising.
    return ItemsOptions->Items.empty() ? std::string() : ItemsOptions->Items.front();
}

int TSchemaChoiceOptions::ItemCount() const { return static_cast<int>(ItemsOptions->Items.size()); }

void TSchemaChoiceOptions::ApplyItem(TSourceOptions& sourceOptions, int index) {
    // Valid indexes run from 0 to ItemCount() - 1, so the -1 that IndexOfItem returns for an
    // unknown name lands here.
    if (index < 0 || index >= ItemCount())
        throw std::runtime_error("TSchemaChoiceOptions.ApplyItem(" + std::to_string(index) + ")");
    sourceOptions.SetSchema(SchemaOptions->Schema);
    sourceOptions.SetItemName(ItemsOptions->Items[index]);
}

int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
    for (size_t i = 0; i < ItemsOptions->Items.size(); ++i)
        if (ItemsOptions->Items[i] == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TSchemaChoiceOptions::Items() const { return ItemsOptions->Items; }

std::string TSchemaChoiceOptions::SchemaOrDatabase() const {
    // With no schema set, the name of the connected source database is used instead; it is empty
    // when no source database is connected.
    if (!SchemaOptions->Schema.empty()) return SchemaOptions->Schema;
    TDBObjectFactory* db = ConnectedSourceDB();
    return db ? db->GetDictionary()->GetDatabase() : std::string();
}

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SchemaOptions->SaveToFile(fileName, section);
    ItemsOptions->SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SchemaOptions->LoadFromFile(fileName, section);
    ItemsOptions->LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
    // The dynamic_cast makes a comparison with any other class false, not an error.
    return o && SchemaOptions->Equals(*o->SchemaOptions) && ItemsOptions->Equals(*o->ItemsOptions);
}
