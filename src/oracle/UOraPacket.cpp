// TNS framing and TTC primitives (see UOraPacket.h).
#include "oracle/UOraPacket.h"

#include "oracle/UOraError.h"

#include <stdexcept>

namespace ora {

// The 8-byte header holds the total length including the header, so a 100-byte body gives 108.
// That length is a 4-byte big-endian value in large-SDU mode; otherwise it is 2 bytes followed by
// 2 zero bytes. Type, flags and two zero bytes follow. Without large SDU, a total over 65535
// throws.
void TPacketChannel::AppendHeader(std::string& out, uint8_t type, size_t bodySize, uint8_t flags) const {
    const size_t total = bodySize + 8;
    if (FLargeSdu) {
        out += static_cast<char>(total >> 24);
        out += static_cast<char>(total >> 16);
        out += static_cast<char>(total >> 8);
        out += static_cast<char>(total);
    } else {
        if (total > 0xFFFF) throw std::runtime_error("TNS packet too large");
        out += static_cast<char>(total >> 8);
        out += static_cast<char>(total);
        out += '\0';
        out += '\0';
    }
    out += static_cast<char>(type);
    out += static_cast<char>(flags);
    out += '\0';
    out += '\0';
}

// The header and body go out in one transport write; the trace sees only the body.
void TPacketChannel::Send(uint8_t type, std::string_view body, uint8_t flags) {
    std::string p;
    p.reserve(body.size() + 8);
    AppendHeader(p, type, body.size(), flags);
    p.append(body);
    if (Trace) Trace(true, TPacket{type, flags, std::string(body)});
    FTransport.Write(p);
}

// The payload is cut into DATA packets of at most room bytes, and only the last packet carries
// dataFlags. With room 8000, a 20000-byte payload becomes 8000, 8000 and 4000, and the flags sit
// on the third. Because the loop is a do-while, an empty payload still sends one packet with the
// flags. room assumes FSdu exceeds the header plus the flags.
void TPacketChannel::SendData(std::string_view payload, uint16_t dataFlags) {
    // All packets of the payload go to the transport in one write.
    const size_t room = FSdu - TnsHeaderSize - DataFlagsSize;
    std::string out;
    out.reserve(payload.size() + (payload.size() / room + 1) * (TnsHeaderSize + DataFlagsSize));
    size_t pos = 0;
    do {
        const size_t n = std::min(room, payload.size() - pos);
        const uint16_t f = (pos + n >= payload.size()) ? dataFlags : 0;
        const size_t start = out.size();
        AppendHeader(out, ptData, n + DataFlagsSize, 0);
        out += static_cast<char>(f >> 8);
        out += static_cast<char>(f);
        out.append(payload.substr(pos, n));
        // The traced body is the data flags plus this chunk: everything after the 8-byte header
        // just appended.
        if (Trace) Trace(true, TPacket{ptData, 0, out.substr(start + 8)});
        pos += n;
    } while (pos < payload.size());
    FTransport.Write(out);
}

// The marker body is three bytes: marker kind, zero, then the marker value.
void TPacketChannel::SendMarker(uint8_t kind) {
    std::string body;
    body += static_cast<char>(MarkerKindData);
    body += '\0';
    body += static_cast<char>(kind);  // marker value
    Send(ptMarker, body);
}

// The length's width follows the large-SDU mode. Until the SDU is negotiated, lengths are bounded
// by MaxHandshakePacket rather than FSdu. On an out-of-range length the transport is closed before
// raising, because the packet boundaries after it cannot be found.
TPacket TPacketChannel::Receive() {
    std::string h;
    FTransport.ReadExact(8, h);
    const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(h[i])); };
    const uint32_t len = FLargeSdu ? (u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3)) : (u(0) << 8 | u(1));
    const uint32_t limit = FSduNegotiated ? FSdu : MaxHandshakePacket;
    if (len < TnsHeaderSize || len > limit) {
        FTransport.Close();
        RaiseBadPacket("length " + std::to_string(len) + ", at most " + std::to_string(limit) + " allowed");
    }
    TPacket p;
    p.Type = static_cast<uint8_t>(h[4]);
    p.Flags = static_cast<uint8_t>(h[5]);
    // A header-only packet leaves Body empty.
    if (len > 8) FTransport.ReadExact(len - 8, p.Body);
    if (Trace) Trace(false, p);
    return p;
}

void TWriter::U16BE(uint16_t v) {
    Data += static_cast<char>(v >> 8);
    Data += static_cast<char>(v);
}

void TWriter::U16LE(uint16_t v) {
    Data += static_cast<char>(v);
    Data += static_cast<char>(v >> 8);
}

void TWriter::U32BE(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) Data += static_cast<char>(v >> s);
}

namespace {
// Width of a compressed integer as the reference drivers write it: 1, 2, 4 or 8 bytes.
int Width(uint64_t v) { return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFULL ? 4 : 8; }
}  // namespace

// Zero is a single 0 byte. Any other value is a width byte followed by that many big-endian bytes:
// 300 gives 02 01 2C, and 70000 gives 04 00 01 11 70.
void TWriter::UB(uint64_t v) {
    if (v == 0) {
        Data += '\0';
        return;
    }
    const int n = Width(v);
    Data += static_cast<char>(n);
    for (int i = n - 1; i >= 0; --i) Data += static_cast<char>(v >> (8 * i));
}

void TWriter::SB(int64_t v) {
    if (v == 0) {
        Data += '\0';
        return;
    }
    const bool neg = v < 0;
    // The magnitude is taken as -(v + 1) + 1 so that the most negative value does not overflow.
    // The sign goes in the high bit of the width byte, so -5 gives 81 05.
    const uint64_t m = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    const int n = Width(m);
    Data += static_cast<char>(n | (neg ? 0x80 : 0));
    for (int i = n - 1; i >= 0; --i) Data += static_cast<char>(m >> (8 * i));
}

// Up to BytesShortMax bytes are written as one length byte plus the data. Longer data gets the
// BytesLongForm marker, then chunks of at most 65536 bytes, each with a UB length, ended by UB(0).
// For example, 100000 bytes become chunks of 65536 and 34464, then 0.
void TWriter::BytesWL(std::string_view bytes) {
    if (bytes.size() <= BytesShortMax) {
        Data += static_cast<char>(bytes.size());
        Data.append(bytes);
        return;
    }
    Data += static_cast<char>(BytesLongForm);
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t n = std::min<size_t>(65536, bytes.size() - pos);
        UB(n);
        Data.append(bytes.substr(pos, n));
        pos += n;
    }
    UB(0);
}

void TWriter::KeyValue(std::string_view key, std::string_view value, uint32_t flags) {
    UB(key.size());
    BytesWL(key);
    UB(value.size());
    // An empty value writes only its zero length, with no bytes field.
    if (!value.empty()) BytesWL(value);
    UB(flags);
}

// Consumed bytes are dropped before each refill so the buffer does not grow without bound. A
// refill that adds nothing raises a session-dead end-of-file instead of looping forever.
void TReader::Need(size_t n) {
    while (FBuf.size() - FPos < n) {
        if (FPos > 0) {
            FBuf.erase(0, FPos);
            FPos = 0;
        }
        const size_t before = FBuf.size();
        FRefill(FBuf);
        if (FBuf.size() == before) RaiseSessionDead(oeEndOfFile, "end-of-file on communication channel");
    }
}

uint8_t TReader::U8() {
    Need(1);
    return static_cast<uint8_t>(FBuf[FPos++]);
}

uint16_t TReader::U16BE() {
    Need(2);
    const uint16_t v =
        static_cast<uint16_t>(static_cast<unsigned char>(FBuf[FPos]) << 8 | static_cast<unsigned char>(FBuf[FPos + 1]));
    FPos += 2;
    return v;
}

uint16_t TReader::U16LE() {
    Need(2);
    const uint16_t v =
        static_cast<uint16_t>(static_cast<unsigned char>(FBuf[FPos + 1]) << 8 | static_cast<unsigned char>(FBuf[FPos]));
    FPos += 2;
    return v;
}

uint32_t TReader::U32BE() {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(FBuf[FPos + i]);
    FPos += 4;
    return v;
}

uint64_t TReader::UB() {
    uint8_t n = U8();
    if (n == 0) return 0;
    // Only the width byte is masked; the value bytes are read unsigned. A width over 8 raises.
    if (n & 0x80) n &= 0x7F;  // tolerate a sign bit on values read as unsigned
    if (n > 8) RaiseBadPacket("integer of " + std::to_string(n) + " bytes");
    Need(n);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(FBuf[FPos + i]);
    FPos += n;
    return v;
}

int64_t TReader::SB() {
    uint8_t n = U8();
    if (n == 0) return 0;
    const bool neg = n & 0x80;
    n &= 0x7F;
    if (n > 8) RaiseBadPacket("integer of " + std::to_string(n) + " bytes");
    Need(n);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(FBuf[FPos + i]);
    FPos += n;
    return neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

std::string TReader::Raw(size_t n) {
    Need(n);
    std::string s = FBuf.substr(FPos, n);
    FPos += n;
    return s;
}

// It advances by whatever is buffered in each round, so a large skip never needs the whole span in
// memory at once.
void TReader::Skip(size_t n) {
    while (n > 0) {
        Need(1);
        const size_t k = std::min(n, FBuf.size() - FPos);
        FPos += k;
        n -= k;
    }
}

// A length byte of 0 or 0xFF first marks isNull. In the long form, isNull ends up true only when
// no chunk had bytes.
std::string TReader::BytesWL(bool* isNull) {
    const uint8_t len = U8();
    if (isNull) *isNull = (len == 0 || len == 0xFF);
    if (len == BytesNull || len == BytesNullAlt) return {};
    if (len != BytesLongForm) return Raw(len);
    std::string out;
    for (;;) {
        const uint64_t chunk = UB();
        if (chunk == 0) break;
        out += Raw(static_cast<size_t>(chunk));
    }
    if (isNull) *isNull = out.empty();
    return out;
}

// The UB length only says whether a bytes field follows; when present, its value is otherwise
// unused.
std::string TReader::LengthAndBytes() {
    if (UB() == 0) return {};
    return BytesWL();
}

// The terminating NUL is consumed but not kept. After maxLen bytes reading stops even without a
// NUL, and the rest of the string stays unread.
std::string TReader::NulTerminated(size_t maxLen) {
    std::string s;
    for (size_t i = 0; i < maxLen; ++i) {
        const char c = static_cast<char>(U8());
        if (c == '\0') break;
        s += c;
    }
    return s;
}

}  // namespace ora
