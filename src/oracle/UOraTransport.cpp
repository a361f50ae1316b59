// TCP and TLS byte stream (see UOraTransport.h).
#include "oracle/UOraTransport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ora {

namespace {
std::string SslErrorText() {
    unsigned long e = ERR_get_error();
    if (!e) return "unknown TLS error";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}
}  // namespace

TTransport::~TTransport() { Close(); }

void TTransport::Fail(const std::string& message) {
    FBroken = true;
    throw std::runtime_error(message);
}

void TTransport::Connect(const std::string& host, int port, int timeoutMs) {
    Close();
    FBroken = false;
    FPeer = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
    if (rc != 0)
        throw std::runtime_error("ORA-12545: Connect failed because target host or object does not exist (" + host +
                                 ": " + gai_strerror(rc) + ")");
    std::string lastError = "no address";
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        const int flags = fcntl(fd, F_GETFL, 0);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            r = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
            if (r == 0) {
                ::close(fd);
                lastError = "timed out";
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            r = err ? -1 : 0;
            errno = err;
        }
        if (r == 0) {
            fcntl(fd, F_SETFL, flags);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
            FFd = fd;
            freeaddrinfo(res);
            return;
        }
        lastError = std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(res);
    if (lastError == "timed out")
        throw std::runtime_error("ORA-12170: TNS:Connect timeout occurred (" + FPeer + ")");
    throw std::runtime_error("ORA-12541: Cannot connect to " + FPeer + ": " + lastError);
}

void TTransport::StartTls(const std::string& host, const TTlsOptions& options) {
    FCtx = SSL_CTX_new(TLS_client_method());
    if (!FCtx) Fail("TLS setup failed: " + SslErrorText());
    SSL_CTX_set_min_proto_version(FCtx, TLS1_2_VERSION);
    if (options.VerifyServer) {
        SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(FCtx);
        if (!options.CaFile.empty() && SSL_CTX_load_verify_locations(FCtx, options.CaFile.c_str(), nullptr) != 1)
            Fail("TLS setup failed: cannot load " + options.CaFile + ": " + SslErrorText());
    }
    FSsl = SSL_new(FCtx);
    SSL_set_fd(FSsl, FFd);
    SSL_set_tlsext_host_name(FSsl, host.c_str());
    if (options.VerifyServer && options.MatchHostName) {
        const std::string expected = options.ServerDnMatch.empty() ? host : options.ServerDnMatch;
        X509_VERIFY_PARAM* param = SSL_get0_param(FSsl);
        in6_addr a6;
        in_addr a4;
        if (inet_pton(AF_INET, expected.c_str(), &a4) == 1 || inet_pton(AF_INET6, expected.c_str(), &a6) == 1)
            X509_VERIFY_PARAM_set1_ip_asc(param, expected.c_str());
        else
            X509_VERIFY_PARAM_set1_host(param, expected.c_str(), 0);
    }
    if (SSL_connect(FSsl) != 1) {
        const long vr = SSL_get_verify_result(FSsl);
        std::string why = vr != X509_V_OK ? X509_verify_cert_error_string(vr) : SslErrorText();
        Fail("ORA-29024: TLS handshake with " + FPeer + " failed: " + why);
    }
}

void TTransport::Close() {
    if (FSsl) {
        if (!FBroken) SSL_shutdown(FSsl);
        SSL_free(FSsl);
        FSsl = nullptr;
    }
    if (FCtx) {
        SSL_CTX_free(FCtx);
        FCtx = nullptr;
    }
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

void TTransport::Write(std::string_view data) {
    if (FFd < 0 || FBroken) throw std::runtime_error("ORA-03114: not connected to ORACLE");
    size_t done = 0;
    while (done < data.size()) {
        if (FSsl) {
            const int n = SSL_write(FSsl, data.data() + done, static_cast<int>(data.size() - done));
            if (n <= 0) Fail("ORA-03113: end-of-file on communication channel (TLS write failed)");
            done += static_cast<size_t>(n);
        } else {
            const ssize_t n = ::send(FFd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                Fail(std::string("ORA-03113: end-of-file on communication channel (") + std::strerror(errno) + ")");
            }
            done += static_cast<size_t>(n);
        }
    }
}

size_t TTransport::ReadSome(char* buf, size_t n) {
    if (FFd < 0 || FBroken) throw std::runtime_error("ORA-03114: not connected to ORACLE");
    if (!(FSsl && SSL_pending(FSsl) > 0)) {
        pollfd p{FFd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, FReadTimeoutMs > 0 ? FReadTimeoutMs : -1);
        } while (r < 0 && errno == EINTR);
        if (r == 0) Fail("ORA-12609: TNS:Receive timeout occurred (no answer from " + FPeer + ")");
    }
    if (FSsl) {
        const int got = SSL_read(FSsl, buf, static_cast<int>(n));
        if (got <= 0) Fail("ORA-03113: end-of-file on communication channel");
        return static_cast<size_t>(got);
    }
    ssize_t got;
    do {
        got = ::recv(FFd, buf, n, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) Fail("ORA-03113: end-of-file on communication channel");
    return static_cast<size_t>(got);
}

void TTransport::ReadExact(size_t n, std::string& out) {
    const size_t start = out.size();
    out.resize(start + n);
    size_t done = 0;
    while (done < n) done += ReadSome(out.data() + start + done, n - done);
}

void TTransport::SendUrgent(char c) {
    if (FFd >= 0 && !FSsl) ::send(FFd, &c, 1, MSG_OOB | MSG_NOSIGNAL);
}

}  // namespace ora
