// The logon driver: logon from an INI section and from command-line
// parameters on real DBF folders, the wording of failed logons, the SSH
// failure on the INI path, and the connection check with its reconnect.
#include "DictTestProvider.h"
#include "dal/UDBFConnection.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UDBLogon.h"
#include "db/UOracleDBLogonOption.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds a TDBLogon of the given kind around a new connection whose ProviderName is that kind. The
// logon takes ownership of the connection, the logon option and an SSH connection that keeps its
// host keys in the file hostKeys.
std::unique_ptr<TDBLogon> MakeLogon(const std::string& kind, std::unique_ptr<TDBLogonOption> option,
                                    const std::string& hostKeys) {
    auto c = std::make_unique<TUniConnection>();
    c->ProviderName = kind;
    return std::make_unique<TDBLogon>(kind, std::move(c), nullptr, std::move(option),
                                      std::make_unique<TSSHConnection>(hostKeys));
}

// Before each test, registers the DBF provider and creates the dbf subfolder of a fresh temporary
// directory, so a Database setting of Folder() names a folder that exists.
struct DBLogonFixture : ::testing::Test {
    void SetUp() override {
        RegisterDBFProvider();
        fs::create_directories(Dir.path() / "dbf");
    }
    std::string Folder() const { return (Dir.path() / "dbf").string(); }
    bmtest::TempDir Dir;
};

TEST_F(DBLogonFixture, LogonFromIniSectionAndParams) {
    const std::string ini = Dir.file("session.ini");
    // DBFFormat=dfdBaseIII here matches the dbf_format parameter used further down, so both logon
    // paths open the same folder the same way.
    bmtest::WriteFile(ini, "[SourceDB]\nDBType=DBF\nDatabase=" + Folder() + "\nDBFFormat=dfdBaseIII\n");
    auto logon = MakeLogon("DBF", std::make_unique<TDBFDBLogonOption>(), Dir.file("kh"));
    EXPECT_TRUE(logon->LogonFromIniFile(ini, "SourceDB"));
    EXPECT_TRUE(logon->IsConnected());
    // For DBF the connection name is the Database folder itself.
    EXPECT_EQ(logon->GetConnectionName(), Folder());
    // The opened connection carries the Direct option as the text True.
    EXPECT_EQ(logon->GetConnection()->SpecificOption("Direct"), "True");
    EXPECT_TRUE(logon->CheckConnection());
    logon->Logoff();
    EXPECT_FALSE(logon->IsConnected());
    EXPECT_TRUE(logon->CheckConnection());  // no probe for DBF: reopens
    logon->Logoff();

    // Command-line parameters use dbf_-prefixed keys and fill the same TDBFDBLogonOption, whose
    // Database is read back through a cast.
    EXPECT_TRUE(logon->LogonFromParams({"dbf_database=" + Folder(), "dbf_format=dfdBaseIII"}));
    EXPECT_EQ(static_cast<TDBFDBLogonOption*>(logon->GetLogonOption())->Database, Folder());
}

TEST_F(DBLogonFixture, FailedLogonsNameThePathAndTheDatabase) {
    auto logon = MakeLogon("DBF", std::make_unique<TDBFDBLogonOption>(), Dir.file("kh"));
    const std::string missing = Dir.file("missing");
    try {
        // The folder does not exist, so the logon throws; a password parameter is passed so the
        // test can check that it never shows up in the message.
        logon->LogonFromParams({"dbf_database=" + missing, "dbf_password=hunter2"});
        FAIL();
    } catch (const std::exception& e) {
        const std::string m = e.what();
        // rfind at position 0 tests for a prefix: the text must start with the cmd wording, the
        // path, a full stop and a space, and the cause follows after that.
        EXPECT_EQ(m.rfind("Can not via cmd login database " + missing + ". ", 0), 0u) << m;
        EXPECT_EQ(m.find("hunter2"), std::string::npos);
    }
    const std::string ini = Dir.file("s.ini");
    // The INI path fails the same way, but its message says ini instead of cmd.
    bmtest::WriteFile(ini, "[SourceDB]\nDatabase=" + missing + "\n");
    try {
        logon->LogonFromIniFile(ini, "SourceDB");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Can not via ini login database " + missing + ". ", 0), 0u);
    }
}

TEST_F(DBLogonFixture, TunnelFailureOnTheIniPath) {
    // port is the number written into the INI below; the socket BindFreeLocalPort returns is
    // closed at once, so nothing listens there and the SSH connect fails.
    int port = 47950;
    ::close(TSSHConnection::BindFreeLocalPort(port));
    const std::string ini = Dir.file("s.ini");
    bmtest::WriteFile(ini, "[SourceDB]\nDatabase=" + Folder() +
                               "\nUseSSH=1\nSSHHost=127.0.0.1\nSSHPort=" + std::to_string(port) + "\nSSHUserName=u\n");
    auto logon = MakeLogon("DBF", std::make_unique<TDBFDBLogonOption>(), Dir.file("kh"));
    try {
        logon->LogonFromIniFile(ini, "SourceDB");
        FAIL();
    } catch (const std::exception& e) {
        // The message nests the causes: first the ini logon wording with the folder, then At SSH
        // connect:, then the SSH error naming host and port.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Can not via ini login database " + Folder() + ". At SSH connect: SSH connect to 127.0.0.1:", 0),
                  0u)
            << e.what();
    }
    // A failed tunnel leaves the logon disconnected.
    EXPECT_FALSE(logon->IsConnected());
}

TEST(DBLogon, CheckConnectionProbesAndShowsAFailedReconnect) {
    RegisterDictTestProvider();
    bmtest::TempDir dir;
    auto logon = MakeLogon("DictTest", std::make_unique<TOracleDBLogonOption>(), dir.file("kh"));
    // Setup runs when the connection opens and creates a dual table with one row, so the probe
    // fails on sysdate and not on a missing table.
    logon->GetConnection()->SpecificOptions["Setup"] = "create table dual(DUMMY text); insert into dual values('X');";
    logon->GetConnection()->Open();
    // The log is cleared after Open, so the first logged statement is the probe that
    // CheckConnection sends.
    DictTestLog().Clear();
    // The probe fails on this engine (no sysdate): the connection is reopened.
    EXPECT_TRUE(logon->CheckConnection());
    EXPECT_EQ(DictTestLog().Statements.at(0), "select sysdate from dual");
    std::vector<std::string> shown;
    logon->OnShowError = [&](const std::string& m) { shown.push_back(m); };
    // FailOpen makes the next open fail with this text; CheckConnection then returns false and
    // hands the text to OnShowError exactly once.
    logon->GetConnection()->SpecificOptions["FailOpen"] = "server went away";
    EXPECT_FALSE(logon->CheckConnection());
    EXPECT_EQ(shown, std::vector<std::string>{"server went away"});
}

}  // namespace

// An Oracle server text through the tunnel, from an INI section.
#include "SSHTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

TEST(DBLogonTunnel, OracleServerTextIsRewrittenToTheLocalEnd) {
    RegisterDictTestProvider();
    struct Case {
        const char* Text;
        const char* DestHost;
        int DestPort;
        const char* Rest;
    } cases[] = {{"dbhost:1521:XE", "dbhost", 1521, ":XE"},
                 {"db2.local:1600/svc.example", "db2.local", 1600, "/svc.example"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        bmtest::TempDir dir;
        TSSHTestServer server("tunnel", "sshpw");
        auto logon = MakeLogon("DictTest", std::make_unique<TOracleDBLogonOption>(), dir.file("kh"));
        logon->GetSSHConnection()->HostKeys().Add("127.0.0.1", server.Port(), server.HostKey());
        // Sets the local end of the forward; the expected Server text below is built from
        // t.LocalPort as read after the logon.
        logon->GetSSHConnection()->LocalPort = 48300;
        TOracleDBLogonOption saved;
        saved.Username = "scott";
        saved.Password = "tiger";
        // ParseServer splits the text into host, port and rest. SaveToIniFile writes the whole
        // option, SSH settings included, into the TargetDB section that the logon then reads back.
        saved.ParseServer(k.Text);
        saved.UseSSH = true;
        saved.SSHOption.SSHHost = "127.0.0.1";
        saved.SSHOption.SSHPort = server.Port();
        saved.SSHOption.SSHUserName = "tunnel";
        saved.SSHOption.SSHPassword = "sshpw";
        saved.SaveToIniFile(dir.file("s.ini"), "TargetDB");
        ASSERT_TRUE(logon->LogonFromIniFile(dir.file("s.ini"), "TargetDB"));
        TSSHConnection& t = *logon->GetSSHConnection();
        EXPECT_TRUE(t.IsActive());
        EXPECT_EQ(logon->GetConnection()->Server, "127.0.0.1:" + std::to_string(t.LocalPort) + k.Rest);
        EXPECT_EQ(t.DestHost, k.DestHost);
        EXPECT_EQ(t.DestPort, k.DestPort);
        // Something reaching the local end arrives at the database host behind the SSH server.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(t.LocalPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::send(fd, "x", 1, 0);
        char c = 0;
        // The byte sent into the local end is answered with X, so data crosses the tunnel in both
        // directions.
        EXPECT_EQ(::recv(fd, &c, 1, 0), 1);
        EXPECT_EQ(c, 'X');
        ::close(fd);
        // The test server records, as host:port, the destination that the forward asked for.
        EXPECT_EQ(server.Destination(), std::string(k.DestHost) + ":" + std::to_string(k.DestPort));
        logon->Logoff();
        // Logoff closes the tunnel as well as the connection.
        EXPECT_FALSE(t.IsActive());
    }
}

}  // namespace
