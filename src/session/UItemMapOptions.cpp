/*
 * Drives the item mapping of multi-item sessions. In N-to-1, every source item goes to one
 * destination marked as sharing its writer, with the first and last items flagged. In N-to-N, one
 * list of checked source/destination pairs is shared by the source-column and destination-column
 * options. ConfigItem maps a checked item to its source, creates the destination table when it
 * does not yet exist, selects it on the destination set and applies the stored or freshly
 * generated field map. AfterConvertItem then runs the statements deferred until the data is
 * written.
 */
#include "session/UItemMapOptions.h"

#include "core/UClassRegistry.h"
#include "db/UDBObjectFactory.h"
#include "core/ULogger.h"
#include "db/UCreateDestTableCommand.h"
#include "db/UDBLogon.h"
#include "db/UFieldKindTypeMap.h"
#include "db/UUniSqlExecutor.h"
#include "db/UParseText.h"
#include "platform/UDelimitedText.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/UDestOptions.h"
#include "session/UDestSetContainOptions.h"
#include "session/UFieldsMapStringTranslator.h"
#include "session/USourceOptions.h"
#include "session/USourceSetChoiceOptions.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

namespace {

// Destination name that asks for a new table; it is compared ignoring letter case.
const char* const ToBeCreated = "To Be Created";

template <class T>
std::unique_ptr<T> Typed(std::unique_ptr<TDataConvertModel> model, const char* base) {
    auto* typed = dynamic_cast<T*>(model.get());
    if (!typed) RaiseCastError("TDataConvertModel", base, model->ClassName());
    model.release();
    return std::unique_ptr<T>(typed);
}

}  // namespace

// ---- TNTo1ItemMapOptions

void TNTo1ItemMapOptions::ConfigItem(int index) {
    SourceSet->SelectItem(index);
    TDestOptions* dest = DestSet->DestOptions.get();
    dest->SharedWriter = true;
    dest->IsFirstItem = index == 0;
    // With 3 items, index 0 is first and index 2 is last; a single item is both.
    dest->IsLastItem = index + 1 == ItemCount();
}

// ---- TTableItemMapSourceColumnOptions

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    std::vector<std::string> names = ReadList(fileName, section, "SelectedItems");
    // Older key names are tried in turn while the newer one gives nothing; every name read becomes
    // a checked item with no destination name.
    if (names.empty()) names = ReadList(fileName, section, "SelectedTables");
    if (names.empty()) names = ReadList(fileName, section, "Tables");
    Items->clear();
    for (const std::string& n : names) Items->push_back({true, n, ""});
}

// ---- TTableItemMapDestColumnOptions

TTableItemMapDestColumnOptions::TTableItemMapDestColumnOptions() = default;
TTableItemMapDestColumnOptions::~TTableItemMapDestColumnOptions() = default;

std::string TTableItemMapDestColumnOptions::TableMapsText() const {
    std::string text;
    for (size_t i = 0; i < Items->size(); ++i) {
        const TItemMapItem& item = (*Items)[i];
        // For example, a checked pair Orders→Orders2 and an unchecked pair Items→Items give
        // "-1;Orders;Orders2|0;Items;Items".
        text += (i ? "|" : "") + std::string(item.Checked ? "-1" : "0") + ";" + item.SourceName + ";" + item.DestName;
    }
    return text;
}

std::string TTableItemMapDestColumnOptions::FieldsMapsText() const {
    std::vector<std::string> entries;
    // Each entry is "table=field map text" for one source table.
    for (const auto& [table, text] : FieldsMaps.Items()) entries.push_back(table + "=" + text);
    return JoinDelimited(entries);
}

void TTableItemMapDestColumnOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "TableMaps", TableMapsText());
    WriteString(fileName, section, "FieldsMaps", FieldsMapsText());
}

void TTableItemMapDestColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    const std::string maps = ReadString(fileName, section, "TableMaps", "");
    // A session saved without any pair reads back without pairs.
    if (!parsetext::Trim(maps).empty()) {
        std::vector<std::pair<std::string, std::string>> pairs;
        try {
            pairs = sessionkeys::ReadTableMaps(maps);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + " (key \"TableMaps\")");
        }
        Items->clear();
        // Every pair loaded becomes a checked item.
        for (const auto& [source, dest] : pairs) Items->push_back({true, source, dest});
    } else {
        Items->clear();
    }
    FieldsMaps.Clear();
    std::string fields = ReadString(fileName, section, "FieldsMaps", "");
    // Text without any ";" is read with "#" as the separator inside field maps.
    if (fields.find(';') == std::string::npos) std::replace(fields.begin(), fields.end(), '#', ';');
    // Quotes are removed before the text is split on commas.
    fields.erase(std::remove(fields.begin(), fields.end(), '"'), fields.end());
    if (fields.empty()) return;
    for (const std::string& entry : sessionkeys::Split(fields, ',')) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) {
            // Blank pieces, such as one after a trailing comma, are skipped; any other piece
            // without "=" is an error.
            if (parsetext::Trim(entry).empty()) continue;
            throw std::runtime_error("TTableItemMapDestColumnOptions.LoadFromFile, FieldsMaps: entry \"" + entry +
                                     "\" has no table name");
        }
        // Everything after the first "=" is kept as the map text.
        FieldsMaps.Add(entry.substr(0, eq), entry.substr(eq + 1));
    }
}

bool TTableItemMapDestColumnOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TTableItemMapDestColumnOptions*>(&other);
    // Only the field maps are compared here; TNToNItemMapOptions::Equals compares the shared pair
    // list itself.
    return o && FieldsMaps.Items() == o->FieldsMaps.Items();
}

std::string TTableItemMapDestColumnOptions::DestNameAt(int index) const {
    if (index < 0 || index >= static_cast<int>(Items->size())) return std::string();
    const TItemMapItem& item = (*Items)[index];
    // A "To Be Created" destination shows the name recorded when its table was created; until then
    // the placeholder itself is returned.
    if (strcasecmp(item.DestName.c_str(), ToBeCreated) == 0 && CreatedTables.Has(item.SourceName))
        return CreatedTables.Value(item.SourceName);
    return item.DestName;
}

std::string TTableItemMapDestColumnOptions::PrepareDestTable(const std::string& destName) {
    // Both flags are reset first so a table created for an earlier item does not carry over.
    TableJustCreated = false;
    IndexesPending = false;
    auto* set = dynamic_cast<TNItemDestSetOptions*>(DestSet);
    auto* contain = set ? dynamic_cast<TSchemaContainOptions*>(set->ContainOptions.get()) : nullptr;
    // Without a schema container nothing is checked or created, and the name passes through
    // unchanged.
    if (!contain) return destName;
    // Refreshing first makes a table created by an earlier item count as existing.
    contain->RefreshTables();
    if (!contain->IsNewTable(destName)) return destName;
    TableJustCreated = true;
    const TTableCreateRequest request{SourceSet->SourceOptions.get(), contain->SchemaOptions->Schema, destName};
    // A CreateTable hook, when set, replaces the built-in creation; the name it returns becomes
    // the item's destination name.
    return CreateTable ? CreateTable(request) : CreateDestTable(request);
}

std::string TTableItemMapDestColumnOptions::CreateDestTable(const TTableCreateRequest& request) {
    IndexesPending = false;
    TDBObjectFactory* dest = ConnectedDestDB();
    if (!dest)
        throw std::runtime_error("TTableItemMapDestColumnOptions.CreateDestTable, cannot create table " +
                                 request.DestName + ": the destination database is not logged on");
    TDBObjectFactory* source = ConnectedSourceDB();
    CreateCommand = std::make_unique<TCreateDestTableCommand>(dest->GetDBKind(), dest->GetSqlExecutor(),
                                                              source ? source->GetDictionary() : nullptr);
    // A table source copies the source table's definition and leaves its indexes pending until
    // after the data load; any other source builds a field list from its structure.
    if (auto* table = dynamic_cast<TTableSourceOptions*>(request.Source)) {
        if (!source)
            throw std::runtime_error("TTableItemMapDestColumnOptions.CreateDestTable, cannot create table " +
                                     request.DestName + ": the source database is not logged on");
        const std::string name = CreateCommand->CreateFromSourceTable(source->GetDBKind(), table->SchemaOptions->Schema,
                                                                      table->TableOptions->Table, dest->GetDBKind(),
                                                                      request.DestSchema, request.DestName);
        IndexesPending = true;
        return name;
    }
    if (!request.Source)
        throw std::runtime_error("TTableItemMapDestColumnOptions.CreateDestTable, cannot create table " +
                                 request.DestName + ": no source item");
    TFieldKindTypeMap types;
    types.SetDestKind(dest->GetDBKind());
    std::vector<std::string> fields;
    for (const std::string& entry : request.Source->TableStruct->GetFieldTypeNames()) {
        const size_t eq = entry.find('=');
        // Each "name=type" entry keeps its name, and its type is mapped to the destination
        // database kind.
        fields.push_back(entry.substr(0, eq) + "=" + types.MapFieldType(entry.substr(eq + 1)));
    }
    TLog::Global().Debug("Source DB Type: Query");
    TLog::Global().Debug(JoinDelimited(fields));
    TLog::Global().Debug("Dest DB Type: " + dest->GetDBKind());
    return CreateCommand->CreateFromFieldList(request.DestSchema, request.DestName, fields);
}

void TTableItemMapDestColumnOptions::ApplyFieldMap(const std::string& sourceName) {
    TSourceOptions& source = *SourceSet->SourceOptions;
    TDestOptions& dest = *DestSet->DestOptions;
    // A new table takes every source column, paired by position with its reset fields, and that
    // pairing is stored as the table's field map so later runs reuse it; an existing table reads
    // its stored map instead.
    if (TableJustCreated) {
        source.SelectAllColumns();
        dest.ResetFieldsAutoDetect();
        FieldsMaps.SetValue(sourceName, TFieldsMapStringTranslator::FieldMapToText(source, dest));
    } else {
        TFieldsMapStringTranslator::TextToFieldMap(source, dest, FieldsMaps.Value(sourceName));
    }
}

void TTableItemMapDestColumnOptions::RunDeferredStatements() {
    // A RunDeferred hook replaces the built-in step entirely, including the pending-index check.
    if (RunDeferred) {
        RunDeferred();
        return;
    }
    if (!IndexesPending || !CreateCommand) return;
    // The flag is cleared before running so a later call does not build the same indexes again.
    IndexesPending = false;
    CreateCommand->CreateIndexes();
}

// ---- TNToNItemMapOptions

TNToNItemMapOptions::TNToNItemMapOptions()
    : SourceColumnOptions(std::make_unique<TTableItemMapSourceColumnOptions>()),
      DestColumnOptions(std::make_unique<TTableItemMapDestColumnOptions>()) {
    // Both column options point at the one Items list owned here, so loading either of them edits
    // the same pairs.
    SourceColumnOptions->Items = &Items;
    DestColumnOptions->Items = &Items;
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::Init(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& convertType) {
    // The factory's products replace the constructor's, so Items, the source set and the
    // destination set are wired to them again below.
    SourceColumnOptions = Typed<TTableItemMapSourceColumnOptions>(factory.NewItemMapSourceColumnOptions("TableSet"),
                                                                  "TTableItemMapSourceColumnOptions");
    DestColumnOptions = Typed<TTableItemMapDestColumnOptions>(factory.NewItemMapDestColumnOptions("TableSet"),
                                                              "TTableItemMapDestColumnOptions");
    SourceColumnOptions->Items = &Items;
    DestColumnOptions->Items = &Items;
    SetSourceSet(SourceSet);
    SetDestSet(DestSet);
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
    SourceSet = sourceSet;
    SourceColumnOptions->SourceSet = sourceSet;
    DestColumnOptions->SourceSet = sourceSet;
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* destSet) {
    DestSet = destSet;
    DestColumnOptions->DestSet = destSet;
}

int TNToNItemMapOptions::ItemCount() const {
    // Only checked pairs count, so the item index range covers checked pairs alone.
    return static_cast<int>(std::count_if(Items.begin(), Items.end(), [](const TItemMapItem& i) { return i.Checked; }));
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
    int seen = -1;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Checked && ++seen == index) return static_cast<int>(i);
    throw std::runtime_error("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

void TNToNItemMapOptions::ConfigItem(int index) {
    const TItemMapItem& item = Items[GetOriginIndex(index)];
    const std::string sourceName = item.SourceName;
    std::string destName = item.DestName;
    auto* nset = dynamic_cast<TNItemSourceSetOptions*>(SourceSet);
    // A source set that is not an N-item set is always selected at position 0.
    SourceSet->SelectItem(nset ? nset->ChoiceOptions->IndexOfItem(sourceName) : 0);
    // The placeholder becomes the source name, which is then looked up or created as the table.
    if (strcasecmp(destName.c_str(), ToBeCreated) == 0) destName = sourceName;
    try {
        destName = DestColumnOptions->PrepareDestTable(destName);
    } catch (const std::exception& e) {
        // Without its table the item cannot run: it fails with the statement
        // and the server's message, and the next item goes on.
        DestColumnOptions->TableJustCreated = false;
        TLog::Global().Error(e.what());
        throw std::runtime_error("Table " + destName + " could not be created: " + e.what());
    }
    // Only created tables are recorded, keyed by source name, so DestNameAt can show the real name
    // in place of the placeholder.
    if (DestColumnOptions->TableJustCreated) DestColumnOptions->CreatedTables.SetValue(sourceName, destName);
    DestSet->SelectItem({sourceName, destName});
    // The field map comes after SelectItem, because selecting the item clears the destination's
    // fields.
    DestColumnOptions->ApplyFieldMap(sourceName);
}

// Runs after each converted item, so the indexes of a table copied from a source table are built
// after its rows are loaded.
void TNToNItemMapOptions::AfterConvertItem(int) { DestColumnOptions->RunDeferredStatements(); }

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SourceColumnOptions->SaveToFile(fileName, section);
    DestColumnOptions->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SourceColumnOptions->LoadFromFile(fileName, section);
    DestColumnOptions->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
    // The pair lists are compared as a whole, so check marks and names both count.
    return o && Items == o->Items && DestColumnOptions->Equals(*o->DestColumnOptions);
}
