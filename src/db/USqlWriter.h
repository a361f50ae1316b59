// The SQL-file writer: for every row the statement the database writer would
// run, with the row's values written in as literals, after the delete of
// "Replace". No transaction statements are written.
// Invariant: Template is the write statement with its ";" CR LF, built in
// BeforeWork; every row starts from a fresh copy of it.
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
    void StartRecord() override { Line = Template; }
    void SetValue(int index, const std::string& value) override;
    void Write() override { WriteText(Line); }
    void InitBySourceTableStruct(TTableStruct* source) override;
    bool NeedsSourceSample() override { return true; }
    void ReadSourceSample(const TSampleRows& rows) override;

    void SetTableStruct(TDBTableStruct* tableStruct);
};
