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
    // With load type "Replace", the delete statement goes into the file once, before any row, so
    // the rows that follow load into an emptied table.
    if (parsetext::Lower(SqlCreator->TableStruct->LoadType) == "replace")
        WriteText(SqlCreator->BuildDeleteSQL() + ";\r\n");
    Template = SqlCreator->BuildWriteSQL() + ";\r\n";
    // The template is split only once per run. Its Valid flag decides, for every row, whether
    // literals are put into the slots or the whole template is rewritten by BindLiteral.
    FSplit = SqlCreator->SplitStatement(Template);
    const size_t n = SqlCreator->TableStruct->FieldNames.size();
    FLiterals.assign(n, std::string());
    FSet.assign(n, 0);
    FWhole.assign(n, 0);
    FSpans.assign(n, {0, 0});
    // Writing straight into the output needs exactly one slot per column, with slot k belonging to
    // column k. A template that names a column twice, or names columns out of order, keeps
    // FInOrder false.
    FInOrder = FSplit.Valid && FSplit.Slots.size() == n;
    for (size_t k = 0; FInOrder && k < n; ++k) FInOrder = FSplit.Slots[k].Column == static_cast<int>(k);
}

void TSqlWriter::StartRecord() {
    FByReplace = !FSplit.Valid;
    FDirect = false;
    if (FByReplace) {
        Line = Template;
        return;
    }
    std::fill(FSet.begin(), FSet.end(), 0);
    if (FInOrder) {
        FDirect = true;
        // FNext counts the columns already written into *FRow. A value is written in place only
        // when it is for column FNext.
        FRow = &StartRow();
        FNext = 0;
    }
}

void TSqlWriter::LeaveDirect() {
    FDirect = false;
    // Only slots that are not date expressions have a span in *FRow. Date-expression literals were
    // also kept in FLiterals, so they need no copying back. The spans are read before the row is
    // started over.
    for (size_t c = 0; c < FNext; ++c)
        if (!FSplit.Slots[c].DateExpression) FLiterals[c].assign(*FRow, FSpans[c].first, FSpans[c].second);
    StartRow();
}

void TSqlWriter::SetValue(int index, const std::string& value) {
    const size_t i = static_cast<size_t>(index);
    // A value out of column order ends in-place writing. For example, after columns 0 and 1, a
    // value for column 3 arrives while FNext is 2.
    if (FDirect && i != FNext) LeaveDirect();
    // A second value for a column cannot go into a slot that is already filled. The row so far is
    // rendered into Line, and the rest of the row goes through BindLiteral, which gives the same
    // text.
    if (!FByReplace && FSet.at(i)) {
        SqlCreator->Render(FSplit, FLiterals, FSet, FWhole, Line);
        FByReplace = true;
    }
    if (FByReplace) {
        Line = SqlCreator->BindLiteral(Line, index, value);
        return;
    }
    bool whole = false;
    if (FDirect) {
        std::string& out = *FRow;
        const TLiteralSlot& slot = FSplit.Slots[i];
        // Fixed[i] is the text before slot i. This holds because, in direct mode, slot i is column
        // i.
        out += FSplit.Fixed[i];
        const size_t at = out.size();
        if (slot.DateExpression) {
            FLiterals[i].clear();
            SqlCreator->AppendLiteral(index, value, FLiterals[i], whole);
            if (whole) {
                out += FLiterals[i];
            } else {
                out.append(slot.Text, 0, slot.ParamAt);
                out += FLiterals[i];
                out.append(slot.Text, slot.ParamAt + slot.ParamSize);
            }
        } else {
            SqlCreator->AppendLiteral(index, value, out, whole);
            // The span lets LeaveDirect copy the literal back. When whole is set, the literal is
            // dropped and the slot's own text is kept. The zero length then gives an empty
            // FLiterals entry.
            FSpans[i] = {at, whole ? 0 : out.size() - at};
            // A null date replaces only the whole date placeholder.
            if (whole) {
                out.resize(at);
                out += slot.Text;
            }
        }
        FWhole[i] = whole;
        FSet[i] = 1;
        ++FNext;
        return;
    }
    FLiterals[i].clear();
    SqlCreator->AppendLiteral(index, value, FLiterals[i], whole);
    FWhole[i] = whole;
    FSet[i] = 1;
}

void TSqlWriter::Write() {
    if (FDirect) {
        // The row is finished in place only when every slot got its value. With columns missing,
        // the row leaves direct mode so that Render can deal with the unset columns.
        if (FNext == FSplit.Slots.size()) {
            *FRow += FSplit.Fixed.back();
            EndRow();
            return;
        }
        LeaveDirect();
    }
    if (!FByReplace) SqlCreator->Render(FSplit, FLiterals, FSet, FWhole, Line);
    WriteRow(Line);
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct* source) {
    if (!source) return;
    TFlatFileWriter::InitBySourceTableStruct(source);
    // The source's field types reach the creator, which uses them for its number columns.
    SqlCreator->SetTypedNumberColumns(source->FieldTypes);
}

void TSqlWriter::ReadSourceSample(const TSampleRows& rows) { SqlCreator->ReadSourceSampleForToFile(rows); }
