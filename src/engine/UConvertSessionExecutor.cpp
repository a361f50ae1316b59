// Item loop, outcomes and summary of a session run.
#include "engine/UConvertSessionExecutor.h"

#include "core/UClassRegistry.h"
#include "core/UDebugLog.h"
#include "core/ULogger.h"
#include "engine/UBatchOutputer.h"
#include "engine/UConvertItem.h"
#include "db/UDataWriter.h"
#include "engine/UGridDataConverter.h"
#include "engine/ULogConvertOutputer.h"
#include "platform/UText.h"
#include "session/UConvertSession.h"
#include "session/UDestOptions.h"
#include "session/USourceOptions.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// This word names the items in the closing summary lines.
const char* const ItemWord = "tables";

// The first snprintf only measures the text. The second writes it into a string of exactly that
// size; size + 1 is allowed because the string keeps room for its terminator. The pattern must
// take one %s and then one %lld.
std::string Format(const char* pattern, const std::string& text, int64_t number) {
    const int size = std::snprintf(nullptr, 0, pattern, text.c_str(), static_cast<long long>(number));
    std::string out(static_cast<size_t>(size), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, text.c_str(), static_cast<long long>(number));
    return out;
}

}  // namespace

TConvertSessionExecutor::TConvertSessionExecutor() : Converter(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
    TSessionExecutor::SetSession(session);
    ConvertSession = dynamic_cast<TConvertSession*>(session);
    // Item is nullptr when the session is not a conversion session or its item is not a
    // TConvertItem.
    Converter->Item = ConvertSession ? dynamic_cast<TConvertItem*>(&ConvertSession->ConvertItem()) : nullptr;
}

void TConvertSessionExecutor::OutputLine(const std::string& text) {
    if (Outputer) Outputer->Output(text);
}

void TConvertSessionExecutor::Report(const std::string& text) {
    OutputLine(text);
    TLog::Global().Debug(text);
}

bool TConvertSessionExecutor::Execute() {
    bool result = false;
    // These are reset at the start so that AllSucceeded describes only this run.
    FRunFailed = false;
    Outcomes.clear();
    // The running copy is written only outside command-line mode.
    if (!CommandLineMode && ConvertSession) ConvertSession->WriteRunningCopy();
    try {
        if (!ConvertSession) throw std::runtime_error("No conversion session to run");
        ItemCount = ConvertSession->ItemCount();
        if (BatchOutputer) {
            BatchOutputer->Start();
            BatchOutputer->SetItemCount(ItemCount);
        }
        // The cast gives nullptr for other kinds of outputer; only a conversion outputer is hooked
        // to the converter's status.
        ConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
        if (ConvertOutputer) {
            ConvertOutputer->SetStatus(Converter->Status.get());
            ConvertOutputer->AttachStatus();
        }
        RunItems();
        result = true;
    } catch (const std::exception& e) {
        FRunFailed = true;
        OutputLine(e.what());
        TLog::Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    }
    // This runs whether the run ended normally or threw.
    ReportCapturedErrors("Convert Has Exception.");
    return result;
}

std::string TConvertSessionExecutor::CurrentItemDescription(int index) const {
    std::string name;
    try {
        // Errors while building the name are ignored, and the text falls back to, for example,
        // "Item on index: 3".
        if (ConvertSession->SourceSetOptions && ConvertSession->SourceSetOptions->SourceOptions)
            name = ConvertSession->SourceSetOptions->SourceOptions->GetItemDescription();
    } catch (const std::exception&) {
    }
    return name.empty() ? "Item on index: " + std::to_string(index) : name;
}

void TConvertSessionExecutor::RunItems() {
    TotalConverted = 0;
    std::vector<std::string> notConverted, converted;
    Report("Start Convert");
    int taken = 0;
    // The total when the current destination work began: for a destination
    // shared by several items one transaction spans them all.
    int64_t workBase = 0;
    // A stop request is checked before each item; taken counts the items started.
    for (int i = 0; i < ItemCount && !StopRequested; ++i) {
        ++taken;
        try {
            ConvertSession->ConfigOne(i);
        } catch (const std::exception& e) {
            ItemFailure(e.what(), "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
            Outcomes.push_back("Failed");
            notConverted.push_back(CurrentItemDescription(i));
            continue;
        }
        const std::string name = CurrentItemDescription(i);
        // A fresh status for every item: a "Struct Only" item that skips the
        // row loop must not report the previous item's rows.
        Converter->Status->ConvertedRows = 0;
        Converter->Status->ErrorCount = 0;
        Converter->Stopped = false;
        if (ConvertSession->HasDataToConvert()) {
            // Only the first item of a destination's work sets workBase. For example, A and B
            // share a writer: workBase = 0 at A, A converts 100, and TotalConverted becomes 100.
            // If B then loses the transaction with 130 committed, TotalConverted becomes 0 + 130 =
            // 130 and B reports 130 - 100 = 30 rows.
            if (!Converter->Item || !Converter->Item->SkipsWriterStart()) workBase = TotalConverted;
            try {
                Converter->Execute();
            } catch (const EWriteTransactionLost& e) {
                // Rows committed before the loss are in the destination and count.
                const int64_t committed = Converter->DataWriter ? Converter->DataWriter->CommittedRows() : -1;
                const int64_t before = TotalConverted;
                if (committed >= 0) TotalConverted = workBase + committed;
                ItemFailure(e.what(), "GridDataConverter.Execute");
                // The item's committed rows are in the destination: the item
                // report says so beside "Failed".
                if (BatchOutputer && committed >= 0)
                    BatchOutputer->SetCount(std::max<int64_t>(0, TotalConverted - before));
                Outcomes.push_back("Failed");
                notConverted.push_back(name);
                continue;
            } catch (const std::exception& e) {
                // When the converter names no step, the exception message is logged as the reason.
                const std::string step = Converter->CurrentStep.empty() ? e.what() : Converter->CurrentStep;
                TLog::Global().Debug(
                    Format("MaybeExceptReason: %s , DataIndex: %lld. ", step, Converter->RecordsInLoop));
                ItemFailure(e.what(), "GridDataConverter.Execute");
                Outcomes.push_back("Failed");
                notConverted.push_back(name);
                continue;
            }
        }
        try {
            // A failure after conversion is logged only at debug level, and the item's rows still
            // count.
            ConvertSession->AfterConvertOne(i);
        } catch (const std::exception& e) {
            TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
        }
        TotalConverted += Converter->Status->ConvertedRows;
        std::string outcome = "Success";
        // A stop or any row error makes the outcome "Partly", and the item is listed among those
        // not converted.
        if (Converter->IsStopped() || Converter->Status->ErrorCount > 0) {
            outcome = "Partly";
            notConverted.push_back(name);
        } else {
            converted.push_back(name);
        }
        Outcomes.push_back(outcome);
        BatchReport(outcome);
    }
    // The flag is cleared here so that the next run can start.
    StopRequested = false;
    Report("Total Convert Records: " + std::to_string(TotalConverted));
    Report("End Convert");
    // The summary appears only for more than one item. Succeeded equals taken minus the failed or
    // partly items. For example, 5 items stopped after 3, with one "Partly", give "Converted 3",
    // "Succeeded 2" and "Failed (partly) 1".
    if (ItemCount > 1) {
        const int failed = static_cast<int>(notConverted.size());
        Report("Total " + std::to_string(ItemCount) + " " + ItemWord);
        Report("Converted " + std::to_string(taken) + " " + ItemWord);
        Report("Succeeded " + std::to_string(taken - failed) + " " + ItemWord);
        Report("Failed (partly) " + std::to_string(failed) + " " + ItemWord);
        if (failed > 0) {
            Report(std::string("Failed (partly) ") + ItemWord + ":");
            for (const std::string& n : notConverted) Report(n);
        }
    }
    if (BatchOutputer) BatchOutputer->Finish(TotalConverted);
}

void TConvertSessionExecutor::ItemFailure(const std::string& message, const std::string& place) {
    OutputLine("Convert Failed");
    OutputLine("ConvertSessionExecutor.Convert " + place + " Exception");
    OutputLine(message);
    // Only a trimmed message of exactly "I/O error 32" gets this hint.
    if (TrimText(message) == "I/O error 32") OutputLine("Please close data file if it is opened in other application.");
    // A "Failed" report carries no count. The transaction-loss path sets the count afterwards.
    BatchReport("Failed");
    TLog::Global().Error("In " + place + ", " + message);
}

void TConvertSessionExecutor::BatchReport(const std::string& outcome) {
    if (!BatchOutputer) return;
    std::string sourceName, destName;
    if (ConvertSession->SourceSetOptions && ConvertSession->SourceSetOptions->SourceOptions)
        sourceName = ConvertSession->SourceSetOptions->SourceOptions->GetItemName();
    if (ConvertSession->DestSetOptions && ConvertSession->DestSetOptions->DestOptions)
        destName = ConvertSession->DestSetOptions->DestOptions->GetItemName();
    BatchOutputer->SetItemName(sourceName);
    BatchOutputer->SetStatus(outcome);
    if (outcome != "Failed") BatchOutputer->SetCount(Converter->Status->ConvertedRows);
    BatchOutputer->SetDest(destName);
}

void TConvertSessionExecutor::Stop() {
    StopRequested = true;
    // The current item stops in the converter, and the flag keeps later items from starting.
    Converter->Stop();
    OutputLine("Stopped");
}

bool TConvertSessionExecutor::AllSucceeded() const {
    // A run with zero items and no exception counts as all succeeded.
    if (FRunFailed) return false;
    for (const std::string& o : Outcomes)
        if (o != "Success") return false;
    return true;
}

void RegisterSessionExecutorClasses() {
    if (!IsClassRegistered("UConvertSessionExecutor.TConvertSessionExecutor"))
        RegisterClassType<TConvertSessionExecutor>("UConvertSessionExecutor");
    if (!IsClassRegistered("ULogConvertOutputer.TLogConvertOutputer"))
        RegisterClassType<TLogConvertOutputer>("ULogConvertOutputer");
}
