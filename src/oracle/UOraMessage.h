// The base of every function call message (one request, one response) and
// the response parts that any call may carry: the end-of-call (error) block,
// warnings, server piggybacks and the fixed part of return parameters.
// A message writes its request body after the function header the session
// writes, and consumes the response messages it knows; the session reads
// the rest. Invariants: readers consume exactly the fields the protocol
// defines for the negotiated field version; nothing here throws on a server
// error (it is returned in TErrorInfo).
#pragma once

#include "oracle/UOraPacket.h"
#include "oracle/UOraProtocol.h"
#include "oracle/UOraTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ora {

// What the negotiation fixed for the session.
struct TOraSessionCaps {
    int FieldVersion = FieldVersion19c;
    uint32_t MaxStringSize = MaxStringSizeStandard;
    uint16_t NCharset = NCharsetUtf16;
};

class TOraMessage {
public:
    explicit TOraMessage(uint8_t functionCode) : FunctionCode(functionCode) {}
    virtual ~TOraMessage() = default;

    const uint8_t FunctionCode;
    // False for calls that must not carry the queued cursor closes (ping).
    virtual bool CarriesPiggybacks() const { return true; }
    // The request after the function header.
    virtual void WriteBody(TWriter& w) const = 0;
    // Consumes one response message of this type; false when unknown here.
    virtual bool Process(uint8_t type, TReader& r) { return false; }
    // The response ended (end-of-call block or status seen).
    TErrorInfo Error;
};

// The end-of-call block (message type 4) after its type byte.
void ReadErrorBlock(TReader& r, int fieldVersion, TErrorInfo& info);
// A warning (message type 15): number (0 = none) and text.
struct TServerWarning {
    uint32_t Number = 0;
    std::string Message;
};
TServerWarning ReadWarning(TReader& r);
// A server piggyback (message type 23); raises on an unknown operation.
void ReadServerPiggyback(TReader& r);
// The fixed part of return parameters (message type 8): numbers,
// transaction context, key/value pairs and registration.
void SkipReturnParameters(TReader& r);

}  // namespace ora
