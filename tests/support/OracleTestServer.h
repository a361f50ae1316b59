// Starts the Oracle test server (tools/oracle-test-server/oraserver.py) as a
// child process for one test: a free loopback port, a fresh temporary data
// folder (or a given one, which is kept), the given users. The server is
// stopped, and a temporary folder removed, when the object goes out of
// scope. Invariant: once constructed, port() is a port the server listens
// on; construction throws when the server cannot start.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bmtest {

class OracleTestServer {
public:
    struct Options {
        std::vector<std::string> users{"scott/tiger"};  // NAME/PASSWORD
        std::string service = "ORCLPDB1";
        std::string sid = "ORCL";
        // further command-line switches, e.g. "--compress-rows",
        // "--extra-messages", "--split-packets", "--split-all", "--trace", "FILE"
        std::vector<std::string> extraArgs;
        // an existing data folder to serve (kept at stop, e.g. for restarts);
        // empty: a fresh temporary folder, removed at stop
        std::filesystem::path dataDir;
    };

    OracleTestServer();
    explicit OracleTestServer(const Options& options);
    ~OracleTestServer();
    OracleTestServer(const OracleTestServer&) = delete;
    OracleTestServer& operator=(const OracleTestServer&) = delete;

    const std::string& host() const { return FHost; }
    int port() const { return FPort; }
    const std::string& service() const { return FService; }
    const std::string& sid() const { return FSid; }
    // "host:port/service", the easy-connect form of the server
    std::string connectString() const;
    const std::filesystem::path& dataDir() const { return FDataDir; }
    pid_t pid() const { return FPid; }

    // Stops the server now (the destructor does nothing more afterwards).
    void stop();

    // True when /usr/bin/python3 with the cryptography module and the
    // server script are present, so a server can be started.
    static bool Available();
    static std::string ScriptPath();

private:
    std::string FHost;
    int FPort = 0;
    std::string FService;
    std::string FSid;
    std::filesystem::path FDataDir;
    pid_t FPid = -1;
    bool FOwnsDataDir = true;
};

}  // namespace bmtest

// Skips the current test, saying why, when the Oracle test server cannot run.
#define BM_REQUIRE_ORACLE_TEST_SERVER()                                                            \
    do {                                                                                           \
        if (!bmtest::OracleTestServer::Available())                                                \
            GTEST_SKIP() << "Oracle test server needs /usr/bin/python3 with python3-cryptography"; \
    } while (0)
