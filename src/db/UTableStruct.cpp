/*
 * Holds one table's written field list, field types, per-field date formats and number fields, and
 * learns formats from sample rows. A structure has a date format parser from construction;
 * SetDBType swaps in the kind's own parser. For a database table, Bind comes first, so the kind's
 * parser is set. FillStruct then reads column types from the catalogue and names and types from an
 * empty query, and RestrictTo narrows the written fields. The matchers read the parser and field
 * types of the structure they point to.
 */
#include "db/UTableStruct.h"

#include "core/UClassRegistry.h"
#include "db/UDBObjectFactory.h"
#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A blank cell, or "N/A" in any case, carries no evidence either way.
bool IsSampleValue(const std::string& v) { return !v.empty() && Upper(v) != "N/A"; }

// Decimal point, optional sign and exponent, nothing left over.
bool IsWholeNumber(const std::string& v) {
    // strtod must consume the whole text, and the character check then rejects what strtod also
    // accepts, such as hex, "inf" or leading spaces. "1.5" and "-2e3" pass; "" fails.
    const char* begin = v.c_str();
    char* end = nullptr;
    std::strtod(begin, &end);
    if (end == begin || *end != '\0') return false;
    for (char c : v)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return false;
    return true;
}

// For name D at index 3 with 3 columns this gives "TTableStruct.ReadSourceSample, FieldName: D
// FieldIndex: 3 >  Source Column Count: 3 - 1".
std::string ColumnCountError(const std::string& op, const std::string& name, int index, size_t count) {
    return "TTableStruct." + op + ", FieldName: " + name + " FieldIndex: " + std::to_string(index) + " > " +
           " Source Column Count: " + std::to_string(count) + " - 1";
}

}  // namespace

// Orders names with ASCII letter case ignored, so a map ordered by it treats "ID" and "id" as one
// key.
bool TNoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// Starts with the generic parser, so the date methods have one before any kind is set.
TTableStruct::TTableStruct() : DateFormatParser(std::make_unique<TDateFormatParser>()) {}
TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
    SchemaName.clear();
    TableName.clear();
    UpdateKey.clear();
    DateFormats.Clear();
    NullValues.Clear();
    NumberFields.clear();
    AllFieldNames.clear();
    FieldDBTypes.Clear();
    FieldTypes.clear();
    FieldNames.clear();
    // DBType and the parser are left as they are by Clear.
    LoadType = "Replace";
}

void TTableStruct::SetDBType(const std::string& kind) {
    // The same kind with a parser already present keeps that parser. An empty kind gets the
    // generic parser; any other kind gets its own.
    if (kind == DBType && DateFormatParser) return;
    DBType = kind;
    if (kind.empty()) DateFormatParser = std::make_unique<TDateFormatParser>();
    else DateFormatParser = CreateKindObject<TDateFormatParser>(kind, "DateFormatParser", "TDateFormatParser");
}

void TTableStruct::SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }

std::vector<std::string> TTableStruct::GetFieldTypeNames() const {
    std::vector<std::string> result;
    for (const std::string& name : FieldNames) {
        const auto it = FieldTypes.find(name);
        // Gives one "name=type" entry per written field, in FieldNames order; a field with no
        // recorded type shows as unknown.
        result.push_back(name + "=" + FieldTypeName(it == FieldTypes.end() ? TFieldType::ftUnknown : it->second));
    }
    return result;
}

bool TTableStruct::IsDateField(const std::string& name) const {
    const auto it = FieldTypes.find(name);
    return it != FieldTypes.end() && IsDateTimeType(it->second);
}

bool TTableStruct::NeedsSample() const {
    for (const auto& [name, format] : DateFormats.Items())
        if (Lower(format) == AutoDetectValue) return true;
    return false;
}

// Returns the first match ignoring letter case, or -1 when the name is absent.
int TTableStruct::IndexOfField(const std::string& name) const {
    for (size_t i = 0; i < FieldNames.size(); ++i)
        if (strcasecmp(FieldNames[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
    // Only entries set to auto-detect are replaced. The first row's width stands for all rows, and
    // a field past it throws: with 3 columns, index 3 throws.
    if (DateFormats.Empty() || rows.empty()) return;
    const size_t count = rows[0].size();
    for (size_t e = 0; e < DateFormats.Count(); ++e) {
        if (Lower(DateFormats.ValueAt(e)) != AutoDetectValue) continue;
        const std::string name = DateFormats.Name(e);
        const int index = IndexOfField(name);
        if (index > static_cast<int>(count) - 1)
            throw std::runtime_error(ColumnCountError("ReadSourceSample", name, index, count));
        // A name the structure does not write has nothing to learn from.
        if (index < 0) continue;
        DateFormats.SetValue(name, DateFormatParser->DetectColumnFormat(rows, static_cast<size_t>(index)));
    }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
    if (rows.empty()) return;
    // Both lists are rebuilt from nothing for every written field, so earlier formats and number
    // fields are lost.
    DateFormats.Clear();
    NumberFields.clear();
    const size_t count = rows[0].size();
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        const std::string& name = FieldNames[i];
        // FieldNames must not be wider than the first row.
        if (static_cast<int>(i) > static_cast<int>(count) - 1)
            throw std::runtime_error(ColumnCountError("ReadSourceSampleForToFile", name, static_cast<int>(i), count));
        const std::string format = DateFormatParser->DetectColumnFormat(rows, i);
        const std::string upper = Upper(format);
        // An undetected, Excel-style, yyyymm or yymmdd result is not kept as a date. Such a column
        // becomes a number field when at least one cell has a value and every such cell passes
        // IsWholeNumber: "12", "N/A", "" qualifies, while "12", "ab" does not.
        if (upper != "CANNOT DETECT" && upper.find("EXCEL") == std::string::npos && format != "yyyymm" &&
            format != "yymmdd") {
            DateFormats.Add(name, format);
            continue;
        }
        bool any = false, all = true;
        for (const auto& row : rows) {
            // A row shorter than the column index counts as an empty cell.
            const std::string v = i < row.size() ? row[i] : std::string();
            if (!IsSampleValue(v)) continue;
            any = true;
            if (!IsWholeNumber(v)) all = false;
        }
        if (any && all) NumberFields.push_back(name);
    }
}

void TDBTableStruct::Bind(TDBObjectFactory* dbObjects) {
    DBObjects = dbObjects;
    // Without a factory the kind is empty, which gives the generic parser.
    SetDBType(dbObjects ? dbObjects->GetDBKind() : std::string());
}

TUniConnection* TDBTableStruct::Connection() const {
    // Both accessors throw instead of returning null, so reading without a bound factory fails at
    // once.
    if (!DBObjects || !DBObjects->GetLogon()) throw std::runtime_error("TDBTableStruct has no database to read");
    return DBObjects->GetLogon()->GetConnection();
}

TDBDictionary* TDBTableStruct::Dictionary() const {
    if (!DBObjects || !DBObjects->GetDictionary()) throw std::runtime_error("TDBTableStruct has no database to read");
    return DBObjects->GetDictionary();
}

void TDBTableStruct::FillStruct() {
    TLogger& log = TLog::Global();
    log.Info("TDBTableStruct.FillStruct, DBType: " + DBType);
    FieldDBTypes = Dictionary()->GetDBFieldTypes(SchemaName, TableName);
    log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + SchemaName + "." + TableName);
    // The where 1=0 clause returns no rows while the query still reports its columns, giving names
    // and types in select order.
    const std::string q = Dictionary()->GetSelectSql(SchemaName, TableName) + " where 1=0";
    FetchFieldNamesAndTypes(q);
    log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + q);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& statement) {
    // All three lists are reset, so a previous RestrictTo is undone; a repeated column name keeps
    // the last type reported.
    AllFieldNames.clear();
    FieldNames.clear();
    FieldTypes.clear();
    TUniQuery query(Connection());
    query.FetchRows = 1;
    query.SetSQL(statement);
    query.Open();
    for (const TDAField& field : query.Fields()) {
        AllFieldNames.push_back(field.Name());
        FieldNames.push_back(field.Name());
        FieldTypes[field.Name()] = field.DataType();
    }
    query.Close();
}

void TDBTableStruct::RestrictTo(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& n : names) {
        auto it = std::find_if(AllFieldNames.begin(), AllFieldNames.end(),
                               [&](const std::string& a) { return strcasecmp(a.c_str(), n.c_str()) == 0; });
        // The caller's order is kept. A known name takes its catalogue spelling and an unknown one
        // stays as given: AllFieldNames {ID, Name} with {name, x} gives {Name, x}.
        kept.push_back(it == AllFieldNames.end() ? n : *it);
    }
    FieldNames = kept;
}

std::string TDateFormatMatcher::DetectColumnFormat(int columnIndex, const TSampleRows& rows) const {
    TDateFormatParser* parser = GetParser();
    return parser ? parser->DetectColumnFormat(rows, static_cast<size_t>(columnIndex)) : std::string();
}

std::string TDateFormatMatcher::MatchFormat(const std::string& columnName, int columnIndex,
                                            const TSampleRows& rows) const {
    // Returns empty unless the matcher is enabled, the column is a date column, a parser exists
    // and the index is not negative.
    if (!IsEnabled() || !IsDateColumn(columnName) || !GetParser() || columnIndex < 0) return "";
    return DetectColumnFormat(columnIndex, rows);
}

std::vector<std::string> TDateFormatMatcher::GetFormatList() const {
    TDateFormatParser* parser = GetParser();
    return parser ? parser->MaskList() : std::vector<std::string>();
}

TDateFormatParser* TTableDateFormatMatcher::GetParser() const {
    // Follows the structure pointed to, so a parser swapped by SetDBType is seen at once; without
    // a structure there is no parser.
    return TableStruct ? TableStruct->DateFormatParser.get() : nullptr;
}

bool TTableDateFormatMatcher::IsDateColumn(const std::string& name) const {
    // Without a structure no column counts as a date column.
    return TableStruct && TableStruct->IsDateField(name);
}
