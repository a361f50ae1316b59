// The combined logon dialog on the real widgets: typing into the forms and
// clicking their buttons logs on to a DBF folder and to the Oracle test
// server; wrong passwords, hosts that never answer, cancelled connects and
// SSH host keys (unknown: asked with type and fingerprint; changed: refused
// without a question) leave the dialog open with the reason and nothing
// connected; the recent-database list keeps passwords only when asked.
#include "UiTestSupport.h"

#include "../db/SSHTestServer.h"
#include "dal/UUniConnection.h"
#include "db/UCryptUtil.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UDBLogon.h"
#include "db/UOracleDBLogonOption.h"
#include "db/USSHConnection.h"
#include "platform/URegistry.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"
#include "ui/UDBLogonForm.h"
#include "ui/UDEViDILogonForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace uitest;

namespace {

// Builds the sample DBF folder's path under the source tree. The same string is typed into the
// form and expected back as the connection name, the recent-database entry and the source side's
// last server.
std::string SampleFolder() { return bmtest::SourceDir() + "/samples/dbf"; }

// Finds a named child anywhere below w. A missing name is recorded as a test failure that carries
// the name, but the null pointer is still returned, and every caller here uses the result at once.
template <class T>
T* Find(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Replaces a field's text the way a user would: it gives the field focus, selects all, presses
// Delete, then sends one key event per character. An empty text only clears the field, which the
// validation tests use to blank one input at a time.
void Type(QWidget* root, const char* name, const QString& text) {
    auto* e = Find<QLineEdit>(root, name);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Returns a label's current text as std::string, so it compares directly with the literal status
// and error texts.
std::string LabelText(QWidget* root, const char* name) { return Find<QLabel>(root, name)->text().toStdString(); }

// Each test has a settings store of its own.
struct LogonDialog : ::testing::Test {
    // Holds this test's own registry file. Recent databases, last servers and saved passwords
    // written in one test are therefore never read by another.
    bmtest::TempDir Settings;
    // Points the settings store at the file in Settings through the environment. The final
    // argument 1 overwrites any value already set. It runs before the test body builds any dialog
    // or logon option.
    void SetUp() override { setenv("BRINDLEMOOR_REGISTRY", Settings.file("registry.ini").c_str(), 1); }
    // Clears the variable so the path to this test's file does not outlive the test.
    void TearDown() override { unsetenv("BRINDLEMOOR_REGISTRY"); }
};

// Fills the Oracle page for a direct connection to the test server.
void FillOracle(QWidget* page, const std::string& host, int port, const std::string& database, const std::string& user,
                const std::string& password) {
    // Selects the TCP mode before typing. In OCI mode the server field is hidden and an alias box
    // is shown instead, as the validation test checks.
    Find<QRadioButton>(page, "rbTCPConnect")->click();
    Type(page, "edtServer", QString::fromStdString(host));
    Type(page, "edtPort", QString::number(port));
    Type(page, "edtDatabase", QString::fromStdString(database));
    Type(page, "edtUsername", QString::fromStdString(user));
    Type(page, "edtPassword", QString::fromStdString(password));
}

}  // namespace

TEST_F(LogonDialog, LogsOnToADbfFolderByTypingAndClicking) {
    // Holds the source and target sides that the dialog is built over; each test checks their
    // connection state afterwards.
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Brindlemoor Logon");
    // The tabs are fixed: index 0 is the DBF source and index 1 is the Oracle target. The Ok tests
    // below compare currentIndex against these two values.
    auto* pages = Find<QTabWidget>(&dlg, "pgcDB");
    EXPECT_EQ(pages->tabText(0).toStdString(), "DBF (Source)");
    EXPECT_EQ(pages->tabText(1).toStdString(), "Oracle (Target)");
    QWidget* page = Find<QWidget>(&dlg, "tsSource");
    EXPECT_EQ(LabelText(page, "lblConnect"), "Not Connected.");
    EXPECT_EQ(Find<QLineEdit>(page, "edtPassword")->echoMode(), QLineEdit::Password);

    {
        // Validation: an empty folder and a missing one are refused.
        TModalWatcher watcher;
        // An empty path submitted with the page's button gives the first refusal; a missing folder
        // submitted with Return gives the second. Both ways start the same connect.
        Type(page, "edtDbfPath", "");
        QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
        Type(page, "edtDbfPath", "/no/such/folder");
        QTest::keyClick(Find<QLineEdit>(page, "edtDbfPath"), Qt::Key_Return);
        // This is an ASSERT so that reading Texts[0] and Texts[1] below cannot go past the end.
        ASSERT_EQ(watcher.Texts.size(), 2u);
        EXPECT_EQ(watcher.Texts[0], "Please input DBF path.");
        EXPECT_EQ(watcher.Texts[1], "Path /no/such/folder not exists.");
        EXPECT_FALSE(sides.Source.IsConnected());
    }

    // A real folder with code page 1252 now connects. The Return key in the path field is enough;
    // no button is needed.
    Type(page, "edtDbfPath", QString::fromStdString(SampleFolder()));
    Find<QComboBox>(page, "cbbCodePage")->setCurrentText("1252");
    QTest::keyClick(Find<QLineEdit>(page, "edtDbfPath"), Qt::Key_Return);
    EXPECT_TRUE(sides.Source.IsConnected());
    EXPECT_EQ(LabelText(page, "lblConnect"), "Connected.");
    EXPECT_EQ(sides.Source.GetConnectionName(), SampleFolder());

    // The entry is remembered as the source side's last server, with the
    // code page and without a password.
    auto& option = dynamic_cast<TDBFDBLogonOption&>(*sides.Source.Logon->GetLogonOption());
    std::vector<std::string> recent;
    option.GetRecentDatabases(recent);
    // Exactly one entry is expected: the folder path itself, with no duplicate from the two
    // refused attempts.
    ASSERT_EQ(recent, std::vector<std::string>{SampleFolder()});
    EXPECT_EQ(option.GetLastServer("Source"), SampleFolder());
    // A fresh option object loads the entry from the store by folder name. This shows the code
    // page was written out and not only held in memory. The test never sets a format, so "dfAuto"
    // is what an untouched form stores.
    TDBFDBLogonOption stored;
    stored.LoadFromRegistry(SampleFolder());
    EXPECT_EQ(stored.Database, SampleFolder());
    EXPECT_EQ(stored.CodePage, "1252");
    EXPECT_EQ(stored.DBFFormat, "dfAuto");

    // "Ok" with the target not connected switches to its page and asks.
    {
        TModalWatcher watcher;
        // btConnect is the dialog's Ok, which is separate from the page's btnConnect. With only
        // the source connected, it must not close the dialog.
        QTest::mouseClick(Find<QPushButton>(&dlg, "btConnect"), Qt::LeftButton);
        EXPECT_EQ(watcher.Last(), "Please log on to target Oracle");
        EXPECT_EQ(pages->currentIndex(), 1);
        EXPECT_TRUE(dlg.isVisible());
    }
}

TEST_F(LogonDialog, OkAsksForTheSourceFirst) {
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    auto* pages = Find<QTabWidget>(&dlg, "pgcDB");
    // Starts on the Oracle page so the test can show that Ok checks the source side first and
    // switches back to index 0.
    pages->setCurrentIndex(1);
    TModalWatcher watcher;
    QTest::mouseClick(Find<QPushButton>(&dlg, "btConnect"), Qt::LeftButton);
    EXPECT_EQ(watcher.Last(), "Please log on to source DBF");
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(LogonDialog, LogsOnToTheOracleTestServerAndKeepsThePasswordOnlyWhenAsked) {
    // Skips the test unless the Oracle test server is available.
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::OracleTestServer server;
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    // The database is given as "/" plus the service name, and the connection name appends it after
    // host:port. For example, host db, port 1521 and service XE give "scott@db:1521/XE".
    FillOracle(page, server.host(), server.port(), "/" + server.service(), "scott", "tiger");
    QTest::keyClick(Find<QLineEdit>(page, "edtPassword"), Qt::Key_Return);
    // On failure, prints the logon form's class name and the error label, so the reason shows in
    // the test log.
    ASSERT_TRUE(sides.Dest.IsConnected())
        << sides.Dest.Logon->GetLogonForm()->ClassName() << " " << LabelText(page, "lblConnectError");
    EXPECT_EQ(LabelText(page, "lblConnect"), "Connected.");
    const std::string name = sides.Dest.GetConnectionName();
    EXPECT_EQ(name, "scott@" + server.host() + ":" + std::to_string(server.port()) + "/" + server.service());

    TOracleDBLogonOption stored;
    stored.LoadFromRegistry(name);
    EXPECT_EQ(stored.Username, "scott");
    EXPECT_EQ(stored.Protocol, "TCP/IP Connect");
    // Without "Save Password" both sides are empty: the option loaded from the store and the raw
    // Password value in the registry entry.
    EXPECT_EQ(stored.Password, "");
    EXPECT_EQ(ReadRegText(stored.GetEntryKey(name), "Password"), "");
    EXPECT_EQ(stored.GetLastServer("Dest"), name);

    // Again with "Save Password": the store holds it scrambled, never in clear.
    Find<QCheckBox>(page, "chkSavePassword")->setChecked(true);
    // Connects again while already connected, this time with saving turned on. The stored entry
    // for the same name is rewritten.
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    ASSERT_TRUE(sides.Dest.IsConnected());
    // Reads the raw registry value, bypassing the option class, so the test sees exactly what was
    // written to disk.
    const std::string scrambled = ReadRegText(stored.GetEntryKey(name), "Password");
    EXPECT_FALSE(scrambled.empty());
    EXPECT_EQ(scrambled.find("tiger"), std::string::npos);
    // DecryptPassword turns the stored text back into "tiger", so the store holds a reversible
    // scrambling of the password and not a one-way hash.
    EXPECT_EQ(DecryptPassword(scrambled), "tiger");
    // Scans the whole registry file for the clear text, which also covers any key other than
    // Password.
    EXPECT_EQ(bmtest::ReadFile(RegistryFileName()).find("tiger"), std::string::npos);

    // A new dialog over the same sides preselects the entry and shows the
    // password masked.
    sides.Dest.Logoff();
    // A second dialog is built over the logged-off sides and never shown. Its fields are already
    // filled from the last server entry at construction.
    TDEViDILogonForm again(sides.Source, sides.Dest);
    QWidget* p2 = Find<QWidget>(&again, "tsDest");
    EXPECT_EQ(Find<QComboBox>(p2, "cbbRecentDatabases")->currentText().toStdString(), name);
    EXPECT_EQ(Find<QLineEdit>(p2, "edtPassword")->text().toStdString(), "tiger");
    EXPECT_EQ(Find<QLineEdit>(p2, "edtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(p2, "edtDatabase")->text().toStdString(), "/" + server.service());
}

TEST_F(LogonDialog, AWrongPasswordLeavesTheDialogOpenWithTheServersMessage) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::OracleTestServer server;
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    // Uses the server's SID instead of the "/service" form, with a wrong password.
    FillOracle(page, server.host(), server.port(), server.sid(), "scott", "wrong");
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    EXPECT_FALSE(sides.Dest.IsConnected());
    EXPECT_EQ(LabelText(page, "lblConnect"), "Cannot Connect.");
    // ORA-01017 is Oracle's invalid username/password error; the server's own message reaches the
    // error label.
    EXPECT_NE(LabelText(page, "lblConnectError").find("ORA-01017"), std::string::npos)
        << LabelText(page, "lblConnectError");
    EXPECT_FALSE(Find<QLabel>(page, "lblConnectError")->isHidden());
    // A failed logon adds nothing to the recent-database list.
    std::vector<std::string> recent;
    sides.Dest.Logon->GetLogonOption()->GetRecentDatabases(recent);
    EXPECT_TRUE(recent.empty());
    EXPECT_TRUE(Find<QPushButton>(page, "btnConnect")->isEnabled());
    EXPECT_TRUE(dlg.isVisible());

    // The right password then connects from the same dialog.
    Type(page, "edtPassword", "tiger");
    // A second try from the same, still-open dialog succeeds once the password is corrected.
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    EXPECT_TRUE(sides.Dest.IsConnected());
    // The error label from the failed attempt is hidden again after success.
    EXPECT_TRUE(Find<QLabel>(page, "lblConnectError")->isHidden());
}

TEST_F(LogonDialog, AHostThatNeverAnswersTimesOutWhileTheWindowStaysAlive) {
    // Provides a local port whose host never answers, as the test name says.
    TSilentServer silent;
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    FillOracle(page, "127.0.0.1", silent.Port(), "ORCL", "scott", "tiger");
    // A one-second connect timeout bounds how long the click below blocks.
    Type(page, "edtConnectTimeout", "1");
    // Samples state from a 50 ms timer while the click is busy connecting. A nonzero tick count
    // shows that the event loop kept running during the connect.
    int ticks = 0;
    bool busyCursorSeen = false;
    std::string stateWhileConnecting;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        busyCursorSeen = busyCursorSeen ||
                         (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
        // Keeps only the first sampled text, which is the label shown while the connect is in
        // progress.
        if (stateWhileConnecting.empty()) stateWhileConnecting = LabelText(page, "lblConnect");
    });
    ticker.start(50);
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    // Stops sampling as soon as the click returns, so later label changes are not counted.
    ticker.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(busyCursorSeen);
    EXPECT_EQ(stateWhileConnecting, "Connecting ...");
    EXPECT_FALSE(sides.Dest.IsConnected());
    EXPECT_EQ(LabelText(page, "lblConnect"), "Cannot Connect.");
    EXPECT_FALSE(LabelText(page, "lblConnectError").empty());
    // Once the connect has failed, the busy override cursor seen during it has been removed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LogonDialog, TheUserCancelsASlowLogon) {
    TSilentServer silent;
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    FillOracle(page, "127.0.0.1", silent.Port(), "ORCL", "scott", "tiger");
    // A three-second timeout is well above the 300 ms cancel below, so the connect ends by
    // cancellation and not by timing out.
    Type(page, "edtConnectTimeout", "3");
    bool cancelShown = false;
    bool closedWhileBusy = false;
    // This fires inside the event loop that runs while the connect blocks the click. Its context
    // is the dialog.
    QTimer::singleShot(300, &dlg, [&] {
        auto* cancel = Find<QPushButton>(page, "btnCancelConnect");
        cancelShown = !cancel->isHidden();
        // Escape on the dialog while connecting cancels the connect, it
        // does not close the dialog.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        // Checked right after Escape: pressing it while connecting must not hide the dialog.
        closedWhileBusy = !dlg.isVisible();
    });
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    EXPECT_TRUE(cancelShown);
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(sides.Dest.IsConnected());
    // "Connect cancelled." rather than "Cannot Connect." tells cancellation apart from a timeout
    // or failure.
    EXPECT_EQ(LabelText(page, "lblConnect"), "Connect cancelled.");
    EXPECT_TRUE(Find<QPushButton>(page, "btnCancelConnect")->isHidden());
}

namespace {

void FillSSH(QWidget* page, int sshPort) {
    // Switches the options tabs to index 2 before turning SSH on and filling the tunnel fields.
    page->findChild<QTabWidget*>("pgcOptions")->setCurrentIndex(2);
    Find<QCheckBox>(page, "chkUseSSH")->setChecked(true);
    Type(page, "edtSSHHost", "127.0.0.1");
    Type(page, "edtSSHPort", QString::number(sshPort));
    Type(page, "edtSSHUserName", "tunnel");
    // These credentials match the "tunnel"/"pw" pair that the SSH tests give their TSSHTestServer.
    Type(page, "edtSSHPassword", "pw");
}

}  // namespace

TEST_F(LogonDialog, AnUnknownSSHHostKeyIsAskedWithTypeAndFingerprint) {
    TSSHTestServer sshd("tunnel", "pw");
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    // The Oracle address sits behind the tunnel. With the host key refused, it is never reached.
    FillOracle(page, "127.0.0.1", 1521, "ORCL", "scott", "tiger");
    Type(page, "edtConnectTimeout", "2");
    FillSSH(page, sshd.Port());
    // The tunnel belongs to the target side's logon. The test uses its host-key store directly to
    // set up and check state.
    TSSHConnection& tunnel = *sides.Dest.Logon->GetSSHConnection();
    // Deleting the host-key file makes the server's key unknown. The ASSERT below confirms that
    // precondition before clicking.
    std::filesystem::remove(tunnel.HostKeys().FileName());
    ASSERT_EQ(tunnel.HostKeys().Check("127.0.0.1", sshd.Port(), sshd.HostKey()), TSSHHostKeyState::hkUnknown);

    {
        // Refused: nothing stored, nothing connected.
        TModalWatcher watcher;
        // Answers No to the host-key question.
        watcher.Answer = QMessageBox::No;
        QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
        // Exactly one modal dialog appears, and it is the host-key question, not a generic
        // message.
        ASSERT_EQ(watcher.Names, std::vector<std::string>{"dlgHostKey"});
        const std::string q = watcher.Last();
        // The question shows the SHA256 fingerprint, the key type and the host:port being
        // connected to.
        EXPECT_NE(q.find("SHA256:"), std::string::npos) << q;
        EXPECT_NE(q.find(SSHKeyFingerprint(sshd.HostKey())), std::string::npos) << q;
        EXPECT_NE(q.find(std::string("Key type: ") + ssh_key_type_to_char(ssh_key_type(sshd.HostKey()))),
                  std::string::npos)
            << q;
        EXPECT_NE(q.find("127.0.0.1:" + std::to_string(sshd.Port())), std::string::npos) << q;
        EXPECT_EQ(LabelText(page, "lblConnect"), "Cannot Connect.");
        EXPECT_NE(LabelText(page, "lblConnectError").find("was not accepted"), std::string::npos);
        EXPECT_FALSE(tunnel.IsActive());
        // A refused key is not written to the store, so the next connect would ask again.
        EXPECT_EQ(tunnel.HostKeys().Check("127.0.0.1", sshd.Port(), sshd.HostKey()), TSSHHostKeyState::hkUnknown);
    }
}

TEST_F(LogonDialog, AcceptingAnUnknownSSHHostKeyStoresIt) {
    TSSHTestServer sshd("tunnel", "pw");
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    FillOracle(page, "127.0.0.1", 1521, "ORCL", "scott", "tiger");
    Type(page, "edtConnectTimeout", "2");
    FillSSH(page, sshd.Port());
    TSSHConnection& tunnel = *sides.Dest.Logon->GetSSHConnection();
    std::filesystem::remove(tunnel.HostKeys().FileName());
    TModalWatcher watcher;
    // Answering Yes stores the key as known for this host and port.
    watcher.Answer = QMessageBox::Yes;
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    ASSERT_EQ(watcher.Names, std::vector<std::string>{"dlgHostKey"});
    EXPECT_EQ(tunnel.HostKeys().Check("127.0.0.1", sshd.Port(), sshd.HostKey()), TSSHHostKeyState::hkKnown);
    // The test server echoes instead of speaking Oracle: the database logon
    // fails behind the tunnel, and the tunnel is closed again.
    EXPECT_TRUE(sshd.Authenticated());
    // The tunnel came up and authenticated, yet the logon still fails. The tunnel is not left open
    // afterwards.
    EXPECT_FALSE(sides.Dest.IsConnected());
    EXPECT_FALSE(tunnel.IsActive());
    EXPECT_EQ(LabelText(page, "lblConnect"), "Cannot Connect.");
}

TEST_F(LogonDialog, AChangedSSHHostKeyIsRefusedWithoutAQuestion) {
    TSSHTestServer sshd("tunnel", "pw");
    TSides sides;
    TSSHConnection& tunnel = *sides.Dest.Logon->GetSSHConnection();
    std::filesystem::remove(tunnel.HostKeys().FileName());
    // Generates a fresh Ed25519 key and stores it for the server's host and port before the dialog
    // exists. The stored key then differs from the one the server presents.
    ssh_key other = nullptr;
    ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other), SSH_OK);
    tunnel.HostKeys().Add("127.0.0.1", sshd.Port(), other);
    ssh_key_free(other);
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    FillOracle(page, "127.0.0.1", 1521, "ORCL", "scott", "tiger");
    FillSSH(page, sshd.Port());
    TModalWatcher watcher;
    // Yes is preset to show that no question is asked at all: a changed key is refused without
    // asking.
    watcher.Answer = QMessageBox::Yes;
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    EXPECT_TRUE(watcher.Names.empty());
    EXPECT_EQ(LabelText(page, "lblConnect"), "Cannot Connect.");
    EXPECT_NE(LabelText(page, "lblConnectError").find("differs from the one stored"), std::string::npos)
        << LabelText(page, "lblConnectError");
    // The refusal comes before authentication, so the server never sees a login.
    EXPECT_FALSE(sshd.Authenticated());
    // The stored entry is left untouched; it still holds the other key.
    EXPECT_EQ(tunnel.HostKeys().Check("127.0.0.1", sshd.Port(), sshd.HostKey()), TSSHHostKeyState::hkChanged);
    EXPECT_FALSE(tunnel.IsActive());
}

TEST_F(LogonDialog, OracleFormValidatesInOrderAndFocusesTheControl) {
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    Find<QTabWidget>(&dlg, "pgcDB")->setCurrentIndex(1);
    // Makes the dialog the active window so that focusWidget reports where validation put the
    // focus.
    QApplication::setActiveWindow(&dlg);
    struct TCase {
        const char* User;
        const char* Password;
        const char* Server;
        const char* Port;
        const char* Database;
        const char* Message;
        const char* Focus;
    };
    // Each case blanks one field and fills every field checked before it. This fixes the check
    // order as user, password, server, port, then database, and names the control that must get
    // focus.
    const TCase cases[] = {{"", "", "h", "1", "d", "Please input Username", "edtUsername"},
                           {"u", "", "h", "1", "d", "Please input Password", "edtPassword"},
                           {"u", "p", "", "1", "d", "Please input Server IP", "edtServer"},
                           {"u", "p", "h", "", "d", "Please input Port", "edtPort"},
                           {"u", "p", "h", "1", "", "Please input Database", "edtDatabase"}};
    Find<QRadioButton>(page, "rbTCPConnect")->click();
    for (const TCase& c : cases) {
        Type(page, "edtUsername", c.User);
        Type(page, "edtPassword", c.Password);
        Type(page, "edtServer", c.Server);
        Type(page, "edtPort", c.Port);
        Type(page, "edtDatabase", c.Database);
        // A new watcher per case means Last is the message from this click only.
        TModalWatcher watcher;
        QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
        EXPECT_EQ(watcher.Last(), c.Message);
        // Compares with an empty name when no widget has focus.
        EXPECT_EQ(dlg.focusWidget() ? dlg.focusWidget()->objectName().toStdString() : "", c.Focus);
    }
    // "OCI Connect" asks for an alias.
    Find<QRadioButton>(page, "rbOCIConnect")->click();
    // OCI mode hides the server field and shows the alias box in its place.
    EXPECT_TRUE(Find<QLineEdit>(page, "edtServer")->isHidden());
    EXPECT_FALSE(Find<QComboBox>(page, "cbbAliases")->isHidden());
    Type(page, "edtUsername", "u");
    Type(page, "edtPassword", "p");
    TModalWatcher watcher;
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    // With user and password filled, the alias or database is the missing input.
    EXPECT_EQ(watcher.Last(), "Please select or input Database");
    EXPECT_FALSE(sides.Dest.IsConnected());
}

TEST_F(LogonDialog, AliasesComeFromTnsnamesOra) {
    bmtest::TempDir dir;
    // The file holds a comment line and two entries: one with a ".WORLD" suffix, and one with a
    // hyphen and a TCPS address.
    bmtest::WriteFile(
        dir.file("tnsnames.ora"),
        "# a comment\nORCL.WORLD = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = 127.0.0.1)(PORT = 1521))"
        "(CONNECT_DATA = (SERVICE_NAME = ORCLPDB1)))\nSALES-DB.EXAMPLE = (DESCRIPTION = (ADDRESS = (PROTOCOL = "
        "TCPS)(HOST = 127.0.0.1)(PORT = 2484))(CONNECT_DATA = (SERVICE_NAME = S)))\n");
    // TNS_ADMIN is set only around construction, so the alias list is filled while the dialog is
    // being built.
    setenv("TNS_ADMIN", dir.path().c_str(), 1);
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    unsetenv("TNS_ADMIN");
    auto* box = Find<QComboBox>(Find<QWidget>(&dlg, "tsDest"), "cbbAliases");
    ASSERT_EQ(box->count(), 2);
    // "ORCL.WORLD" is listed as "ORCL", while "SALES-DB.EXAMPLE" keeps its full name.
    EXPECT_EQ(box->itemText(0).toStdString(), "ORCL");
    EXPECT_EQ(box->itemText(1).toStdString(), "SALES-DB.EXAMPLE");
}

TEST_F(LogonDialog, TlsAndTimeoutSettingsReachTheLogonOption) {
    TSides sides;
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* page = Find<QWidget>(&dlg, "tsDest");
    // The host never answers, so after one second the connect fails. By then the settings have
    // already reached the option and the connection.
    TSilentServer silent;
    FillOracle(page, "127.0.0.1", silent.Port(), "/svc", "scott", "tiger");
    Find<QCheckBox>(page, "chkUseTLS")->setChecked(true);
    Type(page, "edtSSLCAFile", "/tmp/ca.pem");
    Type(page, "edtSSLCertFile", "/tmp/client.pem");
    Type(page, "edtSSLKeyFile", "/tmp/client.key");
    Type(page, "edtSSLServerCertDN", "CN=db");
    Type(page, "edtConnectTimeout", "1");
    Type(page, "edtCallTimeout", "30");
    TModalWatcher watcher;
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    // No message box appeared, so form validation passed with TLS on.
    EXPECT_TRUE(watcher.Texts.empty()) << watcher.Last();
    auto& o = dynamic_cast<TOracleDBLogonOption&>(*sides.Dest.Logon->GetLogonOption());
    EXPECT_EQ(o.Server, "tcps://127.0.0.1");
    EXPECT_EQ(o.SSLCAFile, "/tmp/ca.pem");
    EXPECT_EQ(o.SSLCertFile, "/tmp/client.pem");
    EXPECT_EQ(o.SSLKeyFile, "/tmp/client.key");
    EXPECT_EQ(o.SSLServerCertDN, "CN=db");
    EXPECT_EQ(o.ConnectTimeout, "1");
    EXPECT_EQ(o.CallTimeout, "30");
    EXPECT_EQ(sides.Dest.GetConnection()->Server, "tcps://127.0.0.1:" + std::to_string(silent.Port()) + "/svc");
    EXPECT_EQ(sides.Dest.GetConnection()->SpecificOption("SSLCAFile"), "/tmp/ca.pem");
    EXPECT_EQ(sides.Dest.GetConnection()->SpecificOption("ConnectTimeout"), "1");
    EXPECT_FALSE(sides.Dest.IsConnected());

    // Cleared settings do not linger on the connection.
    Type(page, "edtSSLCAFile", "");
    // The CA file and call timeout are cleared, while the certificate file is left as typed.
    Type(page, "edtCallTimeout", "");
    QTest::mouseClick(Find<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    // Cleared settings come back empty from the connection, while the untouched certificate file
    // keeps its earlier value.
    EXPECT_EQ(sides.Dest.GetConnection()->SpecificOption("SSLCAFile"), "");
    EXPECT_EQ(sides.Dest.GetConnection()->SpecificOption("CallTimeout"), "");
    EXPECT_EQ(sides.Dest.GetConnection()->SpecificOption("SSLCertFile"), "/tmp/client.pem");
}
