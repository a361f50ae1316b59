/*
 * Binds a database writer to its destination table structure, and answers the row loop's questions
 * about field names and date sampling from that structure.
 */
#include "db/UDBWriter.h"

#include "db/USqlCreator.h"
#include "platform/UText.h"

#include <stdexcept>

TDBWriter::TDBWriter() : SqlCreator(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TDBTableStruct* tableStruct) {
    TableStruct = tableStruct;
    // Keeps the statement builder on the same structure as the writer.
    SqlCreator->SetTableStruct(tableStruct);
}

const std::vector<std::string>& TDBWriter::GetFieldNames() {
    // A static empty list keeps the returned reference valid when no structure is set.
    static const std::vector<std::string> none;
    return TableStruct ? TableStruct->FieldNames : none;
}

bool TDBWriter::NeedsSourceSample() {
    if (!TableStruct) return false;
    // Any date format that equals the auto-detect value after lowercasing asks for a sample of
    // source rows.
    for (const auto& [name, format] : TableStruct->DateFormats.Items())
        if (LowerText(format) == TTableStruct::AutoDetectValue) return true;
    return false;
}

void TDBWriter::ReadSourceSample(const TSampleRows& rows) {
    if (TableStruct) TableStruct->ReadSourceSample(rows);
}
