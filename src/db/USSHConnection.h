// A live SSH tunnel: an SSH client session, a listening socket on the local
// loopback address and a forwarding thread that carries every connection
// accepted there through the session to DestHost:DestPort as seen from the
// SSH server. Invariants: after Connect only the forwarding thread touches
// the session; Disconnect stops the thread before the session is freed; an
// unknown host key is accepted only when OnConfirmHostKey says yes, and a
// changed one never. LocalPort is kept and increased across connects.
#pragma once

#include "db/USSHHostKeyStore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class TSSHConnection {
public:
    // The store file is "known_hosts" in the product's application-data
    // folder; raises "Cannot create \"folder\"" when that cannot be made.
    TSSHConnection();
    explicit TSSHConnection(std::string hostKeyFile);
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    std::string Host;
    int Port = 22;
    std::string User;
    std::string Password;
    // "Password", or anything else for public-key authentication: the key in
    // PrivateKeyFile (Password unlocks it) or else the user's agent and keys.
    std::string AuthenticationKind = "Password";
    std::string PrivateKeyFile;
    int LocalPort = 4217;
    int DestPort = 0;
    // Where the database listens as seen from the SSH server; Host when empty.
    std::string DestHost;
    int TimeoutSeconds = 15;
    // Asked with the question text when the host key is not in the store;
    // without it (the command line) unknown keys are refused.
    std::function<bool(const std::string& question)> OnConfirmHostKey;

    TSSHHostKeyStore& HostKeys() { return FHostKeys; }

    void Connect();
    void Disconnect();
    bool IsActive() const { return FActive; }

    // Binds a listening socket on 127.0.0.1 at the first free port of
    // start .. start + tries - 1; returns the socket, port set to the one
    // bound. Raises "Can not use SSH tunneling: bing listen port error.".
    static int BindFreeLocalPort(int& port, int tries = 20);
    // The host-key decision: known keys pass, changed keys and refused
    // unknown keys raise, accepted unknown keys are added to the store.
    static void VerifyHostKey(TSSHHostKeyStore& store, const std::string& host, int port, ssh_key key,
                              const std::function<bool(const std::string&)>& confirm);
    // Loads a private key file; raises naming the file when that fails.
    static ssh_key LoadPrivateKey(const std::string& fileName, const std::string& passPhrase);

private:
    void Authenticate();
    void Pump();

    TSSHHostKeyStore FHostKeys;
    ssh_session FSession = nullptr;
    TFd FListenFd;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FActive{false};
};
