// The fetch call: the next rows of an open cursor.
#pragma once

#include "oracle/UOraDataMessage.h"

namespace ora {

class TOraFetchMessage : public TOraDataMessage {
public:
    TOraFetchMessage(uint32_t cursorId, uint32_t rows, const TOraSessionCaps& caps, TOraCursorState& cursor)
        : TOraDataMessage(fnFetch, caps, cursor), CursorId(cursorId), Rows(rows) {}

    void WriteBody(TWriter& w) const override {
        w.UB(CursorId);
        w.UB(Rows);  // rows wanted
    }

    uint32_t CursorId;
    uint32_t Rows;
};

}  // namespace ora
