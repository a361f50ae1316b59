// The writer registered for DBF destinations: the generic writer, which first
// touches the target table with a select unless the load type replaces it
// (a failure there is only logged). For the load type "Upsert" every row is
// an update written with literal values, followed by the matching insert
// when the update changed no row; nothing is prepared and no transaction is
// held.
// Invariants: CurrentUpdate and CurrentInsert are the templates at the start
// of every row and after every Write, whether it succeeded or not; a literal reaches a statement
// only through the SqlCreator's BindLiteral.
#pragma once

#include "db/UUniDBWriter.h"

#include <string>

class TDBFWriter : public TUniDBWriter {
public:
    BM_CLASS_NAME(TDBFWriter)

    std::string UpdateTemplate;
    std::string InsertTemplate;
    std::string CurrentUpdate;
    std::string CurrentInsert;

    void BeforePrepare() override;
    void PrepareStatement() override;
    // A row whose values failed half-way starts again from the templates.
    void StartRecord() override;
    void SetValue(int index, const std::string& value) override;
    void Write() override;
    void CommitWork() override;

private:
    bool IsUpsert() const;
};
