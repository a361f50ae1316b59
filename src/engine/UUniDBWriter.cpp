/*
 * Writes rows into a database table through one parameterised statement, built from the table
 * structure and the connection's dialect helper. SetConnection picks the dialect by provider kind.
 * BeforeWork checks the target, deletes its rows for a replace load, then builds and prepares the
 * insert, update or upsert text and maps each column to its query parameter. For each row,
 * SetValue converts every column's text by field type into its parameter and Write executes the
 * statement, committing every CommitInterval rows when the dialect uses transactions. AfterWork
 * commits the rest and releases the statement; failures are raised with the statement text
 * attached.
 */
#include "engine/UUniDBWriter.h"

#include "app/UClassRegistry.h"
#include "app/ULogger.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UNumberFormatParser.h"
#include "engine/UDBHelper.h"
#include "engine/USqlCreator.h"
#include "platform/UText.h"

#include <stdexcept>

namespace {

// Both timestamp kinds map to dftTimeStamp; non-date types map to dftOther.
TDateFieldType DateFieldTypeOf(TFieldType t) {
    switch (t) {
        case TFieldType::ftDate: return dftDate;
        case TFieldType::ftTime: return dftTime;
        case TFieldType::ftDateTime: return dftDateTime;
        case TFieldType::ftTimeStamp:
        case TFieldType::ftOraTimeStamp: return dftTimeStamp;
        case TFieldType::ftTimeStampOffset: return dftTimeStampOffset;
        default: return dftOther;
    }
}

bool IsIntegerType(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
           t == TFieldType::ftAutoInc;
}

// ftLargeint belongs to this group, so the ten-character rule for integers in SetValue never
// applies to it.
bool IsFloatType(TFieldType t) {
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
           t == TFieldType::ftLargeint || t == TFieldType::ftFMTBcd || t == TFieldType::ftExtended ||
           t == TFieldType::ftSingle;
}

// "(12)" -> "12": the text between the first "(" and the next ")".
std::string Unbracket(const std::string& v) {
    const size_t open = v.find('(');
    if (open == std::string::npos) return v;
    // "(1,234)" gives "1,234". With no closing bracket the rest of the text is kept, so "(12"
    // gives "12".
    const size_t close = v.find(')', open + 1);
    return v.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}


std::string CrLfLines(const std::string& sql) {
    std::string out;
    size_t start = 0;
    // Using <= lets a final empty piece through, so "a\n" gives "a\r\n\r\n" and "" gives "\r\n".
    // "a\r\nb" gives "a\r\nb\r\n".
    while (start <= sql.size()) {
        size_t end = sql.find('\n', start);
        std::string line = sql.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace

// The writer owns its single query and reuses it for both the delete and the write statement.
TUniDBWriter::TUniDBWriter() : Query(std::make_unique<TUniQuery>()) {}
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) {
    TDBWriter::SetConnection(connection);
    Query->Connection = connection;
    // Clearing first keeps a null connection or an unregistered kind from leaving the previous
    // dialect in place.
    DBHelper.reset();
    // A kind without a registered dialect leaves DBHelper empty; using the
    // writer then raises.
    const std::string kind = connection ? NormalizeDBKind(connection->ProviderName) : std::string();
    if (!kind.empty() && IsClassRegistered(QualifiedClassName(kind, "DBHelper")))
        DBHelper = CreateKindObject<TDBHelper>(kind, "DBHelper", "TDBHelper");
}

std::string TUniDBWriter::WithStatement(const std::string& sql, const std::string& message) {
    // The statement "select 1" with message "boom" gives "select 1\r\n\r\nboom": the blank line
    // separates the text from the error.
    return CrLfLines(sql) + "\r\n" + message;
}

std::string TUniDBWriter::GetDesc() { return "To Table: " + QualifiedTableName(); }

std::string TUniDBWriter::QualifiedTableName() const {
    // Without a dialect the name is not qualified, and without a table structure it is empty.
    if (!DBHelper || !TableStruct) return TableStruct ? TableStruct->TableName : "";
    return DBHelper->QualifyName(TableStruct->SchemaName, TableStruct->TableName);
}

TFieldType TUniDBWriter::FieldTypeAt(int index) const {
    const std::string& name = TableStruct->FieldNames.at(static_cast<size_t>(index));
    const auto it = TableStruct->FieldTypes.find(name);
    // A name with no type entry yields ftUnknown. at() raises for an index beyond FieldNames.
    return it == TableStruct->FieldTypes.end() ? TFieldType::ftUnknown : it->second;
}

bool TUniDBWriter::HasLobColumns() const {
    // A single blob column turns off preparation through CanPrepare.
    for (int i = 0; i < static_cast<int>(TableStruct->FieldNames.size()); ++i)
        if (IsBlobType(FieldTypeAt(i))) return true;
    return false;
}

bool TUniDBWriter::HasDBType(const std::string& nativeType) const {
    for (const auto& [name, type] : TableStruct->FieldDBTypes.Items())
        if (SameText(type, nativeType)) return true;
    return false;
}

bool TUniDBWriter::IsNullDateText(const std::string& text) { return TSqlCreator::IsNullDateText(text); }

bool TUniDBWriter::IsNullMarker(const std::string& column, const std::string& value) const {
    return TableStruct->NullValues.Has(column) && UpperText(TableStruct->NullValues.Value(column)) == UpperText(value);
}

std::string TUniDBWriter::BuildDeleteSQL() const { return "delete from " + QualifiedTableName(); }

// A date column with a format converts its text on the server with the
// dialect's text-to-date function; without one the text (in the readers'
// fixed forms) is bound as a typed value.
std::string TUniDBWriter::DateMask(int index) const {
    // A mask exists only for a date or time column when both a format parser and a dialect
    // text-to-date function are present.
    if (!IsDateTimeType(FieldTypeAt(index)) || !TableStruct->DateFormatParser || !DBHelper ||
        !DBHelper->HasStringToDateFunction())
        return "";
    const std::string format = TrimText(TableStruct->DateFormats.Value(TableStruct->FieldNames.at(static_cast<size_t>(index))));
    // The format is trimmed; an empty one or the auto-detect value means no mask.
    if (format.empty() || LowerText(format) == TTableStruct::AutoDetectValue) return "";
    return TableStruct->DateFormatParser->GetMask(format);
}

std::string TUniDBWriter::Placeholder(int index) const {
    const std::string param = ParamName(index);
    const std::string mask = DateMask(index);
    if (mask.empty()) return ":" + param;
    const TFieldType t = FieldTypeAt(index);
    const std::string f = TrimText(TableStruct->DateFormatParser->ToSqlExpression(mask, DateFieldTypeOf(t)));
    if (f.empty() || LowerText(f) == TTableStruct::AutoDetectValue) return ":" + param;
    // The parser's expression may name the parameter as "ParamName". Its first occurrence is
    // replaced, and 9 is that word's length. For a parameter D, "f(ParamName)" becomes "f(:D)".
    const size_t at = f.find("ParamName");
    if (at != std::string::npos) return f.substr(0, at) + ":" + param + f.substr(at + 9);
    // Otherwise the dialect's function wraps the parameter, for example to_date(:D,'YYYY-MM-DD')
    // for an Oracle date column.
    return DBHelper->GetStringToDateFunction(t) + "(:" + param + ",'" + DBHelper->QuoteString(f) + "')";
}

std::string TUniDBWriter::BuildInsertSQL() const {
    std::string columns, values;
    for (int i = 0; i < static_cast<int>(TableStruct->FieldNames.size()); ++i) {
        // Columns and placeholders follow FieldNames order, which is the order PrepareStatement
        // maps parameters in.
        columns += (i ? "," : "") + DBHelper->QuoteName(TableStruct->FieldNames[static_cast<size_t>(i)]);
        values += (i ? "," : "") + Placeholder(i);
    }
    return "insert into " + QualifiedTableName() + " (" + columns + ") \r\n  values (" + values + ") ";
}

std::string TUniDBWriter::BuildUpdateSQL() const {
    std::string set, where;
    for (int i = 0; i < static_cast<int>(TableStruct->FieldNames.size()); ++i) {
        const std::string& name = TableStruct->FieldNames[static_cast<size_t>(i)];
        const std::string ph = Placeholder(i);
        // The key matches ignoring case. Only the first key column forms the WHERE clause, and any
        // repeat of the key is kept out of SET as well.
        if (UpperText(name) == UpperText(TableStruct->UpdateKey)) {
            if (where.empty()) where = "where " + DBHelper->QuoteName(name) + "=" + ph + " ";
            continue;
        }
        set += (set.empty() ? "" : ",") + DBHelper->QuoteName(name) + "=" + ph;
    }
    if (where.empty())
        throw std::runtime_error("The update key " + TableStruct->UpdateKey + " is not a column of " +
                                 QualifiedTableName());
    // Columns {ID, NAME} with key ID give: update <table> set "NAME"=<placeholder> CR LF where
    // "ID"=<placeholder>.
    return "update " + QualifiedTableName() + " set " + set + "\r\n" + where;
}

std::string TUniDBWriter::BuildWriteSQL() const {
    // The load type is compared in lower case. Any type other than update or upsert inserts,
    // including replace, for which ClearTarget has deleted the rows first.
    const std::string loadType = LowerText(GetLoadType());
    if (loadType == "update") return BuildUpdateSQL();
    if (loadType == "upsert") {
        std::vector<std::string> placeholders;
        for (int i = 0; i < static_cast<int>(TableStruct->FieldNames.size()); ++i)
            placeholders.push_back(Placeholder(i));
        return DBHelper->BuildUpsertSQL(TableStruct->SchemaName, TableStruct->TableName, placeholders,
                                        TableStruct->FieldNames, TableStruct->UpdateKey);
    }
    return BuildInsertSQL();
}

bool TUniDBWriter::CanPrepare() { return !HasLobColumns(); }

void TUniDBWriter::BeforeWork() {
    // Both a connection and a dialect are needed, so SetConnection must have found a registered
    // dialect.
    if (!Connection || !DBHelper) throw std::runtime_error("TUniDBWriter.BeforeWork Error no connection");
    ProviderName = LowerText(Connection->ProviderName);
    DateLog.clear();
    RowCount = 0;
    Disabled = false;
    CommitInterval = DBHelper->CommitInterval();
    ColumnCount = static_cast<int>(GetFieldNames().size());
    if (ColumnCount == 0) throw std::runtime_error("FieldNames is not init.");
    CheckTargetTable();
    // A target check that sets Disabled without raising ends setup here, leaving no statement
    // prepared.
    if (Disabled) return;
    const std::string unicode = Connection->SpecificOption("UseUnicode", "");
    // Only "True" (as SameText compares it) or "1" enables wide text parameters.
    UseUnicode = SameText(unicode, "True") || unicode == "1";
    // The delete runs through the same query before PrepareStatement replaces its text, so it must
    // come first.
    ClearTarget();
    BeforePrepare();
    PrepareStatement();
}

void TUniDBWriter::ClearTarget() {
    if (LowerText(GetLoadType()) != "replace") return;
    const std::string sql = BuildDeleteSQL();
    try {
        Query->SetSQL(sql);
        Query->Execute();
    } catch (const std::exception& e) {
        // The failure is raised again with the delete statement in front of the message.
        throw std::runtime_error(WithStatement(sql, e.what()));
    }
}

void TUniDBWriter::ReleaseStatement() {
    // Any open transaction is rolled back, so rows not yet committed are discarded.
    // PrepareStatement calls this before building a new statement.
    if (DBHelper && DBHelper->UseTransaction() && Connection && Connection->InTransaction()) Connection->Rollback();
    if (Query->Prepared()) Query->UnPrepare();
}

void TUniDBWriter::PrepareStatement() {
    ReleaseStatement();
    const std::string sql = BuildWriteSQL();
    Query->SetSQL(sql);
    try {
        // The transaction starts only after preparation succeeds; a failure is raised with the
        // statement attached.
        if (CanPrepare()) Query->Prepare();
        if (DBHelper->UseTransaction()) Connection->StartTransaction();
        Params.clear();
        ParamTypes.clear();
        DateMasks.clear();
        // Number formats restart as undefined, so each prepare detects them again from the next
        // values.
        NumberFormats.assign(static_cast<size_t>(ColumnCount), nfUndefined);
        for (int i = 0; i < ColumnCount; ++i) {
            const std::string name = ParamName(i);
            size_t pos = Query->Params.size();
            // pos starts at "not found", and the loop has no break, so a repeated name resolves to
            // its last match.
            for (size_t j = 0; j < Query->Params.size(); ++j)
                if (SameText(Query->Params[j].Name, name)) pos = j;
            if (pos == Query->Params.size()) throw std::runtime_error("Parameter '" + name + "' not found");
            // Params maps column index to query parameter index; Param reads through it.
            Params.push_back(pos);
            ParamTypes.push_back(FieldTypeAt(i));
            // The mask is recomputed exactly as Placeholder computed it, so SetValue reformats
            // only those columns whose placeholder converts text on the server.
            DateMasks.push_back(DateMask(i));
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(WithStatement(sql, e.what()));
    }
}

// The number format of a column is decided by its first value and kept until
// the statement is prepared again.
std::string TUniDBWriter::ParseNumber(int index, const std::string& value) {
    // One parser instance is shared by all writers; only its const methods are called.
    static const TNumberFormatParser parser;
    TNumberFormat& format = NumberFormats.at(static_cast<size_t>(index));
    if (format == nfUndefined) {
        // The first value of the column fixes its format, which is logged once per column per
        // prepare.
        format = parser.DetectNumberFormat(value);
        TLog::Global().Debug("In TUniDBWriter.ParseNumber, " + TableStruct->FieldNames.at(static_cast<size_t>(index)) +
                             " => " + NumberFormatName(format));
    }
    return parser.NormalizeNumber(value, format, "DB");
}

// The index is mapped through Params. An out-of-range index raises, and SetValue wraps that error
// with the column name.
TDAParam& TUniDBWriter::Param(int index) { return Query->Params.at(Params.at(static_cast<size_t>(index))); }

void TUniDBWriter::SetValue(int index, const std::string& value) {
    const std::string& column = TableStruct->FieldNames.at(static_cast<size_t>(index));
    try {
        TDAParam& p = Param(index);
        TFieldType t = ParamTypes.at(static_cast<size_t>(index));
        // The parameter is reset to a null of the column's type first, so every early return below
        // leaves a typed null.
        p.Value = TDAValue::Null();
        p.DataType = t;
        // Only the exact lower-case texts "null" and "(null)" and the column's configured null
        // marker count as null.
        if (value == "null" || value == "(null)" || IsNullMarker(column, value)) return;
        if (IsTextBlobType(t)) {
            // With Unicode on, an Oracle CLOB is bound as a wide memo.
            if (UseUnicode && t == TFieldType::ftOraClob) p.DataType = TFieldType::ftWideMemo;
            p.Value = TDAValue::Of(value);
            return;
        }
        // Byte columns receive the readers' hexadecimal text as a string,
        // which the server reads back into bytes.
        if (t == TFieldType::ftVarBytes || t == TFieldType::ftBytes) {
            p.DataType = TFieldType::ftString;
            p.Value = TDAValue::Of(value);
            return;
        }
        if (IsBinaryBlobType(t)) {
            p.Value = TDAValue::Of(value);
            return;
        }
        if (t == TFieldType::ftBoolean) {
            // An empty value or N/A in any case stays null. A text that fails to convert is bound
            // as "0", true as "1".
            if (value.empty() || UpperText(value) == "N/A") return;
            bool b = false;
            try {
                b = TDAValue::Of(value).AsBoolean();
            } catch (const std::exception&) {
            }
            p.Value = TDAValue::Of(b ? "1" : "0");
            return;
        }
        if (IsIntegerType(t) || IsFloatType(t)) {
            std::string v = TrimText(value);
            const std::string upper = UpperText(v);
            // The texts "", "-", "--" and "N/A" stay null for any number column. "NA" stays null
            // only for float types.
            if (v.empty() || v == "-" || v == "--" || upper == "N/A" || (IsFloatType(t) && upper == "NA")) return;
            // Bracketed numbers lose their brackets, so "(12)" becomes "12" before parsing.
            if (v.find('(') != std::string::npos) v = Unbracket(v);
            const std::string x = ParseNumber(index, v);
            // An integer result of ten or more characters is bound as a string. "1234567890"
            // becomes a string, while "999999999" keeps the integer type, and a minus sign counts
            // toward the length.
            if (IsIntegerType(t) && x.size() >= 10) p.DataType = TFieldType::ftString;
            p.Value = TDAValue::Of(x);
            return;
        }
        if (IsDateTimeType(t)) {
            // DateLog collects every date column's raw text for the current row. Write logs it if
            // the row fails within the first 20 rows.
            DateLog += column + "=>\"" + value + "\"    ";
            if (IsNullDateText(value)) return;
            if (!DateMasks.at(static_cast<size_t>(index)).empty()) {
                // With a mask, the value is reshaped for the server's conversion function in the
                // placeholder and bound as plain text.
                p.DataType = TFieldType::ftString;
                p.Value = TDAValue::Of(
                    TableStruct->DateFormatParser->PrepareDateValue(value, DateMasks[static_cast<size_t>(index)]));
                return;
            }
            // Without a mask the raw text is bound with the column's date type.
            p.Value = TDAValue::Of(value);
            return;
        }
        // Every other type is bound as text, wide when Unicode is on.
        p.DataType = UseUnicode ? TFieldType::ftWideString : TFieldType::ftString;
        p.Value = TDAValue::Of(value);
    } catch (const std::exception& e) {
        // Any failure is raised again with the column name in front.
        throw std::runtime_error("Set value to field " + column + "\r\n" + e.what());
    }
}

void TUniDBWriter::Write() {
    // The count includes the row being written, even if it fails.
    ++RowCount;
    try {
        Query->Execute();
        // With an interval of 1000, commits follow rows 1000, 2000 and so on. A new transaction
        // opens at once for the next rows, and CommitWork commits whatever remains after the last
        // multiple.
        if (DBHelper->UseTransaction() && RowCount % CommitInterval == 0) {
            Connection->Commit();
            Connection->StartTransaction();
        }
    } catch (const std::exception& e) {
        // The date log is written only for failures among the first 20 rows, and only once, since
        // it is cleared afterward.
        if (RowCount <= 20 && !DateLog.empty()) {
            TLog::Global().Error("In TUniDBWriter.Write, All Date: " + DateLog);
            DateLog.clear();
        }
        throw std::runtime_error(WithStatement(Query->SQL(), e.what()));
    }
    // Clearing the log on success starts the next row's log empty.
    DateLog.clear();
}

void TUniDBWriter::CommitWork() {
    // The remaining rows are committed. The statement is unprepared only if preparation was
    // allowed.
    if (DBHelper && DBHelper->UseTransaction() && Connection && Connection->InTransaction()) Connection->Commit();
    if (CanPrepare() && Query->Prepared()) Query->UnPrepare();
}

void TUniDBWriter::AfterWork() {
    CommitWork();
    // The release comes after the commit, so its rollback affects only a transaction that is still
    // open.
    ReleaseStatement();
    DateLog.clear();
}
