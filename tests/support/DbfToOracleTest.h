// The two database sides of a conversion test: a DBF folder (Folder) as the
// source and a fresh Oracle test server as the target, both logged on and
// made the program's global sides for the test, plus a scratch folder (Dir)
// for session files. Tests skip, saying why, when python3-dbf or the server
// cannot run. Subclasses choose what the folder holds (FillFolder; by default
// the tables of tests/dbf/pydbf_fixture.py) and whether the sides log on at
// set-up (LogOnAtSetUp).
// For test programs linked with the application library.
#pragma once

#include "app/UBrindlemoor.h"
#include "core/UDBGlobalStore.h"
#include "db/UDBObjectFactory.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBLogon.h"
#include "oracle/UOraProvider.h"
#include "session/UConvertSession.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace bmtest {

class DbfToOracleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitProductClasses();
        RegisterOracleProvider();
    }

    void SetUp() override {
        BM_REQUIRE_ORACLE_TEST_SERVER();
        if (std::system("/usr/bin/python3 -c 'import dbf, dbfread' > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3-dbf and python3-dbfread are needed to write and read the DBF folder";
        FillFolder();
        if (HasFatalFailure()) return;
        Server = std::make_unique<OracleTestServer>();
        if (LogOnAtSetUp()) LogOn();
    }
    void TearDown() override { SetGlobalDBObjects(nullptr, nullptr); }

    virtual void FillFolder() { RunPython(SourceDir() + "/tests/dbf/pydbf_fixture.py make " + Folder.path().string()); }
    virtual bool LogOnAtSetUp() const { return true; }

    // Runs /usr/bin/python3 with the arguments; a failure fails the test.
    static void RunPython(const std::string& arguments) {
        const std::string cmd = "/usr/bin/python3 " + arguments + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    void LogOn() {
        ASSERT_TRUE(Source.GetLogon()->LogonFromParams({"dbf_database=" + Folder.path().string()}));
        ASSERT_TRUE(Dest.GetLogon()->LogonFromParams(
            {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + Server->connectString()}));
        SetGlobalDBObjects(&Source, &Dest);
    }

    void Exec(const std::string& sql) { ExecSql(*Dest.GetConnection(), sql); }
    // Every row of a query on the target, its values joined with "|" (a null as "").
    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(*Dest.GetConnection(), sql, ""); }
    // Writes a session file into Dir and opens it.
    std::unique_ptr<TConvertSession> OpenSession(const std::string& name, const std::string& text) {
        const std::string f = Dir.file(name);
        WriteFile(f, text);
        return Factory.OpenSessionFile(f);
    }

    TempDir Folder;
    TempDir Dir;
    std::unique_ptr<OracleTestServer> Server;
    TDBObjectFactory Source{"DBF"};
    TDBObjectFactory Dest{"Oracle"};
    TDEViDISessionObjectFactory Factory;
};

}  // namespace bmtest
