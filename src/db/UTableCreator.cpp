// Statement texts, name cleaning and checks shared by all table creators.
#include "db/UTableCreator.h"

#include "core/UDBImportSettings.h"
#include "core/ULogger.h"
#include "db/UDBUtils.h"
#include "db/UParseText.h"
#include "db/USqlExecutor.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <stdexcept>

namespace {

const char* const kCrLf = "\r\n";

// A name counts as plain only if it starts with a letter and has only letters, digits and "_". For
// example, "pk_orders" is plain, while "1st" and "order id" are not. ObjectName writes plain names
// without quotes.
bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_')) return false;
    return true;
}

// The result always has at least one entry. For example, "a, b," gives "a", "b" and "". An empty
// list gives one empty string.
std::vector<std::string> SplitColumns(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        out.push_back(TrimText(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The engine is seeded once, on first use, and shared by all calls. Each call gives a number from
// 0 to 99.
int DefaultRandomSuffix() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 99)(engine);
}

}  // namespace

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx). For example, "é" is two bytes
// but counts as one.
size_t Utf8Length(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Cuts just before the lead byte of character count+1, so a multibyte character is never split.
// For example, ("aéb", 2) gives "aé", which is three bytes. A text of count characters or fewer
// comes back whole.
std::string Utf8Left(const std::string& text, size_t count) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == count) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

void TTableCreator::Construct() {
    FieldInfo = TFieldInfo{};
    FillDataTypes();
    FillLobTypes();
    // In CleanName, quote characters and illegal characters are removed, while separators become
    // "_". CheckName reports only the illegal characters and the separators.
    QuoteChars = {"\"", "[", "]"};
    IllegalChars = {"(", ")", "'", "#", "$"};
    SeparatorChars = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
    WideSeparatorChars = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // U+FF08, U+FF09
    const std::string configured = TDBImportSettings::Instance().DefaultFieldType;
    // The configured field type replaces the default only when it is not empty.
    if (!configured.empty()) DefaultFieldType = configured;
    RandomIndexSuffix = DefaultRandomSuffix;
}

// Only doubles the single quotes. No quotes are added around the text.
std::string TTableCreator::QuoteString(const std::string& text) { return parsetext::ReplaceAll(text, "'", "''"); }

std::string TTableCreator::QualifyName(const std::string& schema, const std::string& table) const {
    const std::string s = TrimText(schema);
    const std::string q = QuoteName(TrimText(table));
    // An empty schema, after trimming, gives just the quoted table name.
    return s.empty() ? q : QuoteName(s) + "." + q;
}

std::string TTableCreator::ObjectName(const std::string& name) const {
    return IsPlainIdentifier(name) ? name : QuoteName(name);
}

// Only a name wrapped in double quotes, after trimming, counts as quoted. Its inner text is used
// as given, so CreatedTableName and CreatedFieldName do not clean it.
bool TTableCreator::IsQuotedName(const std::string& name, std::string* inner) {
    const std::string s = TrimText(name);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    if (inner) *inner = s.substr(1, s.size() - 2);
    return true;
}

std::string TTableCreator::CreatedTableName(const std::string& name) const {
    std::string inner;
    return IsQuotedName(name, &inner) ? inner : CleanTableName(name);
}

std::string TTableCreator::CreatedFieldName(const std::string& name) const {
    std::string inner;
    return IsQuotedName(name, &inner) ? inner : CleanFieldName(name);
}

void TTableCreator::SettleNames() {
    TTableInfo& info = *TableInfo;
    // A name that was already settled is not cleaned again. A quoted "My Tab" settles to My Tab,
    // and cleaning that would turn it into My_Tab.
    if (info.SettledTableName.empty() || info.TableName != info.SettledTableName) {
        const std::string table = CreatedTableName(info.TableName);
        if (table.empty())
            throw std::runtime_error("Table " + info.TableName + " cannot be created: its name cleans to nothing");
        info.TableName = table;
    }

    const std::vector<std::string> old = info.FieldNames;
    std::vector<std::string> now;
    std::set<std::string> taken;
    for (size_t i = 0; i < old.size(); ++i) {
        const bool settled = std::find(info.SettledFieldNames.begin(), info.SettledFieldNames.end(), old[i]) !=
                             info.SettledFieldNames.end();
        std::string name = settled ? old[i] : CreatedFieldName(old[i]);
        // A column that cleans to nothing is named after its position. For example, "()" as the
        // third column becomes Field_2, in the dialect's letter case.
        if (name.empty()) name = AdjustNameCase("Field_" + std::to_string(i));
        // Keyed lists compare names ignoring letter case, so must the columns.
        while (taken.count(LowerText(name))) name = MakeUniqueName(name, GetMaxFieldNameLength());
        taken.insert(LowerText(name));
        now.push_back(name);
    }

    // An entry of a keyed list or an index column list may name a quoted
    // column with or without its quotes.
    auto position = [&](const std::string& name) -> int {
        for (size_t i = 0; i < old.size(); ++i) {
            std::string inner;
            if (LowerText(old[i]) == LowerText(name) ||
                (IsQuotedName(old[i], &inner) && LowerText(inner) == LowerText(name)))
                return static_cast<int>(i);
        }
        return -1;
    };
    // Each entry is moved from the old column name, or from the inner text of a quoted old name,
    // to the new name. Entries that name no column are dropped, and the list comes out in column
    // order.
    auto rekey = [&](TNameValueList& list) {
        TNameValueList out;
        for (size_t i = 0; i < old.size(); ++i) {
            std::string inner;
            if (list.Has(old[i])) out.Add(now[i], list.Value(old[i]));
            else if (IsQuotedName(old[i], &inner) && list.Has(inner)) out.Add(now[i], list.Value(inner));
        }
        list = out;
    };
    for (TNameValueList* list :
         {&info.FieldTypes, &info.DefaultValues, &info.NotNulls, &info.PrimaryKeys, &info.AutoIncrements})
        rekey(*list);
    TNameValueList indexes;
    for (const auto& [index, list] : info.IndexColumns.Items()) {
        std::string columns;
        // Index columns that match a table column take its new name. Columns that match none are
        // cleaned the same way a column name would be.
        for (const std::string& c : SplitColumns(list)) {
            const int at = position(c);
            columns += (columns.empty() ? "" : ",") + (at >= 0 ? now[at] : CreatedFieldName(c));
        }
        indexes.Add(index, columns);
    }
    info.IndexColumns = indexes;
    info.FieldNames = now;

    // Recording the result means a later call leaves these names untouched.
    info.SettledTableName = info.TableName;
    info.SettledFieldNames = now;
}

std::string TTableCreator::GetTableName() const {
    if (!TableInfo) return "";
    return QualifyName(TableInfo->SchemaName, TableInfo->TableName);
}

void TTableCreator::BuildSql() {
    if (!TableInfo) throw std::runtime_error("TTableCreator.BuildSql Error no table description");
    // A table needs columns, and every column a name.
    if (TableInfo->FieldNames.empty())
        throw std::runtime_error("Table " + TableInfo->TableName + " cannot be created: it has no columns");
    for (size_t i = 0; i < TableInfo->FieldNames.size(); ++i)
        if (TrimText(TableInfo->FieldNames[i]).empty())
            throw std::runtime_error("Table " + TableInfo->TableName + " cannot be created: column " +
                                     std::to_string(i + 1) + " has no name");
    SettleNames();
    BuildNotNulls();
    BuildTableSql();
    BuildIndexSqls();
}

void TTableCreator::BuildNotNulls() {
    TTableInfo& info = *TableInfo;
    // Any NotNulls given before are dropped. The list is rebuilt from the primary-key columns and
    // from single-column unique indexes; a unique index on "a,b" adds nothing.
    info.NotNulls.Clear();
    for (const auto& [name, value] : info.PrimaryKeys.Items())
        if (TextToBool(value)) info.NotNulls.SetValue(name, BoolText(true));
    for (const auto& [index, columns] : info.IndexColumns.Items()) {
        if (!parsetext::EqualsNoCase(TrimText(info.IndexTypes.Value(index)), "UNIQUE")) continue;
        if (columns.find(',') != std::string::npos) continue;
        info.NotNulls.SetValue(TrimText(columns), BoolText(true));
    }
}

void TTableCreator::BuildTableSql() {
    const TTableInfo& info = *TableInfo;
    std::string sql = "create table " + GetTableName() + " (" + kCrLf;
    std::string keys;
    // Only the clauses this creator writes can already declare the key;
    // names and default values never count.
    bool keyDeclared = false;
    for (const std::string& name : info.FieldNames) {
        FieldInfo = info.GetFieldInfo(name);
        // A column without a type gets DefaultFieldType.
        if (TrimText(FieldInfo.DataType).empty()) FieldInfo.DataType = DefaultFieldType;
        FieldInfo.DefaultValue = TrimText(FieldInfo.DefaultValue);
        const std::string type = GetFieldType(FieldInfo.DataType);
        std::string line = QuoteName(name) + " " + type;
        if (!FieldInfo.DefaultValue.empty()) line += GetDefaultClause();
        if (FieldInfo.NotNull) line += " not null ";
        if (FieldInfo.AutoIncrement) {
            const std::string clause = GetAutoIncrementClause();
            line += clause;
            keyDeclared = keyDeclared || parsetext::ContainsNoCase(clause, "PRIMARY KEY");
        }
        keyDeclared = keyDeclared || parsetext::ContainsNoCase(type, "PRIMARY KEY");
        sql += line + "," + kCrLf;
        if (FieldInfo.PrimaryKey) keys += QuoteName(name) + ",";
    }
    // The constraint is written only if some column is a key and no clause or type already
    // declared the key. Its name is "pk_" plus the table name with spaces removed and "-" made
    // "_", so "my table-x" gives pk_mytable_x, cut to the field-name limit.
    if (!keys.empty() && !keyDeclared) {
        keys.pop_back();
        std::string constraint = parsetext::ReplaceAll(info.TableName, " ", "");
        constraint = Utf8Left("pk_" + parsetext::ReplaceAll(constraint, "-", "_"), GetMaxFieldNameLength());
        sql += "CONSTRAINT " + ObjectName(constraint) + " PRIMARY KEY(" + keys + ")";
    } else {
        // Trimming removes the last CR LF, so the trailing "," becomes the final character and can
        // be dropped.
        sql = TrimText(sql);
        if (!sql.empty() && sql.back() == ',') sql.pop_back();
    }
    TableSql = sql + kCrLf + ")" + GetTableSuffix();
}

void TTableCreator::BuildIndexSqls() {
    const TTableInfo& info = *TableInfo;
    IndexSqls.clear();
    std::set<std::string> used;
    for (const auto& [index, columnList] : info.IndexColumns.Items()) {
        const std::vector<std::string> columns = SplitColumns(columnList);
        bool onKey = false;
        for (const std::string& c : columns) onKey = onKey || TextToBool(info.PrimaryKeys.Value(c));
        // An index that includes any primary-key column is skipped.
        if (onKey) continue;
        std::string name = index;
        // Unless the dialect names indexes per table, the table name is appended to each index
        // name. For example, "ix_a" on "orders" becomes "ix_a_orders".
        if (!IndexNamesPerTable() && !parsetext::EndsWith(LowerText(name), LowerText(info.TableName)))
            name += "_" + info.TableName;
        name = parsetext::ReplaceAll(name, " ", "");
        name = Utf8Left(name, GetMaxFieldNameLength());
        name = parsetext::ReplaceAll(name, ".", "_");
        // For a taken name, its last three characters give way to "_" and a number. For example,
        // "ix_a_orders" becomes something like "ix_a_ord_42".
        if (Utf8Length(name) > 3 && used.count(LowerText(name))) {
            const std::string stem = Utf8Left(name, Utf8Length(name) - 3);
            std::string candidate;
            for (int attempt = 0;; ++attempt) {
                // Random suffixes first; then every number once, so the loop ends.
                const int n = attempt < 100 ? RandomIndexSuffix() % 100 : attempt - 100;
                if (attempt >= 200)
                    throw std::runtime_error("TTableCreator.BuildSql Error no free name for index " + index);
                candidate = stem + "_" + std::to_string(n < 0 ? -n : n);
                if (!used.count(LowerText(candidate))) break;
            }
            name = candidate;
        }
        used.insert(LowerText(name));
        std::string quoted;
        for (const std::string& c : columns) quoted += (quoted.empty() ? "" : ",") + QuoteName(c);
        const bool unique = parsetext::EqualsNoCase(TrimText(info.IndexTypes.Value(index)), "UNIQUE");
        IndexSqls.push_back(std::string("create ") + (unique ? "unique " : "") + "index " + ObjectName(name) + " on " +
                            GetTableName() + " (" + quoted + ")");
    }
}

bool TTableCreator::Run(const std::string& sql, const char* operation) {
    if (!Executor) throw std::runtime_error(std::string("TTableCreator.") + operation + " Error no executor");
    TLog::Global().Debug(std::string("TTableCreator.") + operation + ": " + sql);
    try {
        return Executor->Execute(sql);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // A message that already holds the statement is rethrown as it is. Otherwise the statement
        // is put in front of the message.
        if (message.find(sql) != std::string::npos) throw;
        throw std::runtime_error(sql + "\r\n" + message);
    }
}

bool TTableCreator::CreateTable() {
    BuildSql();
    bool result = false;
    try {
        BeforeExecute();
        result = Run(TableSql, "CreateTable");
        // Indexes are created only when the table statement reports success. AfterExecute runs on
        // both the normal path and the error path.
        if (result)
            for (const std::string& sql : IndexSqls) Run(sql, "CreateTable");
    } catch (...) {
        AfterExecute();
        throw;
    }
    AfterExecute();
    return result;
}

bool TTableCreator::CreateTableOnly() {
    BuildSql();
    // The hooks run here too: a DBF connection that recognises formats
    // cannot create a table without being given one.
    bool result = false;
    try {
        BeforeExecute();
        result = Run(TableSql, "CreateTableOnly");
    } catch (...) {
        AfterExecute();
        throw;
    }
    AfterExecute();
    return result;
}

void TTableCreator::CreateIndexes() {
    try {
        BeforeExecute();
        // This uses the IndexSqls of the last BuildSql; nothing is built here.
        for (const std::string& sql : IndexSqls) Run(sql, "CreateIndexes");
    } catch (...) {
        AfterExecute();
        throw;
    }
    AfterExecute();
}

std::string TTableCreator::GetSqlText() const {
    std::string text = TableSql + kCrLf;
    // The table statement comes first, then the index statements, separated by CR LF without ";".
    for (size_t i = 0; i < IndexSqls.size(); ++i) text += (i ? kCrLf : "") + IndexSqls[i];
    return text;
}

// The steps run in this order: trim, remove quote and illegal characters, turn separators into
// "_", cut to maxLength (a negative value means no cut), then adjust the letter case. For example,
// " Unit (kg)/Item " becomes Unit_kg_Item before the case is adjusted.
std::string TTableCreator::CleanName(const std::string& input, int maxLength) const {
    std::string name = TrimText(input);
    for (const std::string& q : QuoteChars) name = parsetext::ReplaceAll(name, q, "");
    for (const std::string& c : IllegalChars) name = parsetext::ReplaceAll(name, c, "");
    for (const std::string& s : SeparatorChars) name = parsetext::ReplaceAll(name, s, "_");
    for (const std::string& s : WideSeparatorChars) name = parsetext::ReplaceAll(name, s, "_");
    if (maxLength >= 0 && Utf8Length(name) > static_cast<size_t>(maxLength)) name = Utf8Left(name, maxLength);
    return AdjustNameCase(name);
}

std::string TTableCreator::CleanTableName(const std::string& name) const {
    return CleanName(name, GetMaxTableNameLength());
}

std::string TTableCreator::CleanFieldName(const std::string& name) const {
    return CleanName(name, GetMaxFieldNameLength());
}

std::string TTableCreator::CheckName(const std::string& name, const std::string& what, int maxLength) const {
    // An empty result means the name passes. A negative limit is treated as 0, so only the empty
    // name passes the length check.
    if (Utf8Length(name) > static_cast<size_t>(maxLength < 0 ? 0 : maxLength))
        return what + " length can not > " + std::to_string(maxLength) + ".";
    std::string found;
    for (const std::string& c : IllegalChars)
        if (name.find(c) != std::string::npos) found += c + " ";
    for (const std::string& s : SeparatorChars)
        if (name.find(s) != std::string::npos) found += s + " ";
    if (found.empty()) return "";
    return what + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
    return CheckName(name, "Table Name", GetMaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
    return CheckName(name, "Field Name", GetMaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
    return CheckName(name, "Index Name", GetMaxFieldNameLength());
}

std::string TTableCreator::MakeUniqueName(const std::string& name, int maxLength) {
    // Here room is maxLength minus 4. A name within room, or any name when room is negative, gets
    // "_1". Otherwise the name is cut to room characters, and a cut-off tail of "_" plus up to
    // nine digits is counted up by one. With a limit of 10, "abcdef_1" becomes "abcdef_2", and
    // "abcdefghij" becomes "abcdef_1".
    const int room = maxLength - 4;
    if (room < 0 || Utf8Length(name) <= static_cast<size_t>(room)) return name + "_1";
    const std::string head = Utf8Left(name, room);
    const std::string rest = name.substr(head.size());
    if (rest.size() > 1 && rest[0] == '_') {
        const std::string digits = rest.substr(1);
        bool numeric = digits.size() <= 9;
        for (unsigned char c : digits) numeric = numeric && std::isdigit(c);
        if (numeric) return head + "_" + std::to_string(std::stol(digits) + 1);
    }
    return head + "_1";
}
