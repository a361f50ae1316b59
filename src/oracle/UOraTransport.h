// The byte stream under the TNS packets: a TCP socket with connect and read
// timeouts, optionally wrapped in TLS (OpenSSL). A failed or timed-out read
// or write marks the stream broken; every later call fails at once with the
// same kind of message instead of waiting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace ora {

struct TTlsOptions {
    bool VerifyServer = true;     // check the certificate chain
    std::string CaFile;           // extra trust anchors (PEM), optional
    std::string ServerDnMatch;    // expected host name; empty = the host connected to
    bool MatchHostName = true;
};

class TTransport {
public:
    TTransport() = default;
    ~TTransport();
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;

    // Raises "Cannot connect to host:port: reason" (ORA-12170 style text on
    // a timeout).
    void Connect(const std::string& host, int port, int timeoutMs);
    void StartTls(const std::string& host, const TTlsOptions& options);
    void Close();
    bool IsOpen() const { return FFd >= 0 && !FBroken; }
    bool IsTls() const { return FSsl != nullptr; }

    // 0 = wait forever.
    void SetReadTimeout(int ms) { FReadTimeoutMs = ms; }
    int ReadTimeout() const { return FReadTimeoutMs; }

    void Write(std::string_view data);
    // Reads exactly n bytes (appended to out).
    void ReadExact(size_t n, std::string& out);
    // Sends one urgent byte (out-of-band break); ignored on TLS.
    void SendUrgent(char c);

private:
    size_t ReadSome(char* buf, size_t n);
    [[noreturn]] void Fail(const std::string& message);

    int FFd = -1;
    bool FBroken = false;
    std::string FPeer;
    int FReadTimeoutMs = 0;
    SSL_CTX* FCtx = nullptr;
    SSL* FSsl = nullptr;
};

}  // namespace ora
