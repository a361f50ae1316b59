// Connect and negotiation messages (see UOraNegotiation.h).
#include "oracle/UOraNegotiation.h"

#include "oracle/UOraError.h"

#include <algorithm>

namespace ora {

namespace {

// Data types announced in the negotiation: (type, converted type, representation).
const uint16_t DataTypes[] = {
#include "oracle/UOraDataTypes.inc"
};

// Reads the byte at o as the high half and the byte at o + 1 as the low half, so bytes 0x01 0x2C
// give 300. There is no bounds check: the caller must know that o + 1 lies inside b.
uint16_t U16At(const std::string& b, size_t o) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[o]) << 8 | static_cast<unsigned char>(b[o + 1]));
}

// Two U16At reads, high word first, so the four bytes at o through o + 3 are read big-endian. The
// caller must ensure that o + 3 lies inside b.
uint32_t U32At(const std::string& b, size_t o) { return static_cast<uint32_t>(U16At(b, o)) << 16 | U16At(b, o + 2); }

// ACCEPT body offsets (after the packet header).
constexpr size_t AcceptVersion = 0, AcceptOptions = 2, AcceptSdu16 = 4, AcceptNaFlags0 = 14, AcceptNaFlags1 = 15,
                 AcceptSdu32 = 24, AcceptFlags2 = 33, AcceptMinimum = 16;

// It always throws, so a caller can use it as the whole body of a failed check.
[[noreturn]] void NetServicesProtocolError() {
    throw EOraError(oeProtocolError, "ORA-12566: TNS:protocol error (network services)", true);
}

// The error is returned rather than thrown, and each call site in CheckNetServicesAnswer writes
// the throw itself.
EOraError NetworkEncryptionRequired() {
    return EOraError(oeNetworkEncryptionRequired,
                     "ORA-12660: The server requires native network encryption or checksumming, which this client "
                     "does not support; connect through TLS (TCPS) instead",
                     true);
}

}  // namespace

// Connect data of at most MaxConnectDataInPacket bytes travels inside the CONNECT packet. Longer
// data is left out of ConnectPacketBody, and the caller sends it afterwards.
bool ConnectDataInline(const std::string& connectData) { return connectData.size() <= MaxConnectDataInPacket; }

// The listener finds each field by its offset, so every field here is big-endian and at a fixed
// position. Inserting, removing or resizing any write shifts all the fields after it, including
// ConnectDataOffset's target.
std::string ConnectPacketBody(const std::string& connectData) {
    TWriter w;
    w.U16BE(TnsVersionDesired);
    w.U16BE(TnsVersionMinimum);
    w.U16BE(ServiceOptionsDontCare);  // service options: no out-of-band breaks
    w.U16BE(static_cast<uint16_t>(ClientSdu));
    w.U16BE(static_cast<uint16_t>(ClientTdu));
    w.U16BE(NtProtocolCharacteristics);
    w.U16BE(0);           // line turnaround
    w.U16BE(ValueOfOne);  // byte order check
    // The full size is written even when the data does not fit inline, because the listener learns
    // the connect data's length from this field. It is narrowed to 16 bits.
    w.U16BE(static_cast<uint16_t>(connectData.size()));
    w.U16BE(ConnectDataOffset);
    w.U32BE(0);                              // max receivable connect data
    w.U8(NaFlagsNoServicesWanted);           // NA flags 0
    w.U8(NaFlagsNoServicesWanted);           // NA flags 1
    // These six zero words keep the 32-bit SDU and TDU fields that follow at their expected
    // offsets.
    for (int i = 0; i < 6; ++i) w.U32BE(0);  // obsolete, trace ids, timeouts
    w.U32BE(ClientSdu);
    w.U32BE(ClientTdu32);
    w.U32BE(0);  // compression
    w.U32BE(0);  // connect flags 2
    if (ConnectDataInline(connectData)) w.Raw(connectData);
    return w.Data;
}

// A body shorter than AcceptMinimum (16, enough for the fields up to NA flags 1 at offset 15)
// raises at once. The 32-bit SDU and Flags2 are read only when both the version allows them and
// the body reaches that far; otherwise the earlier values stay.
TAcceptInfo ParseAccept(const std::string& b) {
    if (b.size() < AcceptMinimum)
        throw EOraError(oeProtocolError,
                        "ORA-12566: TNS:protocol error (ACCEPT of " + std::to_string(b.size()) + " bytes)", true);
    TAcceptInfo a;
    a.Version = U16At(b, AcceptVersion);
    a.ServiceOptions = U16At(b, AcceptOptions);
    a.Sdu = U16At(b, AcceptSdu16);
    const uint8_t naFlags0 = static_cast<uint8_t>(b[AcceptNaFlags0]),
                  naFlags1 = static_cast<uint8_t>(b[AcceptNaFlags1]);
    // Network services count as wanted unless NA flags 1 has its no-services bit or NA flags 0 has
    // its disabled bit.
    a.NetServicesWanted = !((naFlags1 & NaFlags1NoServices) || (naFlags0 & NaFlags0Disabled));
    if (a.Version >= TnsVersionLargeSdu) {
        a.LargeSdu = true;
        if (b.size() >= AcceptSdu32 + 4) a.Sdu = U32At(b, AcceptSdu32);
    }
    if (a.Version >= TnsVersionAcceptFlags2 && b.size() >= AcceptFlags2 + 4) a.Flags2 = U32At(b, AcceptFlags2);
    // A zero SDU falls back to ClientSdu. The result is then capped, so an offer above ClientSdu
    // becomes ClientSdu, and a smaller offer is kept.
    if (a.Sdu == 0) a.Sdu = ClientSdu;
    a.Sdu = std::min<uint32_t>(a.Sdu, ClientSdu);
    return a;
}

// A body of two bytes or fewer gives empty text. Otherwise the text starts after the u16 length,
// clipped to what is present: a declared 100 with only 50 bytes after the prefix yields those 50.
std::string RedirectText(const std::string& body) {
    if (body.size() <= 2) return {};
    return body.substr(2, std::min<size_t>(U16At(body, 0), body.size() - 2));
}

// The address runs up to the first NUL. Without a NUL the whole text is the address and
// ConnectData stays empty. Trailing NULs are stripped from ConnectData, so "A\0B\0\0" gives
// address "A" and connect data "B".
TRedirect ParseRedirect(const std::string& text) {
    TRedirect r;
    const size_t nul = text.find('\0');
    r.Address = text.substr(0, nul);
    if (nul != std::string::npos) r.ConnectData = text.substr(nul + 1);
    while (!r.ConnectData.empty() && r.ConnectData.back() == '\0') r.ConnectData.pop_back();
    return r;
}

// A body no longer than RefuseTextOffset has no text and yields an empty string.
std::string RefuseText(const std::string& body) {
    return body.size() > RefuseTextOffset ? body.substr(RefuseTextOffset) : std::string();
}

// The body is four service blocks. Each block is a header (service, sub-packet count, zero error)
// followed by sub-packets, and each sub-packet carries a 16-bit length and type before its value.
// The count given to header must equal the sub-packets actually written after it.
std::string NetServicesOffer(const std::string& connectionId) {
    TWriter body;
    auto header = [&](uint16_t service, uint16_t subPackets) {
        body.U16BE(service);
        body.U16BE(subPackets);
        body.U32BE(0);  // error
    };
    auto version = [&] {
        body.U16BE(4);  // length
        body.U16BE(atVersion);
        body.U32BE(AnoVersion);
    };
    header(asSupervisor, 3);
    version();
    body.U16BE(static_cast<uint16_t>(connectionId.size()));
    body.U16BE(atRaw);
    body.Raw(connectionId);
    // 4 bytes of magic, 2 of type and 4 of count make 10, plus four 2-byte service ids.
    body.U16BE(10 + 4 * 2);  // length of the service array
    body.U16BE(atRaw);
    body.U32BE(AnoSupervisorArrayMagic);
    body.U16BE(AnoSupervisorArrayType);
    body.U32BE(4);  // services in the array
    for (uint16_t s : {asAuthentication, asEncryption, asDataIntegrity, asSupervisor}) body.U16BE(s);
    header(asAuthentication, 3);
    version();
    body.U16BE(2);
    body.U16BE(atUb2);
    body.U16BE(AnoAuthClientType);
    body.U16BE(2);
    body.U16BE(atStatus);
    body.U16BE(AnoAuthStatusNotRequired);
    // Each of these services gets a version and a single zero byte as its algorithm list, so no
    // algorithm is offered.
    for (uint16_t service : {asEncryption, asDataIntegrity}) {
        header(service, 2);
        version();
        body.U16BE(1);
        body.U16BE(atRaw);
        body.U8(0);  // no algorithms
    }
    TWriter w;
    w.U32BE(AnoMagic);
    // The length covers the ANO header plus the body and must fit in 16 bits.
    w.U16BE(static_cast<uint16_t>(AnoHeaderSize + body.Data.size()));
    w.U32BE(AnoVersion);
    w.U16BE(4);  // services
    w.U8(0);     // flags
    w.Raw(body.Data);
    return w.Data;
}

// The service count is read at offset 10 of the header. Both loops stop at the end of the buffer
// instead of raising on a truncated answer. A nonzero error raises ORA-12660 for encryption or
// integrity and ORA-12699 for any other service.
void CheckNetServicesAnswer(const std::string& b) {
    if (b.size() < AnoHeaderSize || U32At(b, 0) != AnoMagic) NetServicesProtocolError();
    const uint32_t services = U16At(b, 10);
    size_t pos = AnoHeaderSize;
    for (uint32_t s = 0; s < services && pos + 8 <= b.size(); ++s) {
        const uint32_t service = U16At(b, pos), subPackets = U16At(b, pos + 2), error = U32At(b, pos + 4);
        pos += 8;
        const bool protection = service == asEncryption || service == asDataIntegrity;
        if (error != 0) {
            if (protection) throw NetworkEncryptionRequired();
            throw EOraError(oeNativeServiceError, "ORA-12699: Native service internal error", true);
        }
        for (uint32_t k = 0; k < subPackets && pos + 4 <= b.size(); ++k) {
            const uint32_t len = U16At(b, pos), type = U16At(b, pos + 2);
            pos += 4;
            // The second sub-packet of encryption and integrity names the chosen algorithm.
            if (protection && k == 1 && (type == atRaw || type == atUb1) && len >= 1 && pos < b.size() &&
                static_cast<unsigned char>(b[pos]) != 0)
                throw NetworkEncryptionRequired();
            // A version sub-packet is skipped by 4 bytes whatever its length field says; any other
            // sub-packet is skipped by its stated length.
            pos += (type == atVersion ? 4 : len);
        }
    }
}

// The driver name is written raw and ended by a zero byte, so a NUL inside it would cut it short
// for the server.
void WriteProtocolRequest(TWriter& w, const std::string& driverName) {
    w.U8(mtProtocol);
    w.U8(ProtocolVersion);
    w.U8(ProtocolArrayTerminator);
    w.Raw(driverName);
    w.U8(0);  // end of the driver name
}

// The fields must be consumed in exactly this order, since skipping one misreads every later
// field. The banner is read up to a NUL or 256 bytes.
TProtocolAnswer ReadProtocolAnswer(TReader& r) {
    TProtocolAnswer a;
    r.U8();  // server protocol version
    r.U8();  // array terminator
    a.Banner = r.NulTerminated(256);
    r.U16LE();  // database character set: the server converts to ours (AL32UTF8)
    r.U8();     // server flags
    const uint16_t elements = r.U16LE();
    // Each element is 5 bytes; the unsigned literal keeps the product unsigned.
    r.Skip(elements * 5u);
    const uint16_t fdoLen = r.U16BE();
    const std::string fdo = r.Raw(fdoLen);
    // The national character set sits in the FDO after two variable parts.
    if (fdo.size() > 6) {
        const size_t ix = 6 + static_cast<unsigned char>(fdo[5]) + static_cast<unsigned char>(fdo[6]);
        if (ix + 4 < fdo.size()) a.NCharset = U16At(fdo, ix + 3);
    }
    const std::string compileCaps = r.Raw(r.U8());
    const std::string runtimeCaps = r.Raw(r.U8());
    // The server's field version is capped at FieldVersion19c. A compile-caps string too short to
    // hold it leaves the default.
    if (compileCaps.size() > CompileCapFieldVersion)
        a.FieldVersion =
            std::min<int>(FieldVersion19c, static_cast<unsigned char>(compileCaps[CompileCapFieldVersion]));
    // Extended strings are chosen only when the runtime-caps flag byte exists and has the 32K bit
    // set.
    a.MaxStringSize = (runtimeCaps.size() > RuntimeCapFlags && (runtimeCaps[RuntimeCapFlags] & RuntimeCapMaxString32K))
                          ? MaxStringSizeExtended
                          : MaxStringSizeStandard;
    return a;
}

std::string CompileCapabilities(int fieldVersion) {
    // What node-oracledb 6.10 announces, with the field version lowered to
    // the one both sides speak (this client goes no higher than 19c).
    const unsigned char caps[] = {6, 0,   0, 0, 234, 24,  0, 24, 1,  1, 0, 0, 0, 0,  0, 41, 144, 3,
                                  7, 3,   0, 1, 0,   207, 0, 0,  4,  1, 0, 0, 0, 16, 0, 0,  12,  32,
                                  0, 184, 0, 8, 4,   0,   5, 0,  40, 0, 0, 0, 0, 0,  0, 0,  3};
    // Copies the table and overwrites the byte at CompileCapFieldVersion, so the announced version
    // follows what ReadProtocolAnswer settled. That index must stay inside the table.
    std::string s(reinterpret_cast<const char*>(caps), sizeof caps);
    s[CompileCapFieldVersion] = static_cast<char>(fieldVersion);
    return s;
}

std::string RuntimeCapabilities() {
    // 8.1 compatibility, zero-copy, 32K strings.
    const unsigned char caps[] = {2, 0, 0, 0, 0, 0, 5};
    return std::string(reinterpret_cast<const char*>(caps), sizeof caps);
}

// Order of the request: the two charsets, the encoding flags, the compile and runtime caps each
// preceded by a one-byte length, then the type entries, then a zero terminator.
void WriteDataTypesRequest(TWriter& w, int fieldVersion) {
    w.U8(mtDataTypes);
    w.U16LE(CharsetUtf8);  // client character set
    w.U16LE(CharsetUtf8);  // client national character set
    w.U8(EncodingMultiByte | EncodingLengthsWithStrings);
    const std::string cc = CompileCapabilities(fieldVersion);
    w.U8(static_cast<uint8_t>(cc.size()));
    w.Raw(cc);
    const std::string rc = RuntimeCapabilities();
    w.U8(static_cast<uint8_t>(rc.size()));
    w.Raw(rc);
    // The condition i + 2 < count admits only complete triples, so a table length that is not a
    // multiple of 3 drops the leftover entries. Each entry ends with a zero u16.
    for (size_t i = 0; i + 2 < sizeof DataTypes / sizeof DataTypes[0]; i += 3) {
        w.U16BE(DataTypes[i]);      // type
        w.U16BE(DataTypes[i + 1]);  // converted type
        w.U16BE(DataTypes[i + 2]);  // representation
        w.U16BE(0);
    }
    w.U16BE(0);  // end of the list
}

// Entries are read until a zero type. An entry whose converted type is 0 is 4 bytes; any other
// entry carries 4 more. Misjudging this layout desynchronises everything read after it.
void ReadDataTypesAnswer(TReader& r) {
    for (;;) {
        const uint16_t type = r.U16BE();
        if (type == 0) break;
        const uint16_t converted = r.U16BE();
        if (converted != 0) r.Skip(4);  // representation, 0
    }
}

}  // namespace ora
