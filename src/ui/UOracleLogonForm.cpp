/*
 * Builds the Oracle logon widget with three tabs (connection, TLS and timeouts, SSH tunnel) and
 * moves an Oracle logon option between those controls and the option object. Every method finds
 * its controls again by the object names set in CreateWidget, through Control or findChild, so
 * those names are the shared keys. The OCI/TCP radio buttons drive ProtocolChanged and the SSH
 * check box drives SSHChanged; these show, hide, enable or disable the fields that apply. InitForm
 * runs both handlers once, because otherwise they run only on toggles. ShowOption fills the
 * controls and StoreOption writes them back, keeping the TLS choice as a prefix of the server
 * name.
 */
#include "ui/UOracleLogonForm.h"

#include "dal/UUniConnection.h"
#include "db/UOracleClient.h"
#include "db/UOracleDBLogonOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The hint is used both as tooltip and as placeholder, and only when it is non-empty. The text
// presets the value, for example "1521" for the port.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text = {}, const QString& hint = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    if (!hint.isEmpty()) {
        e->setToolTip(hint);
        e->setPlaceholderText(hint);
    }
    return e;
}

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
    auto* e = Edit(parent, name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// A file-name edit with a browse button.
QWidget* FileEdit(QWidget* parent, const char* name, const QString& hint) {
    // The edit keeps the given name and the button gets name + "Browse" (for example
    // edtSSLCAFileBrowse). The box is returned so one form row holds both. Text and SetText still
    // reach the edit because findChild searches recursively.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* e = Edit(box, name, {}, hint);
    auto* b = new QToolButton(box);
    b->setObjectName(QString(name) + "Browse");
    b->setText("...");
    b->setToolTip("Choose the file");
    QObject::connect(b, &QToolButton::clicked, box, [e, box] {
        // The dialog starts from the current text. A cancelled dialog returns an empty string, and
        // the edit then keeps its text.
        const QString f = QFileDialog::getOpenFileName(box, "Choose a file", e->text());
        if (!f.isEmpty()) e->setText(f);
    });
    row->addWidget(e, 1);
    row->addWidget(b);
    return box;
}

// Both helpers look up a QLineEdit by object name anywhere under w. The name must belong to a
// QLineEdit, because findChild returns null for anything else.
std::string Text(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name)->text().toStdString(); }
void SetText(QWidget* w, const char* name, const std::string& text) {
    w->findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. Lower serves the
    // case-insensitive matches of alias, connect mode and the Unicode flag.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

QWidget* TOracleLogonForm::CreateWidget() {
    auto* w = new QWidget;
    w->setObjectName("frmOracleLogon");
    w->setWindowTitle("Oracle Logon");
    auto* top = new QVBoxLayout(w);

    auto* recent = new QComboBox(w);
    recent->setObjectName("cbbRecentDatabases");
    auto* recentRow = new QFormLayout;
    auto* recentLabel = new QLabel("&Recent Databases", w);
    recentLabel->setBuddy(recent);
    recentRow->addRow(recentLabel, recent);
    top->addLayout(recentRow);

    auto* pages = new QTabWidget(w);
    pages->setObjectName("pgcOptions");
    top->addWidget(pages, 1);

    // Connection page.
    auto* conn = new QWidget(pages);
    conn->setObjectName("tsConnection");
    auto* form = new QFormLayout(conn);
    // Both radio buttons have this group box as parent, so auto-exclusivity makes checking one
    // uncheck the other.
    auto* protocol = new QGroupBox(conn);
    protocol->setObjectName("rgProtocol");
    protocol->setFlat(true);
    protocol->setToolTip(
        "\"OCI Connect\" uses an alias of tnsnames.ora.\n\"TCP/IP Connect\" names host, port and database.");
    auto* prow = new QHBoxLayout(protocol);
    prow->setContentsMargins(0, 0, 0, 0);
    auto* oci = new QRadioButton("OCI Connect", protocol);
    oci->setObjectName("rbOCIConnect");
    auto* tcp = new QRadioButton("TCP/IP Connect", protocol);
    tcp->setObjectName("rbTCPConnect");
    prow->addWidget(oci);
    prow->addWidget(tcp);
    form->addRow("Connect Protocol", protocol);
    auto* server = Edit(conn, "edtServer", "127.0.0.1", "Server hostname or IP");
    auto* lblServer = new QLabel("&Server", conn);
    lblServer->setObjectName("lblServer");
    lblServer->setBuddy(server);
    form->addRow(lblServer, server);
    auto* port = Edit(conn, "edtPort", "1521");
    // The validator rejects letters and ports outside 1..65535, but an empty edit is still
    // possible. ValidateInput catches an empty port under TCP.
    port->setValidator(new QIntValidator(1, 65535, port));
    auto* lblPort = new QLabel("P&ort", conn);
    lblPort->setObjectName("lblPort");
    lblPort->setBuddy(port);
    form->addRow(lblPort, port);
    auto* dbBox = new QWidget(conn);
    auto* dbRow = new QHBoxLayout(dbBox);
    dbRow->setContentsMargins(0, 0, 0, 0);
    auto* aliases = new QComboBox(dbBox);
    aliases->setObjectName("cbbAliases");
    aliases->setEditable(true);
    aliases->setToolTip("TNS alias");
    // The alias box and the database edit share the Database row. ProtocolChanged shows only one
    // of them at a time.
    auto* database = Edit(dbBox, "edtDatabase", {}, "SID, or /service name");
    dbRow->addWidget(aliases, 1);
    dbRow->addWidget(database, 1);
    auto* lblDatabase = new QLabel("&Database", conn);
    lblDatabase->setBuddy(database);
    form->addRow(lblDatabase, dbBox);
    auto* user = Edit(conn, "edtUsername");
    auto* lblUser = new QLabel("&Username", conn);
    lblUser->setBuddy(user);
    form->addRow(lblUser, user);
    auto* pwBox = new QWidget(conn);
    auto* pwRow = new QHBoxLayout(pwBox);
    pwRow->setContentsMargins(0, 0, 0, 0);
    auto* password = PasswordEdit(pwBox, "edtPassword");
    auto* save = new QCheckBox("Save Pass&word", pwBox);
    save->setObjectName("chkSavePassword");
    save->setToolTip("Keep the password (scrambled) with the recent database");
    pwRow->addWidget(password, 1);
    pwRow->addWidget(save);
    auto* lblPassword = new QLabel("&Password", conn);
    lblPassword->setBuddy(password);
    form->addRow(lblPassword, pwBox);
    auto* mode = new QComboBox(conn);
    mode->setObjectName("cbbConnectAs");
    // These texts are what StoreOption writes as Mode and what ShowOption matches, ignoring case.
    mode->addItems({"Normal", "SYSDBA", "SYSOPER"});
    form->addRow("Connect as", mode);
    auto* unicode = new QCheckBox("Use Unicode", conn);
    unicode->setObjectName("chkUseUnicode");
    // Starts checked. StoreOption writes "True" or "False", and ShowOption reads that back.
    unicode->setChecked(true);
    form->addRow(QString(), unicode);
    pages->addTab(conn, "Connection");

    // TLS and timeouts.
    auto* sec = new QWidget(pages);
    sec->setObjectName("tsSecurity");
    auto* sform = new QFormLayout(sec);
    auto* tls = new QCheckBox("Use TLS (tcps)", sec);
    tls->setObjectName("chkUseTLS");
    sform->addRow(QString(), tls);
    sform->addRow("CA file", FileEdit(sec, "edtSSLCAFile", "PEM file of trusted certificates"));
    sform->addRow("Client certificate", FileEdit(sec, "edtSSLCertFile", "PEM file"));
    sform->addRow("Client key", FileEdit(sec, "edtSSLKeyFile", "PEM file"));
    sform->addRow("Server certificate DN", Edit(sec, "edtSSLServerCertDN", {}, "e.g. CN=db.example.com"));
    auto* ct = Edit(sec, "edtConnectTimeout", {}, "seconds (default 15)");
    // Timeouts are limited to whole seconds within the ranges below. An empty field is stored as
    // an empty string.
    ct->setValidator(new QIntValidator(0, 3600, ct));
    sform->addRow("Connect timeout", ct);
    auto* calls = Edit(sec, "edtCallTimeout", {}, "seconds (empty: no limit)");
    calls->setValidator(new QIntValidator(0, 86400, calls));
    sform->addRow("Call timeout", calls);
    // The doubled ampersand shows one literal "&" in the tab title instead of a mnemonic.
    pages->addTab(sec, "TLS && Timeouts");

    // SSH tunnel.
    auto* ssh = new QWidget(pages);
    ssh->setObjectName("tsSSH");
    auto* hform = new QFormLayout(ssh);
    auto* useSSH = new QCheckBox("Connect through an SSH tunnel", ssh);
    useSSH->setObjectName("chkUseSSH");
    hform->addRow(QString(), useSSH);
    hform->addRow("SSH host", Edit(ssh, "edtSSHHost"));
    auto* sshPort = Edit(ssh, "edtSSHPort", "22");
    sshPort->setValidator(new QIntValidator(1, 65535, sshPort));
    hform->addRow("SSH port", sshPort);
    hform->addRow("SSH user", Edit(ssh, "edtSSHUserName"));
    hform->addRow("SSH password", PasswordEdit(ssh, "edtSSHPassword"));
    auto* sshSave = new QCheckBox("Save SSH password", ssh);
    sshSave->setObjectName("chkSSHSavePassword");
    hform->addRow(QString(), sshSave);
    pages->addTab(ssh, "SSH Tunnel");

    AddConnectRow(w, top);

    // The button is checked before the signals are connected, so no handler runs during
    // construction; InitForm does the first sync.
    oci->setChecked(true);
    // Only the OCI button is connected, because exclusivity toggles it whenever TCP changes, so
    // one handler sees each switch. The connections use w as context and end when the widget is
    // destroyed.
    QObject::connect(oci, &QRadioButton::toggled, w, [this] { ProtocolChanged(); });
    QObject::connect(useSSH, &QCheckBox::toggled, w, [this] { SSHChanged(); });
    return w;
}

bool TOracleLogonForm::IsTCP() { return Control<QRadioButton>("rbTCPConnect")->isChecked(); }

void TOracleLogonForm::FillAliases() {
    auto* box = Control<QComboBox>("cbbAliases");
    // clear() drops the editable text, so the typed alias is saved first and restored after the
    // list is rebuilt from GetOCIAliases.
    const QString typed = box->currentText();
    std::vector<std::string> list;
    GetOCIAliases(list);
    box->clear();
    for (const auto& a : list) box->addItem(QString::fromStdString(a));
    box->setCurrentText(typed);
}

void TOracleLogonForm::ProtocolChanged() {
    const bool tcp = IsTCP();
    // Under TCP the server, port and database fields show and the alias box hides; under OCI it is
    // the reverse. The Database label stays visible because it heads both layouts. Each switch to
    // OCI reloads the alias list.
    for (const char* n : {"edtServer", "edtPort", "lblServer", "lblPort", "edtDatabase"})
        Widget()->findChild<QWidget*>(n)->setVisible(tcp);
    Control<QComboBox>("cbbAliases")->setVisible(!tcp);
    if (!tcp) FillAliases();
}

void TOracleLogonForm::SSHChanged() {
    const bool on = Control<QCheckBox>("chkUseSSH")->isChecked();
    // The SSH fields are disabled, not hidden, so their values stay and StoreOption still writes
    // them.
    for (const char* n : {"edtSSHHost", "edtSSHPort", "edtSSHUserName", "edtSSHPassword", "chkSSHSavePassword"})
        Widget()->findChild<QWidget*>(n)->setEnabled(on);
}

void TOracleLogonForm::InitForm() {
    // The handlers otherwise run only on toggles, so these calls bring visibility and enabling in
    // line with the states CreateWidget set.
    ProtocolChanged();
    SSHChanged();
    LoadRecentDatabases();
    Widget()->repaint();
}

bool TOracleLogonForm::ValidateInput() {
    auto* w = Widget();
    // Fields are checked in this order: username, password, then the fields of the chosen
    // protocol, then the SSH host. The first empty one goes to Refuse with its message. The comma
    // expression discards Refuse's result and returns false.
    if (Text(w, "edtUsername").empty())
        return Refuse(Control<QLineEdit>("edtUsername"), "Please input Username"), false;
    if (Text(w, "edtPassword").empty())
        return Refuse(Control<QLineEdit>("edtPassword"), "Please input Password"), false;
    if (IsTCP()) {
        if (Text(w, "edtServer").empty())
            return Refuse(Control<QLineEdit>("edtServer"), "Please input Server IP"), false;
        if (Text(w, "edtPort").empty()) return Refuse(Control<QLineEdit>("edtPort"), "Please input Port"), false;
        if (Text(w, "edtDatabase").empty())
            return Refuse(Control<QLineEdit>("edtDatabase"), "Please input Database"), false;
    } else if (Control<QComboBox>("cbbAliases")->currentText().trimmed().isEmpty()) {
        return Refuse(Control<QComboBox>("cbbAliases"), "Please select or input Database"), false;
    }
    // The SSH host is required only while the tunnel is on. Port and user are not checked.
    if (Control<QCheckBox>("chkUseSSH")->isChecked() && Text(w, "edtSSHHost").empty())
        return Refuse(Control<QLineEdit>("edtSSHHost"), "Please input SSH host"), false;
    return true;
}

std::string TOracleLogonForm::GetConnectErrorHint() {
    // The hint applies only under OCI and only when GetTnsNamesFile finds nothing. It begins with
    // a line break so it can follow other text; in every other case the result is empty.
    if (!IsTCP() && GetTnsNamesFile().empty())
        return "\r\nNo tnsnames.ora was found (TNS_ADMIN, ORACLE_HOME), so \"OCI Connect\" knows no aliases; "
               "please try with protocol \"TCP/IP Connect\".";
    return "";
}

void TOracleLogonForm::ShowOption(TDBLogonOption& option) {
    // A dynamic_cast to a reference throws std::bad_cast when the option is not an Oracle option.
    // StoreOption behaves the same way.
    auto& o = dynamic_cast<TOracleDBLogonOption&>(option);
    auto* w = Widget();
    SetText(w, "edtUsername", o.Username);
    const bool tcp = o.Protocol != TOracleDBLogonOption::OCIConnect;
    // Any protocol other than OCIConnect shows as TCP.
    Control<QRadioButton>(tcp ? "rbTCPConnect" : "rbOCIConnect")->setChecked(true);
    // Checking a button that is already checked fires no toggled signal, so the handler is called
    // directly. Under OCI this also fills the alias list that the search below walks.
    ProtocolChanged();
    std::string server = o.Server;
    // rfind at position 0 tests for the prefix. The prefix is cut off so the server edit shows the
    // plain host, and the TLS box records it instead; StoreOption puts the prefix back.
    const bool tls = server.rfind(TlsPrefix, 0) == 0;
    if (tls) server = server.substr(std::string(TlsPrefix).size());
    Control<QCheckBox>("chkUseTLS")->setChecked(tls);
    SetText(w, "edtServer", server);
    // Examples: "1522" gives 1522. "15a" uses only 2 of 3 characters and falls back to 1521. "" or
    // "abc" throw and leave 1521.
    int port = 1521;
    try {
        size_t used = 0;
        port = std::stoi(o.Port, &used);
        if (used != o.Port.size()) port = 1521;
    } catch (...) {
    }
    SetText(w, "edtPort", std::to_string(port));
    SetText(w, "edtPassword", o.Password);
    Control<QCheckBox>("chkSavePassword")->setChecked(o.SavePassword);
    if (tcp) {
        SetText(w, "edtDatabase", o.Database);
    } else {
        auto* box = Control<QComboBox>("cbbAliases");
        // The box is cleared first so that no alias is selected when nothing matches. Matching
        // ignores case, so a stored "orcl" selects "ORCL". When several items match, the last one
        // wins.
        box->setCurrentIndex(-1);
        box->setCurrentText("");
        for (int i = 0; i < box->count(); ++i)
            if (Lower(box->itemText(i).toStdString()) == Lower(o.Database)) box->setCurrentIndex(i);
    }
    auto* mode = Control<QComboBox>("cbbConnectAs");
    // When no item matches, the combo keeps its current selection.
    for (int i = 0; i < mode->count(); ++i)
        if (Lower(mode->itemText(i).toStdString()) == Lower(o.Mode)) mode->setCurrentIndex(i);
    Control<QCheckBox>("chkUseUnicode")
        ->setChecked(Lower(o.UseUnicode) == "true" || o.UseUnicode == "1" || o.UseUnicode == "-1");
    SetText(w, "edtConnectTimeout", o.ConnectTimeout);
    SetText(w, "edtCallTimeout", o.CallTimeout);
    SetText(w, "edtSSLCAFile", o.SSLCAFile);
    SetText(w, "edtSSLCertFile", o.SSLCertFile);
    SetText(w, "edtSSLKeyFile", o.SSLKeyFile);
    SetText(w, "edtSSLServerCertDN", o.SSLServerCertDN);
    Control<QCheckBox>("chkUseSSH")->setChecked(o.UseSSH);
    SetText(w, "edtSSHHost", o.SSHOption.SSHHost);
    SetText(w, "edtSSHPort", std::to_string(o.SSHOption.SSHPort));
    SetText(w, "edtSSHUserName", o.SSHOption.SSHUserName);
    SetText(w, "edtSSHPassword", o.SSHOption.SSHPassword);
    Control<QCheckBox>("chkSSHSavePassword")->setChecked(o.SSHOption.SSHSavePassword);
    // Called directly because setChecked above fires toggled only when the state changes.
    SSHChanged();
}

void TOracleLogonForm::StoreOption(TDBLogonOption& option) {
    auto& o = dynamic_cast<TOracleDBLogonOption&>(option);
    auto* w = Widget();
    o.Username = Text(w, "edtUsername");
    o.Password = Text(w, "edtPassword");
    o.SavePassword = Control<QCheckBox>("chkSavePassword")->isChecked();
    const bool tcp = IsTCP();
    o.Protocol = tcp ? TOracleDBLogonOption::TCPConnect : TOracleDBLogonOption::OCIConnect;
    // The TLS prefix goes in front of the server text, which is the form ShowOption strips again.
    o.Server = (Control<QCheckBox>("chkUseTLS")->isChecked() ? std::string(TlsPrefix) : "") + Text(w, "edtServer");
    o.Port = Text(w, "edtPort");
    // Under OCI, Database takes the alias text, while Server and Port still come from their hidden
    // edits.
    o.Database = tcp ? Text(w, "edtDatabase") : Control<QComboBox>("cbbAliases")->currentText().toStdString();
    o.Mode = Control<QComboBox>("cbbConnectAs")->currentText().toStdString();
    o.UseUnicode = Control<QCheckBox>("chkUseUnicode")->isChecked() ? "True" : "False";
    o.ConnectTimeout = Text(w, "edtConnectTimeout");
    o.CallTimeout = Text(w, "edtCallTimeout");
    o.SSLCAFile = Text(w, "edtSSLCAFile");
    o.SSLCertFile = Text(w, "edtSSLCertFile");
    o.SSLKeyFile = Text(w, "edtSSLKeyFile");
    o.SSLServerCertDN = Text(w, "edtSSLServerCertDN");
    o.UseSSH = Control<QCheckBox>("chkUseSSH")->isChecked();
    o.SSHOption.SSHHost = Text(w, "edtSSHHost");
    try {
        // std::stoi reads the leading digits, so "2222" gives 2222. An empty or out-of-range value
        // throws and falls back to 22.
        o.SSHOption.SSHPort = std::stoi(Text(w, "edtSSHPort"));
    } catch (...) {
        o.SSHOption.SSHPort = 22;
    }
    o.SSHOption.SSHUserName = Text(w, "edtSSHUserName");
    o.SSHOption.SSHPassword = Text(w, "edtSSHPassword");
    o.SSHOption.SSHSavePassword = Control<QCheckBox>("chkSSHSavePassword")->isChecked();
}

// The general ConnectionTimeout and CommandTimeout keys are erased along with the Oracle ones.
// When GetConnection yields no connection, nothing is erased.
void TOracleLogonForm::BeforeConnect() {
    // The option object writes only the settings that are set; a setting the
    // user cleared must not linger on the connection from an earlier logon.
    if (TUniConnection* c = GetConnection())
        for (const char* key : {"ConnectTimeout", "CallTimeout", "SSLCAFile", "SSLCertFile", "SSLKeyFile",
                                "SSLServerCertDN", "ConnectionTimeout", "CommandTimeout"})
            c->SpecificOptions.erase(key);
}
