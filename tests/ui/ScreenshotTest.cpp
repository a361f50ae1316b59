// Renders every window of the program into PNG files under the build folder
// (screenshots/), so that a reviewer can look at them without running the
// program: the main window logged on to both sides with both trees open,
// the logon dialog on each page, the SSH host-key question, database
// information, About and the error report. Each picture must show content.
#include "UiTestSupport.h"

#include "../db/SSHTestServer.h"
#include "db/UDBLogon.h"
#include "db/USSHConnection.h"
#include "platform/URegistry.h"
#include "support/OracleTestDb.h"
#include "support/OracleTestServer.h"
#include "support/TestSupport.h"
#include "ui/UAboutBox.h"
#include "ui/UDBInfoDlg.h"
#include "ui/UDBObjectView.h"
#include "ui/UDEViDILogonForm.h"
#include "ui/UErrorReportForm.h"
#include "ui/UMainForm.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace uitest;

namespace {

std::string ShotDir() {
    const std::string d = bmtest::BinaryDir() + "/screenshots";
    std::filesystem::create_directories(d);
    return d;
}

// Saves the widget's picture; true when it has more than one colour.
bool Shot(QWidget* w, const std::string& name) {
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    const std::string file = ShotDir() + "/" + name + ".png";
    if (!img.save(QString::fromStdString(file))) return false;
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != first) return true;
    return false;
}

}  // namespace

TEST(Screenshots, EveryWindow) {
    BM_REQUIRE_ORACLE_TEST_SERVER();
    bmtest::TempDir settings;
    setenv("BRINDLEMOOR_REGISTRY", settings.file("registry.ini").c_str(), 1);
    bmtest::OracleTestServer server;
    TSides sides;
    {
        TUniConnection c;
        bmtest::OpenOracle(c, server);
        bmtest::ExecSql(c, "create table ORDERS (ID number(10) primary key, NAME varchar2(20))");
        bmtest::ExecSql(c, "create table CUSTOMERS (ID number(10), NAME varchar2(40))");
        bmtest::ExecSql(c, "create table PRODUCTS (ID number(10))");
        bmtest::ExecSql(c, "create view ORDER_NAMES as select NAME from ORDERS");
    }
    TMainFormContext context;
    context.Source = sides.Source;
    context.Dest = sides.Dest;
    context.LogonOnFirstShow = false;
    context.GetSourceDBInfo = [] { return std::string("DB Type: DBF\r\nFolder: samples/dbf"); };
    context.GetDestDBInfo = [] { return std::string("DB Type: Oracle\r\nVersion: Oracle Database 19c (test server)"); };
    context.GetSystemInfo = [] { return std::string("Program: Brindlemoor\r\nSystem: Linux"); };
    TMainForm form(context);
    form.resize(1100, 700);
    form.show();

    // The logon dialog on each page, filled in.
    auto watcher = std::make_unique<TModalWatcher>();
    bool dialogShots = false;
    watcher->Handler = [&](QWidget* w) {
        if (w->objectName() != "frmLogon") return false;
        auto* pages = w->findChild<QTabWidget*>("pgcDB");
        QWidget* src = w->findChild<QWidget*>("tsSource");
        src->findChild<QLineEdit*>("edtDbfPath")->setText(QString::fromStdString(bmtest::SourceDir() + "/samples/dbf"));
        QTest::mouseClick(src->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
        bool ok = Shot(w, "logon-source");
        pages->setCurrentIndex(1);
        QWidget* dst = w->findChild<QWidget*>("tsDest");
        dst->findChild<QRadioButton*>("rbTCPConnect")->click();
        dst->findChild<QLineEdit*>("edtServer")->setText(QString::fromStdString(server.host()));
        dst->findChild<QLineEdit*>("edtPort")->setText(QString::number(server.port()));
        dst->findChild<QLineEdit*>("edtDatabase")->setText(QString::fromStdString(server.sid()));
        dst->findChild<QLineEdit*>("edtUsername")->setText("scott");
        dst->findChild<QLineEdit*>("edtPassword")->setText("tiger");
        QTest::mouseClick(dst->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
        ok = Shot(w, "logon-target") && ok;
        auto* options = dst->findChild<QTabWidget*>("pgcOptions");
        options->setCurrentIndex(1);
        ok = Shot(w, "logon-target-tls") && ok;
        options->setCurrentIndex(2);
        ok = Shot(w, "logon-target-ssh") && ok;
        options->setCurrentIndex(0);
        dialogShots = ok;
        QTest::mouseClick(w->findChild<QPushButton*>("btConnect"), Qt::LeftButton);
        return true;
    };
    form.Action("actLogon")->trigger();
    ASSERT_TRUE(form.IsLoggedOn());
    EXPECT_TRUE(dialogShots);
    watcher.reset();

    for (TDBObjectView* v : {form.SourceTree(), form.TargetTree()}) {
        v->Folder("Tables")->setExpanded(true);
        v->Folder("Views")->setExpanded(true);
    }
    auto* pages = form.findChild<QTabWidget*>("pgDBs");
    pages->setCurrentIndex(0);
    EXPECT_TRUE(Shot(&form, "main-source-tree"));
    pages->setCurrentIndex(1);
    EXPECT_TRUE(Shot(&form, "main-target-tree"));
    form.resize(1366, 768);
    EXPECT_TRUE(Shot(&form, "main-1366x768"));

    TDBInfoDlg info(&form);
    info.ShowInfo(context.GetSourceDBInfo(), context.GetDestDBInfo());
    info.show();
    EXPECT_TRUE(Shot(&info, "database-information"));
    TAboutBox about("0.1.0", &form);
    about.show();
    EXPECT_TRUE(Shot(&about, "about"));
    TErrorReportForm report("Access violation at address 0 while reading the table ORDERS.", "",
                            context.GetSystemInfo(), "[2026-01-01 10:00:00:000] [info]\tStart brindlemoor\n", &form);
    report.show();
    EXPECT_TRUE(Shot(&report, "error-report"));

    // The host-key question, asked by the real logon form.
    TSSHTestServer sshd("tunnel", "pw");
    sides.Dest.Logoff();
    std::filesystem::remove(sides.Dest.Logon->GetSSHConnection()->HostKeys().FileName());
    TDEViDILogonForm dlg(sides.Source, sides.Dest);
    dlg.show();
    QWidget* dst = dlg.findChild<QWidget*>("tsDest");
    dst->findChild<QLineEdit*>("edtPassword")->setText("tiger");
    dst->findChild<QCheckBox*>("chkUseSSH")->setChecked(true);
    dst->findChild<QLineEdit*>("edtSSHHost")->setText("127.0.0.1");
    dst->findChild<QLineEdit*>("edtSSHPort")->setText(QString::number(sshd.Port()));
    dst->findChild<QLineEdit*>("edtSSHUserName")->setText("tunnel");
    dst->findChild<QLineEdit*>("edtSSHPassword")->setText("pw");
    dst->findChild<QLineEdit*>("edtConnectTimeout")->setText("2");
    bool hostKeyShot = false;
    TModalWatcher keys;
    keys.Handler = [&](QWidget* w) {
        if (w->objectName() != "dlgHostKey") return false;
        hostKeyShot = Shot(w, "ssh-host-key");
        static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
        return true;
    };
    QTest::mouseClick(dst->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
    EXPECT_TRUE(hostKeyShot) << keys.Last();
    dlg.findChild<QTabWidget*>("pgcDB")->setCurrentIndex(1);
    EXPECT_TRUE(Shot(&dlg, "logon-failed"));
    unsetenv("BRINDLEMOOR_REGISTRY");
}
