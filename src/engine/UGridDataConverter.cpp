// Init, start, one row, end and done of the grid converter.
#include "engine/UGridDataConverter.h"

#include "core/ULogger.h"
#include "engine/UBadFileCreator.h"
#include "engine/UConvertItem.h"
#include "db/UDataReader.h"
#include "db/UDataWriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

// All-whitespace input yields ""; "  ab \r\n" yields "ab".
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

void TGridDataConverter::Init() {
    auto& log = TLog::Global();
    // The pointers are nulled first so that a Done after a failing Init only touches what was
    // already taken from the item.
    DataReader = nullptr;
    DataWriter = nullptr;
    BadFileCreator = nullptr;
    FPending.clear();
    FLogicalIndex = -1;
    log.Debug("TGridDataConverter.Init ConvertItem.Prepare");
    // The item is prepared before its reader, writer and bad-record file are read from it.
    Item->Prepare();
    log.Debug("TGridDataConverter.Init DataReader");
    DataReader = Item->DataReader;
    log.Debug("TGridDataConverter.Init DataWriter");
    DataWriter = Item->DataWriter;
    // Routes the writer's deferred-row failures to RowFailed; Done clears the callback so the
    // writer keeps no call into this converter after the run.
    DataWriter->OnRowFailed = [this](size_t k, const std::string& message) { return RowFailed(k, message); };
    log.Debug("TGridDataConverter.Init BadFileCreator");
    BadFileCreator = Item->BadFileCreator.get();
    MaxErrors = Item->GetMaxErrors();
    Status->SourceDesc = DataReader->GetSourceDesc();
    Status->DestDesc = DataWriter->GetDesc();
    NeedDebugOnRecordLevel = true;
    log.Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
    log.Debug("TGridDataConverter.Init DataReader.Open");
    // FieldCount is read only after the reader is opened and the item has reacted to the opening.
    DataReader->Open();
    log.Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    Item->DoAfterDataReaderOpen();
    log.Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
    BadFileCreator->StartCreate();
    FieldCount = DataReader->GetFieldCount();
}

void TGridDataConverter::StartConvert() {
    // The base resets Stopped and the logged-error count, computes the total rows and starts the
    // status before the writer's BeforeWork.
    TIterativeConverter::StartConvert();
    auto& log = TLog::Global();
    try {
        if (!Item->SkipsWriterStart()) {
            log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            DataWriter->BeforeWork();
        }
        log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
        // Rows are indexed from 1, so after row 1 with no error the loop reports 1 converted row.
        DataReader->GotoIndex(1);
        log.Debug("TGridDataConverter.StartConvert Done");
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // A start failure is a run error and does not count against the error budget; it is
        // rethrown with the same message, so Execute still runs Done.
        RecordRunError(message);
        throw std::runtime_error(message);
    }
}

void TGridDataConverter::EndConvert() {
    auto& log = TLog::Global();
    try {
        if (!Item->SkipsWriterEnd()) {
            log.Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
            DataWriter->AfterWork();
        }
        log.Debug("TGridDataConverter.EndConvert Done");
    } catch (const EWriteTransactionLost& e) {
        // The rows were not kept: the item must not end as converted.
        RecordRunError(e.what());
        throw;
    } catch (const std::exception& e) {
        RecordRunError(e.what());
        // Any other end error is recorded and swallowed, returning before the bad-file note and
        // the base EndConvert, so the status is neither corrected nor ended.
        return;
    }
    if (BadFileCreator->HasBadRows) RecordRunError("Please see the Bad File: " + BadFileCreator->FileName + ".");
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::Done() {
    // The callback is cleared before StopWork; each part is null-checked because Done also runs
    // after an Init that failed midway.
    if (DataWriter) DataWriter->OnRowFailed = nullptr;
    if (DataWriter && Item && !Item->SkipsWriterEnd()) DataWriter->StopWork();
    FPending.clear();
    if (BadFileCreator) BadFileCreator->Finish();
    if (DataReader) DataReader->Close();
}

// Once the logical index is set, HasNext stays true; it is set only when the error budget is
// exceeded, so StopTest ends the loop.
bool TGridDataConverter::HasNext() { return FLogicalIndex >= 0 || DataReader->HasNext(); }

void TGridDataConverter::Next() {
    // The logical index moves on without touching the reader, which may already be past the rows
    // the budget dropped.
    if (FLogicalIndex >= 0) ++FLogicalIndex;
    else DataReader->Next();
}

int TGridDataConverter::CurrentIndex() {
    if (FLogicalIndex >= 0) return FLogicalIndex;
    return DataReader ? DataReader->GetRowIndex() : 0;
}

bool TGridDataConverter::IsTotalUnknown() { return DataReader->IsCountUnknown() || Status->TotalRows < 0; }

void TGridDataConverter::CalcTotalRows() {
    Status->TotalRows = DataReader->GetRecordCount();
    TLog::Global().Debug("CalcTotalRows: " + std::to_string(Status->TotalRows));
}

void TGridDataConverter::RowValues(TPendingRow& row) {
    // Rows are sized to the wider of the reader's fields and the bad-record file's columns, so
    // columns beyond FieldCount are captured too.
    const size_t n = static_cast<size_t>(std::max(FieldCount, BadFileCreator->ColumnCount));
    row.Values.resize(n);
    row.Kept.assign(n, 0);
    for (size_t j = 0; j < n; ++j) {
        // What the writer keeps as it came is taken from it if the row fails.
        if (static_cast<int>(j) < FieldCount && DataWriter->KeepsValue(static_cast<int>(j))) {
            // Kept columns are left as they are; RowFailed fills them from the writer's
            // DeferredValue if the row fails.
            row.Kept[j] = 1;
            continue;
        }
        const std::string& v = DataReader->GetValueRef(static_cast<int>(j), FScratch);
        // The address test skips assigning a string to itself when the returned reference is that
        // very element.
        if (&v != &row.Values[j]) row.Values[j].assign(v);
    }
}

void TGridDataConverter::RecordWriteError(const std::string& rowText, const std::vector<std::string>& values,
                                          const std::string& message) {
    auto& log = TLog::Global();
    // ErrorCount is read before RecordRowError increments it, so the first 20 failures are logged
    // in full, the 21st logs only the note, and later ones log nothing.
    if (Status->ErrorCount < 20)
        log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + rowText + ": " + message);
    else if (Status->ErrorCount == 20) log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    std::string text = "Write Data Error, at: " + rowText + "\r\n";
    // Only the first FieldCount columns are reported, each trimmed; "  ab " shows as "Value: ab
    // Length: 2".
    for (int j = 0; j < FieldCount; ++j) {
        const std::string v = j < static_cast<int>(values.size()) ? Trim(values[static_cast<size_t>(j)]) : "";
        text += "Col: " + std::to_string(j) + "  Value: " + v + "  Length: " + std::to_string(v.size()) + "\r\n";
    }
    RecordRowError(text, message);
}

bool TGridDataConverter::RowFailed(size_t k, const std::string& message) {
    // An index at or beyond the pending count maps to FRows.size(), so vector::at throws
    // std::out_of_range rather than returning a stale reused row.
    TPendingRow& row = FPending.at(k);
    for (size_t j = 0; j < row.Kept.size(); ++j)
        if (row.Kept[j]) row.Values[j] = DataWriter->DeferredValue(k, static_cast<int>(j));
    RecordWriteError(row.RowText, row.Values, message);
    BadFileCreator->WriteValues(row.Values);
    // A stop is marked only when the budget is exceeded and rows after this one were already
    // taken. With 3 pending, row k=0 failing and no row in progress, RecordsInLoop drops by 2 and
    // false is returned to the writer.
    if (MaxErrors > 0 && Status->ErrorCount > MaxErrors && (k + 1 < FPending.size() || FRowInProgress)) {
        FStopIndex = row.Index;
        // Rows taken after it no longer count as taken through the loop.
        RecordsInLoop -= static_cast<int64_t>(FPending.size() - 1 - k) + (FRowInProgress ? 1 : 0);
        return false;
    }
    return true;
}

void TGridDataConverter::SettleLost(bool currentTaken) {
    // An out-of-range LostDeferredRow, such as -1, leaves the loop position and counts unchanged.
    const int64_t k = DataWriter->LostDeferredRow;
    if (k >= 0 && k < static_cast<int64_t>(FPending.size())) {
        // The current row is not yet counted in RecordsInLoop, so it is excluded: with 4 pending,
        // k=1 and the current row taken, 4 - 1 - 1 = 2 rows are removed.
        RecordsInLoop -= static_cast<int64_t>(FPending.size()) - k - (currentTaken ? 1 : 0);
        FLogicalIndex = FPending[static_cast<size_t>(k)].Index;
        CurrentStep = "ConvertOneRecord";
        // Only rows before the lost one count as converted, so index 8 with 2 errors gives 5.
        const int64_t converted = FLogicalIndex - 1 - Status->ErrorCount;
        Status->ConvertedRows = converted < 0 ? 0 : converted;
    }
    FPending.clear();
}

bool TGridDataConverter::Settle(bool rowInProgress) {
    FStopIndex = -1;
    // With nothing deferred in the writer, the pending rows are stale and are dropped without
    // settling.
    if (DataWriter->DeferredRows() == 0) {
        FPending.clear();
        return false;
    }
    FRowInProgress = rowInProgress;
    try {
        DataWriter->SettleRows();
    } catch (const EWriteTransactionLost& e) {
        // Here the row in progress is never among the pending rows, because ConvertOneRecord
        // settles before adding it.
        SettleLost(false);
        RecordRunError(e.what());
        throw;
    }
    FPending.clear();
    FRowInProgress = false;
    return FStopIndex >= 0;
}

bool TGridDataConverter::AfterRows() {
    if (FPending.empty() || !DataWriter) return false;
    const bool stopped = Settle(false);
    // Stopping at the failed row gives a row count without the dropped rows, e.g. stop index 7
    // with 3 errors gives 4 converted. No Next follows here, so the index is placed one past the
    // failed row directly.
    const int last = stopped ? FStopIndex : FLastIndex;
    if (stopped) FLogicalIndex = FStopIndex + 1;
    const int64_t converted = last - Status->ErrorCount;
    Status->ConvertedRows = converted < 0 ? 0 : converted;
    Status->FireProgress();
    return stopped;
}

void TGridDataConverter::ConvertOneRecord() {
    FLastIndex = CurrentIndex();
    // Another row error may only be recorded once the rows before it are
    // settled; when they used up the budget this row is not taken.
    auto settled = [this]() {
        if (!Settle(true)) return true;
        // The loop's Next then moves one past the failed row; this row's own error is not
        // recorded.
        FLogicalIndex = FStopIndex;
        return false;
    };
    DataWriter->StartRecord();
    for (int i = 0; i < FieldCount; ++i) {
        const std::string* value = nullptr;
        try {
            // The returned reference may point into FScratch, so it is used only before the next
            // reader call.
            value = &DataReader->FilteredValueRef(i, FScratch);
        } catch (const std::exception& e) {
            if (!settled()) return;
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) +
                                 ")");
            // A read failure counts the row but writes nothing to the bad-record file, unlike the
            // failures below.
            RecordRowError("Read Data Error, at: " + DataReader->GetRowText(), e.what());
            return;
        }
        try {
            DataWriter->SetValue(i, *value);
        } catch (const std::exception& e) {
            if (!settled()) return;
            TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
            RecordRowError("Set Value Error, at " + DataReader->GetRowText() + ", Col: " + std::to_string(i) + " [" +
                               DataReader->GetFieldName(i) + "]" + ", Value: " + *value,
                           e.what());
            BadFileCreator->WriteRow();
            return;
        }
    }
    const bool deferred = DataWriter->DefersRows();
    if (deferred) {
        // The row is recorded before Write, because Write may settle deferred rows and call
        // RowFailed for this one.
        TPendingRow& row = FPending.Add();
        row.Index = FLastIndex;
        row.RowText = DataReader->GetRowText();
        RowValues(row);
    }
    // Both flags are cleared so that a failure settled inside Write sees this row as the last
    // pending one and no older stop.
    FRowInProgress = false;
    FStopIndex = -1;
    try {
        DataWriter->Write();
    } catch (const EWriteTransactionLost& e) {
        if (deferred) SettleLost(true);
        RecordRunError(e.what());
        throw;
    } catch (const std::exception& e) {
        // Pending rows are discarded, and the report uses the reader's current values of the first
        // FieldCount columns.
        FPending.clear();
        std::vector<std::string> values;
        for (int j = 0; j < FieldCount; ++j) values.push_back(DataReader->GetValue(j));
        RecordWriteError(DataReader->GetRowText(), values, e.what());
        BadFileCreator->WriteRow();
        return;
    }
    // The writer settled everything inside Write; if that marked a stop, the loop's Next moves one
    // past the failed row.
    if (deferred && DataWriter->DeferredRows() == 0) {
        FPending.clear();
        if (FStopIndex >= 0) FLogicalIndex = FStopIndex;
    }
}
