// A one-connection SSH server for the tunnel tests, run on a thread of the
// test program with libssh's server side: it accepts password or public-key
// logons of one user, accepts forwarding channels and answers every byte
// sent through them upper-cased, recording the destination asked for.
#pragma once

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <atomic>
#include <string>
#include <thread>

class TSSHTestServer {
public:
    TSSHTestServer(std::string user, std::string password, ssh_key authorizedKey = nullptr);
    ~TSSHTestServer();
    int Port() const { return FPort; }
    ssh_key HostKey() const { return FHostKey; }
    // What the last forwarding channel asked for.
    std::string Destination() const;
    bool Authenticated() const { return FAuthenticated; }

private:
    void Run();
    bool Authenticate(ssh_session session);
    std::string FUser, FPassword;
    ssh_key FAuthorizedKey;
    ssh_key FHostKey = nullptr;
    ssh_bind FBind = nullptr;
    int FPort = 0;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FAuthenticated{false};
    std::string FDestination;
    mutable std::atomic<bool> FDestinationSet{false};
};
