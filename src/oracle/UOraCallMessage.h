// Calls without a body: commit, rollback, logoff and ping. Invariant: ping
// carries no piggybacks, so that it never changes the session's state.
#pragma once

#include "oracle/UOraMessage.h"

namespace ora {

class TOraCallMessage : public TOraMessage {
public:
    explicit TOraCallMessage(uint8_t functionCode) : TOraMessage(functionCode) {}
    bool CarriesPiggybacks() const override { return FunctionCode != fnPing; }
    void WriteBody(TWriter&) const override {}
};

}  // namespace ora
