/*
 * Builds a modal dialog with one tab page per side and hosts in each page the logon form that the
 * side's logon driver supplies. Construction lays out the pages and buttons, then Embed moves each
 * driver's form widget into its page; the destructor detaches those widgets again. Ok goes through
 * btConnectClick, and Cancel or Escape goes through reject, which first stops a running connect.
 * done saves the window geometry on every close. ShowLogon runs the dialog and reports the
 * connection state afterwards.
 */
#include "ui/UDEViDILogonForm.h"

#include "dal/UUniConnection.h"
#include "db/UDBLogon.h"
#include "ui/UDBFacade.h"
#include "ui/UDBLogonForm.h"
#include "ui/UUserGuide.h"
#include "ui/UWindowSettings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

TDEViDILogonForm::TDEViDILogonForm(TDBFacade& source, TDBFacade& dest, QWidget* parent)
    : QDialog(parent), FSource(source), FDest(dest) {
    setObjectName("frmLogon");
    setWindowTitle("Brindlemoor Logon");
    auto* top = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setObjectName("pgcDB");
    top->addWidget(FPages, 1);
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton("&Help", this);
    help->setObjectName("btnHelp");
    // None of the buttons is auto-default, so Enter pressed in a field of a hosted logon form
    // triggers none of them.
    help->setAutoDefault(false);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("btConnect");
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btCancel");
    cancel->setAutoDefault(false);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { btConnectClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(help, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    // Source is added first and is page 0, target is page 1; btConnectClick and btnHelpClick rely
    // on these indices.
    FSourceForm = Embed(FSource, "Source", "tsSource", QString::fromStdString(FSource.GetProviderName()) + " (Source)");
    FDestForm = Embed(FDest, "Dest", "tsDest", QString::fromStdString(FDest.GetProviderName()) + " (Target)");
    FPages->setCurrentIndex(0);
    resize(500, 560);
    // Runs after resize, so a saved geometry replaces the 500x560 default.
    RestoreWindowGeometry(this, "Logon");
}

// Without detaching, the widgets would be deleted along with their tab pages.
TDEViDILogonForm::~TDEViDILogonForm() {
    // The forms belong to the logon drivers; hand their widgets back.
    for (TDBLogonForm* f : {FSourceForm, FDestForm})
        if (f && f->ExistingWidget()) f->ExistingWidget()->setParent(nullptr);
}

TDBLogonForm* TDEViDILogonForm::Embed(TDBFacade& side, const char* sideName, const char* page, const QString& caption) {
    auto* tab = new QWidget(FPages);
    tab->setObjectName(page);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 4, 4, 4);
    FPages->addTab(tab, caption);
    // A side without a logon driver gets an empty page and a null form, which every later loop
    // skips.
    if (!side.Logon) return nullptr;
    auto* form = dynamic_cast<TDBLogonForm*>(side.Logon->GetLogonForm());
    if (!form) throw std::runtime_error("The " + side.Kind + " side has no logon form.");
    form->SSHConnection = side.Logon->GetSSHConnection();
    form->DBLogonOption = side.Logon->GetLogonOption();
    form->Side = sideName;
    form->ProviderName = side.GetProviderName();
    QWidget* w = form->Widget();
    w->setParent(tab);
    layout->addWidget(w);
    form->SetFormUseMode(fumMultiLogon);
    form->SetConnection(side.Logon->GetConnection());
    w->show();
    return form;
}

void TDEViDILogonForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs on every showing, so a reused dialog shows each side's current state.
    for (TDBLogonForm* f : {FSourceForm, FDestForm})
        if (f) f->UpdateConnectState();
}

void TDEViDILogonForm::btConnectClick() {
    // The first side that is not connected is brought to front with its message; the source is
    // checked first.
    if (!FSource.IsConnected()) {
        FPages->setCurrentIndex(0);
        ShowMessageBox(this, "Logon", "Please log on to source " + QString::fromStdString(FSource.GetProviderName()));
    } else if (!FDest.IsConnected()) {
        FPages->setCurrentIndex(1);
        ShowMessageBox(this, "Logon", "Please log on to target " + QString::fromStdString(FDest.GetProviderName()));
    } else {
        accept();
    }
}

void TDEViDILogonForm::btnHelpClick() {
    // The topic is the current page's provider name in lower case, e.g. "Oracle" gives
    // "logon.html#oracle_logon"; "SQL Server" maps to "mssql".
    TDBFacade& side = FPages->currentIndex() == 0 ? FSource : FDest;
    std::string topic = side.GetProviderName();
    std::transform(topic.begin(), topic.end(), topic.begin(), [](unsigned char c) { return std::tolower(c); });
    if (topic == "sql server") topic = "mssql";
    OpenUserGuidePage(this, "logon.html#" + topic + "_logon");
}

// While any form is connecting, the first Cancel only stops it and keeps the dialog open.
void TDEViDILogonForm::reject() {
    bool busy = false;
    for (TDBLogonForm* f : {FSourceForm, FDestForm})
        if (f && f->IsConnecting()) {
            f->CancelConnect();
            busy = true;
        }
    if (!busy) QDialog::reject();
}

void TDEViDILogonForm::done(int r) {
    SaveWindowGeometry(this, "Logon");
    QDialog::done(r);
}

bool TDEViDILogonForm::ShowLogon() {
    // The exec result is ignored, so a cancelled dialog still yields true when both sides are
    // connected.
    exec();
    return FSource.IsConnected() && FDest.IsConnected();
}
