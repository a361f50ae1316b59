// Oracle thin-mode session (see UOraConnection.h).
#include "oracle/UOraConnection.h"

#include "oracle/UOraAuth.h"
#include "oracle/UOraEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace ora {

namespace {

// The fixed part of a return-parameter message: its numbers, transaction
// context, key/value pairs and registration, none of which the client uses.
void SkipReturnParameters(TReader& r) {
    const uint64_t n = r.UB();
    for (uint64_t i = 0; i < n; ++i) r.UB();
    if (const uint64_t t = r.UB()) r.Skip(t);
    const uint64_t kv = r.UB();
    for (uint64_t i = 0; i < kv; ++i) {
        if (r.UB() > 0) r.BytesWL();
        if (r.UB() > 0) r.BytesWL();
        r.UB();
    }
    if (const uint64_t reg = r.UB()) r.Skip(reg);
}

constexpr uint16_t TnsVersionDesired = 318;
constexpr uint16_t TnsVersionMinimum = 300;
constexpr uint16_t TnsVersionLargeSdu = 315;
constexpr uint32_t Sdu = 8192;
constexpr uint32_t Tdu = 65535;
constexpr int FieldVersion19c = 12;  // 19.1
constexpr uint16_t CharsetUtf8 = 873;

// Message types.
constexpr uint8_t MsgProtocol = 1, MsgDataTypes = 2, MsgFunction = 3, MsgError = 4, MsgRowHeader = 6,
                  MsgRowData = 7, MsgParameter = 8, MsgStatus = 9, MsgIoVector = 11, MsgLobData = 14,
                  MsgWarning = 15, MsgDescribeInfo = 16, MsgPiggyback = 17, MsgFlushOutBinds = 19,
                  MsgBitVector = 21, MsgServerPiggyback = 23, MsgImplicitResultset = 27, MsgEndOfRequest = 29;
// Function codes.
constexpr uint8_t FnReexecute = 4, FnReexecuteAndFetch = 78, FnFetch = 5, FnLogoff = 9, FnCommit = 14, FnRollback = 15, FnExecute = 94,
                  FnLobOp = 96, FnCloseCursors = 105, FnAuthPhaseTwo = 115, FnAuthPhaseOne = 118, FnPing = 147;
// Execute options.
constexpr uint32_t ExParse = 0x01, ExBind = 0x08, ExExecute = 0x20, ExFetch = 0x40, ExCommit = 0x100,
                   ExNotPlSql = 0x8000, ExBatchErrors = 0x80000, ExPlSqlBind = 0x400;
constexpr uint32_t ExFlagImplicitResults = 0x8000, ExFlagDmlRowCounts = 0x4000;
constexpr uint32_t MaxLong = 0x7FFFFFFF;

// Data types announced in the negotiation: (type, converted type, representation).
const uint16_t DataTypes[] = {
#include "oracle/UOraDataTypes.inc"
};

// Compile-time capabilities: those of the reference thin driver with the TTC
// field version of a 19c server and no 23ai-only features.
std::string CompileCaps() {
    const unsigned char caps[] = {6, 0, 0, 0, 234, 24, 0, FieldVersion19c, 1, 1, 0, 0, 0, 0, 0, 41, 144, 3,
                                  7, 3, 0, 1, 0, 207, 0, 0, 4, 1, 0, 0, 0, 16, 0, 0, 12, 32, 0, 184,
                                  0, 8, 4, 0, 5, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(caps), sizeof caps);
}
// Runtime capabilities: 8.1 compatibility, no time-zone extension, 32K strings.
std::string RuntimeCaps() {
    const unsigned char caps[] = {2, 0, 0, 0, 0, 0, 5};
    return std::string(reinterpret_cast<const char*>(caps), sizeof caps);
}

std::string ErrorText(uint32_t number, std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "ORA-%05u", number);
        message = buf;
    }
    return message;
}

std::string HostName() {
    char buf[256] = {};
    gethostname(buf, sizeof buf - 1);
    return buf;
}

std::string OsUser() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "unknown";
}

const char* RowidAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void RowidPart(std::string& out, uint64_t value, int chars) {
    for (int i = chars - 1; i >= 0; --i) out += RowidAlphabet[(value >> (6 * i)) & 63];
}

std::string FormatIntervalDS(std::string_view b) {
    if (b.size() < 11) return HexUpper(b);
    auto u32 = [&](size_t i) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[i + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[i + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(b[i + 3]));
    };
    const int64_t days = static_cast<int64_t>(u32(0)) - 0x80000000LL;
    const int h = static_cast<unsigned char>(b[4]) - 60, m = static_cast<unsigned char>(b[5]) - 60,
              s = static_cast<unsigned char>(b[6]) - 60;
    const int64_t ns = static_cast<int64_t>(u32(7)) - 0x80000000LL;
    const bool neg = days < 0 || h < 0 || m < 0 || s < 0 || ns < 0;
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s%lld %02d:%02d:%02d.%09lld", neg ? "-" : "+", static_cast<long long>(std::llabs(days)),
                  std::abs(h), std::abs(m), std::abs(s), static_cast<long long>(std::llabs(ns)));
    return buf;
}

std::string FormatIntervalYM(std::string_view b) {
    if (b.size() < 5) return HexUpper(b);
    const int64_t years = ((static_cast<int64_t>(static_cast<unsigned char>(b[0])) << 24) |
                           (static_cast<unsigned char>(b[1]) << 16) | (static_cast<unsigned char>(b[2]) << 8) |
                           static_cast<unsigned char>(b[3])) -
                          0x80000000LL;
    const int months = static_cast<unsigned char>(b[4]) - 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld-%02d", (years < 0 || months < 0) ? "-" : "+",
                  static_cast<long long>(std::llabs(years)), std::abs(months));
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// SQL text helpers

TStatementKind ClassifySql(const std::string& sql) {
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
        if (sql.compare(i, 2, "--") == 0) {
            i = sql.find('\n', i);
            if (i == std::string::npos) return TStatementKind::Dml;
            continue;
        }
        if (sql.compare(i, 2, "/*") == 0) {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos) return TStatementKind::Dml;
            i += 2;
            continue;
        }
        break;
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    if (word == "SELECT" || word == "WITH") return TStatementKind::Query;
    if (word == "BEGIN" || word == "DECLARE" || word == "CALL") return TStatementKind::PlSql;
    static const char* const ddl[] = {"CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE", "ANALYZE",
                                      "AUDIT", "NOAUDIT", "COMMENT", "RENAME", "PURGE", "FLASHBACK", "ASSOCIATE",
                                      "DISASSOCIATE"};
    for (const char* d : ddl)
        if (word == d) return TStatementKind::Ddl;
    return TStatementKind::Dml;
}

std::vector<std::string> BindMarkerNames(const std::string& sql) {
    std::vector<std::string> names;
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t e = sql.find(c, i + 1);
            i = e == std::string::npos ? sql.size() : e + 1;
        } else if (sql.compare(i, 2, "--") == 0) {
            const size_t e = sql.find('\n', i);
            i = e == std::string::npos ? sql.size() : e + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            const size_t e = sql.find("*/", i + 2);
            i = e == std::string::npos ? sql.size() : e + 2;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] != ':' && sql[i + 1] != '=' &&
                   (i == 0 || sql[i - 1] != ':')) {
            size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                      sql[j] == '$' || sql[j] == '#'))
                ++j;
            if (j > i + 1) names.push_back(sql.substr(i + 1, j - i - 1));
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

std::string TColumnInfo::TypeName() const {
    switch (OraType) {
        case otVarchar: return CsForm == 2 ? "NVARCHAR2" : "VARCHAR2";
        case otChar: return CsForm == 2 ? "NCHAR" : "CHAR";
        case otNumber: return Precision > 0 && Scale == -127 ? "FLOAT" : "NUMBER";
        case otBinaryInteger: return "BINARY_INTEGER";
        case otLong: return "LONG";
        case otRowid: return "ROWID";
        case otUrowid: return "UROWID";
        case otDate: return "DATE";
        case otRaw: return "RAW";
        case otLongRaw: return "LONG RAW";
        case otBinaryFloat: return "BINARY_FLOAT";
        case otBinaryDouble: return "BINARY_DOUBLE";
        case otClob: return CsForm == 2 ? "NCLOB" : "CLOB";
        case otBlob: return "BLOB";
        case otBfile: return "BFILE";
        case otJson: return "JSON";
        case otTimestamp: return "TIMESTAMP";
        case otTimestampTz: return "TIMESTAMP WITH TIME ZONE";
        case otTimestampLtz: return "TIMESTAMP WITH LOCAL TIME ZONE";
        case otIntervalYM: return "INTERVAL YEAR TO MONTH";
        case otIntervalDS: return "INTERVAL DAY TO SECOND";
        case otBoolean: return "BOOLEAN";
        case otCursor: return "REF CURSOR";
    }
    return "TYPE " + std::to_string(OraType);
}

std::string RefuseMessage(const std::string& text) {
    int err = 0;
    if (size_t p = text.find("(ERR="); p != std::string::npos) err = std::atoi(text.c_str() + p + 5);
    switch (err) {
        case 12514:
            return "ORA-12514: TNS:listener does not currently know of service requested in connect descriptor";
        case 12505: return "ORA-12505: TNS:listener does not currently know of SID given in connect descriptor";
        case 12660:
            return "ORA-12660: The server requires native network encryption or checksumming, which this client "
                   "does not support; connect through TLS (TCPS) instead";
        case 12519: return "ORA-12519: TNS:no appropriate service handler found";
        case 12516: return "ORA-12516: TNS:listener could not find available handler with matching protocol stack";
        case 0: return "ORA-12564: TNS:connection refused" + (text.empty() ? std::string() : " " + text);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "ORA-%05d", err);
    return std::string(buf) + ": TNS:connection refused " + text;
}

// ---------------------------------------------------------------------------
// Responses

struct TOraConnection::TResponseHandler {
    virtual ~TResponseHandler() = default;
    // True when the message of this type was consumed.
    virtual bool Handle(uint8_t type, TReader& r) = 0;
};

TOraConnection::TOraConnection()
    : FChannel(FTransport), FReader([this](std::string& b) { Refill(b); }) {}

TOraConnection::~TOraConnection() {
    try {
        Close();
    } catch (...) {
    }
}

void TOraConnection::Broken() {
    FLoggedOn = false;
    FTransport.Close();
}

void TOraConnection::Refill(std::string& buffer) {
    for (;;) {
        TPacket p = FChannel.Receive();
        if (p.Type == ptData) {
            if (p.Body.size() < 2) continue;
            const uint16_t flags = static_cast<uint16_t>(static_cast<unsigned char>(p.Body[0]) << 8 |
                                                         static_cast<unsigned char>(p.Body[1]));
            if (p.Body.size() == 2 && (flags & DataFlagEof)) {
                Broken();
                throw std::runtime_error("ORA-03113: end-of-file on communication channel");
            }
            buffer.append(p.Body, 2, std::string::npos);
            if (p.Body.size() > 2) return;
            continue;
        }
        if (p.Type == ptMarker) {
            HandleMarker();
            buffer.clear();
            throw std::runtime_error("\x01reset");  // restart reading the response
        }
        if (p.Type == ptControl) continue;
        Broken();
        throw std::runtime_error("ORA-12592: TNS:bad packet (unexpected packet type " + std::to_string(p.Type) + ")");
    }
}

void TOraConnection::HandleMarker() {
    // The server broke the call: answer with a reset and wait for its reset.
    FChannel.SendMarker(MarkerReset);
    for (;;) {
        TPacket p = FChannel.Receive();
        if (p.Type == ptMarker) {
            if (p.Body.size() >= 3 && static_cast<uint8_t>(p.Body[2]) == MarkerReset) break;
            continue;
        }
        if (p.Type == ptControl) continue;
        if (p.Type == ptData) continue;  // remains of the broken response
        Broken();
        throw std::runtime_error("ORA-12592: TNS:bad packet during reset");
    }
    FReader.Clear();
}

void TOraConnection::WriteFunctionHeader(TWriter& w, uint8_t functionCode, bool withPiggybacks) {
    auto nextSeq = [this] {
        if (++FSeq == 0) FSeq = 1;
        return FSeq;
    };
    if (withPiggybacks && !FCursorsToClose.empty()) {
        w.U8(MsgPiggyback);
        w.U8(FnCloseCursors);
        w.U8(nextSeq());
        w.U8(1);
        w.UB(FCursorsToClose.size());
        for (uint32_t id : FCursorsToClose) w.UB(id);
        FCursorsToClose.clear();
    }
    w.U8(MsgFunction);
    w.U8(functionCode);
    w.U8(nextSeq());
}

void TOraConnection::SendRequest(const TWriter& w) {
    if (!FTransport.IsOpen()) throw std::runtime_error("ORA-03114: not connected to ORACLE");
    try {
        FReader.Clear();
        FChannel.SendData(w.Data);
    } catch (...) {
        Broken();
        throw;
    }
}

void TOraConnection::ReadWarning(TReader& r) {
    const uint64_t num = r.UB();
    const uint64_t len = r.UB();
    r.UB();
    if (num != 0 && len > 0) r.BytesWL();
}

void TOraConnection::ReadServerPiggyback(TReader& r) {
    const uint8_t op = r.U8();
    switch (op) {
        case 1:  // query cache invalidation
        case 3:  // trace event
            break;
        case 2: {  // OS pid
            const uint64_t n = r.UB();
            r.U8();
            r.Skip(n);
            break;
        }
        case 4: {  // session state return
            r.UB();
            r.U8();
            const uint64_t n = r.UB();
            if (n > 0) {
                r.U8();
                for (uint64_t i = 0; i < n; ++i) {
                    if (r.UB() > 0) r.BytesWL();
                    if (r.UB() > 0) r.BytesWL();
                    r.UB();
                }
            }
            r.UB();
            r.UB();
            r.UB();
            break;
        }
        case 5: {  // session state sync
            r.UB();
            r.U8();
            const uint64_t n = r.UB();
            r.U8();
            for (uint64_t i = 0; i < n; ++i) {
                if (r.UB() > 0) r.BytesWL();
                if (r.UB() > 0) r.BytesWL();
                r.UB();
            }
            r.UB();
            break;
        }
        case 7:  // LTXID
            if (r.UB() > 0) r.BytesWL();
            break;
        case 8:  // application continuity replay context
            r.UB();
            r.U8();
            r.UB();
            r.UB();
            r.U8();
            if (r.UB() > 0) r.BytesWL();
            break;
        case 9:  // extended sync
            r.UB();
            r.U8();
            break;
        case 10:  // session signature
            r.UB();
            r.U8();
            r.UB();
            r.UB();
            r.UB();
            break;
        default:
            throw std::runtime_error("Protocol error: unknown server piggyback " + std::to_string(op));
    }
}

void TOraConnection::ReadErrorBlock(TReader& r, TErrorInfo& e) {
    e.CallStatus = static_cast<uint32_t>(r.UB());
    r.UB();  // end-to-end sequence
    r.UB();  // current row
    r.UB();  // old error number
    r.UB();  // array element errors
    r.UB();
    e.CursorId = static_cast<uint32_t>(r.UB());
    e.ErrorPos = static_cast<int>(r.SB());
    r.U8();  // sql type
    r.U8();  // fatal
    r.U8();  // flags
    r.U8();  // user cursor options
    r.U8();  // UPI parameter
    r.U8();  // warning flags
    r.UB();  // rowid: block address
    r.UB();  // partition
    r.U8();
    r.UB();  // block
    r.UB();  // slot
    r.UB();  // OS error
    r.U8();  // statement number
    r.U8();  // call number
    r.UB();  // padding
    r.UB();  // successful iterations
    if (r.UB() > 0) r.BytesWL();  // logical rowid
    const uint64_t numErrors = r.UB();
    if (numErrors > 0) {
        const uint8_t first = r.U8();
        for (uint64_t i = 0; i < numErrors; ++i) {
            if (first == 0xFE) r.UB();
            TBatchError be;
            be.Code = static_cast<int>(r.UB());
            e.BatchErrors.push_back(be);
        }
        if (first == 0xFE) r.U8();
    }
    const uint64_t numOffsets = r.UB();
    if (numOffsets > 0) {
        const uint8_t first = r.U8();
        for (uint64_t i = 0; i < numOffsets; ++i) {
            if (first == 0xFE) r.UB();
            const uint64_t offset = r.UB();
            if (i < e.BatchErrors.size()) e.BatchErrors[i].Row = static_cast<uint32_t>(offset);
        }
        if (first == 0xFE) r.U8();
    }
    const uint64_t numMessages = r.UB();
    if (numMessages > 0) {
        r.U8();
        for (uint64_t i = 0; i < numMessages; ++i) {
            r.UB();
            std::string msg = r.BytesWL();
            r.Skip(2);
            if (i < e.BatchErrors.size()) e.BatchErrors[i].Message = ErrorText(e.BatchErrors[i].Code, msg);
        }
    }
    e.Number = static_cast<uint32_t>(r.UB());
    e.RowCount = r.UB();
    if (FFieldVersion >= 14) {
        r.UB();
        r.UB();
    }
    if (e.Number != 0) e.Message = ErrorText(e.Number, r.BytesWL());
    FCallStatus = e.CallStatus;
}

TErrorInfo TOraConnection::ReadResponse(TResponseHandler* handler, bool raiseError) {
    TErrorInfo info;
    int resets = 0;
    for (;;) {
        try {
            for (;;) {
                const uint8_t type = FReader.U8();
                if (type == MsgError) {
                    ReadErrorBlock(FReader, info);
                    break;
                }
                if (type == MsgStatus) {
                    FCallStatus = static_cast<uint32_t>(FReader.UB());
                    FReader.UB();
                    break;
                }
                if (type == MsgEndOfRequest) break;
                if (type == MsgWarning) {
                    ReadWarning(FReader);
                    continue;
                }
                if (type == MsgServerPiggyback) {
                    ReadServerPiggyback(FReader);
                    continue;
                }
                if (handler && handler->Handle(type, FReader)) continue;
                if (type == MsgParameter) {
                    // Return parameters nobody asked for: key/value pairs.
                    SkipReturnParameters(FReader);
                    continue;
                }
                if (type == MsgFlushOutBinds) break;
                if (type == MsgImplicitResultset)
                    throw std::runtime_error("Implicit result sets are not supported");
                Broken();
                throw std::runtime_error("Protocol error: unexpected message type " + std::to_string(type));
            }
            break;
        } catch (const std::runtime_error& ex) {
            if (std::strcmp(ex.what(), "\x01reset") == 0 && ++resets < 3) {
                info = TErrorInfo();
                continue;
            }
            if (FTransport.IsOpen() && std::strncmp(ex.what(), "ORA-", 4) != 0) {
                // A parse failure leaves the stream at an unknown place.
                Broken();
            }
            throw;
        }
    }
    if (FReader.HasBuffered()) FReader.Clear();
    if (raiseError && info.Number != 0) throw std::runtime_error(info.Message);
    return info;
}

// ---------------------------------------------------------------------------
// Connect

void TOraConnection::Connect(const TConnectOptions& options) {
    Close();
    FSeq = 0;
    FCallStatus = 0;
    FCursorsToClose.clear();
    FServerVersion.clear();
    const TOraConnectTarget target = ResolveConnectString(options.ConnectString, options.TnsNamesFile);
    std::string lastError;
    bool connected = false;
    for (const TOraAddress& a : target.Addresses) {
        try {
            ConnectAddress(target, a, options);
            connected = true;
            break;
        } catch (const std::exception& ex) {
            lastError = ex.what();
            FTransport.Close();
            // Listener refusals and logon errors are final; address errors try the next one.
            if (lastError.rfind("ORA-125", 0) == 0 && lastError.rfind("ORA-12541", 0) != 0 &&
                lastError.rfind("ORA-12545", 0) != 0)
                throw;
        }
    }
    if (!connected) throw std::runtime_error(lastError);
    try {
        NegotiateProtocol();
        NegotiateDataTypes();
        Authenticate(options);
    } catch (...) {
        Broken();
        throw;
    }
    SetCallTimeout(options.CallTimeoutMs);
}

void TOraConnection::ConnectAddress(const TOraConnectTarget& target, const TOraAddress& address,
                                    const TConnectOptions& options) {
    TOraAddress addr = address;
    std::string connectData = BuildConnectData(target, addr, options.Program, HostName(), OsUser());
    bool redirected = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        FTransport.Connect(addr.Host, addr.Port, options.ConnectTimeoutMs);
        FTransport.SetReadTimeout(options.ConnectTimeoutMs);
        if (addr.Protocol == "tcps") {
            TTlsOptions tls = options.Tls;
            if (tls.ServerDnMatch.empty() && !target.ServerDnMatch.empty() &&
                target.ServerDnMatch.find('=') == std::string::npos)
                tls.ServerDnMatch = target.ServerDnMatch;
            if (!target.DnMatch) tls.MatchHostName = false;
            FTransport.StartTls(addr.Host, tls);
        } else if (addr.Protocol != "tcp") {
            throw std::runtime_error("ORA-12538: TNS:no such protocol adapter (" + addr.Protocol + ")");
        }
        FChannel.SetLargeSdu(false);
        FChannel.SetSdu(Sdu);
    resend:
        TWriter w;
        w.U16BE(TnsVersionDesired);
        w.U16BE(TnsVersionMinimum);
        w.U16BE(0x0001);  // service options: don't care (no out-of-band breaks)
        w.U16BE(static_cast<uint16_t>(Sdu));
        w.U16BE(static_cast<uint16_t>(Tdu));
        w.U16BE(0x4F98);  // NT protocol characteristics
        w.U16BE(0);       // line turnaround
        w.U16BE(1);       // value of one
        w.U16BE(static_cast<uint16_t>(connectData.size()));
        w.U16BE(74);      // offset of the connect data
        w.U32BE(0);       // max receivable connect data
        w.U8(0x08);       // NA flags: no network services wanted
        w.U8(0x08);
        w.U32BE(0);
        w.U32BE(0);
        w.U32BE(0);
        w.U32BE(0);
        w.U32BE(0);
        w.U32BE(0);
        w.U32BE(Sdu);
        w.U32BE(Tdu);
        w.U32BE(0);  // compression
        w.U32BE(0);  // connect flags 2
        const bool inPacket = connectData.size() <= 230;
        if (inPacket) w.Raw(connectData);
        FChannel.Send(ptConnect, w.Data, redirected ? 0x04 : 0);
        if (!inPacket) FChannel.SendData(connectData);
        TPacket p = FChannel.Receive();
        if (p.Type == ptResend) {
            if (p.Flags & 0x08) throw std::runtime_error("TLS renegotiation requested by the server is not supported");
            goto resend;
        }
        if (p.Type == ptRefuse) {
            std::string text;
            if (p.Body.size() >= 4) text = p.Body.substr(4);
            throw std::runtime_error(RefuseMessage(text));
        }
        if (p.Type == ptRedirect) {
            std::string text = p.Body.size() >= 2 ? p.Body.substr(2) : std::string();
            if (text.empty() || (static_cast<unsigned char>(p.Flags) & 0x02)) {
                TPacket more = FChannel.Receive();
                if (more.Type == ptData && more.Body.size() > 2) text = more.Body.substr(2);
            }
            std::string addressPart = text, newData;
            if (const size_t nul = text.find('\0'); nul != std::string::npos) {
                addressPart = text.substr(0, nul);
                newData = text.substr(nul + 1);
            }
            TOraConnectTarget t2 = ParseDescriptor("(DESCRIPTION=" + addressPart + "(CONNECT_DATA=(SID=x)))");
            addr = t2.Addresses.front();
            if (!newData.empty()) connectData = newData;
            redirected = true;
            FTransport.Close();
            continue;
        }
        if (p.Type != ptAccept || p.Body.size() < 16)
            throw std::runtime_error("ORA-12566: TNS:protocol error (unexpected answer to CONNECT)");
        const std::string& b = p.Body;
        auto u16 = [&](size_t o) {
            return static_cast<uint16_t>(static_cast<unsigned char>(b[o]) << 8 | static_cast<unsigned char>(b[o + 1]));
        };
        FProtocolVersion = u16(0);
        uint32_t sdu = u16(4);
        const uint8_t naFlags0 = static_cast<uint8_t>(b[14]), naFlags1 = static_cast<uint8_t>(b[15]);
        if (FProtocolVersion >= TnsVersionLargeSdu && b.size() >= 28) {
            sdu = static_cast<uint32_t>(static_cast<unsigned char>(b[24])) << 24 |
                  static_cast<uint32_t>(static_cast<unsigned char>(b[25])) << 16 |
                  static_cast<uint32_t>(static_cast<unsigned char>(b[26])) << 8 |
                  static_cast<uint32_t>(static_cast<unsigned char>(b[27]));
            FChannel.SetLargeSdu(true);
        }
        FChannel.SetSdu(std::min<uint32_t>(sdu ? sdu : Sdu, Sdu));
        const bool noServices = (naFlags1 & 0x08) || (naFlags0 & 0x04);
        if (!noServices) NegotiateNetServices();
        return;
    }
    throw std::runtime_error("ORA-12564: TNS:connection refused (too many redirects)");
}

void TOraConnection::NegotiateNetServices() {
    // Offer supervisor, authentication (not required), encryption and
    // integrity with no algorithms; a server that insists on one is refused.
    TWriter body;
    auto header = [&](uint16_t service, uint16_t subPackets) {
        body.U16BE(service);
        body.U16BE(subPackets);
        body.U32BE(0);
    };
    auto version = [&] {
        body.U16BE(4);
        body.U16BE(5);
        body.U32BE(0x13000000);
    };
    header(4, 3);
    version();
    body.U16BE(8);
    body.U16BE(1);
    body.Raw(RandomBytes(8));
    body.U16BE(10 + 4 * 2);
    body.U16BE(1);
    body.U32BE(0xDEADBEEF);
    body.U16BE(3);
    body.U32BE(4);
    for (uint16_t s : {1, 2, 3, 4}) body.U16BE(s);
    header(1, 3);
    version();
    body.U16BE(2);
    body.U16BE(3);
    body.U16BE(0xE0E1);
    body.U16BE(2);
    body.U16BE(6);
    body.U16BE(0xFCFF);
    for (uint16_t service : {2, 3}) {
        header(service, 2);
        version();
        body.U16BE(1);
        body.U16BE(1);
        body.U8(0);
    }
    TWriter w;
    w.U32BE(0xDEADBEEF);
    w.U16BE(static_cast<uint16_t>(13 + body.Data.size()));
    w.U32BE(0x13000000);
    w.U16BE(4);
    w.U8(0);
    w.Raw(body.Data);
    FChannel.SendData(w.Data);
    TPacket p = FChannel.Receive();
    if (p.Type != ptData || p.Body.size() < 2 + 13) throw std::runtime_error("ORA-12566: TNS:protocol error (network services)");
    const std::string b = p.Body.substr(2);
    auto u16 = [&](size_t o) {
        return static_cast<uint32_t>(static_cast<unsigned char>(b[o]) << 8 | static_cast<unsigned char>(b[o + 1]));
    };
    auto u32 = [&](size_t o) { return u16(o) << 16 | u16(o + 2); };
    if (u32(0) != 0xDEADBEEF) throw std::runtime_error("ORA-12566: TNS:protocol error (network services)");
    const uint32_t services = u16(10);
    size_t pos = 13;
    const std::string nne =
        "ORA-12660: The server requires native network encryption or checksumming, which this client does not "
        "support; connect through TLS (TCPS) instead";
    for (uint32_t s = 0; s < services && pos + 8 <= b.size(); ++s) {
        const uint32_t service = u16(pos), subPackets = u16(pos + 2), error = u32(pos + 4);
        pos += 8;
        if (error != 0) throw std::runtime_error(service == 2 || service == 3 ? nne : "ORA-12699: Native service internal error");
        for (uint32_t k = 0; k < subPackets && pos + 4 <= b.size(); ++k) {
            const uint32_t len = u16(pos), type = u16(pos + 2);
            pos += 4;
            if ((service == 2 || service == 3) && k == 1 && (type == 1 || type == 2) && len >= 1 && pos < b.size() &&
                static_cast<unsigned char>(b[pos]) != 0)
                throw std::runtime_error(nne);
            pos += (type == 5 ? 4 : len);
        }
    }
}

void TOraConnection::NegotiateProtocol() {
    TWriter w;
    w.U8(MsgProtocol);
    w.U8(6);
    w.U8(0);
    w.Raw("brindlemoor-thin");
    w.U8(0);
    SendRequest(w);
    struct THandler : TResponseHandler {
        TOraConnection& C;
        bool Done = false;
        explicit THandler(TOraConnection& c) : C(c) {}
        bool Handle(uint8_t type, TReader& r) override {
            if (type != MsgProtocol) return false;
            r.U8();  // server version
            r.U8();
            C.FBanner = r.NulTerminated(256);
            r.U16LE();  // database character set: the server converts to ours (AL32UTF8)
            r.U8();  // flags
            const uint16_t elements = r.U16LE();
            r.Skip(elements * 5u);
            const uint16_t fdoLen = r.U16BE();
            const std::string fdo = r.Raw(fdoLen);
            if (fdo.size() > 6) {
                const size_t ix = 6 + static_cast<unsigned char>(fdo[5]) + static_cast<unsigned char>(fdo[6]);
                if (ix + 4 < fdo.size())
                    C.FNCharset = static_cast<uint16_t>(static_cast<unsigned char>(fdo[ix + 3]) << 8 |
                                                        static_cast<unsigned char>(fdo[ix + 4]));
            }
            const std::string compileCaps = r.Raw(r.U8());
            const std::string runtimeCaps = r.Raw(r.U8());
            if (compileCaps.size() > 7)
                C.FFieldVersion = std::min<int>(FieldVersion19c, static_cast<unsigned char>(compileCaps[7]));
            C.FMaxStringSize = (runtimeCaps.size() > 6 && (runtimeCaps[6] & 0x04)) ? 32767 : 4000;
            Done = true;
            return true;
        }
    } h(*this);
    // The protocol answer is not followed by an end-of-call block.
    const uint8_t type = FReader.U8();
    if (type == MsgError) {
        TErrorInfo e;
        ReadErrorBlock(FReader, e);
        throw std::runtime_error(e.Message.empty() ? "Protocol negotiation failed" : e.Message);
    }
    if (!h.Handle(type, FReader)) throw std::runtime_error("Protocol error: unexpected answer to protocol negotiation");
    FReader.Clear();
}

void TOraConnection::NegotiateDataTypes() {
    TWriter w;
    w.U8(MsgDataTypes);
    w.U16LE(CharsetUtf8);
    w.U16LE(CharsetUtf8);
    w.U8(0x03);  // multi-byte client, lengths sent with strings
    std::string cc = CompileCaps();
    cc[7] = static_cast<char>(FFieldVersion);
    w.U8(static_cast<uint8_t>(cc.size()));
    w.Raw(cc);
    const std::string rc = RuntimeCaps();
    w.U8(static_cast<uint8_t>(rc.size()));
    w.Raw(rc);
    for (size_t i = 0; i + 2 < sizeof DataTypes / sizeof DataTypes[0]; i += 3) {
        w.U16BE(DataTypes[i]);
        w.U16BE(DataTypes[i + 1]);
        w.U16BE(DataTypes[i + 2]);
        w.U16BE(0);
    }
    w.U16BE(0);
    SendRequest(w);
    const uint8_t type = FReader.U8();
    if (type != MsgDataTypes) throw std::runtime_error("Protocol error: unexpected answer to data type negotiation");
    for (;;) {
        const uint16_t dt = FReader.U16BE();
        if (dt == 0) break;
        const uint16_t conv = FReader.U16BE();
        if (conv != 0) FReader.Skip(4);
    }
    FReader.Clear();
}

void TOraConnection::Authenticate(const TConnectOptions& o) {
    uint32_t mode = 0x1 | 0x100;
    if (o.Mode == TConnectMode::SysDba) mode |= 0x20;
    if (o.Mode == TConnectMode::SysOper) mode |= 0x40;
    struct TKvHandler : TResponseHandler {
        std::map<std::string, std::string>& Data;
        uint32_t VerifierType = 0;
        explicit TKvHandler(std::map<std::string, std::string>& d) : Data(d) {}
        bool Handle(uint8_t type, TReader& r) override {
            if (type != MsgParameter) return false;
            const uint64_t n = r.UB();
            for (uint64_t i = 0; i < n; ++i) {
                r.UB();
                const std::string key = r.BytesWL();
                std::string value;
                if (r.UB() > 0) value = r.BytesWL();
                const uint64_t flags = r.UB();
                if (key == "AUTH_VFR_DATA") VerifierType = static_cast<uint32_t>(flags);
                Data[key] = value;
            }
            return true;
        }
    };
    const std::string user = o.User;
    // Phase one.
    {
        TWriter w;
        WriteFunctionHeader(w, FnAuthPhaseOne);
        w.U8(user.empty() ? 0 : 1);
        w.UB(user.size());
        w.UB(mode);
        w.U8(1);
        w.UB(5);
        w.U8(0);
        w.U8(1);
        if (!user.empty()) w.BytesWL(user);
        w.KeyValue("AUTH_TERMINAL", "unknown");
        w.KeyValue("AUTH_PROGRAM_NM", o.Program);
        w.KeyValue("AUTH_MACHINE", HostName());
        w.KeyValue("AUTH_PID", std::to_string(getpid()));
        w.KeyValue("AUTH_SID", OsUser());
        SendRequest(w);
    }
    FSessionData.clear();
    TKvHandler h1(FSessionData);
    ReadResponse(&h1);
    const TAuthAnswer answer = ComputeAuthAnswer(FSessionData, h1.VerifierType, o.Password);
    const bool is12c = h1.VerifierType == Verifier12c;
    // Phase two.
    {
        TWriter w;
        WriteFunctionHeader(w, FnAuthPhaseTwo);
        w.U8(user.empty() ? 0 : 1);
        w.UB(user.size());
        w.UB(mode);
        w.U8(1);
        w.UB(is12c ? 6 : 5);
        w.U8(1);
        w.U8(1);
        if (!user.empty()) w.BytesWL(user);
        w.KeyValue("AUTH_SESSKEY", answer.SessionKeyHex, 1);
        if (is12c) w.KeyValue("AUTH_PBKDF2_SPEEDY_KEY", answer.SpeedyKeyHex);
        w.KeyValue("SESSION_CLIENT_CHARSET", "873");
        w.KeyValue("SESSION_CLIENT_DRIVER_NAME", o.DriverName);
        w.KeyValue("SESSION_CLIENT_VERSION", "1");
        w.KeyValue("AUTH_PASSWORD", answer.PasswordHex);
        SendRequest(w);
    }
    TKvHandler h2(FSessionData);
    ReadResponse(&h2);
    auto it = FSessionData.find("AUTH_SVR_RESPONSE");
    if (it != FSessionData.end() && !CheckServerResponse(answer.ComboKey, it->second))
        throw std::runtime_error("Logon failed: the server's authentication response is invalid");
    uint32_t v = 0;
    if (auto vn = FSessionData.find("AUTH_VERSION_NO"); vn != FSessionData.end())
        v = static_cast<uint32_t>(std::strtoul(vn->second.c_str(), nullptr, 10));
    char buf[64];
    if (FFieldVersion >= 11)
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 12) & 0x0F,
                      (v >> 4) & 0xFF, v & 0x0F);
    else
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 20) & 0x0F, (v >> 12) & 0x0F,
                      (v >> 8) & 0x0F, v & 0xFF);
    FServerVersion = buf;
    FLoggedOn = true;
}

void TOraConnection::SetCallTimeout(int ms) { FTransport.SetReadTimeout(ms); }

void TOraConnection::SimpleCall(uint8_t functionCode) {
    TWriter w;
    WriteFunctionHeader(w, functionCode);
    SendRequest(w);
    ReadResponse(nullptr);
}

void TOraConnection::Commit() { SimpleCall(FnCommit); }
void TOraConnection::Rollback() { SimpleCall(FnRollback); }

bool TOraConnection::Ping() {
    if (!Connected()) return false;
    try {
        TWriter w;
        WriteFunctionHeader(w, FnPing, false);
        SendRequest(w);
        ReadResponse(nullptr);
        return true;
    } catch (...) {
        Broken();
        return false;
    }
}

void TOraConnection::QueueCursorClose(uint32_t cursorId) {
    if (cursorId != 0 && Connected()) FCursorsToClose.push_back(cursorId);
}

void TOraConnection::Close() {
    if (FTransport.IsOpen() && FLoggedOn) {
        try {
            FCursorsToClose.clear();
            if (InTransaction()) SimpleCall(FnRollback);
            SimpleCall(FnLogoff);
            FChannel.SendData(std::string(), DataFlagEof);
        } catch (...) {
        }
    }
    FLoggedOn = false;
    FCursorsToClose.clear();
    FTransport.Close();
    FReader.Clear();
}

std::string TOraConnection::LobCall(uint32_t operation, const std::string& locator, uint64_t sourceOffset,
                                   uint64_t destOffset, uint32_t destLength, const std::string* data,
                                   std::optional<uint64_t> amount) {
    const bool createTemp = operation == 0x0110;
    const bool sendAmount = amount.has_value();
    TWriter w;
    WriteFunctionHeader(w, FnLobOp);
    w.U8(1);
    w.UB(locator.size());
    w.U8(0);
    w.UB(destLength);
    w.UB(0);
    w.UB(0);
    w.U8(createTemp ? 1 : 0);
    w.U8(0);
    w.U8(createTemp ? 1 : 0);
    w.UB(operation);
    w.U8(0);
    w.U8(0);
    w.UB(sourceOffset);
    w.UB(destOffset);
    w.U8(sendAmount ? 1 : 0);
    w.U16BE(0);
    w.U16BE(0);
    w.U16BE(0);
    w.Raw(locator);
    if (createTemp) w.UB(CharsetUtf8);
    if (data) {
        w.U8(MsgLobData);
        w.BytesWL(*data);
    }
    if (sendAmount) w.UB(*amount);
    return w.Data;
}

std::string TOraConnection::ReadLob(const std::string& locator, uint8_t oraType, uint8_t csForm, uint64_t length) {
    if (length == 0) return {};
    const bool utf16 = oraType != otBlob && oraType != otBfile &&
                       ((csForm == 2 && FNCharset == 2000) ||
                        (locator.size() > 6 && (static_cast<unsigned char>(locator[6]) & 0x80)));
    TWriter w;
    w.Data = LobCall(0x0002, locator, 1, 0, 0, nullptr, length);
    SendRequest(w);
    struct THandler : TResponseHandler {
        std::string Data;
        size_t LocatorSize;
        explicit THandler(size_t n) : LocatorSize(n) {}
        bool Handle(uint8_t type, TReader& r) override {
            if (type == MsgLobData) {
                Data += r.BytesWL();
                return true;
            }
            if (type == MsgParameter) {
                r.Skip(LocatorSize);
                r.SB();  // amount
                return true;
            }
            return false;
        }
    } h(locator.size());
    ReadResponse(&h);
    return utf16 ? Utf16BEToUtf8(h.Data) : h.Data;
}

std::string TOraConnection::CreateTemporaryLob(uint8_t oraType, const std::string& data) {
    std::string locator(40, '\0');
    TWriter w;
    w.Data = LobCall(0x0110, locator, oraType == otClob ? 1 : 0, oraType, 10 /* session */, nullptr, std::nullopt);
    SendRequest(w);
    struct TCreate : TResponseHandler {
        std::string& Locator;
        explicit TCreate(std::string& l) : Locator(l) {}
        bool Handle(uint8_t type, TReader& r) override {
            if (type != MsgParameter) return false;
            Locator = r.Raw(Locator.size());
            r.UB();  // charset
            r.U8();  // flags
            return true;
        }
    } hc(locator);
    ReadResponse(&hc);
    if (!data.empty()) {
        const bool utf16 = oraType == otClob && locator.size() > 6 && (static_cast<unsigned char>(locator[6]) & 0x80);
        const std::string payload = utf16 ? Utf8ToUtf16BE(data) : data;
        TWriter ww;
        ww.Data = LobCall(0x0040, locator, 1, 0, 0, &payload, std::nullopt);
        SendRequest(ww);
        struct TWrite : TResponseHandler {
            std::string& Locator;
            explicit TWrite(std::string& l) : Locator(l) {}
            bool Handle(uint8_t type, TReader& r) override {
                if (type != MsgParameter) return false;
                Locator = r.Raw(Locator.size());
                return true;
            }
        } hw(locator);
        ReadResponse(&hw);
    }
    return locator;
}

void TOraConnection::FreeTemporaryLob(const std::string& locator) {
    std::string loc = locator;
    TWriter w;
    w.Data = LobCall(0x0111, loc, 0, 0, 0, nullptr, std::nullopt);
    SendRequest(w);
    struct TFree : TResponseHandler {
        size_t N;
        explicit TFree(size_t n) : N(n) {}
        bool Handle(uint8_t type, TReader& r) override {
            if (type != MsgParameter) return false;
            r.Skip(N);
            return true;
        }
    } h(loc.size());
    ReadResponse(&h);
}

// ---------------------------------------------------------------------------
// Statements

TOraStatement::TOraStatement(TOraConnection& connection, std::string sql)
    : FConn(connection), FSql(std::move(sql)), FKind(ClassifySql(FSql)) {
    while (!FSql.empty() && (FSql.back() == ';' || std::isspace(static_cast<unsigned char>(FSql.back()))) &&
           FKind != TStatementKind::PlSql)
        FSql.pop_back();
}

TOraStatement::~TOraStatement() { CloseCursor(); }

void TOraStatement::CloseCursor() {
    if (FCursorId != 0) FConn.QueueCursorClose(FCursorId);
    FCursorId = 0;
    FCanReexecute = false;
    FBound.clear();
    FLobsDefined = false;
    FRows.clear();
    FMoreRows = false;
}

namespace {

// The call fields that newer field versions add at the end of an execute.
void WriteExecuteTail(TWriter& w, int fieldVersion) {
    if (fieldVersion < 8) return;
    w.U8(0);
    w.UB(0);
    w.U8(0);
    w.UB(0);
    w.U8(0);
    if (fieldVersion >= 9) {
        w.U8(0);
        w.UB(0);
    }
}

// One bind or define description of an execute.
void WriteColumnMetadata(TWriter& w, int fieldVersion, uint8_t oraType, uint32_t bufferSize, bool lob,
                         uint32_t charset, uint8_t csForm) {
    w.U8(oraType);
    w.U8(0x01);
    w.U8(0);
    w.U8(0);
    w.UB(bufferSize);
    w.UB(0);
    w.UB(lob ? 0x2000000 : 0);
    w.UB(0);
    w.UB(0);
    w.UB(charset);
    w.U8(csForm);
    w.UB(0);
    if (fieldVersion >= 8) w.UB(0);
}

// Reads one column value of a fetched row.
void ReadColumnValue(TReader& r, const TColumnInfo& c, uint32_t maxStringSize, bool nationalUtf16, TDAValue& out,
                     std::optional<std::string>& lobLocator, uint64_t& lobLength) {
    out = TDAValue::Null();
    lobLocator.reset();
    const uint8_t t = c.OraType;
    if (c.BufferSize == 0 && t != otLong && t != otLongRaw && t != otUrowid) return;
    bool isNull = false;
    switch (t) {
        case otVarchar:
        case otChar:
        case otLong: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(c.CsForm == 2 && nationalUtf16 ? Utf16BEToUtf8(v) : std::move(v));
            break;
        }
        case otRaw:
        case otLongRaw: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(std::move(v));
            break;
        }
        case otNumber:
        case otBinaryInteger: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DecodeNumber(v));
            break;
        }
        case otDate:
        case otTimestamp:
        case otTimestampTz:
        case otTimestampLtz: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DecodeDateTime(v));
            break;
        }
        case otBinaryDouble: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DoubleText(DecodeBinaryDouble(v)));
            break;
        }
        case otBinaryFloat: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DoubleText(DecodeBinaryFloat(v)));
            break;
        }
        case otBoolean: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull && !v.empty()) out = TDAValue::Of(v.back() == 1 ? "1" : "0");
            break;
        }
        case otIntervalDS: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(FormatIntervalDS(v));
            break;
        }
        case otIntervalYM: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(FormatIntervalYM(v));
            break;
        }
        case otRowid: {
            const uint8_t len = r.U8();
            if (len == 0 || len == 0xFF) break;
            const uint64_t rba = r.UB();
            const uint64_t partition = r.UB();
            r.U8();
            const uint64_t block = r.UB();
            const uint64_t slot = r.UB();
            std::string s;
            RowidPart(s, rba, 6);
            RowidPart(s, partition, 3);
            RowidPart(s, block, 6);
            RowidPart(s, slot, 3);
            out = TDAValue::Of(s);
            break;
        }
        case otClob:
        case otBlob:
        case otBfile: {
            if (r.UB() == 0) break;
            if (t != otBfile) {
                lobLength = r.UB();
                r.UB();  // chunk size
            } else {
                lobLength = 0;
            }
            lobLocator = r.BytesWL();
            out = TDAValue::Of("");
            break;
        }
        default:
            throw std::runtime_error("Unsupported column type " + c.TypeName() + " in column " + c.Name);
    }
    if (t == otLong || t == otLongRaw || c.BufferSize > maxStringSize) {
        r.SB();  // indicator
        r.UB();  // return code
    }
}

}  // namespace

struct TStatementHandler : TOraConnection::TResponseHandler {
    TOraStatement& S;
    TOraConnection& C;
    TExecuteResult* Result = nullptr;
    bool WantRowCounts = false;
    std::string BitVector;
    struct TLob {
        size_t Row, Col;
        std::string Locator;
        uint64_t Length;
    };
    std::vector<TLob> Lobs;
    std::vector<TDAValue>* Last = nullptr;

    TStatementHandler(TOraStatement& s, TOraConnection& c) : S(s), C(c) {}

    bool Handle(uint8_t type, TReader& r) override;
};

bool TStatementHandler::Handle(uint8_t type, TReader& r) {
    switch (type) {
        case 16: {  // describe information
            r.BytesWL();
            r.UB();  // max row size
            const uint64_t n = r.UB();
            if (n > 0) r.U8();
            std::vector<TColumnInfo> cols;
            for (uint64_t i = 0; i < n; ++i) {
                TColumnInfo c;
                c.OraType = r.U8();
                r.U8();  // flags
                c.Precision = static_cast<int8_t>(r.U8());
                c.Scale = static_cast<int8_t>(r.U8());
                c.BufferSize = static_cast<uint32_t>(r.UB());
                r.UB();  // max array elements
                r.UB();  // continuation flags
                if (r.UB() > 0) r.BytesWL();  // OID
                r.UB();  // version
                r.UB();  // charset id
                c.CsForm = r.U8();
                c.CharSize = static_cast<uint32_t>(r.UB());
                if (C.FFieldVersion >= 8) r.UB();  // column id
                c.Nullable = r.U8() != 0;
                r.U8();  // v7 name length
                c.Name = r.LengthAndBytes();
                r.LengthAndBytes();  // schema
                r.LengthAndBytes();  // type name
                r.UB();              // position
                r.UB();              // UDS flags
                cols.push_back(std::move(c));
            }
            if (r.UB() > 0) r.BytesWL();  // current date
            r.UB();
            r.UB();
            r.UB();
            r.UB();
            if (r.UB() > 0) r.BytesWL();
            // The server keeps earlier defines of this cursor: a LOB column
            // defined as LONG stays LONG when the description comes again.
            std::vector<TColumnInfo> fetch = cols;
            if (S.FFetchColumns.size() == fetch.size())
                for (size_t i = 0; i < fetch.size(); ++i) {
                    const uint8_t was = S.FFetchColumns[i].OraType;
                    if ((fetch[i].OraType == otClob && was == otLong) ||
                        (fetch[i].OraType == otBlob && was == otLongRaw))
                        fetch[i] = S.FFetchColumns[i];
                }
            S.FColumns = std::move(cols);
            S.FFetchColumns = std::move(fetch);
            S.FLastRow.assign(S.FColumns.size(), TDAValue::Null());
            return true;
        }
        case 6: {  // row header
            r.U8();
            r.UB();
            r.UB();
            r.UB();
            r.UB();
            if (r.UB() > 0) BitVector = r.BytesWL();
            if (r.UB() > 0) r.BytesWL();
            return true;
        }
        case 21: {  // bit vector
            r.UB();
            BitVector = r.Raw((S.FColumns.size() + 7) / 8);
            return true;
        }
        case 7: {  // row data
            std::vector<TDAValue> row(S.FColumns.size());
            for (size_t i = 0; i < S.FColumns.size(); ++i) {
                const bool duplicate = !BitVector.empty() && i / 8 < BitVector.size() &&
                                       (static_cast<unsigned char>(BitVector[i / 8]) & (1u << (i % 8))) == 0;
                if (duplicate) {
                    row[i] = S.FLastRow[i];
                    continue;
                }
                std::optional<std::string> loc;
                uint64_t len = 0;
                ReadColumnValue(r, S.FFetchColumns[i], C.FMaxStringSize, C.FNCharset == 2000, row[i], loc, len);
                if (loc) Lobs.push_back({S.FRows.size(), i, std::move(*loc), len});
            }
            BitVector.clear();
            S.FLastRow = row;
            S.FRows.push_back(std::move(row));
            return true;
        }
        case 8: {  // return parameters (row counts)
            SkipReturnParameters(r);
            if (WantRowCounts) {
                const uint64_t rows = r.UB();
                for (uint64_t i = 0; i < rows; ++i) {
                    const uint64_t v = r.UB();
                    if (Result) Result->RowCounts.push_back(v);
                }
            }
            return true;
        }
        case 11: {  // I/O vector (PL/SQL bind directions)
            r.U8();
            const uint64_t n16 = r.UB();
            const uint64_t n32 = r.UB();
            const uint64_t numBinds = n32 * 256 + n16;
            r.UB();
            r.UB();
            if (const uint64_t b = r.UB()) r.Skip(b);
            if (const uint64_t b = r.UB()) r.Skip(b);
            r.Skip(numBinds);
            return true;
        }
    }
    return false;
}

TExecuteResult TOraStatement::Execute(const std::vector<TBindColumn>& binds, uint32_t fetchSize, bool autoCommit,
                                      bool batchErrors, bool rowCounts) {
    FRowsBeforeError = -1;
    if (!FConn.Connected()) throw std::runtime_error("ORA-03114: not connected to ORACLE");
    FRows.clear();
    FMoreRows = false;
    FFetchSize = fetchSize == 0 ? 100 : fetchSize;
    const bool isQuery = FKind == TStatementKind::Query;
    const bool isPlSql = FKind == TStatementKind::PlSql;
    const bool isDdl = FKind == TStatementKind::Ddl;
    size_t rows = 1;
    if (!binds.empty()) rows = binds[0].Values.size();
    if (rows == 0) return {};
    if (isQuery && rows > 1) throw std::runtime_error("A query cannot be executed for several rows of binds");
    for (const TBindColumn& b : binds)
        if (b.CsForm == 2 && FConn.FNCharset != 2000)
            throw std::runtime_error("The national character set of the database (id " +
                                     std::to_string(FConn.FNCharset) +
                                     ") is not AL16UTF16; bind national character data as ordinary text "
                                     "(UseUnicode=False)");
    const bool withSql = FCursorId == 0 || isDdl;
    uint32_t options = ExExecute;
    if (withSql) options |= ExParse;
    if (isQuery) options |= ExFetch;
    if (!isPlSql) options |= ExNotPlSql;
    if (isPlSql && !binds.empty()) options |= ExPlSqlBind;
    if (!binds.empty()) options |= ExBind;
    if (batchErrors && !isQuery) options |= ExBatchErrors;
    if (autoCommit) options |= ExCommit;
    uint32_t execFlags = ExFlagImplicitResults;
    const bool wantRowCounts = rowCounts && !isQuery && !isPlSql;
    if (wantRowCounts) execFlags |= ExFlagDmlRowCounts;
    const uint32_t numIters = isQuery ? FFetchSize : 1;

    // LOB binds: contents go into temporary LOBs first, freed after the call.
    std::vector<std::vector<std::string>> lobLocators(binds.size());
    std::vector<std::string> temporaries;
    struct TFreeLater {
        TOraConnection& C;
        std::vector<std::string>& L;
        ~TFreeLater() {
            for (const std::string& l : L) {
                try {
                    if (C.Connected()) C.FreeTemporaryLob(l);
                } catch (...) {
                }
            }
        }
    } freeLater{FConn, temporaries};
    for (size_t k = 0; k < binds.size(); ++k) {
        if (binds[k].OraType != otClob && binds[k].OraType != otBlob) continue;
        lobLocators[k].resize(rows);
        for (size_t row = 0; row < rows; ++row) {
            const auto& v = binds[k].Values[row];
            if (!v) continue;
            lobLocators[k][row] = FConn.CreateTemporaryLob(binds[k].OraType, *v);
            temporaries.push_back(lobLocators[k][row]);
        }
    }

    std::vector<TBoundShape> shape;
    bool hasLobBinds = false;
    for (const TBindColumn& b : binds) {
        shape.push_back({b.OraType, b.CsForm, b.BufferSize, b.IsLong});
        hasLobBinds = hasLobBinds || b.OraType == otClob || b.OraType == otBlob;
    }
    const bool reexecute = FCanReexecute && FCursorId != 0 && !isDdl && !batchErrors && !wantRowCounts &&
                           !FLobsDefined && !hasLobBinds && shape == FBound && rows <= FBoundRows;

    TWriter w;
    if (reexecute) {
        FConn.WriteFunctionHeader(w, isQuery ? FnReexecuteAndFetch : FnReexecute);
        w.UB(FCursorId);
        w.UB(isQuery ? numIters : rows);
        w.UB(isQuery ? ExExecute : 0);
        w.UB(!isQuery && autoCommit ? 0x01 : 0);
    } else {
    FConn.WriteFunctionHeader(w, FnExecute);
    w.UB(options);
    w.UB(FCursorId);
    if (withSql) {
        w.U8(1);
        w.UB(FSql.size());
    } else {
        w.U8(0);
        w.UB(0);
    }
    w.U8(1);
    w.UB(13);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.UB(numIters);
    w.UB(MaxLong);
    if (binds.empty()) {
        w.U8(0);
        w.UB(0);
    } else {
        w.U8(1);
        w.UB(binds.size());
    }
    for (int i = 0; i < 5; ++i) w.U8(0);
    w.U8(0);  // defines
    w.UB(0);
    w.UB(0);  // registration id
    w.U8(0);
    w.U8(1);
    w.U8(0);
    w.UB(0);
    w.U8(0);
    w.UB(0);
    w.UB(0);
    if (wantRowCounts) {
        w.U8(1);
        w.UB(rows);
        w.U8(1);
    } else {
        w.U8(0);
        w.UB(0);
        w.U8(0);
    }
    WriteExecuteTail(w, FConn.FFieldVersion);
    if (withSql) {
        w.BytesWL(FSql);
        w.UB(1);
    } else {
        w.UB(0);
    }
    w.UB(isQuery ? (FCursorId == 0 ? 0 : numIters) : rows);
    for (int i = 0; i < 5; ++i) w.UB(0);
    w.UB(isQuery ? 1 : 0);
    w.UB(0);
    w.UB(execFlags);
    w.UB(0);
    w.UB(0);
    w.UB(0);
    for (const TBindColumn& b : binds) {
        const bool lob = b.OraType == otClob || b.OraType == otBlob;
        WriteColumnMetadata(w, FConn.FFieldVersion, b.OraType,
                            lob ? 112 : b.IsLong ? std::max<uint32_t>(b.BufferSize, 32768) : std::max<uint32_t>(b.BufferSize, 1),
                            lob, b.CsForm != 0 ? CharsetUtf8 : 0, b.CsForm);
    }
    }
    if (!binds.empty()) {
        for (size_t row = 0; row < rows; ++row) {
            w.U8(MsgRowData);
            for (int pass = 0; pass < 2; ++pass) {
                for (size_t k = 0; k < binds.size(); ++k) {
                    const TBindColumn& b = binds[k];
                    if (b.IsLong != (pass == 1)) continue;
                    if (b.OraType == otClob || b.OraType == otBlob) {
                        const std::string& loc = lobLocators[k][row];
                        if (loc.empty()) {
                            w.U8(0);
                        } else {
                            w.UB(loc.size());
                            w.BytesWL(loc);
                        }
                        continue;
                    }
                    const auto& v = b.Values[row];
                    if (!v || v->empty())
                        w.U8(0);
                    else
                        w.BytesWL(*v);
                }
            }
        }
    }
    FConn.SendRequest(w);
    TStatementHandler h(*this, FConn);
    TExecuteResult result;
    h.Result = &result;
    h.WantRowCounts = wantRowCounts;
    const TErrorInfo e = FConn.ReadResponse(&h, false);
    if (e.CursorId != 0) FCursorId = e.CursorId;
    result.RowCount = e.RowCount;
    result.BatchErrors = e.BatchErrors;
    const bool failed = e.Number != 0 && e.Number != 1403 && !(e.Number == 24381 && !e.BatchErrors.empty());
    if (failed) {
        // The cursor may not hold a parsed statement: start afresh next time.
        CloseCursor();
    } else if (!reexecute) {
        FBound = std::move(shape);
        FBoundRows = rows;
        FCanReexecute = !isPlSql;
    }
    if (isQuery) {
        if (e.Number == 1403) {
            FMoreRows = false;
        } else if (e.Number != 0) {
            FRows.clear();
            throw std::runtime_error(e.Message);
        } else {
            FMoreRows = true;
        }
        const bool hasLob = std::any_of(FFetchColumns.begin(), FFetchColumns.end(), [](const TColumnInfo& c) {
            return c.OraType == otClob || c.OraType == otBlob;
        });
        if (hasLob && FRows.empty() && FMoreRows) DefineLobs();
        for (auto& lob : h.Lobs) {
            const TColumnInfo& c = FColumns[lob.Col];
            FRows[lob.Row][lob.Col] = TDAValue::Of(FConn.ReadLob(lob.Locator, c.OraType, c.CsForm, lob.Length));
        }
    } else if (e.Number != 0 && !(e.Number == 24381 && !e.BatchErrors.empty())) {
        // Without batch errors an array stops at its first failing row; the
        // row count tells how many rows went before it.
        if (!isPlSql && !isDdl) FRowsBeforeError = static_cast<int64_t>(e.RowCount);
        throw std::runtime_error(e.Message);
    }
    FExecuted = true;
    return result;
}

void TOraStatement::DefineLobs() {
    FLobsDefined = true;
    for (TColumnInfo& c : FFetchColumns) {
        if (FLobsAsLocators) break;
        if (c.OraType == otClob) {
            c.OraType = otLong;
            c.BufferSize = MaxLong;
        } else if (c.OraType == otBlob) {
            c.OraType = otLongRaw;
            c.BufferSize = MaxLong;
        }
    }
    TWriter w;
    FConn.WriteFunctionHeader(w, FnExecute);
    w.UB(0x10 | ExNotPlSql);  // define
    w.UB(FCursorId);
    w.U8(0);
    w.UB(0);
    w.U8(1);
    w.UB(13);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.UB(FFetchSize);
    w.UB(MaxLong);
    w.U8(0);  // binds
    w.UB(0);
    for (int i = 0; i < 5; ++i) w.U8(0);
    w.U8(1);  // defines
    w.UB(FFetchColumns.size());
    w.UB(0);
    w.U8(0);
    w.U8(1);
    w.U8(0);
    w.UB(0);
    w.U8(0);
    w.UB(0);
    w.UB(0);
    w.U8(0);
    w.UB(0);
    w.U8(0);
    WriteExecuteTail(w, FConn.FFieldVersion);
    w.UB(0);           // al8i4[0]: no SQL text
    w.UB(FFetchSize);  // al8i4[1]
    for (int i = 0; i < 5; ++i) w.UB(0);
    w.UB(1);  // query
    w.UB(0);
    w.UB(0);
    w.UB(0);
    w.UB(0);
    w.UB(0);
    for (const TColumnInfo& c : FFetchColumns) {
        // LOB prefetch: length and chunk size come with the locator
        const bool lob = c.OraType == otClob || c.OraType == otBlob;
        const bool charData = c.OraType == otVarchar || c.OraType == otChar || c.OraType == otLong || c.OraType == otClob;
        WriteColumnMetadata(w, FConn.FFieldVersion, c.OraType, std::max<uint32_t>(c.BufferSize, 1), lob,
                            charData ? CharsetUtf8 : 0, charData ? (c.CsForm ? c.CsForm : 1) : 0);
    }
    FConn.SendRequest(w);
    TStatementHandler h(*this, FConn);
    const TErrorInfo e = FConn.ReadResponse(&h, false);
    if (e.Number == 1403)
        FMoreRows = false;
    else if (e.Number != 0)
        throw std::runtime_error(e.Message);
}

void TOraStatement::FetchMore() {
    TWriter w;
    FConn.WriteFunctionHeader(w, FnFetch);
    w.UB(FCursorId);
    w.UB(FFetchSize);
    FConn.SendRequest(w);
    TStatementHandler h(*this, FConn);
    const TErrorInfo e = FConn.ReadResponse(&h, false);
    if (e.Number == 1403)
        FMoreRows = false;
    else if (e.Number != 0)
        throw std::runtime_error(e.Message);
    for (auto& lob : h.Lobs) {
        const TColumnInfo& c = FColumns[lob.Col];
        FRows[lob.Row][lob.Col] = TDAValue::Of(FConn.ReadLob(lob.Locator, c.OraType, c.CsForm, lob.Length));
    }
}

bool TOraStatement::Fetch(std::vector<TDAValue>& row) {
    while (FRows.empty()) {
        if (!FMoreRows || FCursorId == 0) return false;
        FetchMore();
    }
    row = std::move(FRows.front());
    FRows.pop_front();
    return true;
}

}  // namespace ora
