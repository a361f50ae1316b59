// SQL statements with literal values into a text file.
#include "db/USqlWriter.h"

#include "db/UParseText.h"

#include <stdexcept>

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TDBTableStruct* tableStruct) {
    SqlCreator->SetTableStruct(tableStruct);
    if (tableStruct) FieldNames = tableStruct->FieldNames;
}

void TSqlWriter::BeforeWork() {
    if (!SqlCreator->TableStruct) throw std::runtime_error("TSqlWriter has no destination table");
    // The structure's kind may have been set after it was bound.
    SqlCreator->SetTableStruct(SqlCreator->TableStruct);
    OpenFile();
    if (parsetext::Lower(SqlCreator->TableStruct->LoadType) == "replace")
        WriteText(SqlCreator->BuildDeleteSQL() + ";\r\n");
    Template = SqlCreator->BuildWriteSQL() + ";\r\n";
}

void TSqlWriter::SetValue(int index, const std::string& value) { Line = SqlCreator->BindLiteral(Line, index, value); }

void TSqlWriter::InitBySourceTableStruct(TTableStruct* source) {
    if (!source) return;
    TFlatFileWriter::InitBySourceTableStruct(source);
    SqlCreator->SetTypedNumberColumns(source->FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) { SqlCreator->ReadSourceSampleForToFile(rows); }
