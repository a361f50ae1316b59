// The SSH tunnel's local parts: finding a free local port by binding it,
// loading private keys, the host-key store and the decision on unknown and
// changed keys (the command line refuses unknown keys), and a failed connect.
#include "db/USSHConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Owns one generated key and frees it on scope exit. Key stays null if generation fails, which the
// tests check with ASSERT_NE.
struct TKey {
    ssh_key Key = nullptr;
    explicit TKey(ssh_keytypes_e type, int bits = 0) { ssh_pki_generate(type, bits, &Key); }
    ~TKey() { ssh_key_free(Key); }
};

// Holds a loopback port by binding and listening on it with a backlog of one. On any failure the
// socket is closed and -1 returned, so a caller keeps a port only while it keeps the returned
// descriptor.
int Listen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Twenty consecutive ports held by this process.
std::vector<int> HoldTwentyPorts(int& base) {
    // Tries blocks of twenty starting at 47000, 47020, and so on below 60000. A block counts only
    // if all twenty ports bind. A partial block is released before the next one is tried. If none
    // works, the result is empty and base is left at 60000 or more.
    for (base = 47000; base < 60000; base += 20) {
        std::vector<int> fds;
        for (int p = base; p < base + 20; ++p) {
            const int fd = Listen(p);
            if (fd < 0) break;
            fds.push_back(fd);
        }
        if (fds.size() == 20) return fds;
        for (int fd : fds) ::close(fd);
    }
    return {};
}

// With the whole block held, the search from base must throw the quoted message. Freeing one port
// in the middle shows that the search walks upward to it, and freeing the first shows that a free
// starting port is kept as is.
TEST(SSHTunnel, FreeLocalPortIsFoundByBinding) {
    int base = 0;
    std::vector<int> held = HoldTwentyPorts(base);
    ASSERT_EQ(held.size(), 20u);
    int port = base;
    try {
        TSSHConnection::BindFreeLocalPort(port);
        FAIL() << "all twenty ports are in use";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can not use SSH tunneling: bing listen port error.");
    }
    ::close(held[5]);
    port = base;
    int fd = TSSHConnection::BindFreeLocalPort(port);
    // The found port is written back through the reference argument, and the descriptor that holds
    // it is returned.
    EXPECT_EQ(port, base + 5);
    ::close(fd);
    ::close(held[0]);
    port = base;
    fd = TSSHConnection::BindFreeLocalPort(port);
    EXPECT_EQ(port, base);  // the first one free: kept
    ::close(fd);
    // held[0] and held[5] were already closed above, so only the remaining eighteen are released
    // here.
    for (size_t i = 1; i < held.size(); ++i)
        if (i != 5) ::close(held[i]);
}

// Exports a fresh key encrypted with a pass phrase and loads it back. The right phrase gives a
// private key with the same public half. A wrong phrase throws a message naming the file, and a
// missing file throws too.
TEST(SSHTunnel, PrivateKeysLoadWithTheirPassPhrase) {
    bmtest::TempDir dir;
    TKey key(SSH_KEYTYPE_ED25519);
    ASSERT_NE(key.Key, nullptr);
    const std::string file = dir.file("id_ed25519");
    ASSERT_EQ(ssh_pki_export_privkey_file(key.Key, "s3cret", nullptr, nullptr, file.c_str()), SSH_OK);
    ssh_key loaded = TSSHConnection::LoadPrivateKey(file, "s3cret");
    EXPECT_EQ(ssh_key_cmp(loaded, key.Key, SSH_KEY_CMP_PUBLIC), 0);
    EXPECT_TRUE(ssh_key_is_private(loaded));
    ssh_key_free(loaded);
    try {
        TSSHConnection::LoadPrivateKey(file, "wrong");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can not load the private key " + file);
    }
    EXPECT_THROW(TSSHConnection::LoadPrivateKey(dir.file("missing"), ""), std::exception);
}

// One store file is used throughout. Refusals leave the key unknown, a confirmed key is written
// and becomes known for that host and port only, and a changed key is refused without any
// question.
TEST(SSHTunnel, UnknownKeysAreAskedOrRefusedChangedKeysAlwaysRefused) {
    bmtest::TempDir dir;
    TSSHHostKeyStore store(dir.file("known_hosts"));
    TKey k1(SSH_KEYTYPE_ED25519), k2(SSH_KEYTYPE_ED25519);
    EXPECT_EQ(store.Check("db.example", 22, k1.Key), TSSHHostKeyState::hkUnknown);

    // Command line: no question can be asked.
    try {
        // A null question callback stands for the command line, where nobody can answer.
        TSSHConnection::VerifyHostKey(store, "db.example", 22, k1.Key, nullptr);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("is not known; the connection is refused"), std::string::npos);
    }
    // A refused key is not recorded.
    EXPECT_EQ(store.Check("db.example", 22, k1.Key), TSSHHostKeyState::hkUnknown);

    std::string asked;
    auto no = [&](const std::string& q) {
        asked = q;
        return false;
    };
    EXPECT_THROW(TSSHConnection::VerifyHostKey(store, "db.example", 22, k1.Key, no), std::exception);
    // rfind with position 0 matches only at the very start, so this checks that the question
    // begins with this text.
    EXPECT_EQ(asked.rfind("The authenticity of server can not be verified.\r\n"
                          "Fingerprint for the key received from server: SHA256:",
                          0),
              0u);
    // An Ed25519 key reports 256 bits in the question.
    EXPECT_NE(asked.find(".\r\nKey length: 256 bits.\r\nAre you sure you want to continue connecting?"),
              std::string::npos);
    EXPECT_EQ(store.Check("db.example", 22, k1.Key), TSSHHostKeyState::hkUnknown);

    int questions = 0;
    auto yes = [&](const std::string&) { return ++questions, true; };
    TSSHConnection::VerifyHostKey(store, "db.example", 22, k1.Key, yes);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(store.Check("db.example", 22, k1.Key), TSSHHostKeyState::hkKnown);
    TSSHConnection::VerifyHostKey(store, "db.example", 22, k1.Key, nullptr);  // known: no question
    // Keys are stored per host and port, so the same host on 2222 is still unknown.
    EXPECT_EQ(store.Check("db.example", 2222, k1.Key), TSSHHostKeyState::hkUnknown);

    EXPECT_EQ(store.Check("db.example", 22, k2.Key), TSSHHostKeyState::hkChanged);
    // The yes callback would accept, but questions stays at 1, which shows a changed key is
    // refused before any question is asked.
    EXPECT_THROW(TSSHConnection::VerifyHostKey(store, "db.example", 22, k2.Key, yes), std::exception);
    EXPECT_EQ(questions, 1);

    // On port 2222 the second key is merely unknown, so it is asked about and stored.
    TSSHConnection::VerifyHostKey(store, "db.example", 2222, k2.Key, yes);
    const std::string text = bmtest::ReadFile(store.FileName());
    // The port-22 entry is written as the bare host name, and other ports as [host]:port.
    EXPECT_EQ(text.rfind("db.example ssh-ed25519 ", 0), 0u);
    EXPECT_NE(text.find("\n[db.example]:2222 ssh-ed25519 "), std::string::npos);
}

TEST(SSHTunnel, KeyBitsAndFingerprints) {
    TKey rsa(SSH_KEYTYPE_RSA, 2048), ecdsa(SSH_KEYTYPE_ECDSA_P384);
    EXPECT_EQ(SSHKeyBits(rsa.Key), 2048);
    EXPECT_EQ(SSHKeyBits(ecdsa.Key), 384);
    EXPECT_EQ(SSHKeyFingerprint(rsa.Key).rfind("SHA256:", 0), 0u);
    EXPECT_NE(SSHKeyFingerprint(rsa.Key), SSHKeyFingerprint(ecdsa.Key));
}

// A port is bound and then released, so the connect finds no listener. The error must name host
// and port and must not reveal the password, and the tunnel must stay inactive.
TEST(SSHTunnel, FailedConnectLeavesTheTunnelInactive) {
    bmtest::TempDir dir;
    int port = 47999;
    const int fd = TSSHConnection::BindFreeLocalPort(port);
    ::close(fd);  // nobody listens there now
    TSSHConnection t(dir.file("known_hosts"));
    t.Host = "127.0.0.1";
    t.Port = port;
    t.User = "u";
    t.Password = "never-logged";
    t.TimeoutSeconds = 5;
    try {
        t.Connect();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("SSH connect to 127.0.0.1:" + std::to_string(port) + " failed"),
                  std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("never-logged"), std::string::npos);
    }
    EXPECT_FALSE(t.IsActive());
    // LocalPort is never assigned here, and it reads 4217 after the failed Connect.
    EXPECT_EQ(t.LocalPort, 4217);
}

}  // namespace

// End to end through an in-process SSH server.
#include "SSHTestServer.h"

namespace {

// Connects to a loopback port, sends the text once, and reads until as many bytes as were sent
// have arrived, recv returns 0 or an error, or the 5-second receive timeout expires. A failed
// connect returns "<no connect>" so that the comparison fails with a readable value.
std::string RoundTrip(int port, const std::string& text) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "<no connect>";
    }
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, text.data(), text.size(), 0);
    std::string got;
    char buf[256];
    // The server echoes one byte for each byte, so the reply is complete at text.size() bytes.
    while (got.size() < text.size()) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
}

TEST(SSHTunnelEndToEnd, PasswordLogonForwardsToTheDatabasePort) {
    bmtest::TempDir dir;
    TSSHTestServer server("tunnel", "pw");
    TSSHConnection t(dir.file("known_hosts"));
    t.Host = "127.0.0.1";
    t.Port = server.Port();
    t.User = "tunnel";
    t.Password = "pw";
    t.DestPort = 1521;
    int asked = 0;
    t.OnConfirmHostKey = [&](const std::string&) { return ++asked, true; };
    // RoundTrip reads t.LocalPort after Connect, so it goes to whatever port the tunnel holds
    // then.
    t.LocalPort = 48100;
    t.Connect();
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(t.HostKeys().Check("127.0.0.1", server.Port(), server.HostKey()), TSSHHostKeyState::hkKnown);
    EXPECT_EQ(RoundTrip(t.LocalPort, "select 1 from dual"), "SELECT 1 FROM DUAL");
    EXPECT_EQ(server.Destination(), "127.0.0.1:1521");
    t.Disconnect();
    EXPECT_FALSE(t.IsActive());
}

TEST(SSHTunnelEndToEnd, PublicKeyLogonWithAKeyFile) {
    bmtest::TempDir dir;
    ssh_key user = nullptr;
    ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &user), SSH_OK);
    const std::string keyFile = dir.file("id_ed25519");
    ASSERT_EQ(ssh_pki_export_privkey_file(user, "unlock", nullptr, nullptr, keyFile.c_str()), SSH_OK);
    // The server's password is one the client never sends, so only the key logon can succeed.
    TSSHTestServer server("tunnel", "not-this", user);
    TSSHConnection t(dir.file("known_hosts"));
    t.HostKeys().Add("127.0.0.1", server.Port(), server.HostKey());  // known beforehand: no question needed
    t.Host = "127.0.0.1";
    t.Port = server.Port();
    t.User = "tunnel";
    t.AuthenticationKind = "PublicKey";
    t.PrivateKeyFile = keyFile;
    // With public-key logon, Password is the pass phrase of the key file.
    t.Password = "unlock";
    t.DestHost = "dbhost";
    t.DestPort = 1600;
    t.Connect();
    EXPECT_EQ(RoundTrip(t.LocalPort, "ping"), "PING");
    EXPECT_EQ(server.Destination(), "dbhost:1600");
    t.Disconnect();
    ssh_key_free(user);
}

// Each block uses its own server. The first is refused over the unknown host key before any logon,
// so the server never authenticates. The second has the key added but sends a wrong password, and
// the error names user@host without the password.
TEST(SSHTunnelEndToEnd, CommandLineRefusesAnUnknownHostAndAWrongPassword) {
    bmtest::TempDir dir;
    {
        TSSHTestServer server("tunnel", "pw");
        TSSHConnection t(dir.file("known_hosts"));
        t.Host = "127.0.0.1";
        t.Port = server.Port();
        t.User = "tunnel";
        t.Password = "pw";
        try {
            t.Connect();
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("is not known; the connection is refused"), std::string::npos);
        }
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(server.Authenticated());
    }
    {
        TSSHTestServer server("tunnel", "pw");
        TSSHConnection t(dir.file("known_hosts"));
        t.HostKeys().Add("127.0.0.1", server.Port(), server.HostKey());
        t.Host = "127.0.0.1";
        t.Port = server.Port();
        t.User = "tunnel";
        t.Password = "wrong-secret";
        try {
            t.Connect();
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("SSH authentication of tunnel@127.0.0.1 failed"), std::string::npos);
            EXPECT_EQ(std::string(e.what()).find("wrong-secret"), std::string::npos);
        }
        EXPECT_FALSE(t.IsActive());
    }
}

}  // namespace
