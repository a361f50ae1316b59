/*
 * Writes rows into a table through one parameterized statement built by SqlCreator. BeforeWork
 * resets the counters, checks the target, empties it for the "Replace" load type and prepares the
 * statement, mapping each column to its query parameter and bind type. Per row, SetValue binds
 * each column's text by column type and Write then either executes it at once or queues it. Queued
 * rows are sent by SettleRows in array executions, and their values stay readable through
 * DeferredValue. Under a transaction, rows are committed every CommitInterval rows. CommitWork
 * settles and commits what remains, and AfterWork then releases the statement.
 */
#include "db/UUniDBWriter.h"

#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBHelper.h"
#include "db/USqlCreator.h"
#include "platform/UText.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool IsIntegerType(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
           t == TFieldType::ftAutoInc;
}

// ftLargeint counts as a float type here, so its texts never take the integer rule that binds ten
// or more characters as a string.
bool IsFloatType(TFieldType t) {
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
           t == TFieldType::ftLargeint || t == TFieldType::ftFMTBcd || t == TFieldType::ftExtended ||
           t == TFieldType::ftSingle;
}

// "(12)" -> "12": the text between the first "(" and the next ")".
std::string Unbracket(const std::string& v) {
    // Without a closing bracket, everything after "(" is kept, so "(12" gives "12". A text with no
    // "(" comes back unchanged.
    const size_t open = v.find('(');
    if (open == std::string::npos) return v;
    const size_t close = v.find(')', open + 1);
    return v.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// Each line ends in CRLF and a CR already before LF is dropped, so "a\nb" gives "a\r\nb\r\n". A
// trailing newline adds an empty line: "a\n" gives "a\r\n\r\n", and "" gives "\r\n".
std::string CrLfLines(const std::string& sql) {
    std::string out;
    size_t start = 0;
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

// A value set to a text or to null keeps its storage for the next value.
void SetText(TDAValue& v, std::string_view text) {
    v.IsNull = false;
    v.Data.assign(text);
}

void SetNull(TDAValue& v) {
    v.IsNull = true;
    v.Data.clear();
    v.ReadError.clear();
}

}  // namespace

// The query has no connection until SetConnection binds one.
TUniDBWriter::TUniDBWriter() : Query(std::make_unique<TUniQuery>()) {}
TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) {
    TDBWriter::SetConnection(connection);
    Query->Connection = connection;
    // The helper is dropped first, so a connection whose kind has no dialect leaves DBHelper
    // empty, and BeforeWork then raises.
    DBHelper.reset();
    // A kind without a registered dialect leaves DBHelper empty; using the
    // writer then raises.
    const std::string kind = connection ? NormalizeDBKind(connection->ProviderName) : std::string();
    if (!kind.empty() && IsClassRegistered(QualifiedClassName(kind, "DBHelper")))
        DBHelper = CreateKindObject<TDBHelper>(kind, "DBHelper", "TDBHelper");
}

std::string TUniDBWriter::WithStatement(const std::string& sql, const std::string& message) {
    return CrLfLines(sql) + "\r\n" + message;
}

std::string TUniDBWriter::GetDesc() {
    // The qualified name appears only when a structure is bound; otherwise the text ends after the
    // label.
    return "To Table: " + (TableStruct ? SqlCreator->QualifiedTableName() : std::string());
}

// A statement with LOB columns is executed unprepared.
bool TUniDBWriter::CanPrepare() { return !SqlCreator->HasLobColumns(); }

void TUniDBWriter::BeforeWork() {
    if (!Connection || !DBHelper) throw std::runtime_error("TUniDBWriter.BeforeWork Error no connection");
    ProviderName = LowerText(Connection->ProviderName);
    DateLog.clear();
    RowCount = 0;
    Executions = 0;
    FDeferred.clear();
    Committed = 0;
    Pending = 0;
    Disabled = false;
    // The commit interval comes from the dialect. CommitPoint treats zero or less as never
    // committing mid-way.
    CommitInterval = DBHelper->CommitInterval();
    ColumnCount = static_cast<int>(GetFieldNames().size());
    if (ColumnCount == 0) throw std::runtime_error("FieldNames is not init.");
    // The structure's kind may have been set after it was bound.
    SqlCreator->SetTableStruct(TableStruct);
    CheckTargetTable();
    // When Disabled is set after the check, nothing is cleared or prepared.
    if (Disabled) return;
    const std::string unicode = Connection->SpecificOption("UseUnicode", "");
    // The provider option counts as on for "True" in any case or for "1".
    UseUnicode = SameText(unicode, "True") || unicode == "1";
    // The delete runs before PrepareStatement, which starts the write transaction.
    ClearTarget();
    BeforePrepare();
    PrepareStatement();
}

void TUniDBWriter::ClearTarget() {
    // Only the "replace" load type, in any case, empties the table; every other load type keeps
    // existing rows.
    if (LowerText(GetLoadType()) != "replace") return;
    const std::string sql = SqlCreator->BuildDeleteSQL();
    try {
        Query->SetSQL(sql);
        Query->Execute();
    } catch (const std::exception& e) {
        throw std::runtime_error(WithStatement(sql, e.what()));
    }
}

void TUniDBWriter::ReleaseStatement() {
    FDeferred.clear();
    // Rolling back here discards rows written since the last commit, and the queued rows are
    // dropped unsent. After CommitWork there is usually no open transaction left to roll back.
    if (DBHelper && DBHelper->UseTransaction() && Connection && Connection->InTransaction()) Connection->Rollback();
    if (Query->Prepared()) Query->UnPrepare();
}

void TUniDBWriter::PrepareStatement() {
    ReleaseStatement();
    const std::string sql = SqlCreator->BuildWriteSQL();
    Query->SetSQL(sql);
    try {
        if (CanPrepare()) Query->Prepare();
        // Rows are queued only when CanDeferRows allows it and the trimmed statement starts with
        // "insert" in any case.
        FDefer = CanDeferRows() && LowerText(TrimText(sql)).rfind("insert", 0) == 0;
        if (DBHelper->UseTransaction()) Connection->StartTransaction();
        Params.clear();
        ParamTypes.clear();
        ServerDates.clear();
        DateMasks.clear();
        BindTypes.clear();
        for (int i = 0; i < ColumnCount; ++i) {
            const std::string name = SqlCreator->ParamName(i);
            size_t pos = Query->Params.size();
            // Parameter names match without case. With duplicate names the last match wins, and a
            // missing name raises with the statement attached.
            for (size_t j = 0; j < Query->Params.size(); ++j)
                if (SameText(Query->Params[j].Name, name)) pos = j;
            if (pos == Query->Params.size()) throw std::runtime_error("Parameter '" + name + "' not found");
            Params.push_back(pos);
            ParamTypes.push_back(SqlCreator->FieldTypeAt(i));
            ServerDates.push_back(SqlCreator->ConvertsDateOnServer(i));
            // The column's date conversion is worked out once for the statement.
            DateMasks.push_back(ServerDates.back()
                                    ? TableStruct->DateFormatParser->GetMask(TableStruct->DateFormats.Value(
                                          TableStruct->FieldNames.at(static_cast<size_t>(i))))
                                    : std::string());
            // The bind type is fixed per column here, so a null bound later carries the same type
            // as that column's values.
            BindTypes.push_back(BindTypeOf(ParamTypes.back(), ServerDates.back()));
        }
        // FLobParam is indexed by query parameter. A parameter no column maps to stays 0.
        FLobParam.assign(Query->Params.size(), 0);
        for (size_t i = 0; i < Params.size(); ++i) FLobParam[Params[i]] = IsBlobType(ParamTypes[i]) ? 1 : 0;
    } catch (const std::exception& e) {
        throw std::runtime_error(WithStatement(sql, e.what()));
    }
}

TFieldType TUniDBWriter::BindTypeOf(TFieldType t, bool serverDate) const {
    // This mirrors the type choices SetValue makes for non-null values. An ftOraClob under
    // UseUnicode becomes ftWideMemo, byte types and server-converted dates become ftString, and
    // untyped columns become wide or plain strings.
    if (IsTextBlobType(t)) return UseUnicode && t == TFieldType::ftOraClob ? TFieldType::ftWideMemo : t;
    if (t == TFieldType::ftVarBytes || t == TFieldType::ftBytes) return TFieldType::ftString;
    if (IsBinaryBlobType(t) || t == TFieldType::ftBoolean || IsIntegerType(t) || IsFloatType(t)) return t;
    if (IsDateTimeType(t)) return serverDate ? TFieldType::ftString : t;
    return UseUnicode ? TFieldType::ftWideString : TFieldType::ftString;
}

TDAParam& TUniDBWriter::Param(int index) { return Query->Params.at(Params.at(static_cast<size_t>(index))); }

void TUniDBWriter::SetValue(int index, const std::string& value) {
    const std::string& column = TableStruct->FieldNames.at(static_cast<size_t>(index));
    // The keep flags are sized on first use, and each column's flag starts cleared. Only bindAsSet
    // marks the parameter as holding the incoming text unchanged, which is what KeepsValue and
    // DeferredValue rely on.
    if (FAsSet.size() != static_cast<size_t>(ColumnCount)) FAsSet.assign(static_cast<size_t>(ColumnCount), 0);
    char& asSet = FAsSet.at(static_cast<size_t>(index));
    asSet = 0;
    try {
        TDAParam& p = Param(index);
        // The value bound as it came, which the row keeps.
        auto bindAsSet = [&]() {
            SetText(p.Value, value);
            asSet = 1;
        };
        TFieldType t = ParamTypes.at(static_cast<size_t>(index));
        // The parameter is null before any type rule runs, so every early return below leaves it
        // null.
        SetNull(p.Value);
        // A null goes with the type the column's values are bound with.
        p.DataType = BindTypes.at(static_cast<size_t>(index));
        if (value == "null" || value == "(null)" || SqlCreator->IsNullMarker(column, value)) return;
        if (IsTextBlobType(t)) {
            if (UseUnicode && t == TFieldType::ftOraClob) p.DataType = TFieldType::ftWideMemo;
            bindAsSet();
            return;
        }
        // Byte columns receive the readers' hexadecimal text as a string,
        // which the server reads back into bytes.
        if (t == TFieldType::ftVarBytes || t == TFieldType::ftBytes) {
            p.DataType = TFieldType::ftString;
            bindAsSet();
            return;
        }
        if (IsBinaryBlobType(t)) {
            bindAsSet();
            return;
        }
        if (t == TFieldType::ftBoolean) {
            // An empty or "N/A" boolean stays null. A text that AsBoolean cannot read binds "0",
            // since its exception is swallowed and `b` stays false.
            if (value.empty() || UpperText(value) == "N/A") return;
            bool b = false;
            try {
                b = TDAValue::Of(value).AsBoolean();
            } catch (const std::exception&) {
            }
            SetText(p.Value, b ? "1" : "0");
            return;
        }
        if (IsIntegerType(t) || IsFloatType(t)) {
            if (SqlCreator->IsPlainNumberAt(index, value)) {
                // An integer text of ten or more characters, such as "1234567890", is bound as a
                // string, while "123" keeps the integer type.
                if (IsIntegerType(t) && value.size() >= 10) p.DataType = TFieldType::ftString;
                bindAsSet();
                return;
            }
            // When SqlCreator maps the value to a text, that text is bound, and the value is not
            // marked as kept.
            if (const char* yesNo = SqlCreator->BooleanNumberAt(index, value)) {
                SetText(p.Value, yesNo);
                return;
            }
            std::string v = TrimText(value);
            const std::string upper = UpperText(v);
            // These texts count as no number and leave the parameter null. "NA" counts only for
            // float columns.
            if (v.empty() || v == "-" || v == "--" || upper == "N/A" || (IsFloatType(t) && upper == "NA")) return;
            // A bracketed number loses its brackets before parsing: "(12)" is parsed as "12".
            if (v.find('(') != std::string::npos) v = Unbracket(v);
            const std::string x = SqlCreator->ParseNumber(index, v, "DB");
            if (IsIntegerType(t) && x.size() >= 10) p.DataType = TFieldType::ftString;
            SetText(p.Value, x);
            return;
        }
        if (IsDateTimeType(t)) {
            // Only the first 20 rows ever log their dates.
            if (RowCount < 20) DateLog += column + "=>\"" + value + "\"    ";
            if (TSqlCreator::IsNullDateText(value)) return;
            // Without a format the text, in the readers' fixed forms, is
            // bound as a typed value.
            if (ServerDates.at(static_cast<size_t>(index))) {
                p.DataType = TFieldType::ftString;
                // The text is reshaped with the mask worked out in PrepareStatement. Because the
                // bound text differs from the input, it is not marked as kept.
                SetText(p.Value, TableStruct->DateFormatParser->PrepareDateValue(
                                     value, DateMasks.at(static_cast<size_t>(index))));
                return;
            }
            bindAsSet();
            return;
        }
        p.DataType = UseUnicode ? TFieldType::ftWideString : TFieldType::ftString;
        bindAsSet();
    } catch (const std::exception& e) {
        // Any failure is raised again with the column name in front, so the caller sees which
        // field failed.
        throw std::runtime_error("Set value to field " + column + "\r\n" + e.what());
    }
}

void TUniDBWriter::RaiseTransactionLost(const std::string& what, const std::string& message) {
    // Pending is zeroed before raising, so the lost rows are reported once and are never added to
    // Committed.
    const int64_t lost = Pending;
    Pending = 0;
    throw EWriteTransactionLost(what + "; " + std::to_string(lost) +
                                " rows written since the last commit were rolled back, " + std::to_string(Committed) +
                                " rows were committed.\r\n" + message);
}

void TUniDBWriter::CommitPending() {
    try {
        Connection->Commit();
    } catch (const std::exception& e) {
        RaiseTransactionLost("Commit failed", e.what());
    }
    // Committed grows only after a successful commit; a failed commit raises first.
    Committed += Pending;
    Pending = 0;
}

void TUniDBWriter::Write() {
    if (DefersRows()) {
        DeferRow();
        return;
    }
    ++RowCount;
    const bool transaction = DBHelper->UseTransaction();
    try {
        ++Executions;
        Query->Execute();
    } catch (const std::exception& e) {
        if (RowCount <= 20 && !DateLog.empty()) {
            TLog::Global().Error("In TUniDBWriter.Write, All Date: " + DateLog);
            DateLog.clear();
        }
        // A lost session takes the open transaction with it: that ends the
        // work, it is not one bad row.
        if (transaction && !Connection->Ping()) RaiseTransactionLost("The connection was lost", e.what());
        // A failing row at a commit point still commits the rows before it and opens a new
        // transaction before the error is raised. For example, with an interval of 100, a failure
        // at row 200 commits the pending rows first.
        if (transaction && RowCount % CommitInterval == 0 && Connection->InTransaction()) {
            CommitPending();
            Connection->StartTransaction();
        }
        throw std::runtime_error(WithStatement(Query->SQL(), e.what()));
    }
    DateLog.clear();
    // Without a transaction, each executed row counts as committed at once.
    if (!transaction) {
        ++Committed;
        return;
    }
    ++Pending;
    // With an interval of 500, commits follow rows 500, 1000 and so on, each opening the next
    // transaction.
    if (RowCount % CommitInterval == 0) {
        CommitPending();
        Connection->StartTransaction();
    }
}

bool TUniDBWriter::CommitPoint(int rowNo) const {
    return DBHelper->UseTransaction() && CommitInterval > 0 && rowNo % CommitInterval == 0;
}

void TUniDBWriter::DeferRow() {
    ++RowCount;
    // Row storage is taken from the spare rows when there is one, so buffers from settled rows are
    // reused.
    if (FSpare.empty()) FSpare.emplace_back();
    FDeferred.push_back(std::move(FSpare.back()));
    FSpare.pop_back();
    TDeferredRow& row = FDeferred.back();
    row.RowNo = RowCount;
    row.Alone = false;
    // One execution per row logs a failing row's dates and clears them in
    // any case up to row 20; past it they are never logged again.
    if (RowCount <= 20) row.DateLog = DateLog;
    else row.DateLog.clear();
    DateLog.clear();
    const size_t n = Query->Params.size();
    row.Values.resize(n);
    row.Types.resize(n);
    for (size_t j = 0; j < n; ++j) {
        TDAParam& p = Query->Params[j];
        // A text beyond 4000 bytes makes its column a long bind, and with it
        // changes the server's messages for the column: such a row goes
        // alone. LOB columns are long binds in every row.
        if (!p.Value.IsNull && p.Value.Data.size() > 4000 && !FLobParam[j]) row.Alone = true;
        // The row takes the values over; the next row sets every parameter
        // anew, in the storage the row had.
        TDAValue& kept = row.Values[j];
        kept.IsNull = p.Value.IsNull;
        // Swapping hands the parameter's buffers to the row and the row's old buffers to the
        // parameter. SetNull then clears the parameter but keeps that storage for the next row.
        kept.Data.swap(p.Value.Data);
        kept.ReadError.swap(p.Value.ReadError);
        SetNull(p.Value);
        row.Types[j] = p.DataType;
    }
    // A row gets the keep flags SetValue built; if no SetValue sized them, every flag is 0. The
    // writer's flags are then reset for the next row.
    row.AsSet.assign(static_cast<size_t>(ColumnCount), 0);
    if (FAsSet.size() == row.AsSet.size()) row.AsSet.swap(FAsSet);
    FAsSet.assign(static_cast<size_t>(ColumnCount), 0);
    // Rows settle once ArraySize rows are queued (every row when ArraySize is 1 or less) or when
    // this row is a commit point.
    if (FDeferred.size() >= static_cast<size_t>(ArraySize) || CommitPoint(RowCount)) SettleRows();
}

// LostDeferredRow holds `k` only while a lost connection or commit may raise. The result is true
// to go on past the failed row, either with no handler or when the handler accepts. Otherwise
// RowCount drops by the rows after `k`: with 10 rows failing at k=3, by 6.
bool TUniDBWriter::DeferredRowFailed(std::vector<TDeferredRow>& rows, size_t k, const std::string& message) {
    const TDeferredRow& row = rows[k];
    const bool transaction = DBHelper->UseTransaction();
    if (row.RowNo <= 20 && !row.DateLog.empty())
        TLog::Global().Error("In TUniDBWriter.Write, All Date: " + row.DateLog);
    LostDeferredRow = static_cast<int64_t>(k);
    if (transaction && !Connection->Ping()) RaiseTransactionLost("The connection was lost", message);
    // As in Write, a failing row at a commit point still commits the rows before it.
    if (CommitPoint(row.RowNo) && Connection->InTransaction()) {
        CommitPending();
        Connection->StartTransaction();
    }
    LostDeferredRow = -1;
    if (!OnRowFailed || OnRowFailed(k, WithStatement(Query->SQL(), message))) return true;
    RowCount -= static_cast<int>(rows.size() - k - 1);
    return false;
}

void TUniDBWriter::SettleRows() {
    if (FDeferred.empty()) return;
    std::vector<TDeferredRow> rows;
    rows.swap(FDeferred);
    // The settled rows' storage goes back to the spare rows, however this ends.
    struct TRecycle {
        std::vector<TDeferredRow>& Rows;
        std::vector<TDeferredRow>& Spare;
        const std::vector<TDeferredRow>*& Settling;
        ~TRecycle() {
            Settling = nullptr;
            for (TDeferredRow& r : Rows) Spare.push_back(std::move(r));
        }
    } recycle{rows, FSpare, FSettling};
    // FSettling points at the rows being sent, so DeferredValue can read them from an OnRowFailed
    // callback. TRecycle clears it however this ends.
    FSettling = &rows;
    LostDeferredRow = -1;
    const bool transaction = DBHelper->UseTransaction();
    const size_t limit = static_cast<size_t>(std::max(ArraySize, 1));
    // Rows before `singly` are sent one execution each, for example after an array execution
    // raised.
    size_t singly = 0;  // rows before it go one execution each
    std::vector<std::vector<TDAValue>>& batch = FBatch;
    size_t i = 0;
    while (i < rows.size()) {
        size_t end = i + 1;
        // A run grows while it stays under the array limit, the previous row is not a commit
        // point, the next row is not Alone, and the bind types are equal. With ArraySize 100 and
        // interval 50, rows numbered 41 to 60 go as 41 to 50, then 51 to 60.
        if (i >= singly && !rows[i].Alone)
            while (end < rows.size() && end - i < limit && !CommitPoint(rows[end - 1].RowNo) && !rows[end].Alone &&
                   rows[end].Types == rows[i].Types)
                ++end;
        // Every row in the run shares these types, so the first row's types stand for the whole
        // run.
        for (size_t j = 0; j < Query->Params.size(); ++j) Query->Params[j].DataType = rows[i].Types[j];
        size_t failed = end;
        std::string message;
        if (end - i == 1) {
            // The values are copied rather than moved, so the row keeps them for DeferredValue and
            // for reuse.
            for (size_t j = 0; j < Query->Params.size(); ++j) Query->Params[j].Value = rows[i].Values[j];
            try {
                ++Executions;
                Query->Execute();
            } catch (const std::exception& e) {
                failed = i;
                message = e.what();
            }
        } else {
            batch.clear();
            // Values are moved into the batch and moved back afterwards, whichever way the
            // execution ends.
            for (size_t k = i; k < end; ++k) batch.push_back(std::move(rows[k].Values));
            TDAArrayResult result;
            try {
                ++Executions;
                Query->ExecuteArrayUntilError(batch, result);
            } catch (const std::exception& e) {
                // Not a row's failure: a lost connection ends the work at the
                // first of these rows; values that could not be bound send the
                // rows one by one, as Write would send them.
                for (size_t k = i; k < end; ++k) rows[k].Values = std::move(batch[k - i]);
                // On a lost connection DeferredRowFailed raises. Otherwise `i` stays put and
                // `singly = end` makes the loop resend the same rows one at a time.
                if (transaction && !Connection->Ping()) DeferredRowFailed(rows, i, e.what());
                singly = end;
                continue;
            }
            for (size_t k = i; k < end; ++k) rows[k].Values = std::move(batch[k - i]);
            if (!result.Errors.empty()) {
                // Error rows count from the batch start, so rows before the first error count as
                // done. Sending resumes at the row after the failed one.
                failed = i + static_cast<size_t>(result.Errors.front().Row);
                message = result.Errors.front().Message;
            }
        }
        const auto done = static_cast<int64_t>(failed - i);
        if (transaction) Pending += done;
        else Committed += done;
        if (failed == end) {
            // A run ends at a commit point only on its last row, so the commit happens after the
            // whole run succeeds.
            if (CommitPoint(rows[end - 1].RowNo)) {
                LostDeferredRow = static_cast<int64_t>(end - 1);
                CommitPending();
                Connection->StartTransaction();
                LostDeferredRow = -1;
            }
            i = end;
            continue;
        }
        // When the handler stops the work, the rows after the failed one are never sent, and
        // TRecycle returns their storage to the spare rows.
        if (!DeferredRowFailed(rows, failed, message)) return;
        i = failed + 1;
    }
}

bool TUniDBWriter::KeepsValue(int index) const {
    // A column counts as kept only after SetValue bound its incoming text unchanged for the
    // current row.
    return static_cast<size_t>(index) < FAsSet.size() && FAsSet[static_cast<size_t>(index)];
}

const std::string& TUniDBWriter::DeferredValue(size_t row, int index) const {
    // During SettleRows the rows being sent are read, otherwise the queued ones. The column index
    // is mapped to its query parameter, and a value not kept as set raises.
    const std::vector<TDeferredRow>& rows = FSettling ? *FSettling : FDeferred;
    const TDeferredRow& r = rows.at(row);
    if (!r.AsSet.at(static_cast<size_t>(index))) throw std::logic_error("The writer did not keep this value");
    return r.Values.at(Params.at(static_cast<size_t>(index))).Data;
}

void TUniDBWriter::CommitWork() {
    // Queued rows are sent first, so they are part of the final commit.
    SettleRows();
    if (DBHelper && DBHelper->UseTransaction() && Connection && Connection->InTransaction()) CommitPending();
    if (CanPrepare() && Query->Prepared()) Query->UnPrepare();
}

void TUniDBWriter::AfterWork() {
    CommitWork();
    // Releasing after the commit means the rollback inside ReleaseStatement only meets a
    // transaction still open.
    ReleaseStatement();
    DateLog.clear();
}
