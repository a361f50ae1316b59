// TNS packets and the TTC encoding primitives carried in them.
// TPacketChannel frames packets on a transport: a 2-byte length before the
// switch to large SDU (negotiated version >= 315), a 4-byte length after it,
// and DATA payloads cut to the SDU; a received packet longer than the
// negotiated SDU (65535 bytes before it is negotiated) is refused before
// anything is allocated for it. TWriter builds one request payload;
// TReader reads a response as a stream that pulls the next DATA packet
// whenever it runs dry, so values may straddle packet boundaries.
#pragma once

#include "oracle/UOraProtocol.h"
#include "oracle/UOraTransport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ora {

struct TPacket {
    uint8_t Type = 0;
    uint8_t Flags = 0;
    std::string Body;  // bytes after the 8-byte header
};

class TPacketChannel {
public:
    explicit TPacketChannel(TTransport& transport) : FTransport(transport) {}
    // Back to the state of a new connection (2-byte lengths, client SDU).
    void Reset() {
        FLargeSdu = false;
        FSdu = ClientSdu;
        FSduNegotiated = false;
    }
    void SetLargeSdu(bool on) { FLargeSdu = on; }
    bool LargeSdu() const { return FLargeSdu; }
    void SetSdu(uint32_t sdu) {
        FSdu = sdu < MinimumSdu ? MinimumSdu : sdu;
        FSduNegotiated = true;
    }
    uint32_t Sdu() const { return FSdu; }

    void Send(uint8_t type, std::string_view body, uint8_t flags = 0);
    // The 8-byte packet header for a body of bodySize bytes.
    void AppendHeader(std::string& out, uint8_t type, size_t bodySize, uint8_t flags) const;
    // Splits the payload into DATA packets no larger than the SDU.
    void SendData(std::string_view payload, uint16_t dataFlags = 0);
    void SendMarker(uint8_t kind);
    TPacket Receive();
    TTransport& Transport() { return FTransport; }

    // Observer of every packet (direction, type, body); for traces.
    std::function<void(bool outgoing, const TPacket&)> Trace;

private:
    TTransport& FTransport;
    bool FLargeSdu = false;
    bool FSduNegotiated = false;
    uint32_t FSdu = ClientSdu;
};

// Builds a TTC payload.
class TWriter {
public:
    std::string Data;

    void U8(uint8_t v) { Data += static_cast<char>(v); }
    void U16BE(uint16_t v);
    void U16LE(uint16_t v);
    void U32BE(uint32_t v);
    // Compressed unsigned integer (ub2/ub4/ub8).
    void UB(uint64_t v);
    void SB(int64_t v);
    void Raw(std::string_view bytes) { Data.append(bytes); }
    // Length-prefixed bytes; the long form (chunks of 64 KiB) above 252 bytes. An empty
    // value is written as the null length 0.
    void BytesWL(std::string_view bytes);
    void KeyValue(std::string_view key, std::string_view value, uint32_t flags = 0);
};

// Reads a TTC response as a stream.
class TReader {
public:
    using TRefill = std::function<void(std::string& buffer)>;  // appends at least one byte
    explicit TReader(TRefill refill) : FRefill(std::move(refill)) {}

    uint8_t U8();
    uint16_t U16BE();
    uint16_t U16LE();
    uint32_t U32BE();
    uint64_t UB();
    int64_t SB();
    std::string Raw(size_t n);
    void Skip(size_t n);
    // Null (length 0 or 0xFF) gives isNull = true and "".
    std::string BytesWL(bool* isNull = nullptr);
    void SkipBytesWL() { BytesWL(); }
    // ub4 length then, when non-zero, a length-prefixed value.
    std::string LengthAndBytes();
    std::string NulTerminated(size_t maxLen);
    // Number of bytes buffered and not yet read.
    size_t Buffered() const { return FBuf.size() - FPos; }
    // Drops what is buffered (after a reset).
    void Clear() {
        FBuf.clear();
        FPos = 0;
    }
    bool HasBuffered() const { return FPos < FBuf.size(); }

private:
    void Need(size_t n);
    TRefill FRefill;
    std::string FBuf;
    size_t FPos = 0;
};

}  // namespace ora
