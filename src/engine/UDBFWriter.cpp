/*
 * Writes rows to a DBF table through a query on the connection. Under load type "upsert", in any
 * letter case, PrepareStatement builds an update and an insert template. SetValue binds each value
 * as a literal into per-row copies of both templates, and Write runs the update, then the insert
 * only when the update touched no row. StartRecord and Write restore the copies from the
 * templates. Every other load type goes to the base writer.
 */
#include "engine/UDBFWriter.h"

#include "core/ULogger.h"
#include "dal/UUniQuery.h"
#include "db/USqlCreator.h"
#include "platform/UText.h"

#include <stdexcept>

bool TDBFWriter::IsUpsert() const { return LowerText(GetLoadType()) == "upsert"; }

void TDBFWriter::BeforePrepare() {
    // For "replace" there is no probe. Any other load type runs a select on the table, and a
    // failure is only logged.
    if (LowerText(GetLoadType()) == "replace") return;
    try {
        TUniQuery q(Connection);
        q.SetSQL("select * from " + SqlCreator->QualifiedTableName());
        q.Execute();
        q.Close();
    } catch (const std::exception& e) {
        TLog::Global().Error(std::string("TDBFWriter.BeforePrepare: ") + e.what());
    }
}

void TDBFWriter::PrepareStatement() {
    if (!IsUpsert()) {
        TUniDBWriter::PrepareStatement();
        return;
    }
    ReleaseStatement();
    SqlCreator->PrepareColumns();
    UpdateTemplate = SqlCreator->BuildUpdateSQL();
    InsertTemplate = SqlCreator->BuildInsertSQL();
    CurrentUpdate = UpdateTemplate;
    CurrentInsert = InsertTemplate;
}

void TDBFWriter::StartRecord() {
    CurrentUpdate = UpdateTemplate;
    CurrentInsert = InsertTemplate;
}

void TDBFWriter::SetValue(int index, const std::string& value) {
    if (!IsUpsert()) {
        TUniDBWriter::SetValue(index, value);
        return;
    }
    try {
        // Each value is bound by column index into both statements, because which one runs is
        // decided only at Write.
        CurrentUpdate = SqlCreator->BindLiteral(CurrentUpdate, index, value);
        CurrentInsert = SqlCreator->BindLiteral(CurrentInsert, index, value);
    } catch (const std::exception& e) {
        const std::string& column = TableStruct->FieldNames.at(static_cast<size_t>(index));
        throw std::runtime_error("Set value to field " + column + "\r\n" + e.what());
    }
}

void TDBFWriter::Write() {
    if (!IsUpsert()) {
        TUniDBWriter::Write();
        return;
    }
    ++RowCount;
    // last holds the statement that was running, so the error text names the one that failed.
    std::string last = CurrentUpdate;
    try {
        Query->SetSQL(CurrentUpdate);
        Query->Execute();
        if (Query->RowsAffected() == 0) {
            last = CurrentInsert;
            Query->SetSQL(CurrentInsert);
            Query->Execute();
        }
    } catch (const std::exception& e) {
        // The copies are restored on failure too, so the next row starts from clean templates.
        CurrentUpdate = UpdateTemplate;
        CurrentInsert = InsertTemplate;
        throw std::runtime_error(WithStatement(last, e.what()));
    }
    CurrentUpdate = UpdateTemplate;
    CurrentInsert = InsertTemplate;
    ++Committed;  // a DBF table keeps every statement at once
}

void TDBFWriter::CommitWork() {
    // In upsert mode there is nothing to commit, because each row is counted as committed in
    // Write.
    if (!IsUpsert()) TUniDBWriter::CommitWork();
}
