/*
 * Reads a source statement row by row and turns each field into the text it travels as. Open runs
 * SQL through the script on a freshly built query. OpenFirst instead rewrites SQL with the dialect
 * helper's row limit and executes it directly. Both then take the field names and count the rows
 * with a separate count statement. GotoIndex and Next move forward only, and GetValue and
 * GetValueRef render the current row through ValueText and ValueTextRef.
 */
#include "db/UUniDBReader.h"

#include "core/UClassRegistry.h"
#include "core/UConvertGlobalStore.h"
#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dal/UUniScript.h"
#include "db/UDBHelper.h"
#include "platform/UText.h"

#include <stdexcept>

namespace {

std::unique_ptr<TUniQuery> NewQuery(TUniConnection* connection, int fetchRows) {
    auto q = std::make_unique<TUniQuery>(connection);
    q->FetchRows = fetchRows;
    return q;
}

// Each byte becomes two uppercase digits, high nibble first, so byte value 31 gives "1F" and an
// empty text gives "". The output size is always twice the input.
std::string HexText(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// "yyyy-mm-dd hh:nn:ss[.fraction][ +hh:mm]" split into its parts; the layer
// writes date and time values in these fixed texts.
struct TStampParts {
    // A part the text lacks keeps its default, so a time-only text still gets a date and a
    // date-only text gets midnight.
    std::string Date = "1899-12-30";
    std::string Time = "00:00:00";
    std::string Fraction = "0";
    std::string Offset;  // "hh:mm" or "-hh:mm"
};

// The sign search starts at index 10, so the hyphens inside the date are never taken for an
// offset. A leading "+" is dropped and "-" is kept, so "-03:00" stays "-03:00". The date is taken
// only when index 4 is "-", and the one separator after it is skipped. The time is taken only when
// index 2 of the remainder is ":", and the fraction is whatever follows a "." at index 8. A plain
// "hh:nn:ss" text therefore fills only Time.
TStampParts SplitStamp(const std::string& text) {
    TStampParts p;
    std::string rest = text;
    const size_t tz = rest.find_first_of("+-", 10);
    if (tz != std::string::npos && rest.size() > 10) {
        std::string off = TrimText(rest.substr(tz + (rest[tz] == '+' ? 1 : 0)));
        p.Offset = off;
        rest = TrimText(rest.substr(0, tz));
    }
    if (rest.size() >= 10 && rest[4] == '-') {
        p.Date = rest.substr(0, 10);
        rest = rest.size() > 10 ? rest.substr(11) : "";
    }
    if (rest.size() >= 8 && rest[2] == ':') {
        p.Time = rest.substr(0, 8);
        if (rest.size() > 9 && rest[8] == '.') p.Fraction = rest.substr(9);
    }
    return p;
}

}  // namespace

TUniDBReader::TUniDBReader() {
    // The query has no connection until SetConnection. The script's error handler logs the failing
    // statement to both the global and the "cmdline" logger and answers eaFail.
    Query = NewQuery(nullptr, FFetchRows);
    Script = std::make_unique<TUniScript>();
    Script->DataSet = Query.get();
    Script->OnError = [](const std::string& message, const TScriptStatement& statement) {
        TLog::Global().Debug("Script Error: " + statement.Text + "\r\n" + message);
        TLog::GetLogger("cmdline").Error("Run sql error: " + statement.Text + "\r\n" + message);
        return TErrorAction::eaFail;
    };
}

TUniDBReader::~TUniDBReader() = default;

void TUniDBReader::SetConnection(TUniConnection* connection) {
    Connection = connection;
    Query->Connection = connection;
    Script->Connection = connection;
    // The helper is dropped before the lookup, so moving to a connection whose kind has no dialect
    // leaves DBHelper empty instead of keeping the previous one.
    DBHelper.reset();
    // A kind without a registered dialect leaves DBHelper empty; using the
    // reader then raises.
    const std::string kind = connection ? NormalizeDBKind(connection->ProviderName) : std::string();
    if (!kind.empty() && IsClassRegistered(QualifiedClassName(kind, "DBHelper")))
        DBHelper = CreateKindObject<TDBHelper>(kind, "DBHelper", "TDBHelper");
}

void TUniDBReader::SetFetchRows(int n) {
    FFetchRows = n;
    Query->FetchRows = n;
}

// This reports the current query's value. Open replaces the query with one fetching 50 rows, so
// after Open this gives 50 whatever SetFetchRows stored.
int TUniDBReader::GetFetchRows() { return Query->FetchRows; }

void TUniDBReader::FillFieldNames() {
    // Names that are already present are kept, so an open never overwrites them. Close empties the
    // list for the next open.
    if (!FieldNames.empty()) return;
    for (const TDAField& f : Query->Fields()) FieldNames.push_back(f.Name());
}

void TUniDBReader::Open() {
    TLog::Global().Debug("TUniDBReader.Open");
    TLog::Global().Debug(SQL);
    Query->Close();
    // Each Open builds a new query and points the script at it. This keeps the invariant that the
    // script's data set is the current Query.
    Query = NewQuery(Connection, 50);
    Script->DataSet = Query.get();
    // The match ignores case: any "declare " anywhere in the statement marks it two-way.
    UniDirectional = LowerText(SQL).find("declare ") == std::string::npos;
    Script->Connection = Connection;
    Script->SQL = SQL;
    Script->Execute();
    FillFieldNames();
    CalcRecordCount();
    // RowIndex counts the current row from 1. GotoIndex and Next advance it.
    RowIndex = 1;
}

void TUniDBReader::OpenFirst(int n) {
    // A "Query" source runs its whole statement, and `n` is not applied.
    if (SourceType == "Query") {
        Open();
        return;
    }
    if (!DBHelper) throw std::runtime_error("TUniDBReader.OpenFirst Error no dialect for the connection");
    // SQL itself is replaced, so CalcRecordCount and any later open work on the limited statement.
    SQL = DBHelper->LimitRows(SQL, n);
    TLog::Global().Debug("TUniDBReader.OpenFirst");
    TLog::Global().Debug(SQL);
    Query->Close();
    UniDirectional = true;
    Query->FetchRows = FFetchRows;
    Query->SetSQL(SQL);
    Query->Execute();
    FillFieldNames();
    CalcRecordCount();
}

void TUniDBReader::Close() {
    FieldNames.clear();
    Query->Close();
    RecordCount = 0;
}

// The layer counts rows only as it fetches them, so the total always comes
// from a count statement of its own.
void TUniDBReader::CalcRecordCount() {
    // For example, "select * from t" becomes "select count(1) from (select * from t) a". Any
    // failure, including no row, is logged at debug level and leaves RecordCount at -1 instead of
    // raising.
    const std::string sql = "select count(1) from (" + SQL + ") a";
    try {
        TUniQuery count(Connection);
        count.SetSQL(sql);
        count.Open();
        if (count.Eof() || count.FieldCount() == 0) throw std::runtime_error("count query returned no row");
        const int64_t n = count.Field(0).Value.AsInteger();
        count.Close();
        RecordCount = static_cast<int>(n);
    } catch (const std::exception& e) {
        TLog::Global().Debug("count query error: " + sql + "\r\n" + e.what());
        RecordCount = -1;
    }
}

// The reader only moves forward: an index at or below RowIndex calls Next zero times. Asking for
// row 1 away from row 1 checks the query and raises on a missing, inactive or finished query.
// Going from row 1 to row 4 calls Next three times.
void TUniDBReader::GotoIndex(int index) {
    TLog::Global().Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(index) + ", self index: " +
                         std::to_string(RowIndex) + ", RecNo: " + std::to_string(Query ? Query->RecordCount() : 0));
    if (index == 1 && RowIndex != 1) {
        if (!Query) throw std::runtime_error("Query is nil");
        if (!Query->Active()) throw std::runtime_error("Query is not active");
        if (Query->Eof()) throw std::runtime_error("Query is end");
    }
    while (RowIndex < index) Next();
}

bool TUniDBReader::HasNext() { return Query->Active() && !Query->Eof(); }

void TUniDBReader::Next() {
    ++RowIndex;
    Query->Next();
}

std::string TUniDBReader::GetFieldName(int index) { return Query->Field(static_cast<size_t>(index)).Name(); }

std::string TUniDBReader::GetValue(int index) {
    return ValueText(Query->Field(static_cast<size_t>(index)), GlobalUseStandardDateTimeText());
}

// When the field's own text is already the wanted text, a reference to it is returned and nothing
// is copied. Otherwise the text is built into `scratch`.
const std::string& TUniDBReader::GetValueRef(int index, std::string& scratch) {
    return ValueTextRef(Query->Field(static_cast<size_t>(index)), GlobalUseStandardDateTimeText(), scratch);
}

const std::string& TUniDBReader::ValueTextRef(const TDAField& field, bool standardDateTimeText, std::string& scratch) {
    // The field's own text is used only with no read error, a non-null value, a type other than
    // the byte types, and either standard date text switched off or a non-date/time type. An
    // integer field takes this path, while a date field with standard text on goes through
    // ValueText into `scratch`.
    if (field.Value.ReadError.empty() && !field.IsNull()) {
        const TFieldType t = field.DataType();
        const bool own =
            t != TFieldType::ftBytes && t != TFieldType::ftVarBytes &&
            (!standardDateTimeText ||
             (t != TFieldType::ftDate && t != TFieldType::ftTime && t != TFieldType::ftDateTime &&
              t != TFieldType::ftTimeStamp && t != TFieldType::ftOraTimeStamp && t != TFieldType::ftTimeStampOffset));
        if (own) return field.AsString();
    }
    return scratch = ValueText(field, standardDateTimeText);
}

std::string TUniDBReader::ValueText(const TDAField& field, bool standardDateTimeText) {
    // A read error raises before the null check, so a failed read never passes for an empty value.
    if (!field.Value.ReadError.empty()) throw std::runtime_error(field.Value.ReadError);
    const TFieldType t = field.DataType();
    // A null byte field is an empty text.
    if (t == TFieldType::ftBytes || t == TFieldType::ftVarBytes) return field.IsNull() ? "" : HexText(field.AsString());
    const bool dateTime = t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime ||
                          t == TFieldType::ftTimeStamp || t == TFieldType::ftOraTimeStamp ||
                          t == TFieldType::ftTimeStampOffset;
    // A null date or time is an empty text: any date text would be a value.
    if (!dateTime || !standardDateTimeText || field.IsNull()) return field.IsNull() ? "" : field.AsString();
    TStampParts p = SplitStamp(field.AsString());
    // For a time field, the first eight characters are taken directly when index 2 is ":".
    // Otherwise SplitStamp's time, or its default, stays.
    if (t == TFieldType::ftTime) {
        const std::string& s = field.AsString();
        p.Time = s.size() >= 8 && s[2] == ':' ? s.substr(0, 8) : p.Time;
    }
    switch (t) {
        case TFieldType::ftDate: return p.Date;
        case TFieldType::ftTime: return p.Time;
        case TFieldType::ftDateTime: return p.Date + " " + p.Time;
        case TFieldType::ftTimeStampOffset:
            // With date D, time T, fraction "5" and offset "-03:00", this gives "D T.5 -03:00". An
            // empty offset is written as "00:00". Fraction defaults to "0", so a stamp without one
            // still ends in ".0".
            return p.Date + " " + p.Time + "." + p.Fraction + " " + (p.Offset.empty() ? "00:00" : p.Offset);
        // ftTimeStamp and ftOraTimeStamp land here: date, time and fraction with no offset.
        default: return p.Date + " " + p.Time + "." + p.Fraction;
    }
}
