// Init, start, one row, end and done of the grid converter.
#include "engine/UGridDataConverter.h"

#include "app/ULogger.h"
#include "engine/UBadFileCreator.h"
#include "engine/UConvertItem.h"
#include "engine/UDataReader.h"
#include "engine/UDataWriter.h"

#include <stdexcept>

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

void TGridDataConverter::Init() {
    auto& log = TLog::Global();
    DataReader = nullptr;
    DataWriter = nullptr;
    BadFileCreator = nullptr;
    log.Debug("TGridDataConverter.Init ConvertItem.Prepare");
    Item->Prepare();
    log.Debug("TGridDataConverter.Init DataReader");
    DataReader = Item->DataReader;
    log.Debug("TGridDataConverter.Init DataWriter");
    DataWriter = Item->DataWriter;
    log.Debug("TGridDataConverter.Init BadFileCreator");
    BadFileCreator = Item->BadFileCreator.get();
    MaxErrors = Item->GetMaxErrors();
    Status->SourceDesc = DataReader->GetSourceDesc();
    Status->DestDesc = DataWriter->GetDesc();
    NeedDebugOnRecordLevel = true;
    log.Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
    log.Debug("TGridDataConverter.Init DataReader.Open");
    DataReader->Open();
    log.Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    Item->DoAfterDataReaderOpen();
    log.Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
    BadFileCreator->StartCreate();
    FieldCount = DataReader->GetFieldCount();
}

void TGridDataConverter::StartConvert() {
    TIterativeConverter::StartConvert();
    auto& log = TLog::Global();
    try {
        if (!Item->SkipsWriterStart()) {
            log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            DataWriter->BeforeWork();
        }
        log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
        DataReader->GotoIndex(1);
        log.Debug("TGridDataConverter.StartConvert Done");
    } catch (const std::exception& e) {
        const std::string message = e.what();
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
        return;
    }
    if (BadFileCreator->HasBadRows) RecordRunError("Please see the Bad File: " + BadFileCreator->FileName + ".");
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::Done() {
    if (BadFileCreator) BadFileCreator->Finish();
    if (DataReader) DataReader->Close();
}

bool TGridDataConverter::HasNext() { return DataReader->HasNext(); }
void TGridDataConverter::Next() { DataReader->Next(); }
int TGridDataConverter::CurrentIndex() { return DataReader ? DataReader->GetRowIndex() : 0; }
bool TGridDataConverter::IsTotalUnknown() { return DataReader->IsCountUnknown() || Status->TotalRows < 0; }

void TGridDataConverter::CalcTotalRows() {
    Status->TotalRows = DataReader->GetRecordCount();
    TLog::Global().Debug("CalcTotalRows: " + std::to_string(Status->TotalRows));
}

void TGridDataConverter::ConvertOneRecord() {
    auto& log = TLog::Global();
    DataWriter->StartRecord();
    for (int i = 0; i < FieldCount; ++i) {
        std::string value;
        try {
            value = DataReader->FilteredValue(i);
        } catch (const std::exception& e) {
            log.Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            RecordRowError("Read Data Error, at: " + DataReader->GetRowText(), e.what());
            return;
        }
        try {
            DataWriter->SetValue(i, value);
        } catch (const std::exception& e) {
            log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
            RecordRowError("Set Value Error, at " + DataReader->GetRowText() + ", Col: " + std::to_string(i) + " [" +
                               DataReader->GetFieldName(i) + "]" + ", Value: " + value,
                           e.what());
            BadFileCreator->WriteRow();
            return;
        }
    }
    try {
        DataWriter->Write();
    } catch (const EWriteTransactionLost& e) {
        RecordRunError(e.what());
        throw;
    } catch (const std::exception& e) {
        if (Status->ErrorCount < 20)
            log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + DataReader->GetRowText() + ": " +
                      e.what());
        else if (Status->ErrorCount == 20)
            log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        std::string text = "Write Data Error, at: " + DataReader->GetRowText() + "\r\n";
        for (int j = 0; j < FieldCount; ++j) {
            const std::string v = Trim(DataReader->GetValue(j));
            text += "Col: " + std::to_string(j) + "  Value: " + v + "  Length: " + std::to_string(v.size()) + "\r\n";
        }
        RecordRowError(text, e.what());
        BadFileCreator->WriteRow();
    }
}
