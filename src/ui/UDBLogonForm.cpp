/*
 * Implements the behaviour shared by the per-kind logon forms: lazy widget creation, lookup of
 * controls by object name, the state label of the connect row, the recent-databases list and the
 * connect sequence. ConnectDatabase validates and stores the entered options and writes them into
 * the connection and SSH tunnel. It then opens the connection on a worker thread through
 * RunKeepingWindowAlive while the calling thread keeps handling events, so Cancel and host-key
 * questions still work. Subclasses supply the widget, its initial contents, validation and the
 * transfer of options through the pure virtual hooks. Signals are connected once per widget,
 * tracked by FBound and FRecentBound, which Widget resets whenever it builds a new widget.
 */
#include "ui/UDBLogonForm.h"

#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/USSHConnection.h"
#include "platform/URegistry.h"
#include "ui/UUserGuide.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

QString ForDisplay(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace("\r\n", "\n");
    return s;
}

// Runs fn on a worker thread while the main thread keeps handling events;
// rethrows what fn raised.
void RunKeepingWindowAlive(const std::function<void()>& fn) {
    std::exception_ptr error;
    QEventLoop loop;
    // The worker captures error and loop by reference; join below keeps both alive until the
    // thread has ended.
    std::thread worker([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        // The quit is queued to the loop's thread, so it takes effect even when fn ends before
        // loop.exec starts: the event waits in the queue until the loop runs.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Here the caller's thread repaints, serves the Cancel button and answers blocking host-key
    // questions until the worker posts the quit.
    loop.exec();
    worker.join();
    // What fn threw surfaces on the caller's thread, where ConnectDatabase's catch turns it into
    // the shown error.
    if (error) std::rethrow_exception(error);
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& title, const QString& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setObjectName("msgBox");
    box.exec();
}

bool ConfirmBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setObjectName("msgBox");
    // Cancel is the default, so Enter does not confirm.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

TDBLogonForm::~TDBLogonForm() {
    // FWidget is a QPointer, so a widget already destroyed with its parent dialog reads as null
    // and is not deleted twice. Without an application object nothing is deleted.
    if (FWidget && QCoreApplication::instance()) delete FWidget.data();
}

void TDBLogonForm::ReleaseWidget() {
    delete FWidget.data();
    FWidget.clear();
}

QWidget* TDBLogonForm::Widget() {
    // A new widget has no connections yet, so both flags are reset to let BindControls and
    // LoadRecentDatabases connect its signals again.
    if (!FWidget) {
        FWidget = CreateWidget();
        FBound = false;
        FRecentBound = false;
    }
    return FWidget;
}

void TDBLogonForm::RaiseMissing(const char* name) {
    throw std::runtime_error(std::string("Can not find '") + name + "' in '" + Widget()->objectName().toStdString() +
                             "'");
}

void TDBLogonForm::BindControls() {
    // The three lookups come before the bound check, so every call raises when one of these
    // controls is missing from the widget.
    auto* label = Control<QLabel>("lblConnect");
    (void)label;
    auto* connect = Control<QPushButton>("btnConnect");
    auto* help = Control<QPushButton>("btnHelp");
    if (FBound) return;
    FBound = true;
    QObject::connect(connect, &QPushButton::clicked, Widget(), [this] {
        // A click or Enter during a running connect is ignored; SetBusy sets FConnecting.
        if (FConnecting) return;
        ConnectDatabase();
        // In single-logon mode a successful connect closes the form's window.
        if (FFormUseMode == fumSingleLogon && FConnection && FConnection->Connected()) Widget()->close();
    });
    QObject::connect(help, &QPushButton::clicked, Widget(), [this] { ShowHelp(); });
    // Enter in any edit of the form connects (the connect button is the
    // form's default action).
    for (QLineEdit* edit : Widget()->findChildren<QLineEdit*>())
        QObject::connect(edit, &QLineEdit::returnPressed, connect, [connect] {
            // Enter does nothing while the connect button is hidden (switch-logon mode) or
            // disabled (during a connect).
            if (!connect->isHidden() && connect->isEnabled()) connect->click();
        });
    if (auto* cancel = Widget()->findChild<QPushButton*>("btnCancelConnect"))
        QObject::connect(cancel, &QPushButton::clicked, Widget(), [this] { CancelConnect(); });
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
    // Binding first makes sure the buttons exist and are wired before the mode changes how they
    // look.
    BindControls();
    FFormUseMode = mode;
    auto* connect = Control<QPushButton>("btnConnect");
    auto* help = Control<QPushButton>("btnHelp");
    auto* label = Control<QLabel>("lblConnect");
    switch (mode) {
        // The width comes from the size hint of the current button text plus 16 pixels; the text
        // itself changes only at the end of this method.
        case fumConfig: connect->setMinimumWidth(connect->sizeHint().width() + 16); break;
        case fumSingleLogon: Widget()->setWindowTitle("Logon - Brindlemoor"); break;
        case fumMultiLogon: break;
        case fumSwitchLogon:
            // Switch-logon mode hides the connect button, the help button and the state label,
            // which also turns off connecting with Enter.
            connect->hide();
            help->hide();
            label->hide();
            break;
    }
    SetState(csNotConnected);
    connect->setText(mode == fumConfig ? "Test Connection" : "&Connect");
}

void TDBLogonForm::SetConnection(TUniConnection* connection) {
    FConnection = connection;
    // Called for its side effect of building the widget, so InitForm has controls to fill.
    Widget();
    InitForm();
    Widget()->repaint();
}

void TDBLogonForm::SetState(TConnectState state) {
    auto* label = Control<QLabel>("lblConnect");
    QString text;
    QString colour;
    switch (state) {
        case csConnecting: text = "Connecting ..."; break;
        case csConnected:
            // In config mode success reads "Successful!", and the idle state below shows no text.
            text = FFormUseMode == fumConfig ? "Successful!" : "Connected.";
            colour = "green";
            break;
        case csNotConnected: text = FFormUseMode == fumConfig ? "" : "Not Connected."; break;
        case csFailed:
            text = "Cannot Connect.";
            colour = "red";
            break;
    }
    label->setText(text);
    // An empty colour clears the style sheet, so the label returns to its default look.
    label->setStyleSheet(colour.isEmpty() ? QString() : "QLabel { color: " + colour + "; font-weight: bold; }");
    if (auto* err = Widget()->findChild<QLabel*>("lblConnectError")) {
        // Any state but failure clears and hides the error line. Failure only shows it;
        // ConnectDatabase fills in its text.
        if (state != csFailed) err->clear();
        err->setVisible(state == csFailed);
    }
}

void TDBLogonForm::UpdateConnectState() {
    SetState(FConnection && FConnection->Connected() ? csConnected : csNotConnected);
}

void TDBLogonForm::LoadRecentDatabases() {
    auto* box = Control<QComboBox>("cbbRecentDatabases");
    if (!FRecentBound) {
        FRecentBound = true;
        // The activated signal fires only on a user's choice, not on the setCurrentIndex below, so
        // this method loads the preselected entry itself.
        QObject::connect(box, qOverload<int>(&QComboBox::activated), Widget(), [this](int) { RecentDatabaseChange(); });
    }
    std::vector<std::string> list;
    DBLogonOption->GetRecentDatabases(list);
    box->clear();
    for (const auto& n : list) box->addItem(QString::fromStdString(n));
    // With no recent entries the fields keep what they already show.
    if (list.empty()) return;
    const std::string last = Lower(DBLogonOption->GetLastServer(Side));
    int index = 0;
    // The side's last server is matched without regard to case, and the last match wins; with no
    // match the first entry is chosen. Example: list {"A","b"} with last server "B" selects index
    // 1.
    for (size_t i = 0; i < list.size(); ++i)
        if (Lower(list[i]) == last) index = static_cast<int>(i);
    box->setCurrentIndex(index);
    // The chosen entry's settings are read from the settings store and shown in the fields.
    DBLogonOption->LoadFromRegistry(list[static_cast<size_t>(index)]);
    ShowOption(*DBLogonOption);
}

void TDBLogonForm::RecentDatabaseChange() {
    auto* box = Control<QComboBox>("cbbRecentDatabases");
    // An empty list has index -1 and loads nothing.
    if (box->currentIndex() < 0) return;
    DBLogonOption->LoadFromRegistry(box->currentText().toStdString());
    ShowOption(*DBLogonOption);
}

void TDBLogonForm::Refuse(QWidget* control, const std::string& message) {
    ShowMessageBox(Widget(), "Brindlemoor", QString::fromStdString(message), true);
    if (control) control->setFocus();
}

void TDBLogonForm::SetBusy(bool busy) {
    FConnecting = busy;
    Control<QPushButton>("btnConnect")->setEnabled(!busy);
    Control<QComboBox>("cbbRecentDatabases")->setEnabled(!busy);
    if (auto* cancel = Widget()->findChild<QPushButton*>("btnCancelConnect")) {
        cancel->setVisible(busy);
        cancel->setEnabled(busy);
        cancel->setText("Cancel");
    }
    // The override cursor is pushed once per busy call and popped once per idle call, so
    // SetBusy(true) and SetBusy(false) must come in pairs.
    if (busy) QApplication::setOverrideCursor(Qt::BusyCursor);
    else QApplication::restoreOverrideCursor();
}

void TDBLogonForm::CancelConnect() {
    // Cancelling only sets a flag and does not interrupt the worker's attempt; ConnectDatabase
    // checks the flag once the attempt returns.
    if (!FConnecting) return;
    FCancelled = true;
    if (auto* cancel = Widget()->findChild<QPushButton*>("btnCancelConnect")) {
        cancel->setEnabled(false);
        cancel->setText("Cancelling ...");
    }
    Control<QLabel>("lblConnect")->setText("Cancelling ...");
}

bool TDBLogonForm::AskHostKey(const std::string& host, const std::string& question) {
    // When OnConfirmHostKey is set, it replaces the dialog entirely.
    if (OnConfirmHostKey) return OnConfirmHostKey(host, question);
    QMessageBox box(QMessageBox::Question, "SSH Host Key",
                    "SSH server: " + QString::fromStdString(host) + "\n\n" + ForDisplay(question),
                    QMessageBox::Yes | QMessageBox::No, Widget());
    box.setObjectName("dlgHostKey");
    // No is the default, so Enter rejects an unknown key.
    box.setDefaultButton(QMessageBox::No);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    return box.exec() == QMessageBox::Yes;
}

void TDBLogonForm::DoConnect() {
    // Runs on the worker thread. The tunnel is set up before the database connection opens through
    // it.
    if (DBLogonOption->UseSSH) ConnectThroughTunnel(*FConnection, *SSHConnection);
    FConnection->Open();
}

bool TDBLogonForm::ConnectDatabase() {
    // Returns false without touching the form during a running connect, or when the connection or
    // the options are missing.
    if (FConnecting || !FConnection || !DBLogonOption) return false;
    if (!ValidateInput()) return false;
    FLastError.clear();
    FCancelled = false;
    SetState(csConnecting);
    // Repainted at once so "Connecting ..." appears before the busy phase starts.
    Widget()->repaint();
    SetBusy(true);
    std::string error;
    bool connected = false;
    try {
        BeforeConnect();
        StoreOption(*DBLogonOption);
        // Any previous session and tunnel are closed before the new settings are written, so the
        // open below starts fresh.
        if (FConnection->Connected()) FConnection->Close();
        if (SSHConnection) SSHConnection->Disconnect();
        if (SSHConnection) DBLogonOption->WriteConnections(*FConnection, *SSHConnection);
        else DBLogonOption->WriteConnection(*FConnection);
        if (SSHConnection) {
            const std::string host =
                DBLogonOption->SSHOption.SSHHost + ":" + std::to_string(DBLogonOption->SSHOption.SSHPort);
            QObject* ui = Widget();
            // On the worker thread, the hook asks on the widget's thread through a blocking queued
            // call, which the event loop in RunKeepingWindowAlive serves. On the widget's own
            // thread it asks directly, because a blocking queued call to the same thread would
            // deadlock.
            SSHConnection->OnConfirmHostKey = [this, ui, host](const std::string& question) {
                if (QThread::currentThread() == ui->thread()) return AskHostKey(host, question);
                bool yes = false;
                QMetaObject::invokeMethod(
                    ui, [&] { yes = AskHostKey(host, question); }, Qt::BlockingQueuedConnection);
                return yes;
            };
        }
        RunKeepingWindowAlive([this] { DoConnect(); });
        // Read after the attempt returns. If a cancel arrived meanwhile, the fresh connection is
        // closed and counted as not connected.
        connected = FConnection->Connected();
        if (connected && FCancelled) {
            FConnection->Close();
            if (SSHConnection) SSHConnection->Disconnect();
            connected = false;
        } else if (connected) {
            const std::string name = DBLogonOption->GetConnectionName(*FConnection);
            // The entry holds exactly what was entered: settings cleared
            // since the last logon do not survive in it.
            DeleteRegKey(DBLogonOption->GetEntryKey(name));
            // Saved under the connection's name and recorded as this side's last server, so the
            // recent list preselects it next time.
            DBLogonOption->SaveToRegistry(name);
            DBLogonOption->SetLastServer(name, Side);
            TLog::Global().Debug(DBLogonOption->GetDescription());
        } else {
            error = "The connection did not open.";
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The hook captures this form and is removed after every attempt.
    if (SSHConnection) SSHConnection->OnConfirmHostKey = nullptr;
    if (!connected) {
        // Nothing stays half-connected.
        try {
            // Errors while closing are swallowed, so cleanup always goes on to the tunnel.
            FConnection->Close();
        } catch (...) {
        }
        if (SSHConnection) SSHConnection->Disconnect();
    }
    SetBusy(false);
    if (connected) {
        SetState(csConnected);
        // Refresh the list so that the entry just written is offered.
        auto* box = Control<QComboBox>("cbbRecentDatabases");
        const QString name = QString::fromStdString(DBLogonOption->GetConnectionName(*FConnection));
        // The name is added only when absent and then selected; setCurrentIndex does not fire
        // activated, so the entry is not reloaded.
        if (box->findText(name) < 0) box->addItem(name);
        box->setCurrentIndex(box->findText(name));
    } else if (FCancelled) {
        SetState(csNotConnected);
        Control<QLabel>("lblConnect")->setText("Connect cancelled.");
    } else {
        // The subclass's hint is appended to the error; the error line shows it with Windows line
        // ends converted.
        FLastError = error + GetConnectErrorHint();
        TLog::Global().Info("Logon failed: " + FLastError);
        SetState(csFailed);
        if (auto* err = Widget()->findChild<QLabel*>("lblConnectError")) {
            err->setText(ForDisplay(FLastError));
            err->setVisible(true);
        }
    }
    FCancelled = false;
    return connected;
}

void TDBLogonForm::ShowHelp() {
    // The form's own provider name wins, and the connection's is used only when that is empty.
    // Example: "SQL Server" becomes topic "mssql", giving "logon.html#mssql_logon".
    std::string topic = Lower(ProviderName.empty() && FConnection ? FConnection->ProviderName : ProviderName);
    if (topic == "sql server") topic = "mssql";
    OpenUserGuidePage(Widget(), "logon.html#" + topic + "_logon");
}

void TDBLogonForm::AddConnectRow(QWidget* w, QVBoxLayout* top) {
    auto* buttons = new QHBoxLayout;
    auto* connect = new QPushButton("&Connect", w);
    connect->setObjectName("btnConnect");
    // Not auto-default; Enter in the edits reaches this button through the returnPressed
    // connections made in BindControls.
    connect->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", w);
    cancel->setObjectName("btnCancelConnect");
    // Hidden at first; SetBusy shows it only while a connect runs.
    cancel->hide();
    auto* help = new QPushButton("&Help", w);
    help->setObjectName("btnHelp");
    auto* state = new QLabel("Not Connected", w);
    state->setObjectName("lblConnect");
    buttons->addWidget(connect);
    buttons->addWidget(cancel);
    buttons->addWidget(state, 1);
    buttons->addWidget(help);
    top->addLayout(buttons);
    auto* error = new QLabel(w);
    error->setObjectName("lblConnectError");
    error->setWordWrap(true);
    // The error line's text can be selected with the mouse.
    error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->setStyleSheet("QLabel { color: #a00000; }");
    // Hidden until SetState reports a failure.
    error->hide();
    top->addWidget(error);
}
