// Logon options of both kinds: registry and INI round trips with their key
// names and defaults, command-line parameters, connection settings in both
// directions, connection names, validation, and that no password is ever
// stored in clear.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UOracleDBLogonOption.h"
#include "db/USSHConnection.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks the Oracle and DBF logon options against each store they travel through: registry
// entries, INI sections, name=value parameter lists and TUniConnection objects. Raw stored values
// are read back to pin key names, defaults and password handling. Before each registry test the
// fixture points BRINDLEMOOR_REGISTRY at an INI file in a fresh temporary directory, and unsets it
// afterward, so the test can scan the stored text for clear passwords. Most tests save through one
// path, load into a fresh object and compare fields.
struct LogonOptionFixture : ::testing::Test {
    void SetUp() override { setenv("BRINDLEMOOR_REGISTRY", Dir.file("registry.ini").c_str(), 1); }
    void TearDown() override { unsetenv("BRINDLEMOOR_REGISTRY"); }
    bmtest::TempDir Dir;
};

// Both passwords are set with their save flags on, so the round trips can show that they come back
// in memory but never reach the store in clear.
TOracleDBLogonOption MakeOracle() {
    TOracleDBLogonOption o;
    o.Username = "scott";
    o.Password = "tiger";
    o.SavePassword = true;
    o.ParseServer("dbhost:1521:ORCL");
    o.Mode = "SYSDBA";
    o.UseUnicode = "True";
    o.UseSSH = true;
    o.SSHOption.SSHHost = "gate";
    o.SSHOption.SSHPort = 2222;
    o.SSHOption.SSHUserName = "tunnel";
    o.SSHOption.SSHSavePassword = true;
    o.SSHOption.SSHPassword = "sshpw";
    return o;
}

// Saving then loading under the same entry name must restore every field, with the loaded password
// marked as encrypted in storage; the raw store file is then searched for both clear passwords.
TEST_F(LogonOptionFixture, OracleRegistryRoundTripWithoutClearPasswords) {
    TOracleDBLogonOption o = MakeOracle();
    EXPECT_EQ(o.GetRegistryKey(), "Software\\Harnwell\\OracleList");
    o.SaveToRegistry("scott@dbhost:1521:ORCL");
    TOracleDBLogonOption r;
    r.LoadFromRegistry("scott@dbhost:1521:ORCL");
    EXPECT_EQ(r.Username, "scott");
    EXPECT_EQ(r.Password, "tiger");
    EXPECT_TRUE(r.PasswordEncrypted);
    EXPECT_EQ(r.Protocol, "TCP/IP Connect");
    EXPECT_EQ(r.ComposeServer(), "dbhost:1521:ORCL");
    EXPECT_EQ(r.Mode, "SYSDBA");
    EXPECT_EQ(r.UseUnicode, "True");
    EXPECT_TRUE(r.UseSSH);
    EXPECT_EQ(r.SSHOption.SSHPort, 2222);
    EXPECT_EQ(r.SSHOption.SSHPassword, "sshpw");
    // An entry's key is the class's registry key with the entry name appended after a backslash;
    // flags are stored as "1" and the port as decimal text.
    const std::string key = "Software\\Harnwell\\OracleList\\scott@dbhost:1521:ORCL";
    EXPECT_EQ(ReadRegText(key, "Save Password"), "1");
    EXPECT_EQ(ReadRegText(key, "SSHPort"), "2222");
    const std::string store = bmtest::ReadFile(Dir.file("registry.ini"));
    EXPECT_EQ(store.find("tiger"), std::string::npos);
    EXPECT_EQ(store.find("sshpw"), std::string::npos);
}

TEST_F(LogonOptionFixture, RegistryPasswordRules) {
    TDBFDBLogonOption o;
    o.Database = "/data/dbf";
    o.Password = "pw";
    o.SavePassword = false;  // not kept
    // With SavePassword off, the Password value is stored empty, yet PasswordEncrypted is still
    // written as "1".
    o.SaveToRegistry("e1");
    const std::string key = o.GetEntryKey("e1");
    EXPECT_EQ(ReadRegText(key, "Password"), "");
    EXPECT_EQ(ReadRegText(key, "PasswordEncrypted"), "1");
    // A password stored without the encrypted flag is taken as it stands.
    WriteRegText(key, "PasswordEncrypted", "0");
    WriteRegText(key, "Password", "plain");
    // A fresh object reads the hand-edited values: an unflagged password is used as stored, and
    // Database, untouched by the edits, still comes back.
    TDBFDBLogonOption r;
    r.LoadFromRegistry("e1");
    EXPECT_EQ(r.Password, "plain");
    EXPECT_FALSE(r.PasswordEncrypted);
    EXPECT_EQ(r.Database, "/data/dbf");
    // No UseUnicode value: "0".
    TDBFDBLogonOption fresh;
    // Loading an entry that was never saved fills defaults; UseUnicode becomes "0" here, while a
    // bare INI section further down gives "False".
    fresh.LoadFromRegistry("never-saved");
    EXPECT_EQ(fresh.UseUnicode, "0");
}

TEST_F(LogonOptionFixture, EntryNamesAndRecentList) {
    TDBFDBLogonOption o;
    EXPECT_EQ(o.GetRegistryKey(), "Software\\Harnwell\\DBFList");
    EXPECT_EQ(TLogonOption::EncodeEntryName("C:\\data\\x"), "C://data//x");
    EXPECT_EQ(TLogonOption::DecodeEntryName("C://a_$slash$_b"), "C:\\a\\b");
    o.Database = "C:\\data\\dbf";
    o.SaveToRegistry("C:\\data\\dbf");
    o.SaveToRegistry("/srv/dbf");
    // A LastTime subkey holding a value sits beside the two entries, yet the recent list checked
    // below holds only the two saved entries.
    WriteRegText(o.GetRegistryKey() + "\\LastTime", "x", "1");
    // The kind argument is built into the value name, so "Source" writes LastSourceServer under
    // the class key; a kind never set reads back empty.
    o.SetLastServer("C:\\data\\dbf", "Source");
    EXPECT_EQ(ReadRegText(o.GetRegistryKey(), "LastSourceServer"), "C:\\data\\dbf");
    EXPECT_EQ(o.GetLastServer("Source"), "C:\\data\\dbf");
    EXPECT_EQ(o.GetLastServer("Dest"), "");
    // The list starts with a stale item to show that GetRecentDatabases replaces the contents
    // rather than appending; names come back decoded.
    std::vector<std::string> list{"stale"};
    o.GetRecentDatabases(list);
    EXPECT_EQ(list, (std::vector<std::string>{"C:\\data\\dbf", "/srv/dbf"}));
    EXPECT_TRUE(RegValueExists("Software\\Harnwell\\DBFList\\C://data//dbf", "Database"));
}

TEST_F(LogonOptionFixture, IniRoundTripAndDefaults) {
    const std::string file = Dir.file("logon.ini");
    TOracleDBLogonOption o = MakeOracle();
    o.SavePassword = false;  // the INI keeps the password anyway, scrambled
    o.SaveToIniFile(file, "TargetDB");
    TIniFile ini(file);
    // The section records the DBType name, and UseUnicode text "True" is written as "1" and read
    // back as "True".
    EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "Oracle");
    EXPECT_EQ(ini.ReadString("TargetDB", "PasswordEncrypted", ""), "1");
    EXPECT_EQ(ini.ReadString("TargetDB", "UseUnicode", ""), "1");
    EXPECT_NE(ini.ReadString("TargetDB", "Password", ""), "");
    EXPECT_EQ(bmtest::ReadFile(file).find("tiger"), std::string::npos);
    TOracleDBLogonOption r;
    // The section is asked for in lower case and still found; Database comes from the parsed
    // "dbhost:1521:ORCL".
    r.LoadFromIniFile(file, "targetdb");
    EXPECT_EQ(r.Password, "tiger");
    EXPECT_EQ(r.UseUnicode, "True");
    EXPECT_EQ(r.SSHOption.SSHPassword, "sshpw");
    EXPECT_EQ(r.Database, "ORCL");

    // A hand-written file with few keys shows the defaults: DBFFormat dfdBaseVII, UseUnicode False
    // and SSH port 22 for DBF; port 1521 and an empty password for Oracle.
    bmtest::WriteFile(Dir.file("bare.ini"), "[SourceDB]\nDatabase=/x\nUseSSH=1\n[TargetDB]\nUsername=u\n");
    TDBFDBLogonOption d;
    d.LoadFromIniFile(Dir.file("bare.ini"), "SourceDB");
    EXPECT_EQ(d.DBFFormat, "dfdBaseVII");
    EXPECT_EQ(d.UseUnicode, "False");
    EXPECT_EQ(d.SSHOption.SSHPort, 22);
    TOracleDBLogonOption t;
    t.LoadFromIniFile(Dir.file("bare.ini"), "TargetDB");
    EXPECT_EQ(t.Port, "1521");
    EXPECT_EQ(t.Password, "");
    // Empty password: written empty, flag still set.
    TDBFDBLogonOption e;
    // A default-constructed DBF option, saved with nothing set, writes an empty Password value and
    // no SSHHost key.
    e.SaveToIniFile(Dir.file("e.ini"), "SourceDB");
    EXPECT_EQ(TIniFile(Dir.file("e.ini")).ReadString("SourceDB", "Password", "?"), "");
    EXPECT_EQ(TIniFile(Dir.file("e.ini")).ReadString("SourceDB", "PasswordEncrypted", ""), "1");
    EXPECT_FALSE(TIniFile(Dir.file("e.ini")).ValueExists("SourceDB", "SSHHost"));
}

// Text without a colon is an OCI alias held whole in Database, and host:port or host:port:database
// selects TCP/IP. A field after the third is dropped, so "a:1:b:c" gives database "b". A /service
// part after the port stays in Database with its slash.
TEST(OracleLogonOption, ParseAndComposeServer) {
    struct Case {
        const char* Text;
        const char* Protocol;
        const char* Server;
        const char* Port;
        const char* Database;
    } cases[] = {
        {"ORCL", "OCI Connect", "", "", "ORCL"},
        {"db.example:1521:XE", "TCP/IP Connect", "db.example", "1521", "XE"},
        {"host:1600", "TCP/IP Connect", "host", "1600", ""},
        {"a:1:b:c", "TCP/IP Connect", "a", "1", "b"},
        {"db.example:1521/orclpdb.example", "TCP/IP Connect", "db.example", "1521", "/orclpdb.example"},
    };
    for (const Case& c : cases) {
        TOracleDBLogonOption o;
        o.ParseServer(c.Text);
        EXPECT_EQ(o.Protocol, c.Protocol) << c.Text;
        EXPECT_EQ(o.Server, c.Server) << c.Text;
        EXPECT_EQ(o.Port, c.Port) << c.Text;
        EXPECT_EQ(o.Database, c.Database) << c.Text;
    }
    // ComposeServer rebuilds each form from the parsed fields; with Database "/svc", no colon is
    // put before it.
    TOracleDBLogonOption o;
    o.ParseServer("ORCL");
    EXPECT_EQ(o.ComposeServer(), "ORCL");
    o.ParseServer("h:1521:XE");
    EXPECT_EQ(o.ComposeServer(), "h:1521:XE");
    o.ParseServer("h:1521/svc");
    EXPECT_EQ(o.ComposeServer(), "h:1521/svc");
    // Writing a TCP/IP option sets Direct to True and the server to the composed text; the
    // connection name is username@server.
    TUniConnection c;
    o.Username = "u";
    o.WriteConnection(c);
    EXPECT_EQ(c.Server, "h:1521/svc");
    EXPECT_EQ(c.SpecificOption("Direct"), "True");
    EXPECT_EQ(o.GetConnectionName(c), "u@h:1521/svc");
}

TEST(OracleLogonOption, ParamsConnectionAndName) {
    TOracleDBLogonOption o;
    // Values are trimmed, and the bare password name is accepted. The mode given under oracle_mode
    // is lower-cased, and UseUnicode defaults to "False".
    o.LoadFromParams({"oracle_username= scott ", "password=tiger", "oracle_database=h:1521:XE", "oracle_mode=SYSDBA",
                      "logfile=x.log"});
    EXPECT_EQ(o.Username, "scott");
    EXPECT_EQ(o.Password, "tiger");
    EXPECT_EQ(o.Mode, "sysdba");
    EXPECT_EQ(o.UseUnicode, "False");
    // Each setting is listed with a leading space and its value in double quotes, under the
    // oracle_ names even for the password read by its bare name.
    EXPECT_EQ(o.GetParamsText(), " oracle_username=\"scott\" oracle_password=\"tiger\" oracle_database=\"h:1521:XE\" "
                                 "oracle_mode=\"sysdba\" oracle_unicode=\"False\"");
    TUniConnection c;
    o.WriteConnection(c);
    EXPECT_EQ(c.Server, "h:1521:XE");
    EXPECT_EQ(c.SpecificOption("Direct"), "True");
    // Mode sysdba maps to ConnectMode cmSysDBA, and UseUnicode False to CharLength "0"; TRUE
    // further down gives "1".
    EXPECT_EQ(c.SpecificOption("ConnectMode"), "cmSysDBA");
    EXPECT_EQ(c.SpecificOption("CharLength"), "0");
    EXPECT_EQ(o.GetConnectionName(c), "scott@h:1521:XE");

    TOracleDBLogonOption alias;
    // The bare names database and mode are read as well; SALES has no colon, so Protocol is OCI
    // Connect.
    alias.LoadFromParams({"database=SALES", "oracle_unicode=TRUE", "mode=SysOper"});
    EXPECT_EQ(alias.Protocol, "OCI Connect");
    EXPECT_EQ(alias.Mode, "SysOper");  // the fallback keeps its case
    TUniConnection c2;
    alias.WriteConnection(c2);
    EXPECT_EQ(c2.Server, "SALES");
    // The OCI connection gets no Direct option at all, so the lookup returns the supplied default.
    EXPECT_EQ(c2.SpecificOption("Direct", "unset"), "unset");
    EXPECT_EQ(c2.SpecificOption("CharLength"), "1");
    EXPECT_EQ(c2.SpecificOption("ConnectMode"), "cmSysOper");
    // With no username set, the connection name is the server text alone.
    EXPECT_EQ(alias.GetConnectionName(c2), "SALES");

    TOracleDBLogonOption back;
    // Reading the first connection back restores the server fields, the password, and the mode as
    // "sysdba" from cmSysDBA.
    back.ReadConnection(c);
    EXPECT_EQ(back.ComposeServer(), "h:1521:XE");
    EXPECT_EQ(back.Mode, "sysdba");
    EXPECT_EQ(back.Password, "tiger");
}

TEST(OracleLogonOption, Validation) {
    // Validate stops at the first gap and reports it in ErrorText, in this order: Username, then
    // Password, then Database. Only the missing-database text is left unpinned.
    TOracleDBLogonOption o;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter Username.");
    o.Username = "u";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter Password.");
    o.Password = "p";
    o.Database = "";
    EXPECT_FALSE(o.Validate());
    EXPECT_FALSE(o.ErrorText.empty());
    o.Database = "XE";
    EXPECT_TRUE(o.Validate());
    EXPECT_EQ(o.GetDescription(), "DBType: Oracle, UseSSH: 0, UseUnicode: False");
}

TEST(DBFLogonOption, ParamsConnectionValidationDescription) {
    bmtest::TempDir dir;
    TDBFDBLogonOption o;
    // A DBF option first needs a path, then one that exists on disk; the error names the path as
    // given.
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please choose DBF path.");
    o.LoadFromParams(
        {"dbf_database=" + dir.path().string() + "/none", "dbf_format=dfVisualFoxPro", "dbf_unicode=True"});
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Path " + dir.path().string() + "/none not exists.");
    o.Database = dir.path().string();
    EXPECT_TRUE(o.Validate());
    EXPECT_EQ(o.UseUnicode, "true");
    EXPECT_EQ(o.GetParamsText(), " dbf_username=\"\" dbf_password=\"\" dbf_database=\"" + dir.path().string() +
                                     "\" dbf_format=\"dfVisualFoxPro\" dbf_unicode=\"true\"");
    o.UseSSH = true;
    EXPECT_EQ(o.GetDescription(), "DBType: DBF, UseSSH: -1, UseUnicode: true, DBFFormat: dfVisualFoxPro");
    TUniConnection c;
    o.WriteConnection(c);
    // The connection gets the path as Database, the format as a specific option and Direct set to
    // True; its name is the path alone.
    EXPECT_EQ(c.Database, dir.path().string());
    EXPECT_EQ(c.SpecificOption("DBFFormat"), "dfVisualFoxPro");
    EXPECT_EQ(c.SpecificOption("Direct"), "True");
    EXPECT_EQ(o.GetConnectionName(c), dir.path().string());
    // A username set on the connection is read back; CodePage stays empty since none was written.
    c.Username = "bob";
    TDBFDBLogonOption back;
    back.ReadConnection(c);
    EXPECT_EQ(back.Username, "bob");
    EXPECT_EQ(back.DBFFormat, "dfVisualFoxPro");
    EXPECT_EQ(back.UseUnicode, "true");
    EXPECT_EQ(back.CodePage, "");
}

TEST(DBFLogonOption, CodePageFromParamsSectionAndConnection) {
    bmtest::TempDir dir;
    TDBFDBLogonOption o;
    // The code page travels as text through the parameters, validation, description and the
    // connection's CodePage option.
    o.LoadFromParams({"dbf_database=" + dir.path().string(), "dbf_codepage=1251"});
    EXPECT_EQ(o.CodePage, "1251");
    EXPECT_TRUE(o.Validate()) << o.ErrorText;
    EXPECT_NE(o.GetParamsText().find(" dbf_codepage=\"1251\""), std::string::npos);
    EXPECT_NE(o.GetDescription().find(", CodePage: 1251"), std::string::npos);
    TUniConnection c;
    o.WriteConnection(c);
    EXPECT_EQ(c.SpecificOption("CodePage"), "1251");
    EXPECT_EQ(ParseDBFCodePageOption("1251"), dpCyrillicANSI);
    EXPECT_EQ(ParseDBFCodePageOption("866"), dpCyrillicDOS);
    EXPECT_EQ(ParseDBFCodePageOption("dpGreekANSI"), dpGreekANSI);
    const std::string ini = dir.file("s.uld");
    bmtest::WriteFile(ini, "[SourceDB]\r\nDatabase=" + dir.path().string() + "\r\nCodePage=866\r\n");
    TDBFDBLogonOption fromIni;
    fromIni.LoadFromIniFile(ini, "SourceDB");
    EXPECT_EQ(fromIni.CodePage, "866");
    // A number that is no DBF code page is refused at logon.
    o.CodePage = "12345";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Code page 12345 is not one of the code pages of DBF tables");
}

// The NDX and NTX files to read tables with travel from the parameters,
// the session file and the connection to the DBF connection's option.
TEST(DBFLogonOption, IndexFilesFromParamsSectionAndConnection) {
    bmtest::TempDir dir;
    TDBFDBLogonOption o;
    // The index file list is kept as one semicolon-separated string everywhere it travels.
    o.LoadFromParams({"dbf_database=" + dir.path().string(), "dbf_indexfiles=custno.ntx;names.ndx"});
    EXPECT_EQ(o.IndexFiles, "custno.ntx;names.ndx");
    EXPECT_NE(o.GetParamsText().find(" dbf_indexfiles=\"custno.ntx;names.ndx\""), std::string::npos);
    EXPECT_NE(o.GetDescription().find(", IndexFiles: custno.ntx;names.ndx"), std::string::npos);
    TUniConnection c;
    o.WriteConnection(c);
    EXPECT_EQ(c.SpecificOption("IndexFiles"), "custno.ntx;names.ndx");
    TDBFDBLogonOption back;
    back.ReadConnection(c);
    EXPECT_EQ(back.IndexFiles, "custno.ntx;names.ndx");
    const std::string ini = dir.file("s.uld");
    o.SaveToIniFile(ini, "SourceDB");
    TDBFDBLogonOption fromIni;
    fromIni.LoadFromIniFile(ini, "SourceDB");
    EXPECT_EQ(fromIni.IndexFiles, "custno.ntx;names.ndx");
    // Without the option nothing about it is written.
    TDBFDBLogonOption plain;
    plain.LoadFromParams({"dbf_database=" + dir.path().string()});
    EXPECT_EQ(plain.GetParamsText().find("dbf_indexfiles"), std::string::npos);
}

TEST(DBLogonOption, ConnectionsCarryTheTunnelSettings) {
    bmtest::TempDir dir;
    TSSHConnection tunnel(dir.file("known_hosts"));
    TOracleDBLogonOption o = MakeOracle();
    TUniConnection c;
    o.WriteConnections(c, tunnel);
    EXPECT_EQ(tunnel.Host, "gate");
    EXPECT_EQ(tunnel.Port, 2222);
    EXPECT_EQ(tunnel.User, "tunnel");
    TOracleDBLogonOption back;
    // UseSSH is preset so the check below shows that ReadConnections clears it from the tunnel's
    // state, while the host and username still come back.
    back.UseSSH = true;
    back.ReadConnections(c, tunnel);
    EXPECT_FALSE(back.UseSSH);  // the tunnel is not active
    EXPECT_EQ(back.SSHOption.SSHHost, "gate");
    EXPECT_EQ(back.Username, "scott");
}

}  // namespace

// Timeouts and TLS file settings given as oracle_ parameters must reach the fields, the
// connection's specific options, the parameter text and an INI section unchanged.
TEST(OracleLogonOption, WaitBoundsAndTlsSettingsTravelEveryWay) {
    const std::vector<std::string> params = {"oracle_username=u",
                                             "oracle_password=p",
                                             "oracle_database=h:1521/svc",
                                             "oracle_connect_timeout=7",
                                             "oracle_call_timeout=60",
                                             "oracle_ssl_ca=/etc/ca.pem",
                                             "oracle_ssl_cert=/home/u/c.pem",
                                             "oracle_ssl_key=/home/u/c.key",
                                             "oracle_ssl_server_dn=CN=db,O=Example"};
    TOracleDBLogonOption o;
    o.LoadFromParams(params);
    EXPECT_EQ(o.ConnectTimeout, "7");
    EXPECT_EQ(o.CallTimeout, "60");
    EXPECT_EQ(o.SSLCAFile, "/etc/ca.pem");
    EXPECT_EQ(o.SSLCertFile, "/home/u/c.pem");
    EXPECT_EQ(o.SSLKeyFile, "/home/u/c.key");
    EXPECT_EQ(o.SSLServerCertDN, "CN=db,O=Example");
    // Into the connection, by the option names the provider reads.
    TUniConnection c;
    o.WriteConnection(c);
    EXPECT_EQ(c.SpecificOption("ConnectTimeout"), "7");
    EXPECT_EQ(c.SpecificOption("CallTimeout"), "60");
    EXPECT_EQ(c.SpecificOption("SSLCAFile"), "/etc/ca.pem");
    EXPECT_EQ(c.SpecificOption("SSLCertFile"), "/home/u/c.pem");
    EXPECT_EQ(c.SpecificOption("SSLKeyFile"), "/home/u/c.key");
    EXPECT_EQ(c.SpecificOption("SSLServerCertDN"), "CN=db,O=Example");
    // The batch-file text carries them; without them it is as before.
    EXPECT_NE(o.GetParamsText().find(" oracle_call_timeout=\"60\""), std::string::npos) << o.GetParamsText();
    EXPECT_NE(o.GetParamsText().find(" oracle_ssl_server_dn=\"CN=db,O=Example\""), std::string::npos);
    // Through a TargetDB section and back.
    bmtest::TempDir dir;
    const std::string ini = dir.file("s.ini");
    o.SaveToIniFile(ini, "TargetDB");
    TOracleDBLogonOption read;
    read.LoadFromIniFile(ini, "TargetDB");
    EXPECT_EQ(read.ConnectTimeout, "7");
    EXPECT_EQ(read.CallTimeout, "60");
    EXPECT_EQ(read.SSLCertFile, "/home/u/c.pem");
    EXPECT_EQ(read.SSLServerCertDN, "CN=db,O=Example");
    // A section without them leaves them empty (defaults apply).
    TOracleDBLogonOption plain;
    plain.LoadFromParams({"oracle_username=u"});
    EXPECT_TRUE(plain.ConnectTimeout.empty());
    TUniConnection c2;
    plain.WriteConnection(c2);
    // An option that was never set is not written to the connection, so the lookup returns the
    // supplied default.
    EXPECT_EQ(c2.SpecificOption("CallTimeout", "unset"), "unset");
}
