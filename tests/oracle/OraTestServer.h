// Starts the repository's Oracle-protocol test server (tools/oracle-test-server,
// Python over SQLite) on a free port for one test and stops it afterwards.
// BM_ORACLE_TEST_SERVER may name another copy of oraserver.py.
#pragma once

#include "oracle/UOraConnection.h"
#include "oracle/UOraEncoding.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace oratest {

inline std::string ServerScript() {
    if (const char* e = std::getenv("BM_ORACLE_TEST_SERVER"); e && *e) return e;
    return bmtest::SourceDir() + "/tools/oracle-test-server/oraserver.py";
}

// A child process that prints "LISTENING host:port" on its first line.
class TListeningProcess {
public:
    TListeningProcess() = default;
    ~TListeningProcess() { Stop(); }
    TListeningProcess(const TListeningProcess&) = delete;
    TListeningProcess& operator=(const TListeningProcess&) = delete;

    bool Start(std::vector<std::string> args, std::string& why) {
        int out[2];
        if (pipe(out) != 0) {
            why = "pipe failed";
            return false;
        }
        FPid = fork();
        if (FPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256] = {};
        if (!f || !fgets(line, sizeof line, f)) {
            why = args[1] + " did not start";
            if (f) fclose(f);
            return false;
        }
        fclose(f);
        std::string s = line;
        const size_t colon = s.rfind(':');
        if (s.rfind("LISTENING", 0) != 0 || colon == std::string::npos) {
            why = "unexpected output: " + s;
            return false;
        }
        FPort = std::atoi(s.c_str() + colon + 1);
        return FPort > 0;
    }

    void Stop() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            int st = 0;
            waitpid(FPid, &st, 0);
            FPid = -1;
        }
    }

    int Port() const { return FPort; }

private:
    pid_t FPid = -1;
    int FPort = 0;
};

class TTestServer {
public:
    explicit TTestServer(std::vector<std::string> extraArgs = {}) : FArgs(std::move(extraArgs)) {}

    bool Available() const { return std::filesystem::exists(ServerScript()); }

    // Starts the server; returns false with a reason when it cannot.
    bool Start(std::string& why) {
        if (!Available()) {
            why = "Oracle test server not found at " + ServerScript();
            return false;
        }
        std::vector<std::string> args = {"/usr/bin/python3", ServerScript(),       "--port", "0",
                                         "--data",           FData.path().string()};
        for (const auto& a : FArgs) args.push_back(a);
        return FProcess.Start(args, why);
    }

    void Stop() { FProcess.Stop(); }
    int Port() const { return FProcess.Port(); }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(Port()); }
    const bmtest::TempDir& Data() const { return FData; }

private:
    std::vector<std::string> FArgs;
    bmtest::TempDir FData;
    TListeningProcess FProcess;
};

// The test server behind tests/oracle/fault_proxy.py, which misbehaves on
// the statements that name its faults; a test skips when either is missing.
class TFaultRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!FServer.Start(why)) GTEST_SKIP() << why;
        if (!FProxy.Start({"/usr/bin/python3", bmtest::SourceDir() + "/tests/oracle/fault_proxy.py",
                           std::to_string(FServer.Port())},
                          why))
            GTEST_SKIP() << why;
    }
    // Options for scott/tiger through the relay.
    ora::TConnectOptions Options() const {
        ora::TConnectOptions o;
        o.ConnectString = "127.0.0.1:" + std::to_string(FProxy.Port()) + "/ORCLPDB1";
        o.User = "scott";
        o.Password = "tiger";
        o.ConnectTimeoutMs = 5000;
        return o;
    }
    TTestServer FServer;
    TListeningProcess FProxy;
};

// The lines of a committed hex capture, comments (#) and blank lines left out,
// as bytes.
inline std::vector<std::string> ReadHexLines(const std::string& relativePath) {
    std::istringstream in(bmtest::ReadFile(bmtest::SourceDir() + "/" + relativePath));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.push_back(ora::FromHex(line));
    return out;
}

}  // namespace oratest

// Starts `server` or skips the test with the reason.
#define ORA_START_SERVER(server)                         \
    do {                                                 \
        std::string why_;                                \
        if (!(server).Start(why_)) GTEST_SKIP() << why_; \
    } while (0)
