// Rows that failed, written to "<table>_bad.csv" for inspection and reloading.
#include "engine/UBadFileCreator.h"

#include "core/ULogger.h"
#include "platform/UFolders.h"
#include "platform/UHandle.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Whether the file can be written, without changing a file that is there.
bool CanWrite(const std::string& fileName) {
    std::error_code ec;
    const bool existed = fs::exists(fileName, ec);
    // Append mode writes no bytes, so a file that is already there keeps its contents.
    if (!TFileHandle(std::fopen(fileName.c_str(), "ab"))) return false;
    if (!existed) fs::remove(fileName, ec);
    return true;
}

// A bad-record file that cannot be written loses refused rows: that is said
// at error level, on the program's log and the command-line run's log, once
// per run of the file; repeats go to the debug level.
void ReportFileError(bool& reported, const std::string& what, const std::string& fileName, const std::string& message) {
    const std::string text =
        what + " error: " + message + " (bad-record file " + fileName + "; the refused rows are not kept in it)";
    // The flag is the caller's ErrorReported, which StartCreate clears. The first failure of a run
    // goes to both logs at error level, and later failures go to the debug log only.
    if (reported) {
        TLog::Global().Debug(text);
        return;
    }
    reported = true;
    TLog::Global().Error(text);
    TLog::GetLogger("cmdline").Error(text);
}

}  // namespace

// The encoding is set once here. InitWith sets the CSV format for each binding.
TBadFileCreator::TBadFileCreator() : Writer(std::make_unique<TTxtWriter>()) { Writer->SetEncoding("UTF-8 + BOM"); }

void TBadFileCreator::InitWith(const std::string& fileName, bool writeHeader,
                               const std::vector<std::string>& fieldNames, int columnCount,
                               std::function<std::string(int)> readValue) {
    // InitWith only stores settings. No file is touched until the first bad row reaches Open.
    ReadValue = std::move(readValue);
    FileName = fileName;
    Writer->SetDelimiter(",");
    Writer->SetQuote('"');
    Writer->SetWriteHeader(writeHeader);
    Writer->SetFieldNames(fieldNames);
    ColumnCount = columnCount;
}

void TBadFileCreator::Open() {
    HasBadRows = false;
    // If the given place cannot be written, the same file name is used in a "Brindlemoor" folder
    // under the documents folder. For example, "/data/orders_bad.csv" becomes
    // "<documents>/Brindlemoor/orders_bad.csv". A failure here propagates to WriteWith.
    if (!CanWrite(FileName)) {
        const fs::path folder = fs::path(DocumentsFolder()) / "Brindlemoor";
        fs::create_directories(folder);
        FileName = (folder / fs::path(FileName).filename()).string();
    }
    Writer->SetFileName(FileName);
    Writer->BeforeWork();
    IsOpen = true;
}

void TBadFileCreator::WriteRow() {
    // With no reader bound, every column is written empty.
    WriteWith([this](int i) { return ReadValue ? ReadValue(i) : std::string(); });
}

void TBadFileCreator::WriteValues(const std::vector<std::string>& values) {
    // A short row is padded with empty values, and values past ColumnCount are ignored. For
    // example, ColumnCount 3 with {"a"} writes "a", "", "".
    WriteWith([&values](int i) {
        return i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)] : std::string();
    });
}

void TBadFileCreator::WriteWith(const std::function<std::string(int)>& value) {
    // Opening is lazy. If Open throws, IsOpen stays false, so each later bad row retries the open
    // and is reported again, at debug level after the first time.
    if (!IsOpen) {
        try {
            Open();
        } catch (const std::exception& e) {
            ReportFileError(ErrorReported, "Create bad file", FileName, e.what());
            return;
        }
    }
    try {
        Writer->StartRecord();
        for (int i = 0; i < ColumnCount; ++i) Writer->SetValue(i, value(i));
        Writer->Write();
        // This is set only after Write returns, so a row whose write failed does not keep the
        // file.
        HasBadRows = true;
    } catch (const std::exception& e) {
        ReportFileError(ErrorReported, "Write bad file", FileName, e.what());
    }
}

void TBadFileCreator::Finish() {
    if (IsOpen) {
        try {
            Writer->AfterWork();
        } catch (const std::exception& e) {
            ReportFileError(ErrorReported, "Close bad file", FileName, e.what());
        }
        // This is cleared even when AfterWork threw, so a later row opens the file again.
        IsOpen = false;
    }
    // This removes the file when no row was written, including a file that holds only a header.
    // The error_code form means a missing file is not an error.
    if (!HasBadRows) {
        std::error_code ec;
        fs::remove(FileName, ec);
    }
}
