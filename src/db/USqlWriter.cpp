// SQL statements with literal values into a text file.
#include "db/USqlWriter.h"

#include "db/UParseText.h"

#include <algorithm>
#include <stdexcept>

TSqlWriter::TSqlWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TDBTableStruct* tableStruct) {
    SqlCreator->SetTableStruct(tableStruct);
    if (tableStruct) FieldNames = tableStruct->FieldNames;
}

void TSqlWriter::BeforeWork() {
    if (!SqlCreator->TableStruct) throw std::runtime_error("TSqlWriter has no destination table");
    // Statements are built from the destination's columns; a table that was
    // not found has none, and no row could be written.
    if (SqlCreator->TableStruct->FieldNames.empty())
        throw std::runtime_error("The destination table " + SqlCreator->TableStruct->SchemaName + "." +
                                 SqlCreator->TableStruct->TableName +
                                 " has no columns: it does not exist or cannot be read");
    // The structure's kind may have been set after it was bound.
    SqlCreator->SetTableStruct(SqlCreator->TableStruct);
    OpenFile();
    if (parsetext::Lower(SqlCreator->TableStruct->LoadType) == "replace")
        WriteText(SqlCreator->BuildDeleteSQL() + ";\r\n");
    Template = SqlCreator->BuildWriteSQL() + ";\r\n";
    FSplit = SqlCreator->SplitStatement(Template);
    const size_t n = SqlCreator->TableStruct->FieldNames.size();
    FLiterals.assign(n, std::string());
    FSet.assign(n, 0);
    FWhole.assign(n, 0);
}

void TSqlWriter::StartRecord() {
    FByReplace = !FSplit.Valid;
    if (FByReplace) {
        Line = Template;
        return;
    }
    std::fill(FSet.begin(), FSet.end(), 0);
}

void TSqlWriter::SetValue(int index, const std::string& value) {
    const size_t i = static_cast<size_t>(index);
    if (!FByReplace && FSet.at(i)) {
        SqlCreator->Render(FSplit, FLiterals, FSet, FWhole, Line);
        FByReplace = true;
    }
    if (FByReplace) {
        Line = SqlCreator->BindLiteral(Line, index, value);
        return;
    }
    bool whole = false;
    FLiterals[i].clear();
    SqlCreator->AppendLiteral(index, value, FLiterals[i], whole);
    FWhole[i] = whole;
    FSet[i] = 1;
}

void TSqlWriter::Write() {
    if (!FByReplace) SqlCreator->Render(FSplit, FLiterals, FSet, FWhole, Line);
    WriteText(Line);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct* source) {
    if (!source) return;
    TFlatFileWriter::InitBySourceTableStruct(source);
    SqlCreator->SetTypedNumberColumns(source->FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) { SqlCreator->ReadSourceSampleForToFile(rows); }
