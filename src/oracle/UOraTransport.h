// The byte stream under the TNS packets: a TCP socket with keepalive probes
// at short intervals, optionally wrapped in TLS (OpenSSL, with a client
// certificate and the server certificate's host name or DN checked).
// Invariants: every wait is bounded by the deadline (the whole logon), the
// read timeout (one call) or the keepalive probes; after a stop request a
// wait that is still blocked ends within a second (one the server answers
// at once ends normally, so that a stopped run can finish its row and
// commit); a failed, timed-out or stopped read or write marks the stream
// broken and every later call fails at once; OpenSSL objects are owned and
// freed with the stream.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace ora {

struct TTlsOptions {
    bool VerifyServer = true;   // check the certificate chain
    std::string CaFile;         // extra trust anchors (PEM), optional
    std::string CertFile;       // client certificate (PEM), for listeners that ask for one
    std::string KeyFile;        // its private key (PEM); empty = in CertFile
    std::string ServerDnMatch;  // expected host name; empty = the host connected to
    std::string ServerCertDn;   // expected subject DN ("CN=db,O=Example"); checked when set
    bool MatchHostName = true;
};

// Seconds of idleness before the first keepalive probe, between probes, and
// the number of unanswered probes after which the peer counts as gone.
constexpr int KeepAliveIdleSeconds = 30;
constexpr int KeepAliveIntervalSeconds = 10;
constexpr int KeepAliveProbes = 3;

// A flag that, once set, ends every blocked wait of every transport (the
// command line sets it on SIGINT/SIGTERM). nullptr = none.
void SetTransportStopFlag(const std::atomic<bool>* flag);

struct TSslDeleter {
    void operator()(SSL* s) const;
    void operator()(SSL_CTX* c) const;
};

class TTransport {
public:
    using TClock = std::chrono::steady_clock;

    TTransport() = default;
    ~TTransport();
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;

    // Raises "ORA-12541: Cannot connect to host:port: reason" (ORA-12170 on
    // a timeout).
    void Connect(const std::string& host, int port, int timeoutMs);
    void StartTls(const std::string& host, const TTlsOptions& options);
    // A new TLS handshake on the same socket (a RESEND that asks for it).
    void RenegotiateTls();
    void Close();
    bool IsOpen() const { return FFd >= 0 && !FBroken; }
    bool IsTls() const { return FSsl != nullptr; }

    // 0 = wait forever (keepalive still notices a dead peer).
    void SetReadTimeout(int ms) { FReadTimeoutMs = ms; }
    int ReadTimeout() const { return FReadTimeoutMs; }
    // An absolute bound for every wait until cleared (the logon).
    void SetDeadline(TClock::time_point deadline) { FDeadline = deadline; }
    void ClearDeadline() { FDeadline = TClock::time_point::max(); }
    TClock::time_point Deadline() const { return FDeadline; }

    void Write(std::string_view data);
    // Reads exactly n bytes (appended to out); the buffer grows only as
    // bytes arrive.
    void ReadExact(size_t n, std::string& out);
    // True when the peer has sent bytes that nobody has read yet.
    bool HasPendingInput();
    // Sends one urgent byte (out-of-band break); ignored on TLS.
    void SendUrgent(char c);

private:
    size_t ReadSome(char* buf, size_t n);
    // Waits for the socket; false when the wait bound passed.
    void WaitFor(short events, bool connecting);
    [[noreturn]] void Fail(int code, const std::string& message);
    void CheckServerDn();

    int FFd = -1;
    bool FBroken = false;
    std::string FPeer;
    std::string FHost;
    int FReadTimeoutMs = 0;
    TClock::time_point FDeadline = TClock::time_point::max();
    TTlsOptions FTls;
    std::unique_ptr<SSL_CTX, TSslDeleter> FCtx;
    std::unique_ptr<SSL, TSslDeleter> FSsl;
};

// The subject DN components of a text "CN=db, O=Example" as sorted
// "KEY=value" items (keys upper case); for comparing DNs regardless of order
// and spacing.
std::string NormalisedDn(const std::string& dn);

}  // namespace ora
