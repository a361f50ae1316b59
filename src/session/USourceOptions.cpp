/*
 * Source-side session options: schema, table, query and item choices saved as session keys, plus
 * TSourceOptions and its table and query forms. PrepareConvert runs the required order: logon
 * check, BeforePrepare, AfterLoad (clear, all-column reader, sample), column validation and
 * defaulting, FillTableStruct, and finally PrepareReader. Reader holds the plain description of
 * what to read; BoundReader copies it into one lazily built DB reader on the connected source. The
 * sessionkeys helpers parse and encode the text forms of keys.
 */
#include "session/USourceOptions.h"

#include "core/UClassRegistry.h"
#include "core/UDBReadSettings.h"
#include "core/ULogger.h"
#include "core/UDBGlobalStore.h"
#include "db/UDBObjectFactory.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "db/UParseText.h"
#include "db/UDBHelper.h"
#include "db/UUniDBReader.h"
#include "platform/UDelimitedText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

namespace sessionkeys {

// "true" and "false" are matched in any case. Any other text must parse fully as a number, with no
// leading blank, and is true when nonzero: "-1" and "2.5" are true, "0" is false. "", " 1" and
// "yes" throw.
bool StrToBool(const std::string& text) {
    if (strcasecmp(text.c_str(), "true") == 0) return true;
    if (strcasecmp(text.c_str(), "false") == 0) return false;
    if (!text.empty()) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (*end == '\0' && !std::isspace(static_cast<unsigned char>(text[0]))) return v != 0;
    }
    throw std::runtime_error("'" + text + "' is not a valid boolean value");
}

// Unlike getline, this keeps a trailing empty field and always yields at least one part: "a||b|"
// gives {"a","","b",""}, and "" gives {""}.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(sep, start);
        if (p == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, p - start));
        start = p + 1;
    }
}

// A CR LF pair, a lone CR and a lone LF each become one "{<br>}", so multi-line SQL fits on one
// key line. DecodeLines turns every marker back into CR LF, so a lone CR or LF is restored as CR
// LF.
std::string EncodeLines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "{<br>}";
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            out += "{<br>}";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string DecodeLines(const std::string& text) { return parsetext::ReplaceAll(text, "{<br>}", "\r\n"); }

// Returns (source, dest) name pairs for the checked entries only, and applies the same '#'
// fallback used when no ';' is present. An unreadable flag makes StrToBool throw, for example an
// empty entry. "-1;A;B|0;C;D" gives {("A","B")}.
std::vector<std::pair<std::string, std::string>> ReadTableMaps(const std::string& value) {
    std::string text = value;
    if (text.find(';') == std::string::npos) std::replace(text.begin(), text.end(), '#', ';');
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& entry : Split(text, '|')) {
        const std::vector<std::string> parts = Split(entry, ';');
        if (!StrToBool(parts[0])) continue;
        // A name missing from an entry is read as empty.
        pairs.emplace_back(parts.size() > 1 ? parts[1] : std::string(), parts.size() > 2 ? parts[2] : std::string());
    }
    return pairs;
}

}  // namespace sessionkeys

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Number of UTF-8 code points.
size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Stops at the lead byte of the (count+1)-th code point, so a multi-byte character is never cut in
// half. With count 2, "aéb" gives "aé", which is three bytes.
std::string FirstChars(const std::string& s, size_t count) {
    size_t n = 0, i = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == count) break;
    return s.substr(0, i);
}

std::string JoinLines(const std::string& heading, const std::vector<std::string>& lines) {
    std::string text = heading;
    for (const std::string& l : lines) text += "\r\n" + l;
    return text;
}

}  // namespace

// Returns null unless the global factory, its logon and its connection all exist and the
// connection is connected. Callers treat null as "not logged on".
TDBObjectFactory* ConnectedSourceDB() {
    TDBObjectFactory* db = GlobalSourceDBObjects();
    if (!db || !db->GetLogon() || !db->GetLogon()->GetConnection() || !db->GetLogon()->GetConnection()->Connected())
        return nullptr;
    return db;
}

// ---- TSourceSchemaOptions

TSourceSchemaOptions::TSourceSchemaOptions() {
    // The dictionary's selected schema wins over the current schema. Without a connection, Schema
    // keeps its default.
    if (TDBObjectFactory* db = ConnectedSourceDB()) {
        TDBDictionary* dict = db->GetDictionary();
        Schema = !dict->SelectedSchema.empty() ? dict->SelectedSchema : dict->GetCurrentSchema();
    }
    RefreshObjects();
}

void TSourceSchemaOptions::RefreshObjects() {
    // The list is cleared first, so a disconnected source shows no objects left over from before.
    Objects.clear();
    TDBObjectFactory* db = ConnectedSourceDB();
    if (!db) return;
    Objects = db->GetDictionary()->GetTables(Schema);
    // Views are listed after the tables.
    if (ShowViews) {
        const std::vector<std::string> views = db->GetDictionary()->GetViews(Schema);
        Objects.insert(Objects.end(), views.begin(), views.end());
    }
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "SourceSchema", Schema);
    WriteBool(fileName, section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    Schema = ReadString(fileName, section, "SourceSchema", "");
    // The older key "Schema" is read only when "SourceSchema" is empty.
    if (Schema.empty()) Schema = ReadString(fileName, section, "Schema", "");
    ShowViews = ReadBool(fileName, section, "ShowViews", false);
    RefreshObjects();
}

bool TSourceSchemaOptions::Equals(const TDataConvertModel& other) const {
    // The reference dynamic_cast throws std::bad_cast when other is not a TSourceSchemaOptions.
    const auto& o = dynamic_cast<const TSourceSchemaOptions&>(other);
    return Schema == o.Schema && ShowViews == o.ShowViews;
}

// ---- TSourceTableOptions

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "SourceTable", Table);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    Table = ReadString(fileName, section, "SourceTable", "");
    // The older key "Table" is read only when "SourceTable" is empty.
    if (Table.empty()) Table = ReadString(fileName, section, "Table", "");
}

bool TSourceTableOptions::Equals(const TDataConvertModel& other) const {
    return Table == dynamic_cast<const TSourceTableOptions&>(other).Table;
}

// ---- TSourceQueryOptions

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "Sql", sessionkeys::EncodeLines(Sql));
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    Sql = sessionkeys::DecodeLines(ReadString(fileName, section, "Sql", ""));
}

bool TSourceQueryOptions::Equals(const TDataConvertModel& other) const {
    // The SQL texts are compared trimmed, so surrounding blanks alone never mark the query as
    // changed.
    return parsetext::Trim(Sql) == parsetext::Trim(dynamic_cast<const TSourceQueryOptions&>(other).Sql);
}

// ---- TSourceItemsOptions

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "SelectedItems", JoinDelimited(Items));
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    // The keys are tried in order, and the first non-empty list wins.
    Items = ReadList(fileName, section, "SelectedItems");
    if (Items.empty()) Items = ReadList(fileName, section, "Tables");
    if (Items.empty()) Items = ReadList(fileName, section, "Collections");
    if (!Items.empty()) return;
    const std::string maps = ReadString(fileName, section, "TableMaps", "");
    // A file without any table map holds no choice at all.
    if (parsetext::Trim(maps).empty()) return;
    try {
        // As a last resort, the source names of the checked table map entries become the chosen
        // items.
        for (const auto& [source, dest] : sessionkeys::ReadTableMaps(maps)) Items.push_back(source);
    } catch (const std::exception& e) {
        // The key name is appended so a bad flag can be traced to "TableMaps".
        throw std::runtime_error(std::string(e.what()) + " (key \"TableMaps\")");
    }
}

bool TSourceItemsOptions::Equals(const TDataConvertModel& other) const {
    return Items == dynamic_cast<const TSourceItemsOptions&>(other).Items;
}

// ---- TSourceOptions

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::CreateTableStruct() {
    // Each call replaces the structure with a fresh one bound to the global source factory.
    TableStruct = std::make_unique<TDBTableStruct>();
    TableStruct->Bind(GlobalSourceDBObjects());
}

void TSourceOptions::ReadSample() {
    TDBReader& reader = BoundReader();
    // ReadSample appends to ColumnNames and SampleRows, so the caller must clear them first, as
    // AfterLoad does.
    reader.OpenFirst(SampleRowLimit);
    const int rows = reader.GetRecordCount();
    const int columns = reader.GetFieldCount();
    for (int i = 0; i < columns; ++i) ColumnNames.push_back(reader.GetFieldName(i));
    // A count that could not be taken (-1) still shows the first rows.
    const int limit = rows < 0 ? SampleRowLimit : std::min(rows, SampleRowLimit);
    for (int r = 0; r < limit && reader.HasNext(); ++r) {
        // After opening, the reader already stands on the first row; every later row is stepped to
        // first.
        if (r) {
            reader.Next();
            if (!reader.HasNext()) break;
        }
        // A row with a value that cannot be read is left out of the sample;
        // the conversion reports it with its row and reason.
        std::vector<std::string> row;
        try {
            // A row that fails part-way is dropped whole, so the sample never holds a short row.
            for (int i = 0; i < columns; ++i) row.push_back(reader.GetValue(i));
        } catch (const std::exception& e) {
            TLog::Global().Debug("TSourceOptions.ReadSample, row " + std::to_string(r + 1) + " left out: " + e.what());
            continue;
        }
        SampleRows.push_back(std::move(row));
    }
    reader.Close();
}

// For each requested column position, returns the first value that is neither empty nor "N/A" in
// any case. A column with no such value stays "". A failed single value is skipped, and a failure
// of the whole read ends the search with what was found so far.
std::vector<std::string> TSourceOptions::FirstFilledValues(const std::vector<int>& columns) {
    std::vector<std::string> found(columns.size());
    size_t missing = columns.size();
    TDBReader& reader = BoundReader();
    int walked = 0;
    try {
        reader.Open();
        // The loop ends early once missing reaches 0, so only as many rows are read as needed.
        for (; missing && reader.HasNext(); reader.Next(), ++walked) {
            for (size_t k = 0; k < columns.size(); ++k) {
                if (!found[k].empty()) continue;
                try {
                    std::string v = reader.GetValue(columns[k]);
                    if (v.empty() || parsetext::EqualsNoCase(v, "N/A")) continue;
                    found[k] = std::move(v);
                    --missing;
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception& e) {
        // The run reads the same rows and reports what stops it there.
        TLog::Global().Debug("TSourceOptions.FirstFilledValues, reading stopped: " + std::string(e.what()));
    }
    reader.Close();
    TLog::Global().Debug("TSourceOptions.FirstFilledValues, " + std::to_string(walked) + " rows read, " +
                         std::to_string(columns.size() - missing) + " of " + std::to_string(columns.size()) +
                         " columns found");
    return found;
}

TDBReader& TSourceOptions::BoundReader() {
    // The reader is built once. Each call then copies Reader into it again, so it always follows
    // the latest PrepareReader or PrepareReaderAllColumns.
    if (!DBReader) {
        // The same reader the source convert object set makes; built here
        // because the session layer sits below the application's object sets.
        TDBObjectFactory* db = ConnectedSourceDB();
        if (!db) throw std::runtime_error("TSourceOptions.GetDataReader, the source database is not logged on");
        DBReader = std::make_unique<TUniDBReader>();
        DBReader->SetConnection(db->GetLogon()->GetConnection());
        DBReader->SetFetchRows(ReaderFetchSize());
    }
    DBReader->SourceType = Reader.SourceType;
    DBReader->SchemaName = Reader.Schema;
    DBReader->TableName = Reader.Table;
    DBReader->SQL = Reader.Statement;
    return *DBReader;
}

TDataReader* TSourceOptions::GetDataReader() {
    TDBReader& reader = BoundReader();
    // A table source, or a query that reads every column, gets the reader itself. Otherwise the
    // reader is wrapped to the selected 0-based positions, given as texts. ReaderColumns is a
    // member because its address is handed to the adapter.
    if (Reader.SourceType != "Query" || ReadsAllColumns()) return &reader;
    ReaderColumns.clear();
    for (int p : SelectedColumns) ReaderColumns.push_back(std::to_string(p));
    return ReaderAdapter.Wrap(&reader, &ReaderColumns);
}

void TSourceOptions::AfterLoad() {
    ColumnNames.clear();
    SampleRows.clear();
    if (TableStruct) TableStruct->Clear();
    TDBObjectFactory* db = ConnectedSourceDB();
    // Without a logged-on source there is nothing to read yet; the item
    // fails when it runs.
    if (!db) return;
    // The sample is read through the all-columns reader, so ColumnNames covers every origin
    // column.
    PrepareReaderAllColumns();
    ReadSample();
}

void TSourceOptions::ValidateColumns() {
    const int n = OriginColumnCount();
    // A single out-of-range position drops the whole selection. With 3 columns, {0,5} becomes
    // empty, and PrepareConvert then selects {0,1,2}.
    for (int p : SelectedColumns)
        if (p < 0 || p >= n) {
            SelectedColumns.clear();
            return;
        }
}

void TSourceOptions::SelectAllColumns() {
    SelectedColumns.clear();
    for (int i = 0; i < OriginColumnCount(); ++i) SelectedColumns.push_back(i);
}

std::vector<std::string> TSourceOptions::SelectedColumnNames() const {
    std::vector<std::string> names;
    for (int p : SelectedColumns)
        if (p >= 0 && p < OriginColumnCount()) names.push_back(ColumnNames[p]);
    return names;
}

// Only the counts are compared, not the positions themselves.
bool TSourceOptions::ReadsAllColumns() const { return SelectedColumnCount() == OriginColumnCount(); }

void TSourceOptions::PrepareConvert() {
    if (!ConnectedSourceDB())
        throw std::runtime_error("TSourceOptions.PrepareConvert, the source database is not logged on");
    // The order matters: the sample fixes the column count that validation checks against, and the
    // table structure needs the final selection.
    BeforePrepare();
    AfterLoad();
    ValidateColumns();
    if (SelectedColumns.empty()) SelectAllColumns();
    FillTableStruct();
    PrepareReader();
}

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    std::string columns;
    for (size_t i = 0; i < SelectedColumns.size(); ++i)
        columns += (i ? "|" : "") + std::to_string(SelectedColumns[i] + 1);
    WriteString(fileName, section, "Columns", columns);
    WriteBool(fileName, section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    MapColumns = ReadBool(fileName, section, "MapColumns", false);
    const std::string columns = parsetext::Trim(ReadString(fileName, section, "Columns", ""));
    if (columns.empty()) return;
    std::vector<int> selected;
    for (const std::string& part : sessionkeys::Split(columns, '|')) {
        const std::string p = parsetext::Trim(part);
        char* end = nullptr;
        const long v = std::strtol(p.c_str(), &end, 10);
        // Each part must be a whole integer from 1 to 100000 once trimmed, or loading throws. "1|
        // 3" gives {0,2}.
        if (p.empty() || *end != '\0' || v < 1 || v > 100000)
            throw std::runtime_error("TSourceOptions.LoadFromFile, Columns: '" + part +
                                     "' is not a valid column position");
        selected.push_back(static_cast<int>(v) - 1);
    }
    // SelectedColumns is assigned only after every part has parsed, so an empty key or a throw
    // leaves the earlier selection as it was.
    SelectedColumns = selected;
}

bool TSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto& o = dynamic_cast<const TSourceOptions&>(other);
    return SelectedColumns == o.SelectedColumns && MapColumns == o.MapColumns;
}

std::string TSourceOptions::Describe() const {
    return TDataConvertModel::Describe() + "\r\nSource:" + GetItemDescription();
}

// ---- TTableSourceOptions

TTableSourceOptions::TTableSourceOptions()
    : SchemaOptions(std::make_unique<TSourceSchemaOptions>()), TableOptions(std::make_unique<TSourceTableOptions>()) {
    // The table options start in the same schema as the schema options.
    TableOptions->Schema = SchemaOptions->Schema;
    CreateTableStruct();
    TDBObjectFactory* db = GlobalSourceDBObjects();
    // The DB helper comes from the kind of the global source database when one is known; otherwise
    // a plain TDBHelper is used.
    if (db && !db->GetDBKind().empty())
        DBHelper = CreateKindObject<TDBHelper>(db->GetDBKind(), "DBHelper", "TDBHelper");
    else DBHelper = std::make_unique<TDBHelper>();
}

TTableSourceOptions::~TTableSourceOptions() = default;

std::vector<std::string> TTableSourceOptions::SelectedFieldNames() const {
    // Explicitly chosen field names win over the names of the selected columns.
    return SelectedFields.empty() ? SelectedColumnNames() : SelectedFields;
}

std::string TTableSourceOptions::QualifiedName() const {
    return DBHelper->QualifyName(SchemaOptions->Schema, TableOptions->Table);
}

std::string TTableSourceOptions::GetSelectSql() const {
    std::vector<std::string> quoted;
    for (const std::string& n : SelectedFieldNames()) quoted.push_back(DBHelper->QuoteName(n));
    std::string list;
    for (size_t i = 0; i < quoted.size(); ++i) list += (i ? "," : "") + quoted[i];
    // For fields a and b this gives "select " + quoted a + "," + quoted b + " from " + the
    // qualified table, with quoting done by DBHelper.
    return "select " + list + " from " + QualifiedName();
}

void TTableSourceOptions::PrepareReaderAllColumns() {
    Reader.SourceType = "Table";
    Reader.Schema = SchemaOptions->Schema;
    Reader.Table = TableOptions->Table;
    Reader.Statement = "select * from " + QualifiedName();
}

void TTableSourceOptions::PrepareReader() {
    PrepareReaderAllColumns();
    // The all-columns "select *" is replaced by the selected field list.
    Reader.Statement = GetSelectSql();
}

void TTableSourceOptions::FillTableStruct() {
    TableStruct->Clear();
    TableStruct->SchemaName = SchemaOptions->Schema;
    TableStruct->TableName = TableOptions->Table;
    TableStruct->FillStruct();
    // The structure is narrowed only when a sample supplied column names.
    if (!ColumnNames.empty()) TableStruct->RestrictTo(SelectedFieldNames());
}

std::string TTableSourceOptions::GetItemDescription() const {
    std::string dbName;
    if (TDBObjectFactory* db = ConnectedSourceDB()) dbName = db->GetDictionary()->GetDatabase();
    const std::string schema = parsetext::Trim(SchemaOptions->Schema);
    // The schema and a dot are prefixed only when the trimmed schema is non-empty. The DB name is
    // empty when the source is not connected.
    return "DB: " + dbName + ", Table: " + (schema.empty() ? "" : SchemaOptions->Schema + ".") +
           parsetext::Trim(TableOptions->Table);
}

std::string TTableSourceOptions::GetItemName() const { return parsetext::Trim(TableOptions->Table); }

void TTableSourceOptions::SetItemName(const std::string& name) {
    TableOptions->Table = name;
    ItemName = name;
    // The item name and caption follow the table name.
    ItemCaption = name;
}

void TTableSourceOptions::SetSchema(const std::string& schema) {
    SchemaOptions->Schema = schema;
    TableOptions->Schema = schema;
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::SaveToFile(fileName, section);
    SchemaOptions->SaveToFile(fileName, section);
    TableOptions->SaveToFile(fileName, section);
    // SelectedFields is written in every section, but LoadFromFile reads it back only in the
    // "unload" section.
    WriteString(fileName, section, "SelectedFields", JoinDelimited(SelectedFieldNames()));
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::LoadFromFile(fileName, section);
    SchemaOptions->LoadFromFile(fileName, section);
    TableOptions->LoadFromFile(fileName, section);
    TableOptions->Schema = SchemaOptions->Schema;
    TableOptions->ShowViews = SchemaOptions->ShowViews;
    ItemName = ItemCaption = TableOptions->Table;
    // The section name is matched without regard to case.
    if (Lower(section) != "unload") return;
    std::string fields = ReadString(fileName, section, "SelectedFields", "");
    if (fields.empty()) fields = ReadString(fileName, section, "UnloadFields", "");
    SelectedFields.clear();
    if (fields.empty()) return;
    // Fields are split on commas. A part wrapped in double quotes loses them, and doubled quotes
    // inside collapse to one: "\"a\"\"b\"" gives a"b.
    for (std::string part : sessionkeys::Split(fields, ',')) {
        if (part.size() >= 2 && part.front() == '"' && part.back() == '"')
            part = parsetext::ReplaceAll(part.substr(1, part.size() - 2), "\"\"", "\"");
        SelectedFields.push_back(part);
    }
}

bool TTableSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
    // A pointer dynamic_cast is used, so a non-table model compares unequal instead of throwing.
    return o && TSourceOptions::Equals(other) && SchemaOptions->Equals(*o->SchemaOptions) &&
           TableOptions->Equals(*o->TableOptions);
}

std::string TTableSourceOptions::Describe() const {
    std::vector<std::string> dbTypes;
    // Each entry is written as "name=type".
    for (const auto& [n, t] : TableStruct->FieldDBTypes.Items()) dbTypes.push_back(n + "=" + t);
    return TSourceOptions::Describe() + "\r\n" + JoinLines("Field Types:", TableStruct->GetFieldTypeNames()) + "\r\n" +
           JoinLines("Field DB Types:", dbTypes);
}

// ---- TQuerySourceOptions

TQuerySourceOptions::TQuerySourceOptions() : QueryOptions(std::make_unique<TSourceQueryOptions>()) {
    // A query source always has the item name and caption "Data".
    ItemName = ItemCaption = "Data";
    CreateTableStruct();
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

std::string TQuerySourceOptions::Statement() const {
    std::string sql = parsetext::Trim(QueryOptions->Sql);
    // One trailing ';' is removed after trimming: " select 1; " becomes "select 1".
    if (!sql.empty() && sql.back() == ';') sql.pop_back();
    return sql;
}

void TQuerySourceOptions::PrepareReader() {
    // Reader is reset so that no schema or table set by an earlier preparation is left behind.
    Reader = {};
    Reader.SourceType = "Query";
    Reader.Statement = Statement();
}

// A query reads the same statement whether or not every column is used.
void TQuerySourceOptions::PrepareReaderAllColumns() { PrepareReader(); }

void TQuerySourceOptions::FillTableStruct() {
    TableStruct->Clear();
    TableStruct->FetchFieldNamesAndTypes(Statement());
}

std::string TQuerySourceOptions::GetItemDescription() const {
    const std::string& sql = QueryOptions->Sql;
    // SQL shorter than 85 code points is shown whole; longer SQL shows its first 80 code points
    // followed by " ...".
    return CharCount(sql) < 85 ? sql : FirstChars(sql, 80) + " ...";
}

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::SaveToFile(fileName, section);
    QueryOptions->SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::LoadFromFile(fileName, section);
    QueryOptions->LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
    // As with tables, a pointer dynamic_cast makes a non-query model compare unequal.
    return o && QueryOptions->Equals(*o->QueryOptions) && TSourceOptions::Equals(other);
}

std::string TQuerySourceOptions::Describe() const {
    return TSourceOptions::Describe() + "\r\n" + JoinLines("Field Types:", TableStruct->GetFieldTypeNames());
}
