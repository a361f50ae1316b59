#include "db/USSHConnection.h"

#include "core/ULogger.h"
#include "platform/UFolders.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

std::string DefaultHostKeyFile() { return AppDataFolder("Brindlemoor") + "known_hosts"; }

std::string SessionError(ssh_session s) { return s ? ssh_get_error(s) : "no session"; }

// This is the release step for channels held as TSSHChannel: it sends EOF, closes the channel,
// then frees it.
void FreeChannel(ssh_channel ch) {
    ssh_channel_send_eof(ch);
    ssh_channel_close(ch);
    ssh_channel_free(ch);
}
using TSSHChannel = TCHandle<ssh_channel_struct, FreeChannel>;

// One accepted local connection and the channel it is forwarded through.
struct TForward {
    TFd Fd;
    TSSHChannel Channel;
};

// Resetting Fd marks the entry, and Pump's erase_if removes it at the end of the round.
void CloseForward(TForward& f) {
    f.Channel.reset();
    f.Fd.reset();
}

bool SendAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. Partial sends
        // are resumed, and EINTR is retried.
        const ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TSSHConnection::TSSHConnection() : FHostKeys(DefaultHostKeyFile()) {}

TSSHConnection::TSSHConnection(std::string hostKeyFile) : FHostKeys(std::move(hostKeyFile)) {}

TSSHConnection::~TSSHConnection() { Disconnect(); }

int TSSHConnection::BindFreeLocalPort(int& port, int tries) {
    // On each failure the port is incremented, so port ends as the bound one. With the defaults,
    // 4217 to 4236 are tried. A failed socket() stops the search at once.
    for (int i = 0; i < tries; ++i, ++port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (port > 0 && port < 65536 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(fd, 8) == 0)
            return fd;
        ::close(fd);
        // Breaking here skips the loop's final ++port, so after a complete failure port holds the
        // last port tried.
        if (i + 1 == tries) break;
    }
    throw std::runtime_error("Can not use SSH tunneling: bing listen port error.");
}

void TSSHConnection::VerifyHostKey(TSSHHostKeyStore& store, const std::string& host, int port, ssh_key key,
                                   const std::function<bool(const std::string&)>& confirm) {
    const std::string name = TSSHHostKeyStore::KeyName(host, port);
    switch (store.Check(host, port, key)) {
        case TSSHHostKeyState::hkKnown: return;
        // A changed key raises without asking confirm, so the user cannot override it.
        case TSSHHostKeyState::hkChanged:
            throw std::runtime_error("The host key of " + name + " differs from the one stored in " + store.FileName() +
                                     "; the connection is refused.");
        case TSSHHostKeyState::hkUnknown: break;
    }
    if (!confirm)
        throw std::runtime_error("The host key of " + name + " (" + SSHKeyFingerprint(key) +
                                 ") is not known; the connection is refused. Connect once from the window to "
                                 "accept it, or add it to " +
                                 store.FileName() + ".");
    if (!confirm(SSHHostKeyQuestion(key))) throw std::runtime_error("The host key of " + name + " was not accepted.");
    store.Add(host, port, key);
}

ssh_key TSSHConnection::LoadPrivateKey(const std::string& fileName, const std::string& passPhrase) {
    ssh_key key = nullptr;
    // An empty passphrase is passed as nullptr. The caller owns the returned key; Authenticate
    // wraps it in TSSHKey.
    if (ssh_pki_import_privkey_file(fileName.c_str(), passPhrase.empty() ? nullptr : passPhrase.c_str(), nullptr,
                                    nullptr, &key) != SSH_OK)
        throw std::runtime_error("Can not load the private key " + fileName);
    return key;
}

void TSSHConnection::Authenticate() {
    int rc = SSH_AUTH_ERROR;
    if (AuthenticationKind == "Password") {
        rc = ssh_userauth_password(FSession.get(), nullptr, Password.c_str());
    } else if (!PrivateKeyFile.empty()) {
        const TSSHKey key(LoadPrivateKey(PrivateKeyFile, Password));
        rc = ssh_userauth_publickey(FSession.get(), nullptr, key.get());
    } else {
        rc = ssh_userauth_publickey_auto(FSession.get(), nullptr, Password.empty() ? nullptr : Password.c_str());
    }
    if (rc != SSH_AUTH_SUCCESS)
        throw std::runtime_error("SSH authentication of " + User + "@" + Host +
                                 " failed: " + SessionError(FSession.get()));
}

void TSSHConnection::Connect() {
    // Disconnect first stops any earlier thread and frees the old session, so Connect can be
    // called again.
    Disconnect();
    // FStop must be cleared before the thread starts, or Pump would exit on its first test.
    FStop = false;
    try {
        FSession.reset(ssh_new());
        if (!FSession) throw std::runtime_error("Can not create an SSH session");
        long timeout = TimeoutSeconds;
        unsigned int port = static_cast<unsigned int>(Port);
        int noConfig = 0;
        // With 0, libssh does not read the ssh config files, so only the options set here apply.
        ssh_options_set(FSession.get(), SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        ssh_options_set(FSession.get(), SSH_OPTIONS_HOST, Host.c_str());
        ssh_options_set(FSession.get(), SSH_OPTIONS_PORT, &port);
        if (!User.empty()) ssh_options_set(FSession.get(), SSH_OPTIONS_USER, User.c_str());
        ssh_options_set(FSession.get(), SSH_OPTIONS_TIMEOUT, &timeout);
        if (ssh_connect(FSession.get()) != SSH_OK)
            throw std::runtime_error("SSH connect to " + Host + ":" + std::to_string(Port) +
                                     " failed: " + SessionError(FSession.get()));
        ssh_key received = nullptr;
        if (ssh_get_server_publickey(FSession.get(), &received) != SSH_OK)
            throw std::runtime_error("SSH server key unavailable: " + SessionError(FSession.get()));
        const TSSHKey serverKey(received);
        VerifyHostKey(FHostKeys, Host, Port, serverKey.get(), OnConfirmHostKey);
        Authenticate();
        FListenFd.reset(BindFreeLocalPort(LocalPort));
        ::fcntl(FListenFd.get(), F_SETFL, ::fcntl(FListenFd.get(), F_GETFL) | O_NONBLOCK);
        FActive = true;
        FThread = std::thread([this] { Pump(); });
        TLog::Global().Debug("TSSHConnection.Connect: 127.0.0.1:" + std::to_string(LocalPort) + " => " + Host + " => " +
                             (DestHost.empty() ? Host : DestHost) + ":" + std::to_string(DestPort));
    } catch (...) {
        // A failure at any step frees whatever was built, then the error is passed on.
        Disconnect();
        throw;
    }
}

void TSSHConnection::Disconnect() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    FActive = false;
    FListenFd.reset();
    FSession.reset();
}

void TSSHConnection::Pump() {
    const std::string destHost = DestHost.empty() ? Host : DestHost;
    std::vector<TForward> forwards;
    std::vector<char> buf(32768);
    while (!FStop && ssh_is_connected(FSession.get())) {
        std::vector<pollfd> fds;
        fds.push_back({FListenFd.get(), POLLIN, 0});
        fds.push_back({ssh_get_fd(FSession.get()), POLLIN, 0});
        for (const TForward& f : forwards) fds.push_back({f.Fd.get(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 50);
        // This count is taken before accept can append, so fds[2 + i] lines up with forwards[i]
        // only for i < polled.
        const size_t polled = forwards.size();

        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(FListenFd.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                TFd clientFd(client);
                ssh_channel ch = ssh_channel_new(FSession.get());
                if (ch && ssh_channel_open_forward(ch, destHost.c_str(), DestPort, "127.0.0.1", LocalPort) == SSH_OK) {
                    forwards.push_back({std::move(clientFd), TSSHChannel(ch)});
                } else {
                    TLog::Global().Error("TSSHConnection: forwarding to " + destHost + ":" + std::to_string(DestPort) +
                                         " failed: " + SessionError(FSession.get()));
                    // The channel is freed directly because it never reached a TSSHChannel;
                    // clientFd closes itself at the end of the scope.
                    if (ch) ssh_channel_free(ch);
                }
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            TForward& f = forwards[i];
            if (fds[2 + i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(f.Fd.get(), buf.data(), buf.size(), 0);
                // A recv of 0 means the client closed its side; that close, a read error or a
                // failed channel write ends the forward.
                if (n <= 0 || ssh_channel_write(f.Channel.get(), buf.data(), static_cast<uint32_t>(n)) == SSH_ERROR) {
                    CloseForward(f);
                    continue;
                }
            }
        }
        for (TForward& f : forwards) {
            if (!f.Channel) continue;
            int n;
            // Reads drain the channel until no data is ready; a failed send to the client stops
            // the draining, and the test below may then close the forward.
            while ((n = ssh_channel_read_nonblocking(f.Channel.get(), buf.data(), static_cast<uint32_t>(buf.size()),
                                                     0)) > 0)
                if (!SendAll(f.Fd.get(), buf.data(), static_cast<size_t>(n))) break;
            if (n == SSH_ERROR || ssh_channel_is_eof(f.Channel.get()) || ssh_channel_is_closed(f.Channel.get()))
                CloseForward(f);
        }
        std::erase_if(forwards, [](const TForward& f) { return !f.Fd; });
    }
    // Clearing the vector sends EOF and frees every channel before FActive is lowered.
    forwards.clear();
    FActive = false;
}
