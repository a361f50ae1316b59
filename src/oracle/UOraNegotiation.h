// Connect and negotiation messages, before any function call: the CONNECT
// packet and the listener's replies (ACCEPT, REDIRECT, REFUSE), the network
// services (ANO) offer and answer, the protocol message and the data type
// message with the capabilities the client announces. Invariants: every
// reply is checked against its length before a field is read; a reply the
// client cannot use raises an EOraError.
#pragma once

#include "oracle/UOraMessage.h"

#include <cstdint>
#include <string>

namespace ora {

// The body of a CONNECT packet (connect data inline when it fits, else sent
// after it in a DATA packet: see ConnectDataInline).
std::string ConnectPacketBody(const std::string& connectData);
bool ConnectDataInline(const std::string& connectData);

struct TAcceptInfo {
    uint16_t Version = 0;
    uint16_t ServiceOptions = 0;
    uint32_t Sdu = ClientSdu;
    bool LargeSdu = false;
    bool NetServicesWanted = true;
    uint32_t Flags2 = 0;
};
TAcceptInfo ParseAccept(const std::string& body);

// A REDIRECT: the new address descriptor and, when the listener sent one,
// new connect data (after a NUL).
struct TRedirect {
    std::string Address;
    std::string ConnectData;
};
// The redirect text: the body after its u16 length, or (flag 0x02 / empty
// text) the DATA packet that follows.
std::string RedirectText(const std::string& body);
TRedirect ParseRedirect(const std::string& text);

// The refusal text of a REFUSE body.
std::string RefuseText(const std::string& body);

// The network services offer: supervisor, authentication (not required),
// encryption and integrity without algorithms.
std::string NetServicesOffer(const std::string& connectionId);
// Raises ORA-12660 when the server insists on encryption or checksumming.
void CheckNetServicesAnswer(const std::string& payload);

// Protocol negotiation.
struct TProtocolAnswer {
    std::string Banner;
    uint16_t NCharset = NCharsetUtf16;
    int FieldVersion = FieldVersion19c;
    uint32_t MaxStringSize = MaxStringSizeStandard;
};
void WriteProtocolRequest(TWriter& w, const std::string& driverName);
// Reads the answer after its type byte.
TProtocolAnswer ReadProtocolAnswer(TReader& r);

// Data type negotiation.
void WriteDataTypesRequest(TWriter& w, int fieldVersion);
// Reads the answer after its type byte.
void ReadDataTypesAnswer(TReader& r);

// The capabilities the client announces (compile-time with the given field
// version, runtime).
std::string CompileCapabilities(int fieldVersion);
std::string RuntimeCapabilities();

}  // namespace ora
