// TCP and TLS byte stream (see UOraTransport.h).
#include "oracle/UOraTransport.h"

#include "oracle/UOraError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace ora {

namespace {

// The stop flag shared by every transport. It is an atomic pointer so SetTransportStopFlag can
// replace it while another thread is waiting. A null pointer means no flag is installed.
std::atomic<const std::atomic<bool>*> stopFlag{nullptr};

// True only when a flag is installed and set. WaitFor calls this again on every poll slice, so it
// sees a change within one slice.
bool StopRequested() {
    const std::atomic<bool>* f = stopFlag.load();
    return f && f->load();
}

// Longest single poll: a stop request is noticed within this time.
constexpr int StopCheckMs = 250;
// How long a wait may go on after a stop request before it is given up.
constexpr int StopGraceMs = 700;
// Bytes read per step when the length to read is larger.
constexpr size_t ReadStep = 64 * 1024;

// Takes the oldest entry from OpenSSL's per-thread error queue and turns it into text. An empty
// queue gives a fixed text instead.
std::string SslErrorText() {
    unsigned long e = ERR_get_error();
    if (!e) return "unknown TLS error";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

// Strips leading and trailing whitespace, so text that is all spaces becomes "". Each character is
// cast to unsigned char before isspace, as that function requires.
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// With the header's values, a silent peer is given up after 30 + 10 × 3 = 60 seconds. No
// setsockopt result is checked, so an option the system refuses leaves that socket setting at its
// default.
void SetKeepAlive(int fd) {
    int one = 1, idle = KeepAliveIdleSeconds, interval = KeepAliveIntervalSeconds, count = KeepAliveProbes;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    // Data sent and never acknowledged ends the connection in the same time.
    unsigned int userTimeoutMs = (KeepAliveIdleSeconds + KeepAliveIntervalSeconds * KeepAliveProbes) * 1000u;
    // With the header's values this is (30 + 10 × 3) × 1000 = 60000 ms.
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}

// OpenSSL writes with write(2): a peer that has gone would raise SIGPIPE.
// While one of these lives, SIGPIPE is blocked in this thread, and one that
// the writes raised is taken back before the old mask returns.
class TNoSigPipe {
public:
    // Notes whether SIGPIPE was already pending before blocking it. The destructor then takes back
    // only a SIGPIPE raised while this guard lived.
    TNoSigPipe() {
        sigset_t pending;
        sigpending(&pending);
        FWasPending = sigismember(&pending, SIGPIPE) == 1;
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &block, &FOld);
    }
    // A SIGPIPE that became pending while blocked is removed by sigtimedwait with a zero timeout,
    // so it never waits. This must happen before the old mask is restored; otherwise unblocking
    // would deliver the signal.
    ~TNoSigPipe() {
        if (!FWasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                const timespec none{0, 0};
                sigtimedwait(&pipe, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TNoSigPipe(const TNoSigPipe&) = delete;
    TNoSigPipe& operator=(const TNoSigPipe&) = delete;

private:
    // The thread's signal mask from before the block, restored by the destructor.
    sigset_t FOld;
    bool FWasPending = false;
};

}  // namespace

// The transport does not own the flag. It must stay alive for as long as any transport may wait.
void SetTransportStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

void TSslDeleter::operator()(SSL* s) const { SSL_free(s); }
void TSslDeleter::operator()(SSL_CTX* c) const { SSL_CTX_free(c); }

// Splits on ",", ";" and "/" outside double quotes; a backslash makes the next character literal.
// Each piece is trimmed, its key upper-cased and surrounding quotes dropped. The items are then
// sorted and joined with a newline after each. Example: " o=Example , CN=db" gives
// "CN=db\nO=Example\n".
std::string NormalisedDn(const std::string& dn) {
    std::vector<std::string> items;
    std::string cur;
    bool quoted = false;
    // Pieces that are empty after trimming are skipped. A piece without "=" becomes "KEY=" with an
    // empty value.
    auto flush = [&] {
        const std::string t = Trimmed(cur);
        cur.clear();
        if (t.empty()) return;
        const size_t eq = t.find('=');
        std::string key = Trimmed(t.substr(0, eq == std::string::npos ? t.size() : eq));
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string value = eq == std::string::npos ? std::string() : Trimmed(t.substr(eq + 1));
        // The quote characters are still in the piece here, since they were kept while scanning.
        // Only a value wholly enclosed in quotes loses them.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        items.push_back(key + "=" + value);
    };
    for (size_t i = 0; i < dn.size(); ++i) {
        const char c = dn[i];
        // A backslash at the very end has nothing after it, so it falls through to the last branch
        // and is kept as is.
        if (c == '\\' && i + 1 < dn.size()) {
            cur += dn[++i];
        } else if (c == '"') {
            quoted = !quoted;
            cur += c;
        } else if ((c == ',' || c == ';' || c == '/') && !quoted) {
            flush();
        } else {
            cur += c;
        }
    }
    flush();
    // Sorting makes the component order irrelevant. Duplicate components are all kept.
    std::sort(items.begin(), items.end());
    std::string out;
    for (const auto& i : items) out += i + "\n";
    return out;
}

TTransport::~TTransport() { Close(); }

// Marks the stream broken before throwing, so every later Write or ReadSome raises ORA-03114 at
// once.
void TTransport::Fail(int code, const std::string& message) {
    FBroken = true;
    throw EOraError(code, message, true);
}

// Polls in slices of at most StopCheckMs. The bound is the earlier of FDeadline and, for
// non-connect waits, the read timeout counted from the start of this wait. It returns as soon as
// poll reports any event on the socket; the next read or write then finds out what the event was.
void TTransport::WaitFor(short events, bool connecting) {
    const auto start = TClock::now();
    TClock::time_point until = FDeadline;
    // Connect waits ignore the read timeout. They are bounded only by FDeadline, which Connect
    // narrows for each attempt.
    if (!connecting && FReadTimeoutMs > 0) until = std::min(until, start + std::chrono::milliseconds(FReadTimeoutMs));
    // After a stop request a wait may still end normally (the server answers
    // the call in flight, and the run stops after it); a wait that is still
    // blocked after the grace time is given up.
    TClock::time_point stopAt = TClock::time_point::max();
    for (;;) {
        const auto now = TClock::now();
        if (StopRequested()) {
            if (stopAt == TClock::time_point::max()) stopAt = now + std::chrono::milliseconds(StopGraceMs);
            if (now >= stopAt)
                Fail(oeUserRequestedCancel, "ORA-01013: user requested cancel of current operation (the connection "
                                            "to " +
                                                FPeer + " was dropped)");
        } else {
            stopAt = TClock::time_point::max();
        }
        TClock::time_point next = std::min(until, stopAt);
        int slice = StopCheckMs;
        if (next != TClock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
            if (left <= 0 && now >= until) {
                // Fail never returns, so a connect wait never reaches the receive-timeout error.
                if (connecting) Fail(oeConnectTimeout, "ORA-12170: TNS:Connect timeout occurred (" + FPeer + ")");
                Fail(oeReceiveTimeout, "ORA-12609: TNS:Receive timeout occurred (no answer from " + FPeer + ")");
            }
            slice = static_cast<int>(std::clamp<long long>(left, 0, StopCheckMs));
        }
        pollfd p{FFd, events, 0};
        const int r = ::poll(&p, 1, slice);
        // A timeout of poll (r == 0) or EINTR goes round the loop again, where the bounds and the
        // stop flag are checked once more.
        if (r > 0) return;
        if (r < 0 && errno != EINTR)
            Fail(oeEndOfFile,
                 std::string("ORA-03113: end-of-file on communication channel (") + std::strerror(errno) + ")");
    }
}

// Close runs first, so an earlier socket and TLS state never leak into the new connection. Each
// resolved address is tried in order with a non-blocking connect. FDeadline is restored on every
// exit after it is narrowed.
void TTransport::Connect(const std::string& host, int port, int timeoutMs) {
    Close();
    FBroken = false;
    FHost = host;
    FPeer = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
    if (rc != 0)
        throw EOraError(oeHostUnknown,
                        "ORA-12545: Connect failed because target host or object does not exist (" + host + ": " +
                            gai_strerror(rc) + ")",
                        true);
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(res, freeaddrinfo);
    const TClock::time_point saved = FDeadline;
    // Example: timeoutMs 5000 with a logon deadline 3 s away keeps the 3 s. All addresses share
    // this one bound, so a slow first address uses up time the later ones would need.
    if (timeoutMs > 0) FDeadline = std::min(FDeadline, TClock::now() + std::chrono::milliseconds(timeoutMs));
    std::string lastError = "no address";
    bool timedOut = false;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        FFd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (FFd < 0) continue;
        int r = ::connect(FFd, ai->ai_addr, ai->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            try {
                // A timeout on one address is absorbed and the next address is tried. Any other
                // failure, such as a stop request or a poll error, restores the deadline and is
                // rethrown. FBroken is reset because Fail set it.
                WaitFor(POLLOUT, true);
            } catch (const EOraError& e) {
                ::close(FFd);
                FFd = -1;
                FBroken = false;
                if (e.Code != oeConnectTimeout) {
                    FDeadline = saved;
                    throw;
                }
                timedOut = true;
                lastError = "timed out";
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(FFd, SOL_SOCKET, SO_ERROR, &err, &len);
            r = err ? -1 : 0;
            errno = err;
        }
        if (r == 0) {
            int one = 1;
            // TCP_NODELAY sends small TNS packets at once instead of holding them back to combine
            // them.
            setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            SetKeepAlive(FFd);
            FDeadline = saved;
            return;
        }
        lastError = std::strerror(errno);
        ::close(FFd);
        FFd = -1;
    }
    FDeadline = saved;
    // ORA-12170 is raised only when the last address tried timed out. If a later address refused
    // the connection, ORA-12541 reports that reason instead.
    if (timedOut && lastError == "timed out")
        throw EOraError(oeConnectTimeout, "ORA-12170: TNS:Connect timeout occurred (" + FPeer + ")", true);
    throw EOraError(oeNoListener, "ORA-12541: Cannot connect to " + FPeer + ": " + lastError, true);
}

void TTransport::StartTls(const std::string& host, const TTlsOptions& options) {
    FTls = options;
    FCtx.reset(SSL_CTX_new(TLS_client_method()));
    if (!FCtx) Fail(oeTlsHandshake, "ORA-29024: TLS setup failed: " + SslErrorText());
    SSL_CTX_set_min_proto_version(FCtx.get(), TLS1_2_VERSION);
    if (options.VerifyServer) {
        SSL_CTX_set_verify(FCtx.get(), SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(FCtx.get());
        if (!options.CaFile.empty() && SSL_CTX_load_verify_locations(FCtx.get(), options.CaFile.c_str(), nullptr) != 1)
            Fail(oeTlsHandshake, "ORA-29024: TLS setup failed: cannot load " + options.CaFile + ": " + SslErrorText());
    }
    if (!options.CertFile.empty()) {
        if (SSL_CTX_use_certificate_chain_file(FCtx.get(), options.CertFile.c_str()) != 1)
            Fail(oeTlsHandshake, "ORA-29024: TLS setup failed: cannot load the client certificate " + options.CertFile +
                                     ": " + SslErrorText());
        const std::string key = options.KeyFile.empty() ? options.CertFile : options.KeyFile;
        if (SSL_CTX_use_PrivateKey_file(FCtx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(FCtx.get()) != 1)
            Fail(oeTlsHandshake,
                 "ORA-29024: TLS setup failed: cannot load the client key " + key + ": " + SslErrorText());
    }
    FHost = host;
    RenegotiateTls();
}

void TTransport::RenegotiateTls() {
    // The new SSL object reuses the same context and socket.
    FSsl.reset();  // an earlier session is abandoned, as the drivers do
    if (!FCtx) Fail(oeTlsHandshake, "ORA-29024: TLS renegotiation requested on a connection without TLS");
    FSsl.reset(SSL_new(FCtx.get()));
    if (!FSsl) Fail(oeTlsHandshake, "ORA-29024: TLS setup failed: " + SslErrorText());
    SSL_set_fd(FSsl.get(), FFd);
    SSL_set_tlsext_host_name(FSsl.get(), FHost.c_str());
    const bool checkName = FTls.VerifyServer && FTls.MatchHostName && FTls.ServerCertDn.empty();
    if (checkName) {
        const std::string expected = FTls.ServerDnMatch.empty() ? FHost : FTls.ServerDnMatch;
        X509_VERIFY_PARAM* param = SSL_get0_param(FSsl.get());
        in6_addr a6;
        in_addr a4;
        // An IPv4 or IPv6 literal is matched against the certificate's IP addresses; anything else
        // is matched as a host name.
        if (inet_pton(AF_INET, expected.c_str(), &a4) == 1 || inet_pton(AF_INET6, expected.c_str(), &a6) == 1)
            X509_VERIFY_PARAM_set1_ip_asc(param, expected.c_str());
        else X509_VERIFY_PARAM_set1_host(param, expected.c_str(), 0);
    }
    // Lets a retried SSL_write pass its remaining data from a different buffer address.
    SSL_set_mode(FSsl.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The socket is non-blocking: every step keeps to the wait bounds.
    for (;;) {
        ERR_clear_error();
        int r;
        {
            TNoSigPipe guard;
            r = SSL_connect(FSsl.get());
        }
        if (r == 1) break;
        const int err = SSL_get_error(FSsl.get(), r);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            WaitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, false);
            continue;
        }
        // When chain verification failed, its reason is reported in preference to the error queue.
        const long vr = SSL_get_verify_result(FSsl.get());
        const std::string why = vr != X509_V_OK ? X509_verify_cert_error_string(vr) : SslErrorText();
        Fail(oeTlsHandshake, "ORA-29024: TLS handshake with " + FPeer + " failed: " + why);
    }
    if (FTls.VerifyServer && FTls.MatchHostName && !FTls.ServerCertDn.empty()) CheckServerDn();
}

// Rebuilds the certificate subject in certificate order from short key names and UTF-8 values. It
// escapes the same characters that NormalisedDn treats as separators, plus backslash and quote, so
// the values split back into the same items. An unknown key appears as "?". Both normalised forms
// must then be equal.
void TTransport::CheckServerDn() {
    X509* cert = SSL_get1_peer_certificate(FSsl.get());
    if (!cert) Fail(oeTlsHandshake, "ORA-29024: TLS handshake with " + FPeer + " failed: no server certificate");
    std::unique_ptr<X509, void (*)(X509*)> owned(cert, X509_free);
    std::string subject;
    const X509_NAME* name = X509_get_subject_name(cert);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
        const char* key = OBJ_nid2sn(nid);
        unsigned char* utf8 = nullptr;
        const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
        // A failed conversion (negative length) yields an empty value.
        std::string value = len > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(len)) : "";
        OPENSSL_free(utf8);
        std::string escaped;
        for (char c : value) {
            if (c == ',' || c == ';' || c == '/' || c == '\\' || c == '"') escaped += '\\';
            escaped += c;
        }
        subject += std::string(i ? "," : "") + (key ? key : "?") + "=" + escaped;
    }
    if (NormalisedDn(subject) != NormalisedDn(FTls.ServerCertDn))
        Fail(oeTlsHandshake, "ORA-29024: TLS handshake with " + FPeer + " failed: the server certificate's DN \"" +
                                 subject + "\" does not match the expected \"" + FTls.ServerCertDn + "\"");
}

void TTransport::Close() {
    // Sends close_notify only on a stream that is not broken, and makes a single non-blocking
    // attempt. Calling Close again finds nothing left to free or close.
    if (FSsl && !FBroken && FFd >= 0) {
        TNoSigPipe guard;
        SSL_shutdown(FSsl.get());
    }  // non-blocking: never waits for the peer
    FSsl.reset();
    FCtx.reset();
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

// Before each attempt it waits until the socket is writable, then sends what is accepted, until
// all data has gone. A TLS WANT_READ first waits for input.
void TTransport::Write(std::string_view data) {
    if (FFd < 0 || FBroken) throw EOraError(oeNotConnected, "ORA-03114: not connected to ORACLE", true);
    size_t done = 0;
    while (done < data.size()) {
        WaitFor(POLLOUT, false);
        if (FSsl) {
            ERR_clear_error();
            int n;
            {
                TNoSigPipe guard;
                n = SSL_write(FSsl.get(), data.data() + done, static_cast<int>(data.size() - done));
            }
            if (n <= 0) {
                const int err = SSL_get_error(FSsl.get(), n);
                if (err == SSL_ERROR_WANT_WRITE) continue;
                if (err == SSL_ERROR_WANT_READ) {
                    WaitFor(POLLIN, false);
                    continue;
                }
                Fail(oeEndOfFile, "ORA-03113: end-of-file on communication channel (TLS write failed)");
            }
            done += static_cast<size_t>(n);
        } else {
            // MSG_NOSIGNAL covers SIGPIPE here, so no guard is needed. EAGAIN goes back to
            // WaitFor.
            const ssize_t n = ::send(FFd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                Fail(oeEndOfFile,
                     std::string("ORA-03113: end-of-file on communication channel (") + std::strerror(errno) + ")");
            }
            done += static_cast<size_t>(n);
        }
    }
}

size_t TTransport::ReadSome(char* buf, size_t n) {
    if (FFd < 0 || FBroken) throw EOraError(oeNotConnected, "ORA-03114: not connected to ORACLE", true);
    // Bytes OpenSSL has already decrypted do not show on the socket, so the wait is skipped while
    // any are buffered.
    if (!(FSsl && SSL_pending(FSsl.get()) > 0)) WaitFor(POLLIN, false);
    if (FSsl) {
        ERR_clear_error();
        int got;
        {
            TNoSigPipe guard;  // reads may answer the peer (key updates, alerts)
            // The length is capped at 1 << 30 so it fits SSL_read's int parameter.
            got = SSL_read(FSsl.get(), buf, static_cast<int>(std::min<size_t>(n, 1 << 30)));
        }
        if (got <= 0) {
            const int err = SSL_get_error(FSsl.get(), got);
            // Returns 0 when nothing could be read yet; ReadExact simply calls again.
            if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return 0;
            Fail(oeEndOfFile, "ORA-03113: end-of-file on communication channel");
        }
        return static_cast<size_t>(got);
    }
    ssize_t got;
    do {
        got = ::recv(FFd, buf, n, 0);
    } while (got < 0 && errno == EINTR);
    // A recv result of 0 means the peer closed the connection.
    if (got == 0) Fail(oeEndOfFile, "ORA-03113: end-of-file on communication channel");
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (got < 0)
        Fail(oeEndOfFile,
             std::string("ORA-03113: end-of-file on communication channel (") + std::strerror(errno) + ")");
    return static_cast<size_t>(got);
}

// Reads in steps of at most ReadStep, growing out one step at a time, so a large announced length
// is not allocated up front. Example: n = 150000 gives steps of 65536, 65536 and 18928. On
// failure, out keeps only the bytes actually received.
void TTransport::ReadExact(size_t n, std::string& out) {
    size_t done = 0;
    while (done < n) {
        const size_t step = std::min(n - done, ReadStep);
        const size_t start = out.size();
        out.resize(start + step);
        size_t got = 0;
        try {
            while (got < step) got += ReadSome(out.data() + start + got, step - got);
        } catch (...) {
            out.resize(start + got);
            throw;
        }
        done += step;
    }
}

bool TTransport::HasPendingInput() {
    // Never waits: the poll uses a zero timeout.
    if (FFd < 0 || FBroken) return false;
    if (FSsl && SSL_pending(FSsl.get()) > 0) return true;
    pollfd p{FFd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (!FSsl) {
        char c;
        // MSG_PEEK leaves the byte for the next read.
        const ssize_t n = ::recv(FFd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0;  // 0 = the peer closed: the next read says so
    }
    // TLS records may carry no application data (session tickets): look
    // for application bytes.
    char c;
    ERR_clear_error();
    // SSL_peek may process records that carry no data and answer the peer, so writes can happen
    // here too.
    TNoSigPipe guard;
    return SSL_peek(FSsl.get(), &c, 1) > 0;
}

void TTransport::SendUrgent(char c) {
    // Plain TCP only, and the send result is not checked.
    if (FFd >= 0 && !FSsl) ::send(FFd, &c, 1, MSG_OOB | MSG_NOSIGNAL);
}

}  // namespace ora
