// Oracle thin-mode session (see UOraConnection.h).
#include "oracle/UOraConnection.h"

#include "oracle/UOraAuth.h"
#include "oracle/UOraAuthMessage.h"
#include "oracle/UOraCallMessage.h"
#include "oracle/UOraEncoding.h"
#include "oracle/UOraLobMessage.h"
#include "oracle/UOraNegotiation.h"

#include <cstdio>
#include <openssl/evp.h>
#include <cstdlib>
#include <unistd.h>

namespace ora {

namespace {

// Raised inside a response read when the server broke the call; the read
// starts again with the packets after the reset.
struct TCallBroken {};

// Breaks a single call may go through before the peer counts as broken.
constexpr int MaxBreaksPerCall = 16;
// Marker packets accepted in one reset exchange.
constexpr int MaxMarkersPerReset = 65536;

// gethostname is given one byte less than the zero-filled buffer, so the name stays NUL-terminated
// even when it is cut short.
std::string HostName() {
    char buf[256] = {};
    gethostname(buf, sizeof buf - 1);
    return buf;
}

std::string OsUser() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "unknown";
}

// EVP_EncodeBlock writes 4 characters per started group of 3 bytes, plus a NUL. The buffer holds
// exactly that and is trimmed to the returned count, dropping the NUL. For example, 16 random
// bytes become 24 characters.
std::string Base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// A marker body too short to hold a value yields 0 instead of reading past its end.
uint8_t MarkerValue(const TPacket& p) {
    // kind, zero, value
    return p.Body.size() >= 3 ? static_cast<uint8_t>(p.Body[2]) : 0;
}

// Big-endian flags from the first two body bytes; both callers check that the body holds at least
// DataFlagsSize bytes first.
uint16_t DataFlags(const TPacket& p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p.Body[0]) << 8 | static_cast<unsigned char>(p.Body[1]));
}

}  // namespace

// The channel carries packets over FTransport, and the reader asks Refill for more bytes. Every
// response read therefore passes through the packet handling below.
TOraConnection::TOraConnection() : FChannel(FTransport), FReader([this](std::string& b) { Refill(b); }) {}

// Errors from the logoff in Close are swallowed, so none can leave the destructor.
TOraConnection::~TOraConnection() {
    try {
        Close();
    } catch (...) {
    }
}

// The server-side cursors belong to the lost session, so the cache is dropped. The logon and
// in-call flags, the socket and any buffered bytes are all reset, and Call then refuses everything
// except logon.
void TOraConnection::MarkBroken() {
    FStatementCache.Clear();
    FLoggedOn = false;
    FInCall = false;
    FTransport.Close();
    FReader.Clear();
}

// An error already marked session-dead is rethrown as is; any other is rethrown with the same code
// and text and the dead flag set.
void TOraConnection::Broken(const EOraError& error) {
    MarkBroken();
    if (error.IsSessionDead) throw error;
    throw EOraError(error.Code, error.what(), true);
}

// The session is closed before the bad-packet error is raised, because the position in the stream
// is lost.
void TOraConnection::ProtocolViolation(const std::string& what) {
    MarkBroken();
    RaiseBadPacket(what);
}

// Warnings numbered 0 are dropped, and so is any warning when no handler is set.
void TOraConnection::Warning(const TServerWarning& w) {
    if (w.Number != 0 && FOnWarning) FOnWarning(w);
}

// ---------------------------------------------------------------------------
// Packets of a response

void TOraConnection::Refill(std::string& buffer) {
    // Loops until one DATA packet's payload has been appended. A packet held back by a reset is
    // used before the socket is read. A DATA packet with only flags is skipped, unless it carries
    // EOF, which ends the session with ORA-03113. Control packets are skipped. A break marker runs
    // the reset exchange and throws TCallBroken so that ReadResponse reads the call again.
    for (;;) {
        TPacket p;
        if (FPushedBack) {
            p = std::move(*FPushedBack);
            FPushedBack.reset();
        } else {
            p = FChannel.Receive();
        }
        switch (p.Type) {
            case ptData: {
                if (p.Body.size() < DataFlagsSize) ProtocolViolation("DATA packet without flags");
                if (p.Body.size() == DataFlagsSize && (DataFlags(p) & DataFlagEof))
                    Broken(EOraError(oeEndOfFile, "ORA-03113: end-of-file on communication channel", true));
                if (p.Body.size() == DataFlagsSize) continue;
                buffer.append(p.Body, DataFlagsSize, std::string::npos);
                return;
            }
            case ptMarker:
                if (MarkerValue(p) != MarkerBreak)
                    ProtocolViolation("marker " + std::to_string(MarkerValue(p)) + " without a break");
                ResetAfterBreak();
                // The bytes already read of the broken response are dropped, because the server
                // sends the outcome of the call again after the reset.
                buffer.clear();
                throw TCallBroken{};
            case ptControl: continue;
            default: ProtocolViolation("unexpected packet type " + std::to_string(p.Type));
        }
    }
}

void TOraConnection::ResetAfterBreak() {
    // As the drivers do: answer the break with a reset, wait for the
    // server's reset, then skip as many further markers as it sends; the
    // response that follows carries the outcome of the call.
    FChannel.SendMarker(MarkerReset);
    // One counter is shared by both loops, so the whole exchange is bounded by MaxMarkersPerReset.
    // Control packets count only in the second loop.
    int markers = 0;
    for (;;) {
        TPacket p = FChannel.Receive();
        if (p.Type == ptControl) continue;
        if (p.Type != ptMarker) ProtocolViolation("packet type " + std::to_string(p.Type) + " before the reset marker");
        if (++markers > MaxMarkersPerReset) ProtocolViolation("endless markers");
        if (MarkerValue(p) == MarkerReset) break;
    }
    // Anything buffered from before the break is discarded once the server has confirmed the
    // reset.
    FReader.Clear();
    // Further markers come before the data packet of the response.
    for (;;) {
        TPacket p = FChannel.Receive();
        if (p.Type == ptMarker || p.Type == ptControl) {
            if (++markers > MaxMarkersPerReset) ProtocolViolation("endless markers");
            continue;
        }
        if (p.Type != ptData) ProtocolViolation("packet type " + std::to_string(p.Type) + " after the reset marker");
        // The first DATA packet is held back; Refill takes it before it receives again.
        FPushedBack = std::move(p);
        return;
    }
}

void TOraConnection::SendPayload(const std::string& payload) {
    // A closed transport raises a session-dead error without reading or writing anything.
    if (!FTransport.IsOpen()) throw EOraError(oeNotConnected, "ORA-03114: not connected to ORACLE", true);
    // Between calls the server has nothing to say: bytes waiting now are a
    // duplicate, an unsolicited break or the rest of an earlier answer.
    if (FReader.Buffered() > 0 || FTransport.HasPendingInput()) ProtocolViolation("data from the server between calls");
    try {
        FReader.Clear();
        FChannel.SendData(payload);
    } catch (const EOraError& e) {
        // A failed send breaks the session, because the request may have been only partly written.
        Broken(e);
    }
}

// Reads messages until one ends the call: an error block, a status, end-of-request or
// flush-out-binds. Warnings and server piggybacks are handled in between. Any other type is first
// offered to the message's Process; unclaimed parameter messages are skipped, and anything else
// raises.
void TOraConnection::ReadResponseOnce(TOraMessage& m) {
    for (;;) {
        const uint8_t type = FReader.U8();
        switch (type) {
            case mtError:
                ReadErrorBlock(FReader, FCaps.FieldVersion, m.Error);
                // The status from this call's error block replaces the one kept from an earlier
                // call.
                FCallStatus = m.Error.CallStatus;
                return;
            case mtStatus:
                FCallStatus = static_cast<uint32_t>(FReader.UB());
                FReader.UB();  // end-to-end sequence
                return;
            case mtEndOfRequest: return;
            case mtWarning: Warning(ReadWarning(FReader)); continue;
            case mtServerPiggyback: ReadServerPiggyback(FReader); continue;
        }
        if (m.Process(type, FReader)) continue;
        if (type == mtParameter) {
            // Return parameters nobody asked for: key/value pairs.
            SkipReturnParameters(FReader);
            continue;
        }
        if (type == mtFlushOutBinds) return;
        if (type == mtImplicitResultset) throw EOraError(0, "Implicit result sets are not supported");
        RaiseBadPacket("unexpected message type " + std::to_string(type));
    }
}

// The read is restarted after each break, at most MaxBreaksPerCall (16) times; the 17th break is a
// protocol violation. Any other failure breaks the session. After a clean end no byte may remain
// buffered.
void TOraConnection::ReadResponse(TOraMessage& m) {
    int breaks = 0;
    for (;;) {
        try {
            ReadResponseOnce(m);
            break;
        } catch (const TCallBroken&) {
            if (++breaks > MaxBreaksPerCall) ProtocolViolation("too many breaks in one call");
            // The error of the broken-off response is cleared, because the response after the
            // reset carries the real outcome.
            m.Error = TErrorInfo();
            FReader.Clear();
        } catch (const EOraError& e) {
            // A failure inside a response leaves the stream at an unknown place.
            Broken(e);
        } catch (const std::exception& e) {
            Broken(EOraError(0, e.what(), true));
        }
    }
    if (FReader.Buffered() > 0) ProtocolViolation("bytes after the end of the call");
}

// ---------------------------------------------------------------------------
// Calls

namespace {
// 4 << 20 bytes is 4 MiB.
constexpr size_t MaxKeptCallBuffer = 4 << 20;
}  // namespace

void TOraConnection::Call(TOraMessage& m, bool raiseError) {
    // Only the two authentication calls may run before the session is logged on.
    if (!Connected() && m.FunctionCode != fnAuthPhaseOne && m.FunctionCode != fnAuthPhaseTwo)
        throw EOraError(oeNotConnected, "ORA-03114: not connected to ORACLE", true);
    // The sequence counter skips zero when it wraps, and the piggyback and the function each take
    // their own number.
    auto nextSeq = [this] {
        if (++FSeq == 0) FSeq = 1;
        return FSeq;
    };
    // The request is built in the buffer of the previous call (its capacity
    // stays, so array requests do not grow a new buffer each time); buffers
    // beyond MaxKeptCallBuffer are not kept.
    TWriter w;
    // w takes over the kept buffer; clear() keeps its capacity.
    w.Data.swap(FCallBuffer);
    w.Data.clear();
    // Queued cursor closes travel as a piggyback in front of the function. The queue is cleared as
    // soon as it is written, so the closes are sent once even if the call then fails. Ping carries
    // no piggybacks.
    if (m.CarriesPiggybacks() && !FCursorsToClose.empty()) {
        w.U8(mtPiggyback);
        w.U8(fnCloseCursors);
        w.U8(nextSeq());
        w.U8(1);  // cursor array pointer
        w.UB(FCursorsToClose.size());
        for (uint32_t id : FCursorsToClose) w.UB(id);
        FCursorsToClose.clear();
    }
    w.U8(mtFunction);
    w.U8(m.FunctionCode);
    w.U8(nextSeq());
    m.WriteBody(w);
    // A call timeout bounds the whole round trip; the logon has its own deadline.
    const bool ownDeadline = FLoggedOn && FCallTimeoutMs > 0;
    if (ownDeadline) FTransport.SetDeadline(TTransport::TClock::now() + std::chrono::milliseconds(FCallTimeoutMs));
    m.Error = TErrorInfo();
    try {
        SendPayload(w.Data);
        // The buffer goes back to FCallBuffer right after the send, before the response is read. A
        // buffer whose capacity exceeds 4 MiB is instead freed with w.
        if (w.Data.capacity() <= MaxKeptCallBuffer) FCallBuffer.swap(w.Data);
        ReadResponse(m);
    } catch (...) {
        if (ownDeadline) FTransport.ClearDeadline();
        throw;
    }
    if (ownDeadline) FTransport.ClearDeadline();
    // A server error raises only when raiseError is set; otherwise the caller reads m.Error
    // itself.
    if (raiseError && m.Error.Number != 0) throw ServerError(static_cast<int>(m.Error.Number), m.Error.Message);
}

void TOraConnection::Commit() {
    TOraCallMessage m(fnCommit);
    Call(m);
}

void TOraConnection::Rollback() {
    TOraCallMessage m(fnRollback);
    Call(m);
}

// Any failure, including a server error, marks the session broken, and Ping returns false instead
// of throwing.
bool TOraConnection::Ping() {
    if (!Connected()) return false;
    try {
        TOraCallMessage m(fnPing);
        Call(m);
        return true;
    } catch (...) {
        MarkBroken();
        return false;
    }
}

void TOraConnection::QueueCursorClose(uint32_t cursorId) {
    // Id 0 and closes requested while disconnected are dropped; the others go out with the next
    // call that carries piggybacks.
    if (cursorId != 0 && Connected()) FCursorsToClose.push_back(cursorId);
}

std::optional<TOraCachedCursor> TOraConnection::TakeCachedCursor(const std::string& sql) {
    if (!Connected()) return std::nullopt;
    return FStatementCache.Take(sql);
}

void TOraConnection::KeepCursor(const std::string& sql, TOraCachedCursor cursor) {
    if (!Connected() || cursor.CursorId == 0) return;
    // Cursors that Put evicts from the cache are queued to be closed on the server.
    for (uint32_t id : FStatementCache.Put(sql, std::move(cursor))) QueueCursorClose(id);
}

// On a logged-on session, queued closes and cached cursors are dropped rather than sent. An open
// transaction is rolled back, then logoff and an EOF data packet follow. Failures there are
// swallowed because the state below is reset regardless. A second call only repeats the reset.
void TOraConnection::Close() {
    if (FTransport.IsOpen() && FLoggedOn) {
        try {
            FCursorsToClose.clear();
            FStatementCache.Clear();
            if (InTransaction()) {
                TOraCallMessage rollback(fnRollback);
                Call(rollback);
            }
            TOraCallMessage logoff(fnLogoff);
            Call(logoff);
            FChannel.SendData(std::string(), DataFlagEof);
        } catch (...) {
        }
    }
    FLoggedOn = false;
    FCursorsToClose.clear();
    FStatementCache.Clear();
    FPushedBack.reset();
    FTransport.Close();
    FReader.Clear();
}

// ---------------------------------------------------------------------------
// LOB calls

std::string TOraConnection::ReadLob(const std::string& locator, uint8_t oraType, uint8_t csForm, uint64_t length) {
    // A zero length returns an empty string without a round trip.
    if (length == 0) return {};
    // Conversion applies only to character LOBs. It is chosen when an NCHAR-form LOB meets a
    // UTF-16 national charset, or when the locator's flag byte says UTF-16. BLOBs and BFILEs are
    // always returned as raw bytes.
    const bool utf16 = oraType != otBlob && oraType != otBfile &&
                       ((csForm == CsFormNChar && FCaps.NCharset == NCharsetUtf16) ||
                        (locator.size() > LobLocatorFlagsByte &&
                         (static_cast<unsigned char>(locator[LobLocatorFlagsByte]) & LobLocatorFlagUtf16)));
    TOraLobMessage m(LobOpRead, locator);
    m.SourceOffset = 1;
    m.Amount = length;
    Call(m);
    return utf16 ? Utf16BEToUtf8(m.ReadData) : m.ReadData;
}

std::string TOraConnection::CreateTemporaryLob(uint8_t oraType, const std::string& data) {
    // The LOB message's offset and length fields carry other values for this operation. The
    // locator starts as LobLocatorSize zero bytes, and the server's reply supplies the real one.
    TOraLobMessage create(LobOpCreateTemp, std::string(LobLocatorSize, '\0'));
    create.SourceOffset = oraType == otClob ? CsFormImplicit : CsFormNone;  // character set form
    create.DestOffset = oraType;                                            // LOB type
    create.DestLength = LobDurationSession;                                 // duration
    Call(create);
    std::string locator = create.Locator;
    if (!data.empty()) {
        // Only CLOBs whose new locator is flagged UTF-16 get their UTF-8 text converted before
        // writing. The write's reply may update the locator, so that locator is the one returned.
        const bool utf16 = oraType == otClob && locator.size() > LobLocatorFlagsByte &&
                           (static_cast<unsigned char>(locator[LobLocatorFlagsByte]) & LobLocatorFlagUtf16);
        TOraLobMessage write(LobOpWrite, locator);
        write.SourceOffset = 1;
        write.WriteData = utf16 ? Utf8ToUtf16BE(data) : data;
        Call(write);
        locator = write.Locator;
    }
    return locator;
}

void TOraConnection::FreeTemporaryLob(const std::string& locator) {
    TOraLobMessage m(LobOpFreeTemp, locator);
    Call(m);
}

// ---------------------------------------------------------------------------
// Connect

void TOraConnection::Connect(const TConnectOptions& options) {
    // Any earlier session is closed and all per-session state reset, so a reconnect starts again
    // from sequence 0.
    Close();
    FSeq = 0;
    FCallStatus = 0;
    FCursorsToClose.clear();
    FServerVersion.clear();
    FCaps = TOraSessionCaps();
    const TOraConnectTarget target = ResolveConnectString(options.ConnectString, options.TnsNamesFile);
    const int timeoutMs = options.ConnectTimeoutMs > 0 ? options.ConnectTimeoutMs : DefaultConnectTimeoutMs;
    FTransport.SetReadTimeout(0);
    // One deadline covers every address, redirect, negotiation and the logon. The guard below
    // clears it on every way out of Connect.
    FTransport.SetDeadline(TTransport::TClock::now() + std::chrono::milliseconds(timeoutMs));
    struct TClearDeadline {
        TTransport& T;
        ~TClearDeadline() { T.ClearDeadline(); }
    } clearDeadline{FTransport};
    std::optional<EOraError> lastError;
    bool connected = false;
    // hops is shared by all addresses, so the limit on RESEND and REDIRECT answers applies to the
    // whole connect.
    int hops = 0;
    // Addresses are tried in order. A listener refusal or a user cancel stops at once, as does any
    // error that is not EOraError. Other errors move on to the next address. When all addresses
    // fail, the last error is raised; with no addresses at all, ORA-12154 is raised.
    for (const TOraAddress& a : target.Addresses) {
        try {
            ConnectAddress(target, a, options, hops);
            connected = true;
            break;
        } catch (const EOraError& e) {
            lastError = e;
            FTransport.Close();
            // Listener refusals are final; address errors try the next one.
            if (IsListenerRefusal(e.Code) || e.Code == oeUserRequestedCancel) throw;
        } catch (...) {
            FTransport.Close();
            throw;
        }
    }
    if (!connected) {
        if (lastError) throw *lastError;
        throw EOraError(oeCouldNotResolve, "ORA-12154: TNS:could not resolve the connect identifier specified", true);
    }
    // A failure during negotiation or logon closes the transport, and MarkBroken leaves the
    // connection not logged on.
    try {
        NegotiateProtocol(options.DriverName);
        NegotiateDataTypes();
        Authenticate(options);
    } catch (...) {
        MarkBroken();
        throw;
    }
    // The call timeout is set only after logon; Call applies it only once FLoggedOn is true.
    SetCallTimeout(options.CallTimeoutMs);
}

void TOraConnection::StartTransport(const TOraConnectTarget& target, const TOraAddress& addr,
                                    const TConnectOptions& options) {
    // The TCP connection is opened before the protocol is checked, so an unknown protocol fails
    // after connecting.
    FTransport.Connect(addr.Host, addr.Port, 0);
    if (addr.Protocol == "tcps") {
        TTlsOptions tls = options.Tls;
        // SSL_SERVER_CERT_DN names the whole subject; a value without "="
        // is taken as the host name to match.
        if (!target.ServerDnMatch.empty()) {
            // A value containing "=" is a whole subject DN and fills ServerCertDn; any other value
            // is a host name for ServerDnMatch. Values already set in the options win.
            if (target.ServerDnMatch.find('=') != std::string::npos) {
                if (tls.ServerCertDn.empty()) tls.ServerCertDn = target.ServerDnMatch;
            } else if (tls.ServerDnMatch.empty()) {
                tls.ServerDnMatch = target.ServerDnMatch;
            }
        }
        // When the target turns DN matching off, host-name matching is turned off too.
        if (!target.DnMatch) tls.MatchHostName = false;
        FTransport.StartTls(addr.Host, tls);
    } else if (addr.Protocol != "tcp") {
        throw EOraError(oeNoProtocolAdapter, "ORA-12538: TNS:no such protocol adapter (" + addr.Protocol + ")", true);
    }
    // The channel, any held-back packet and the reader start fresh for the new stream.
    FChannel.Reset();
    FPushedBack.reset();
    FReader.Clear();
}

// Control packets are skipped throughout the handshake.
TPacket TOraConnection::ReceiveHandshakePacket() {
    for (;;) {
        TPacket p = FChannel.Receive();
        if (p.Type != ptControl) return p;
    }
}

void TOraConnection::ConnectAddress(const TOraConnectTarget& target, const TOraAddress& address,
                                    const TConnectOptions& options, int& hops) {
    TOraAddress addr = address;
    // The connect data is built once per address, with a fresh id of 16 random bytes (24 Base64
    // characters). A redirect may replace it.
    std::string connectData =
        BuildConnectData(target, addr, options.Program, HostName(), OsUser(), Base64(RandomBytes(16)));
    bool redirected = false;
    StartTransport(target, addr, options);
    for (;;) {
        // After a redirect, CONNECT is sent with the redirected flag. Connect data too large to go
        // inline follows in a separate DATA packet.
        FChannel.Send(ptConnect, ConnectPacketBody(connectData), redirected ? PacketFlagRedirectedConnect : 0);
        if (!ConnectDataInline(connectData)) FChannel.SendData(connectData);
        TPacket p = ReceiveHandshakePacket();
        // ACCEPT fixes the protocol version and SDU sizes and, when asked for, runs the network
        // services exchange.
        if (p.Type == ptAccept) {
            const TAcceptInfo a = ParseAccept(p.Body);
            FProtocolVersion = a.Version;
            FChannel.SetLargeSdu(a.LargeSdu);
            FChannel.SetSdu(a.Sdu);
            if (a.NetServicesWanted) NegotiateNetServices();
            return;
        }
        if (p.Type == ptRefuse) {
            std::string text = RefuseText(p.Body);
            throw RefuseError(text);
        }
        // Every answer other than ACCEPT or REFUSE counts as a hop, so MaxConnectHops bounds the
        // RESEND and REDIRECT round trips.
        if (++hops > MaxConnectHops)
            throw EOraError(oeConnectionRefused,
                            "ORA-12564: TNS:connection refused (more than " + std::to_string(MaxConnectHops) +
                                " RESEND or REDIRECT answers)",
                            true);
        if (p.Type == ptResend) {
            // A RESEND may ask for a TLS renegotiation before the CONNECT is sent again.
            if (p.Flags & PacketFlagTlsRenegotiate) FTransport.RenegotiateTls();
            continue;
        }
        if (p.Type == ptRedirect) {
            std::string text = RedirectText(p.Body);
            // A REDIRECT body of two bytes or fewer means that its text follows in the next DATA
            // packet.
            if (p.Body.size() <= 2) {
                // The text did not fit: it follows in a DATA packet.
                const TPacket more = ReceiveHandshakePacket();
                if (more.Type != ptData || more.Body.size() <= DataFlagsSize)
                    throw EOraError(oeProtocolError, "ORA-12566: TNS:protocol error (REDIRECT without an address)",
                                    true);
                text = more.Body.substr(DataFlagsSize);
            }
            TRedirect r;
            // With the data flag set, the text holds both an address and new connect data;
            // otherwise only the part before the first NUL is used, as the address.
            if (p.Flags & PacketFlagRedirectData) {
                r = ParseRedirect(text);
            } else {
                r.Address = text.substr(0, text.find('\0'));
            }
            // The address is wrapped in a descriptor so that the descriptor parser can read it.
            // The placeholder CONNECT_DATA is discarded, and only the first parsed address is
            // used.
            const TOraConnectTarget t2 = ParseDescriptor("(DESCRIPTION=" + r.Address + "(CONNECT_DATA=(SID=x)))");
            addr = t2.Addresses.front();
            if (!r.ConnectData.empty()) connectData = r.ConnectData;
            redirected = true;
            // The old socket is closed and a new one opened to the redirected address before the
            // loop sends CONNECT again.
            FTransport.Close();
            StartTransport(target, addr, options);
            continue;
        }
        throw EOraError(
            oeProtocolError,
            "ORA-12566: TNS:protocol error (unexpected answer to CONNECT: packet type " + std::to_string(p.Type) + ")",
            true);
    }
}

void TOraConnection::NegotiateNetServices() {
    // The offer includes 8 random bytes; the answer must be a DATA packet with its flags, and only
    // the part after the flags is checked.
    FChannel.SendData(NetServicesOffer(RandomBytes(8)));
    const TPacket p = ReceiveHandshakePacket();
    if (p.Type != ptData || p.Body.size() < DataFlagsSize)
        throw EOraError(oeProtocolError, "ORA-12566: TNS:protocol error (network services)", true);
    CheckNetServicesAnswer(p.Body.substr(DataFlagsSize));
}

// Negotiation bypasses Call: the request has no function header or sequence number, and the answer
// has no end-of-call block. The reader is cleared afterwards, discarding any bytes past the
// answer.
void TOraConnection::NegotiateProtocol(const std::string& driverName) {
    TWriter w;
    WriteProtocolRequest(w, driverName);
    SendPayload(w.Data);
    try {
        // The protocol answer is not followed by an end-of-call block.
        const uint8_t type = FReader.U8();
        if (type == mtError) {
            TErrorInfo e;
            ReadErrorBlock(FReader, FCaps.FieldVersion, e);
            // An error during negotiation is raised as session-dead, with a default text when the
            // server sends none.
            throw EOraError(static_cast<int>(e.Number), e.Message.empty() ? "Protocol negotiation failed" : e.Message,
                            true);
        }
        if (type != mtProtocol) RaiseBadPacket("unexpected answer to protocol negotiation");
        const TProtocolAnswer a = ReadProtocolAnswer(FReader);
        FBanner = a.Banner;
        // These capabilities are used later: FieldVersion decides how error blocks are read and
        // how the server version is formatted.
        FCaps.NCharset = a.NCharset;
        FCaps.FieldVersion = a.FieldVersion;
        FCaps.MaxStringSize = a.MaxStringSize;
    } catch (const TCallBroken&) {
        ProtocolViolation("break during protocol negotiation");
    }
    FReader.Clear();
}

void TOraConnection::NegotiateDataTypes() {
    TWriter w;
    WriteDataTypesRequest(w, FCaps.FieldVersion);
    SendPayload(w.Data);
    try {
        // As with the protocol, a break here is a protocol violation, and the reader is cleared
        // after the answer.
        if (FReader.U8() != mtDataTypes) RaiseBadPacket("unexpected answer to data type negotiation");
        ReadDataTypesAnswer(FReader);
    } catch (const TCallBroken&) {
        ProtocolViolation("break during data type negotiation");
    }
    FReader.Clear();
}

void TOraConnection::Authenticate(const TConnectOptions& o) {
    uint32_t mode = AuthModeLogon | AuthModeWithPassword;
    if (o.Mode == TConnectMode::SysDba) mode |= AuthModeSysDba;
    if (o.Mode == TConnectMode::SysOper) mode |= AuthModeSysOper;
    // Session data is cleared so that keys from an earlier session cannot enter this logon's key
    // schedule.
    FSessionData.clear();
    TOraAuthMessage phaseOne(o.User, mode, o.Program, HostName(), std::to_string(getpid()), OsUser(), FSessionData);
    Call(phaseOne);
    // The verifier type taken from phase one's AUTH_VFR_DATA flags selects the 11g or 12c
    // schedule.
    const TAuthAnswer answer = ComputeAuthAnswer(FSessionData, phaseOne.VerifierType, o.Password);
    TOraAuthMessage phaseTwo(o.User, mode, answer, phaseOne.VerifierType == Verifier12c, o.DriverName, ClientTimeZone(),
                             FSessionData);
    Call(phaseTwo);
    // The server's proof is checked only when it is sent; a proof that does not decrypt correctly
    // fails the logon.
    auto it = FSessionData.find("AUTH_SVR_RESPONSE");
    if (it != FSessionData.end() && !CheckServerResponse(answer.ComboKey, it->second))
        throw EOraError(0, "Logon failed: the server's authentication response is invalid", true);
    // AUTH_VERSION_NO is a packed integer whose layout depends on the field version. In the newer
    // layout, 0x13030000 gives "19.3.0.0.0"; in the older one, 0x0B200400 gives "11.2.0.4.0". A
    // missing or non-numeric value gives "0.0.0.0.0".
    uint32_t v = 0;
    if (auto vn = FSessionData.find("AUTH_VERSION_NO"); vn != FSessionData.end())
        v = static_cast<uint32_t>(std::strtoul(vn->second.c_str(), nullptr, 10));
    char buf[64];
    if (FCaps.FieldVersion >= FieldVersion18_1Ext1)
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 12) & 0x0F,
                      (v >> 4) & 0xFF, v & 0x0F);
    else
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 20) & 0x0F, (v >> 12) & 0x0F,
                      (v >> 8) & 0x0F, v & 0xFF);
    FServerVersion = buf;
    // FLoggedOn is set last, so the call timeout and the logoff in Close apply only to a completed
    // logon.
    FLoggedOn = true;
}

}  // namespace ora
