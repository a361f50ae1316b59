// Helpers of the wizard tests: both sides logged on (a copy of the sample
// DBF folder and a fresh Oracle test server holding the sample target
// tables), published as the program's global sides with the product's
// session object factory; a big DBF table for long runs; and small steps on
// the real widgets of a wizard page.
#pragma once

#include "UiTestSupport.h"

#include "app/UBrindlemoor.h"
#include "core/UConvertGlobalStore.h"
#include "core/UDBGlobalStore.h"
#include "dal/UUniScript.h"
#include "db/UDBLogon.h"
#include "dbf/UDBFTableFactory.h"
#include "oracle/UOraProvider.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"
#include "ui/UConvertWizard.h"
#include "ui/UGridModel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace uitest {

// A dBase III table big.dbf of `rows` rows (ID, NAME, BORN) in `dir`.
inline void WriteBigTable(const std::filesystem::path& dir, int rows) {
    struct TSpec {
        const char* Name;
        char Type;
        int Len;
    } const fields[] = {{"ID", 'N', 10}, {"NAME", 'C', 30}, {"BORN", 'D', 8}};
    int recLen = 1;
    for (const TSpec& f : fields) recLen += f.Len;
    const int headerLen = 32 + 32 * 3 + 1;
    unsigned char h[32] = {0x03, 124, 6, 30};
    h[8] = headerLen & 0xFF;
    h[9] = headerLen >> 8;
    h[10] = recLen & 0xFF;
    h[11] = recLen >> 8;
    h[29] = 0x03;
    {
        std::ofstream out(dir / "big.dbf", std::ios::binary);
        out.write(reinterpret_cast<char*>(h), 32);
        int offset = 1;
        for (const TSpec& f : fields) {
            unsigned char d[32] = {};
            std::strncpy(reinterpret_cast<char*>(d), f.Name, 10);
            d[11] = f.Type;
            std::memcpy(d + 12, &offset, 4);
            d[16] = static_cast<unsigned char>(f.Len);
            out.write(reinterpret_cast<char*>(d), 32);
            offset += f.Len;
        }
        out.put('\r');
        out.put('\x1A');
    }
    auto t = OpenDBFTable(dir.string(), "big.dbf", dfAuto, dpDefault, cmExclusive);
    t->Open();
    std::vector<TVirtualValue> v(3);
    char date[16];
    for (int i = 0; i < rows; ++i) {
        v[0] = TVirtualValue::Integer(i + 1);
        v[1] = TVirtualValue::String("Name " + std::to_string(i + 1));
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1950 + i % 70, i % 12 + 1, i % 28 + 1);
        v[2] = TVirtualValue::String(date);
        t->InsertRecord(v);
    }
}

// Both sides logged on and published; the sample target tables created.
class TWizardSidesFixture {
public:
    TWizardSidesFixture() {
        static bool once = [] {
            InitProductClasses();
            RegisterOracleProvider();
            return true;
        }();
        (void)once;
        for (const auto& e : std::filesystem::directory_iterator(bmtest::SourceDir() + "/samples/dbf"))
            std::filesystem::copy_file(e.path(), Folder.path() / e.path().filename());
        setenv("BRINDLEMOOR_REGISTRY", Settings.file("registry.ini").c_str(), 1);
    }
    ~TWizardSidesFixture() {
        SetGlobalDBObjects(nullptr, nullptr);
        SetGlobalSessionObjectFactory(nullptr);
    }
    // Logs on to the folder (the sample copy unless given) and the server.
    void LogOn(const std::string& folder = {}) {
        StartServer();
        ASSERT_TRUE(Sides.Source.Logon->LogonFromParams(
            {"dbf_database=" + (folder.empty() ? Folder.path().string() : folder)}));
        ASSERT_TRUE(Sides.Dest.Logon->LogonFromParams(
            {"oracle_username=scott", "oracle_password=tiger", "oracle_database=" + Server->connectString()}));
        SetGlobalDBObjects(Sides.SourceObjects.get(), Sides.DestObjects.get());
        SetGlobalSessionObjectFactory(&Factory);
        TUniScript script(Sides.Dest.GetConnection());
        script.SQL = ReadText(bmtest::SourceDir() + "/samples/sessions/create-targets.sql");
        script.Execute();
    }
    // A server on a kept data folder, so that a test can stop and restart it.
    void StartServer() {
        bmtest::OracleTestServer::Options o;
        for (const std::string& u : ExtraUsers) o.users.push_back(u);
        o.dataDir = Dir.path() / "oradata";
        std::filesystem::create_directories(o.dataDir);
        Server = std::make_unique<bmtest::OracleTestServer>(o);
    }
    static std::string ReadText(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Rows(const std::string& sql) {
        return bmtest::QueryRows(*Sides.Dest.GetConnection(), sql);
    }
    void Exec(const std::string& sql) { bmtest::ExecSql(*Sides.Dest.GetConnection(), sql); }
    TWizardSides WizardSides() const { return {Sides.Source, Sides.Dest}; }

    bmtest::TempDir Folder;
    bmtest::TempDir Dir;
    bmtest::TempDir Settings;
    TSides Sides;
    TDEViDISessionObjectFactory Factory;
    std::unique_ptr<bmtest::OracleTestServer> Server;
    // Further users (and schemas) of the server, "NAME/PASSWORD".
    std::vector<std::string> ExtraUsers;
};

// Chooses an item of a box as the user does (the box's change signals run).
inline void Choose(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text, Qt::MatchFixedString);
    ASSERT_GE(i, 0) << text.toStdString() << " is not in " << box->objectName().toStdString();
    box->setFocus();
    box->setCurrentIndex(i);
}

inline void Click(QWidget* page, const char* button) {
    auto* b = page->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types text key by key, letters beyond ASCII included.
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) QTest::keyClicks(w, QString(c));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Enter on a page presses Next.
inline void PressEnter(QWidget* page) { QTest::keyClick(page, Qt::Key_Return); }

// The page of the wizard that is visible now (null when none is).
inline TWizardDlg* VisiblePage(const TConvertWizard& w) {
    TWizardDlg* shown = nullptr;
    for (TWizardDlg* p : w.Pages())
        if (p->isVisible()) {
            if (shown) return nullptr;
            shown = p;
        }
    return shown;
}

// Answers message boxes; leaves the wizard's own pages alone.
inline std::unique_ptr<TModalWatcher> PageFriendlyWatcher() {
    auto w = std::make_unique<TModalWatcher>();
    w->Handler = [](QWidget* widget) { return dynamic_cast<TWizardDlg*>(widget) != nullptr; };
    return w;
}

}  // namespace uitest
