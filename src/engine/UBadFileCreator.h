// The bad-record file of a conversion item: the source rows that could not be
// stored, each value in double quotes (inner quotes doubled, CR turned into a
// blank, LF removed), comma-separated, in UTF-8 with a byte-order mark. The
// file is opened on the first bad row of a run; a run without bad rows
// leaves no file. Errors of this file never reach the conversion: they are
// logged at debug level on "Global".
// Invariant: the writer's file is open exactly while IsOpen.
#pragma once

#include "db/UFlatFileWriter.h"

#include <functional>

class TBadFileCreator {
public:
    TBadFileCreator();

    std::string FileName;
    bool HasBadRows = false;
    // The current row's value of a column, as the item's reader gives it.
    std::function<std::string(int)> ReadValue;
    std::unique_ptr<TTxtWriter> Writer;
    int ColumnCount = 0;
    bool IsOpen = false;
    // Whether a failure of the file was logged at error level in this run.
    bool ErrorReported = false;

    // Binds the item's reader: its bad-file name, header choice, column
    // names and count, and its current row.
    template <class TReader>
    void Init(TReader& reader) {
        InitWith(reader.GetBadFileName(), reader.GetWriteHeader(), reader.GetFieldNames(), reader.GetFieldCount(),
                 [&reader](int i) { return reader.GetValue(i); });
    }
    void InitWith(const std::string& fileName, bool writeHeader, const std::vector<std::string>& fieldNames,
                  int columnCount, std::function<std::string(int)> readValue);
    void StartCreate() {
        HasBadRows = false;
        ErrorReported = false;
    }
    void WriteRow();
    // Writes a row kept earlier, one value per column.
    void WriteValues(const std::vector<std::string>& values);
    void Finish();

private:
    void Open();
    void WriteWith(const std::function<std::string(int)>& value);
};
