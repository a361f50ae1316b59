/*
 * Implements the destination options. The smaller INI-persisted parts are the schema, the table
 * with its load type, and the batch load type. A base class keeps the list of destination fields
 * with per-field date formats, null-if values and flags. The table destination combines these with
 * a table structure and two writers, saving and loading all parts in one section. PrepareConvert
 * checks the destination, runs AfterLoad to fill the structure from the database catalogue, and
 * then chooses the writer, so DataWriter points at the SQL-file writer or the database writer only
 * after that call.
 */
#include "session/UDestOptions.h"

#include "core/UClassRegistry.h"
#include "core/UDBGlobalStore.h"
#include "db/UDBObjectFactory.h"
#include "core/UMyIniFile.h"
#include "dal/UUniConnection.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "db/UParseText.h"
#include "db/UDBWriter.h"
#include "db/USqlWriter.h"
#include "db/UUniDBWriter.h"
#include "session/USourceOptions.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

namespace {

// strcasecmp compares the two names with letter case ignored.
bool ContainsNoCase(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; });
}

// The first table of the list named name ignoring letter case, or "".
std::string CatalogueSpelling(const std::vector<std::string>& tables, const std::string& name) {
    // When several entries differ only in case, the first in catalogue order wins.
    for (const std::string& t : tables)
        if (strcasecmp(t.c_str(), name.c_str()) == 0) return t;
    return "";
}

std::string JoinLines(const std::string& heading, const std::vector<std::string>& lines) {
    std::string text = heading;
    // Each line is preceded by CRLF; an empty list gives the heading alone.
    for (const std::string& l : lines) text += "\r\n" + l;
    return text;
}

}  // namespace

TDBObjectFactory* ConnectedDestDB() {
    TDBObjectFactory* db = GlobalDestDBObjects();
    // Returns null if the factory, its logon or its connection is missing, or the connection is
    // not connected.
    if (!db || !db->GetLogon() || !db->GetLogon()->GetConnection() || !db->GetLogon()->GetConnection()->Connected())
        return nullptr;
    return db;
}

// ---- TDestSchemaOptions

TDestSchemaOptions::TDestSchemaOptions() {
    // Without a connected destination the schema starts empty.
    if (TDBObjectFactory* db = ConnectedDestDB()) Schema = db->GetDictionary()->GetCurrentSchema();
}

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "DestSchema", Schema);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    Schema = ReadString(fileName, section, "DestSchema", "");
    // The older key "Schema" is read when "DestSchema" is missing or empty.
    if (Schema.empty()) Schema = ReadString(fileName, section, "Schema", "");
}

bool TDestSchemaOptions::Equals(const TDataConvertModel& other) const {
    // The reference cast throws std::bad_cast when other is of another class.
    return Schema == dynamic_cast<const TDestSchemaOptions&>(other).Schema;
}

// ---- TDestTableOptions

const std::vector<std::string>& TDestTableOptions::LoadTypes() {
    // The position in this list is what the file stores, so the order must not change: "Append" is
    // 0, "Replace" 1, "Update" 2 and "Upsert" 3.
    static const std::vector<std::string> types = {"Append", "Replace", "Update", "Upsert"};
    return types;
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "DestTable", Table);
    // An empty load type is saved as "Replace", and the member itself is set to it as well.
    if (LoadType.empty()) LoadType = "Replace";
    const auto& types = LoadTypes();
    const auto it = std::find(types.begin(), types.end(), LoadType);
    // A load type not in the list writes no LoadType key, leaving any earlier value in the file;
    // "Update" writes 2.
    if (it != types.end()) {
        WriteInteger(fileName, section, "LoadType", it - types.begin());
        // UpdateKey is written only for the two load types that use it.
        if (LoadType == "Update" || LoadType == "Upsert") WriteString(fileName, section, "UpdateKey", UpdateKey);
    }
    WriteString(fileName, section, "SaveToSqlFile", SaveToSqlFile);
    WriteString(fileName, section, "SqlToSqlEncoding", SqlToSqlEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    Table = ReadString(fileName, section, "DestTable", "");
    if (Table.empty()) Table = ReadString(fileName, section, "Table", "");
    const std::string text = parsetext::Trim(ReadString(fileName, section, "LoadType", ""));
    long long parsed = 0;
    // A non-integer such as "abc" throws, while a missing or empty value counts as 0, which is
    // "Append".
    if (!text.empty() && !ParseIniInteger(text, parsed))
        throw std::runtime_error("TDestTableOptions.LoadFromFile, LoadType: '" + text +
                                 "' is not a valid integer value");
    if (text.empty()) parsed = 0;
    // An integer outside 0 to 3, such as 7 or -1, leaves LoadType at its previous value.
    if (parsed >= 0 && parsed <= 3) LoadType = LoadTypes()[parsed];
    UpdateKey = ReadString(fileName, section, "UpdateKey", "");
    SaveToSqlFile = ReadString(fileName, section, "SaveToSqlFile", "");
    SqlToSqlEncoding = ReadString(fileName, section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = dynamic_cast<const TDestTableOptions&>(other);
    return Table == o.Table && LoadType == o.LoadType && UpdateKey == o.UpdateKey && SaveToSqlFile == o.SaveToSqlFile &&
           SqlToSqlEncoding == o.SqlToSqlEncoding;
}

// ---- TDestBatchDBOptions

void TDestBatchDBOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "LoadType", LoadType);
}

void TDestBatchDBOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    LoadType = ReadString(fileName, section, "LoadType", "");
    // Numeric values are mapped to names here, with "0" giving "Replace"; TDestTableOptions maps
    // index 0 to "Append".
    if (LoadType == "0") LoadType = "Replace";
    else if (LoadType == "1") LoadType = "Append";
}

bool TDestBatchDBOptions::Equals(const TDataConvertModel& other) const {
    return LoadType == dynamic_cast<const TDestBatchDBOptions&>(other).LoadType;
}

// ---- TDestOptions

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

void TDestOptions::PrepareConvert() {
    // The destination check runs first and can throw before the structure is rebuilt or a writer
    // is chosen.
    PrepareDestination();
    AfterLoad();
    ChooseWriter();
}

void TDestOptions::ClearFields() {
    FieldNames.clear();
    FieldFormats.Clear();
    NullIfValues.Clear();
    FlaggedFields.clear();
}

void TDestOptions::AddEntry(const TDestItemInfo& item, bool keepFormat) {
    FieldNames.push_back(item.Name);
    // When the format is kept, only non-empty formats are stored; otherwise a format, even an
    // empty one, is stored only for columns the matcher reports as dates.
    if (keepFormat) {
        if (!item.Format.empty()) FieldFormats.SetValue(item.Name, item.Format);
    } else if (!item.Name.empty() && DateFormatMatcher && DateFormatMatcher->IsDateColumn(item.Name)) {
        FieldFormats.SetValue(item.Name, item.Format);
    }
    if (!item.NullIf.empty()) NullIfValues.SetValue(item.Name, item.NullIf);
    // Flags are deduplicated ignoring letter case, so "ID" and "id" count as one flagged field.
    if (item.Flag && !ContainsNoCase(FlaggedFields, item.Name)) FlaggedFields.push_back(item.Name);
}

void TDestOptions::AddField(const TDestItemInfo& item) { AddEntry(item, false); }
void TDestOptions::AddFieldAsIs(const TDestItemInfo& item) { AddEntry(item, true); }

std::string TDestOptions::FieldName(int index) const {
    // An out-of-range index gives "", so FieldFormat and NullIfValue then look up the empty name.
    return index >= 0 && index < FieldCount() ? FieldNames[index] : std::string();
}
std::string TDestOptions::FieldFormat(int index) const { return FieldFormats.Value(FieldName(index)); }
std::string TDestOptions::NullIfValue(int index) const { return NullIfValues.Value(FieldName(index)); }
bool TDestOptions::IsFlagged(int index) const {
    return index >= 0 && index < FieldCount() && ContainsNoCase(FlaggedFields, FieldNames[index]);
}

bool TDestOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = dynamic_cast<const TDestOptions&>(other);
    // FlaggedFields takes no part in the comparison.
    return FieldNames == o.FieldNames && FieldFormats.Items() == o.FieldFormats.Items() &&
           NullIfValues.Items() == o.NullIfValues.Items();
}

// ---- TTableDestOptions

TTableDestOptions::TTableDestOptions()
    : SchemaOptions(std::make_unique<TDestSchemaOptions>()),
      TableOptions(std::make_unique<TDestTableOptions>()),
      TableStruct(std::make_unique<TDBTableStruct>()) {
    // The table options start with the same schema as the schema options.
    TableOptions->Schema = SchemaOptions->Schema;
    TableStruct->Bind(GlobalDestDBObjects());
    // Matcher owns the matcher, and the base class's DateFormatMatcher borrows it, so both live as
    // long as this object.
    Matcher = std::make_unique<TTableDateFormatMatcher>(TableStruct.get());
    DateFormatMatcher = Matcher.get();
    // Writers are created from whichever destination database is global at construction time.
    CreateWriters();
}

TTableDestOptions::~TTableDestOptions() { FreeWriters(); }

void TTableDestOptions::CreateWriters() {
    TDBObjectFactory* db = GlobalDestDBObjects();
    const std::string kind = db ? db->GetDBKind() : std::string();
    // A kind-specific writer is created when one is registered for the database kind; with no
    // database or no registration the generic TUniDBWriter is used.
    if (!kind.empty() && IsClassRegistered(QualifiedClassName(kind, "Writer")))
        DBWriter = CreateKindObject<TDBWriter>(kind, "Writer", "TDBWriter");
    else DBWriter = std::make_unique<TUniDBWriter>();
    // The connection is set only when a logon exists.
    if (db && db->GetLogon()) DBWriter->SetConnection(db->GetLogon()->GetConnection());
    DBWriter->SetTableStruct(TableStruct.get());
    SqlWriter = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeWriters() {
    // DataWriter borrows one of the two writers, so it is cleared before they are destroyed.
    DataWriter = nullptr;
    SqlWriter.reset();
    DBWriter.reset();
}

void TTableDestOptions::ChooseWriter() {
    // A non-empty SaveToSqlFile path sends the output to a SQL file instead of the database.
    WritesSqlFile = !TableOptions->SaveToSqlFile.empty();
    if (WritesSqlFile) {
        SqlWriter->SetFileName(TableOptions->SaveToSqlFile);
        SqlWriter->SetEncoding(TableOptions->SqlToSqlEncoding);
        SqlWriter->SetTableStruct(TableStruct.get());
        DataWriter = SqlWriter.get();
    } else {
        DBWriter->SetTableStruct(TableStruct.get());
        DataWriter = DBWriter.get();
    }
}

std::string TTableDestOptions::GetItemDescription() const {
    std::string dbName;
    if (TDBObjectFactory* db = ConnectedDestDB()) dbName = db->GetDictionary()->GetDatabase();
    const std::string schema = parsetext::Trim(SchemaOptions->Schema);
    // The schema prefix appears only when the trimmed schema is non-empty: "dbo" and " Orders "
    // give "DB: <name>, Table: dbo.Orders".
    return "DB: " + dbName + ", Table: " + (schema.empty() ? "" : SchemaOptions->Schema + ".") +
           parsetext::Trim(TableOptions->Table);
}

std::string TTableDestOptions::GetItemName() const { return parsetext::Trim(TableOptions->Table); }

void TTableDestOptions::ResetFieldsAutoDetect() {
    const std::vector<std::string> names = TableStruct->FieldNames;
    ClearFields();
    // AddField keeps the auto-detect marker as a format only for columns the matcher reports as
    // dates.
    for (const std::string& n : names) AddField({n, TTableStruct::AutoDetectValue, "", false});
}

void TTableDestOptions::ApplyTarget(const std::string& schema, const std::string& table, const std::string& loadType) {
    SchemaOptions->Schema = schema;
    TableOptions->Schema = schema;
    TableOptions->Table = table;
    TableOptions->LoadType = loadType;
}

void TTableDestOptions::PrepareDestination() {
    if (!ConnectedDestDB())
        throw std::runtime_error("TDestOptions.PrepareConvert, the destination database is not logged on");
}

void TTableDestOptions::AfterLoad() {
    // Clearing first means an empty table name, or a failed lookup below, leaves an empty
    // structure rather than a stale one.
    TableStruct->Clear();
    if (parsetext::Trim(TableOptions->Table).empty()) return;
    TableStruct->SchemaName = SchemaOptions->Schema;
    TableStruct->TableName = TableOptions->Table;
    TableStruct->LoadType = TableOptions->LoadType;
    TableStruct->UpdateKey = TableOptions->UpdateKey;
    // Without a logged-on destination the structure stays empty until the run.
    TDBObjectFactory* db = ConnectedDestDB();
    if (!db) return;
    // A table named in another letter case than the catalogue's is used
    // under the catalogue's spelling; a table that does not exist (yet)
    // leaves the structure without fields.
    TDBDictionary* dictionary = db->GetDictionary();
    // Empty field types mean the table is not found under this spelling.
    if (dictionary->GetDBFieldTypes(TableStruct->SchemaName, TableStruct->TableName).Empty()) {
        const std::string spelled =
            CatalogueSpelling(dictionary->GetTables(TableStruct->SchemaName), parsetext::Trim(TableStruct->TableName));
        if (spelled.empty() || dictionary->GetDBFieldTypes(TableStruct->SchemaName, spelled).Empty()) return;
        TableStruct->TableName = spelled;
    }
    TableStruct->FillStruct();
    // An empty field list keeps every catalogue field; otherwise the structure is cut down to the
    // listed fields and takes their formats and null values.
    if (!FieldNames.empty()) {
        TableStruct->RestrictTo(FieldNames);
        TableStruct->DateFormats = FieldFormats;
        TableStruct->NullValues = NullIfValues;
    }
}

std::string TTableDestOptions::FieldsText() const {
    std::string text;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        const std::string& n = FieldNames[i];
        // Entries take the form name;dbtype;format;nullif joined by "|", e.g.
        // "ID;int;;|D;date;yyyy-mm-dd;".
        text += (i ? "|" : "") + n + ";" + TableStruct->FieldDBTypes.Value(n) + ";" + FieldFormats.Value(n) + ";" +
                NullIfValues.Value(n);
    }
    return text;
}

void TTableDestOptions::ReadFieldsText(const std::string& value) {
    ClearFields();
    if (value.empty()) return;
    char sep = ';';
    // ";" is used whenever it appears; otherwise the earliest of ",", "#" and "*" is used, and ";"
    // is kept if none of them appears.
    if (value.find(';') == std::string::npos) {
        size_t best = std::string::npos;
        for (char c : {',', '#', '*'}) {
            const size_t p = value.find(c);
            if (p != std::string::npos && (best == std::string::npos || p < best)) {
                best = p;
                sep = c;
            }
        }
    }
    for (const std::string& entry : sessionkeys::Split(parsetext::Trim(value), '|')) {
        const std::vector<std::string> parts = sessionkeys::Split(parsetext::Trim(entry), sep);
        // The second part, the DB type written by FieldsText, is never read back. Three parts give
        // the null-if value with no format; more parts take format and null-if from the third and
        // fourth. Formats are kept as written, not filtered by the matcher.
        if (parts.size() < 3) throw std::runtime_error("TTableDestOptions.LoadFromFile, Parse Fields Error.");
        if (parts.size() == 3) AddFieldAsIs({parts[0], "", parts[2], false});
        else AddFieldAsIs({parts[0], parts[2], parts[3], false});
    }
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SchemaOptions->SaveToFile(fileName, section);
    TableOptions->SaveToFile(fileName, section);
    WriteString(fileName, section, "DestFields", FieldsText());
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SchemaOptions->LoadFromFile(fileName, section);
    TableOptions->LoadFromFile(fileName, section);
    // The table options always take the schema from the schema options after a load.
    TableOptions->Schema = SchemaOptions->Schema;
    std::string fields = ReadString(fileName, section, "DestFields", "");
    // The older key "Fields" is read when "DestFields" is missing or empty.
    if (fields.empty()) fields = ReadString(fileName, section, "Fields", "");
    ReadFieldsText(fields);
}

bool TTableDestOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TTableDestOptions*>(&other);
    // The pointer check comes first, so the reference casts inside the part comparisons cannot
    // throw for another class.
    return o && TDestOptions::Equals(other) && SchemaOptions->Equals(*o->SchemaOptions) &&
           TableOptions->Equals(*o->TableOptions);
}

std::string TTableDestOptions::Describe() const {
    std::vector<std::string> dbTypes;
    // Each database type is listed as name=type under its own heading.
    for (const auto& [n, t] : TableStruct->FieldDBTypes.Items()) dbTypes.push_back(n + "=" + t);
    return TDataConvertModel::Describe() + "\r\n" + JoinLines("Field Types:", TableStruct->GetFieldTypeNames()) +
           "\r\n" + JoinLines("Field DB Types:", dbTypes);
}
