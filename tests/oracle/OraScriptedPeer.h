// Small misbehaving peers for client tests, on loopback only: a listener
// that runs a script on each accepted socket in a thread, and helpers that
// read and write TNS packets with 2-byte lengths (the handshake form).
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace oratest {

class TScriptedPeer {
public:
    // connections: how many connections the script serves, one after another.
    explicit TScriptedPeer(std::function<void(int fd, int index)> script, int connections = 1)
        : FScript(std::move(script)) {
        FListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(FListen, 4);
        socklen_t len = sizeof a;
        getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this, connections] {
            for (int i = 0; i < connections; ++i) {
                const int fd = accept(FListen, nullptr, nullptr);
                if (fd < 0) return;
                FScript(fd, i);
                close(fd);
            }
        });
    }
    ~TScriptedPeer() {
        Done = true;
        shutdown(FListen, SHUT_RDWR);
        close(FListen);
        FThread.join();
    }
    int Port() const { return FPort; }
    std::atomic<bool> Done{false};

private:
    std::function<void(int, int)> FScript;
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

// One packet with a 2-byte length: header and body; "" when the peer closed.
inline std::string ReadPacket2(int fd) {
    unsigned char h[8];
    if (recv(fd, h, 8, MSG_WAITALL) != 8) return {};
    const size_t len = static_cast<size_t>(h[0] << 8 | h[1]);
    std::string body(len > 8 ? len - 8 : 0, '\0');
    if (!body.empty() && recv(fd, body.data(), body.size(), MSG_WAITALL) != static_cast<ssize_t>(body.size()))
        return {};
    return std::string(reinterpret_cast<char*>(h), 8) + body;
}

inline std::string Packet2(uint8_t type, const std::string& body, uint8_t flags = 0) {
    const size_t len = body.size() + 8;
    std::string p;
    p += static_cast<char>(len >> 8);
    p += static_cast<char>(len);
    p += std::string(2, '\0');
    p += static_cast<char>(type);
    p += static_cast<char>(flags);
    p += std::string(2, '\0');
    return p + body;
}

inline void SendAll(int fd, const std::string& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// A body with a u16 length before the text (REFUSE/REDIRECT style).
inline std::string WithLength(const std::string& text) {
    std::string b;
    b += static_cast<char>(text.size() >> 8);
    b += static_cast<char>(text.size());
    return b + text;
}

}  // namespace oratest
