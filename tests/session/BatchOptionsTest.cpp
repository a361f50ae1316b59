// Batch files: the script hands every file name to the program byte for
// byte whatever it holds (a stand-in program records its arguments), holds
// no password, replaces an older script and is executable; the names derived
// from a session file; the checks and their order; the masked parameter
// texts; the logon sections written into the session file.
#include "session/UBatchOptions.h"

#include "db/UDBFDBLogonOption.h"
#include "db/UOracleDBLogonOption.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Splits text at every NUL byte and drops the piece after the last NUL, which suits output where
// each argument ends with a NUL.
std::vector<std::string> Split0(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t p; (p = text.find('\0', start)) != std::string::npos; start = p + 1)
        parts.push_back(text.substr(start, p - start));
    return parts;
}

}  // namespace

TEST(BatchOptions, ScriptHandsEveryNameOverUnchanged) {
    bmtest::TempDir dir;
    // The program's own path holds a blank and single quotes, so the script must quote it as well.
    const std::string program = dir.file("fake program 'x'");
    const std::string record = dir.file("args");
    // The program writes each argument followed by a NUL into the record file and exits with
    // status 7.
    bmtest::WriteFile(program, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + "'\nexit 7\n");
    ::chmod(program.c_str(), 0755);
    // The $(touch ...) and backtick names would create this file if the shell expanded them, so it
    // must never appear.
    const std::string marker = dir.file("ran");
    for (const std::string& name :
         std::vector<std::string>{"plain", "with blanks  twice", "it's \"quoted\"", "$(touch " + marker + ")",
                                  "`touch " + marker + "`", "semi;colon & amp | pipe > gt", "new\nline", "tab\there",
                                  "ünïcödé €", "back\\slash", "star * ?", "-dash", "%percent%"}) {
        SCOPED_TRACE(name);
        TBatchOptions o;
        o.SessionFile = dir.file(name + ".uld");
        o.LogFile = dir.file(name + ".log");
        o.BatchFile = dir.file("run.sh");
        o.WriteBatchFile(program);
        // Removing the record means a record left over from the previous name cannot satisfy this
        // check.
        std::remove(record.c_str());
        // The script path is single-quoted for the shell that system starts, and its output is
        // discarded.
        const int rc = std::system(("'" + o.BatchFile + "' > /dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        // The script's status is the program's.
        EXPECT_EQ(WEXITSTATUS(rc), 7);
        // Exactly two arguments arrive: session= and logfile=, each followed by its unchanged
        // name.
        EXPECT_EQ(Split0(bmtest::ReadFile(record)),
                  (std::vector<std::string>{"session=" + o.SessionFile, "logfile=" + o.LogFile}));
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
    TBatchOptions o;
    o.SessionFile = dir.file("a.uld");
    o.LogFile = dir.file("a.log");
    o.BatchFile = dir.file("run.sh");
    o.WriteBatchFile(program);
    const std::string text = bmtest::ReadFile(o.BatchFile);
    // rfind starting at position 0 can only match at the start, so this checks that the first line
    // is the shebang.
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u) << text;
    struct stat st {};
    ASSERT_EQ(::stat(o.BatchFile.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_FALSE(st.st_mode & S_IWOTH);
    // Relative names become absolute: cron and other folders run it too.
    TBatchOptions rel;
    rel.SessionFile = "rel.uld";
    rel.LogFile = "rel.log";
    // ScriptText builds the text without writing a file; rel.uld becomes the current folder plus
    // /rel.uld inside one single-quoted argument.
    const std::string script = rel.ScriptText("/bin/true");
    EXPECT_NE(script.find("'session=" + std::filesystem::current_path().string() + "/rel.uld'"), std::string::npos)
        << script;
    // A script that cannot be written says where and why.
    o.BatchFile = dir.file("no such folder/run.sh");
    try {
        o.WriteBatchFile(program);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(o.BatchFile), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
}

TEST(BatchOptions, NamesDeriveFromTheSessionFile) {
    struct TCase {
        const char* Session;
        const char* Log;
        const char* Script;
    } const cases[] = {{"/jobs/a.uld", "/jobs/a.log", "/jobs/a.sh"},
                       {"/jobs.uld/a.uld", "/jobs.uld/a.log", "/jobs.uld/a.sh"},
                       {"/jobs/a.b.ula", "/jobs/a.b.log", "/jobs/a.b.sh"},
                       {"/jobs.d/noext", "/jobs.d/noext.log", "/jobs.d/noext.sh"},
                       {"/jobs/.hidden", "/jobs/.hidden.log", "/jobs/.hidden.sh"},
                       {"a.uld", "a.log", "a.sh"}};
    for (const TCase& c : cases) {
        // DeriveFileName swaps only the last extension of the last path part: /jobs.uld/a.uld
        // gives /jobs.uld/a.log, a.b.ula gives a.b.log, and a name with no extension or only a
        // leading dot, such as .hidden, gets the new extension appended.
        EXPECT_EQ(TBatchOptions::DeriveFileName(c.Session, ".log"), c.Log) << c.Session;
        EXPECT_EQ(TBatchOptions::DeriveFileName(c.Session, ".sh"), c.Script) << c.Session;
    }
}

TEST(BatchOptions, ChecksInOrder) {
    bmtest::TempDir dir;
    const std::string session = dir.file("s.uld");
    bmtest::WriteFile(session, "[Load]\n");
    TOracleDBLogonOption target;
    TDBFDBLogonOption source;
    source.Database = dir.path().string();
    // Validate stops at the first failed check and leaves its message in ErrorText; the target
    // logon is checked before any file name.
    TLogonBatchOptions o;
    o.SourceLogonOption = &source;
    o.DestLogonOption = &target;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter Username.");
    target.Username = "scott";
    target.Password = "tiger";
    target.Database = "orcl";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter sessoin file name.");
    // A name made only of blanks counts as no name.
    o.SessionFile = "  ";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter sessoin file name.");
    o.SessionFile = session;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter log file name.");
    o.LogFile = dir.file("s.log");
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "Please enter batch file name.");
    o.BatchFile = dir.file("s.sh");
    EXPECT_TRUE(o.Validate()) << o.ErrorText;
    // Whether the session file exists is checked only after every name is present.
    o.SessionFile = dir.file("missing.uld");
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorText, "The session file \"" + o.SessionFile + "\" does not exist.");
}

TEST(BatchOptions, PasswordsAreMaskedAndStoredScrambled) {
    struct TCase {
        const char* Text;
        const char* Masked;
    } const cases[] = {{" oracle_username=\"scott\" oracle_password=\"tiger\" oracle_database=\"h:1521:orcl\"",
                        " oracle_username=\"scott\" oracle_password=\"******\" oracle_database=\"h:1521:orcl\""},
                       {" dbf_password=\"\" x=\"1\"", " dbf_password=\"******\" x=\"1\""},
                       {" A_PASSWORD=\"x\" ssh_password=\"y\"", " A_PASSWORD=\"******\" ssh_password=\"******\""},
                       {" password=\"open", " password=\"******\""},
                       {" password=tiger", " password=tiger"},
                       {"", ""}};
    // Keys ending in password, in any letter case, get their quoted value replaced by six
    // asterisks whatever its length; an unclosed quote is masked to the end and closed, and an
    // unquoted value is left alone.
    for (const TCase& c : cases) EXPECT_EQ(MaskPasswords(c.Text), c.Masked) << c.Text;

    TOracleDBLogonOption o;
    o.Username = "scott";
    // The password holds a double quote and a blank, and the masked text must still hide all of
    // it.
    o.Password = "ti\"ger secret";
    o.Server = "h";
    o.Database = "orcl";
    const std::string masked = MaskedParamsText(o);
    EXPECT_EQ(masked.find("secret"), std::string::npos) << masked;
    EXPECT_NE(masked.find("oracle_password=\"******\""), std::string::npos) << masked;
    // Masking works on the produced text and leaves the option's password unchanged.
    EXPECT_EQ(o.Password, "ti\"ger secret");

    bmtest::TempDir dir;
    TLogonBatchOptions b;
    b.DestLogonOption = &o;
    b.SessionFile = dir.file("s.uld");
    bmtest::WriteFile(b.SessionFile, "[Load]\nConvertType=TableToTable\n");
    b.LogFile = dir.file("s.log");
    b.BatchFile = dir.file("s.sh");
    // SaveLogonOptions adds the logon section to the existing session file; the password is not
    // stored as plain text yet loads back equal, and the batch file holds no part of it.
    b.SaveLogonOptions();
    b.WriteBatchFile("/bin/true");
    const std::string session = bmtest::ReadFile(b.SessionFile);
    EXPECT_NE(session.find("ConvertType=TableToTable"), std::string::npos);
    EXPECT_EQ(session.find("secret"), std::string::npos) << session;
    TOracleDBLogonOption back;
    back.LoadFromIniFile(b.SessionFile, "TargetDB");
    EXPECT_EQ(back.Password, o.Password);
    EXPECT_EQ(bmtest::ReadFile(b.BatchFile).find("secret"), std::string::npos);
    EXPECT_EQ(bmtest::ReadFile(b.BatchFile).find("tiger"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(b.SessionFile.c_str(), &st), 0);
    // The session file ends up with no permission bits for group or others.
    EXPECT_EQ(st.st_mode & 077, 0u);
}
