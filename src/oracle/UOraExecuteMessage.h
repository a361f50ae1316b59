// The execute call in its three forms: a full execute (parse when the
// cursor is new, bind, execute, fetch the first rows of a query), the short
// re-execute of a cursor whose bind metadata is unchanged, and the define
// call that asks for LOB columns of a query in another form. The bind rows
// follow the request. Invariant: the fields are written in the order and
// widths of the negotiated field version, each with its name.
#pragma once

#include "oracle/UOraDataMessage.h"

#include <string>
#include <vector>

namespace ora {

enum class TExecuteForm { Execute, Reexecute, Define };

class TOraExecuteMessage : public TOraDataMessage {
public:
    TOraExecuteMessage(TExecuteForm form, bool isQuery, const TOraSessionCaps& caps, TOraCursorState& cursor);

    void WriteBody(TWriter& w) const override;

    TExecuteForm Form;
    uint32_t CursorId = 0;
    std::string Sql;  // sent when not empty (parse)
    const bool IsQuery;
    bool IsPlSql = false;
    bool AutoCommit = false;
    bool BatchErrors = false;
    uint32_t FetchSize = 100;
    size_t Rows = 1;  // bind rows
    const std::vector<TBindColumn>* Binds = nullptr;
    // Per bind column and row: the locator of a LOB bind (empty = NULL).
    const std::vector<std::vector<std::string>>* LobLocators = nullptr;

private:
    void WriteExecute(TWriter& w) const;
    void WriteReexecute(TWriter& w) const;
    void WriteDefine(TWriter& w) const;
    void WriteBindRows(TWriter& w) const;
};

// The tail of an execute that newer field versions add.
void WriteExecuteTail(TWriter& w, int fieldVersion);
// One bind or define description.
void WriteColumnMetadata(TWriter& w, int fieldVersion, uint8_t oraType, uint32_t bufferSize, bool lobPrefetch,
                         uint32_t charset, uint8_t csForm);

}  // namespace ora
