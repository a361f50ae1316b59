// The SQL-file writer: for every row the statement the database writer would
// run, with the row's values written in as literals, after the delete of
// "Replace". No transaction statements are written.
// Invariant: Template is the write statement with its ";" CR LF, built in
// BeforeWork; every row starts from a fresh copy of it. The template is split
// once into fixed texts and placeholder places, and each row's literals are
// put into their places when the row is written; the text is the same as
// replacing the placeholders value by value (which a row falls back to when a
// column gets a second value, and every row when the template cannot be split).
// A template whose places are the columns in order, each once (an insert),
// has each row written straight into the file's output as its values come,
// as long as they come in column order; otherwise the literals written so
// far are taken back out and the row is put together as above.
#pragma once

#include "db/UFlatFileWriter.h"
#include "db/USqlCreator.h"

class TSqlWriter : public TFlatFileWriter {
public:
    BM_CLASS_NAME(TSqlWriter)

    TSqlWriter();
    ~TSqlWriter() override;

    std::unique_ptr<TSqlCreator> SqlCreator;
    std::string Template;

    void BeforeWork() override;
    void StartRecord() override;
    void SetValue(int index, const std::string& value) override;
    void Write() override;
    void InitBySourceTableStruct(TTableStruct* source) override;
    bool NeedsSourceSample() override { return true; }
    void ReadSourceSample(const TSampleRows& rows) override;

    void SetTableStruct(TDBTableStruct* tableStruct);

private:
    TLiteralTemplate FSplit;
    std::vector<std::string> FLiterals;             // per column, this row's literal
    std::vector<char> FSet;                         // per column: a literal was given
    std::vector<char> FWhole;                       // per column: it replaces the whole date placeholder
    bool FByReplace = true;                         // this row goes through BindLiteral on Line
    bool FInOrder = false;                          // the template's places are the columns in order
    bool FDirect = false;                           // this row is being written in place
    std::string* FRow = nullptr;                    // where this row is being written in place
    size_t FNext = 0;                               // the column that comes next in place
    std::vector<std::pair<size_t, size_t>> FSpans;  // per column: its literal in *FRow
    // Takes the literals written in place back out; the row then goes on as
    // a split row.
    void LeaveDirect();
};
