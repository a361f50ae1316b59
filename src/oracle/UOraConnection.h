// One session with an Oracle server over its own network protocol (thin
// mode): the listener handshake with its RESEND and REDIRECT hops, the
// negotiation, O5LOGON, and the call loop that every message of the
// message units goes through, with break/reset handling and the LOB calls.
// Invariants: one call is in flight at a time; the whole logon keeps to one
// deadline; a response is read up to its end-of-call block, and anything the
// protocol does not allow at that point (an unexpected packet or message,
// bytes left over, data arriving between calls) ends the session: the
// transport is closed and the call raises an EOraError with IsSessionDead;
// cursor ids come only from end-of-call blocks; closed cursors are reported
// to the server ahead of the next call.
#pragma once

#include "oracle/UOraError.h"
#include "oracle/UOraMessage.h"
#include "oracle/UOraPacket.h"
#include "oracle/UOraStatementCache.h"
#include "oracle/UOraTnsNames.h"
#include "oracle/UOraTransport.h"
#include "oracle/UOraTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ora {

enum class TConnectMode { Normal, SysDba, SysOper };

// Default bound of the whole logon (TCP connect, TLS, handshake, hops,
// negotiation and authentication).
constexpr int DefaultConnectTimeoutMs = 15000;
// Listener answers (RESEND, REDIRECT) followed before a connect gives up.
constexpr int MaxConnectHops = 8;

struct TConnectOptions {
    std::string ConnectString;  // host:port:SID, host:port/service, descriptor or alias
    std::string User;
    std::string Password;
    TConnectMode Mode = TConnectMode::Normal;
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int CallTimeoutMs = 0;  // 0 = no limit (keepalive still finds a dead peer)
    std::string TnsNamesFile;
    TTlsOptions Tls;
    std::string Program = "brindlemoor";
    std::string DriverName = "brindlemoor-thin";
};

class TOraStatement;

class TOraConnection {
public:
    TOraConnection();
    ~TOraConnection();
    TOraConnection(const TOraConnection&) = delete;
    TOraConnection& operator=(const TOraConnection&) = delete;

    void Connect(const TConnectOptions& options);
    void Close();
    bool Connected() const { return FLoggedOn && FTransport.IsOpen(); }

    const std::string& ServerVersion() const { return FServerVersion; }
    const std::string& ServerBanner() const { return FBanner; }
    uint16_t ProtocolVersion() const { return FProtocolVersion; }
    int TtcFieldVersion() const { return FCaps.FieldVersion; }
    uint32_t MaxStringSize() const { return FCaps.MaxStringSize; }
    const TOraSessionCaps& Caps() const { return FCaps; }
    const std::map<std::string, std::string>& SessionData() const { return FSessionData; }
    bool InTransaction() const { return (FCallStatus & CallStatusInTransaction) != 0; }

    void Commit();
    void Rollback();
    // A round trip that proves the session is alive; false (and the
    // connection closed) when it is not.
    bool Ping();

    // Bound of one call (request and whole response); 0 = none.
    void SetCallTimeout(int ms) { FCallTimeoutMs = ms; }
    // Packet observer (tests and traces).
    void SetTrace(std::function<void(bool outgoing, const TPacket&)> trace) { FChannel.Trace = std::move(trace); }
    // Receives the server's warnings (for example ORA-28002 at logon).
    void SetWarningHandler(std::function<void(const TServerWarning&)> handler) { FOnWarning = std::move(handler); }

    // Sends a message and reads its whole response into message.Error.
    // Raises the server's error when raiseError (the message keeps it too).
    void Call(TOraMessage& message, bool raiseError = true);
    // Closes a cursor with the next call.
    void QueueCursorClose(uint32_t cursorId);
    // The statement cache: a cursor kept for a text, and keeping one.
    std::optional<TOraCachedCursor> TakeCachedCursor(const std::string& sql);
    void KeepCursor(const std::string& sql, TOraCachedCursor cursor);
    size_t CachedCursors() const { return FStatementCache.Size(); }

    // LOB calls.
    std::string ReadLob(const std::string& locator, uint8_t oraType, uint8_t csForm, uint64_t length);
    // A temporary LOB holding data; returns its locator.
    std::string CreateTemporaryLob(uint8_t oraType, const std::string& data);
    void FreeTemporaryLob(const std::string& locator);

private:
    void ConnectAddress(const TOraConnectTarget& target, const TOraAddress& address, const TConnectOptions& options,
                        int& hops);
    void StartTransport(const TOraConnectTarget& target, const TOraAddress& address, const TConnectOptions& options);
    void NegotiateNetServices();
    void NegotiateProtocol(const std::string& driverName);
    void NegotiateDataTypes();
    void Authenticate(const TConnectOptions& options);

    void SendPayload(const std::string& payload);
    // Reads the response of the call in flight up to its end.
    void ReadResponse(TOraMessage& message);
    void ReadResponseOnce(TOraMessage& message);
    void Refill(std::string& buffer);
    // The server broke the call: answer with a reset and skip its markers.
    void ResetAfterBreak();
    TPacket ReceiveHandshakePacket();
    // The session is gone: close the transport and raise.
    [[noreturn]] void Broken(const EOraError& error);
    [[noreturn]] void ProtocolViolation(const std::string& what);
    void MarkBroken();
    void Warning(const TServerWarning& w);

    TTransport FTransport;
    TPacketChannel FChannel;
    TReader FReader;
    std::optional<TPacket> FPushedBack;  // the first packet after a reset
    uint8_t FSeq = 0;
    uint16_t FProtocolVersion = 0;
    TOraSessionCaps FCaps;
    uint32_t FCallStatus = 0;
    bool FLoggedOn = false;
    bool FInCall = false;
    int FCallTimeoutMs = 0;
    std::string FBanner;
    std::string FServerVersion;
    std::map<std::string, std::string> FSessionData;
    std::vector<uint32_t> FCursorsToClose;
    std::string FCallBuffer;  // the last request's buffer, kept for its capacity
    TOraStatementCache FStatementCache;
    std::function<void(const TServerWarning&)> FOnWarning;
};

}  // namespace ora

#include "oracle/UOraStatement.h"
