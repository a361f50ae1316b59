/*
 * Builds the DBF logon page and moves its entries to and from a TDBFDBLogonOption. CreateWidget
 * gives each control an object name, and the other methods reach the controls through Control with
 * those same names, so the widget must exist first. InitForm loads the recent list and sets a
 * default format. ValidateInput checks the folder and code page before StoreOption copies the
 * entries out; ShowOption copies them back in. The format is stored with a "df" prefix and Unicode
 * as text.
 */
#include "ui/UDBFLogonForm.h"

#include "core/UDBImportSettings.h"
#include "dal/UDBFConnection.h"
#include "db/UDBFDBLogonOption.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The list ends with nullptr, which the fill loop in CreateWidget uses to stop.
const char* const TDBFLogonForm::CodePages[] = {"437",  "850",  "852",  "857",  "860",  "863",   "865",  "866",
                                                "874",  "932",  "936",  "949",  "950",  "1250",  "1251", "1252",
                                                "1253", "1254", "1255", "1256", "1257", "10000", nullptr};

namespace {

// These texts must match the option's format after its "df" prefix, since ShowOption finds them by
// exact text.
const char* const Formats[] = {"Auto",    "dBaseIII",     "dBaseIV",  "dBaseV",   "dBaseVII",
                               "FoxPro2", "VisualFoxPro", "HiPerSix", "Codebase", "Clipper"};

// Read once when the widget is built, so a later change to the config file is not shown until the
// widget is created again. An empty name, a missing file or an empty setting all give "not set".
QString DefaultCodePageText() {
    const std::string file = TDBImportSettings::ConfigFileName();
    std::string cp;
    if (!file.empty() && FileExists(file)) cp = TIniFile(file).ReadString("DBF", "DefaultCodePage", "");
    return cp.empty() ? QString("not set (config.ini [DBF] DefaultCodePage)")
                      : QString::fromStdString(cp) + " (config.ini [DBF] DefaultCodePage)";
}

std::string Lower(std::string s) {
    // Passing unsigned char to tolower keeps negative char values out of its domain.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

QWidget* TDBFLogonForm::CreateWidget() {
    auto* w = new QWidget;
    w->setObjectName("frmDBFLogon");
    w->setWindowTitle("DBF Logon");
    auto* top = new QVBoxLayout(w);
    auto* panel = new QWidget(w);
    panel->setObjectName("pnlClient");
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);

    auto* recent = new QComboBox(panel);
    recent->setObjectName("cbbRecentDatabases");
    auto* lblRecent = new QLabel("&Recent Databases", panel);
    lblRecent->setBuddy(recent);
    form->addRow(lblRecent, recent);

    auto* pathBox = new QWidget(panel);
    auto* pathRow = new QHBoxLayout(pathBox);
    pathRow->setContentsMargins(0, 0, 0, 0);
    auto* path = new QLineEdit(pathBox);
    path->setObjectName("edtDbfPath");
    path->setPlaceholderText("Folder that holds the DBF files");
    auto* browse = new QToolButton(pathBox);
    browse->setObjectName("btnBrowseDbfPath");
    browse->setText("...");
    browse->setToolTip("Choose the folder");
    // pathBox is the connection's context, so the connection ends with that widget. A cancelled
    // dialog returns an empty string and leaves the path unchanged.
    QObject::connect(browse, &QToolButton::clicked, pathBox, [path, pathBox] {
        const QString d = QFileDialog::getExistingDirectory(pathBox, "DBF Path", path->text());
        if (!d.isEmpty()) path->setText(d);
    });
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    auto* lblPath = new QLabel("DBF &Path", panel);
    lblPath->setBuddy(path);
    form->addRow(lblPath, pathBox);

    auto* format = new QComboBox(panel);
    format->setObjectName("cbbDBFFormat");
    for (const char* f : Formats) format->addItem(f);
    auto* lblFormat = new QLabel("DBF &Format", panel);
    lblFormat->setBuddy(format);
    form->addRow(lblFormat, format);

    auto* cp = new QComboBox(panel);
    cp->setObjectName("cbbCodePage");
    cp->setEditable(true);
    // The empty first item means no code page is chosen; being editable, the box also takes typed
    // values, which ValidateInput checks.
    cp->addItem("");
    for (const char* const* c = CodePages; *c; ++c) cp->addItem(*c);
    cp->setToolTip("Code page of the tables' texts; empty: the code page each table declares");
    cp->lineEdit()->setPlaceholderText("as the table declares");
    auto* lblCp = new QLabel("&Code Page", panel);
    lblCp->setBuddy(cp);
    form->addRow(lblCp, cp);
    auto* cpDefault = new QLabel("Tables that declare none: " + DefaultCodePageText(), panel);
    cpDefault->setObjectName("lblDefaultCodePage");
    cpDefault->setWordWrap(true);
    form->addRow(QString(), cpDefault);

    auto* user = new QLineEdit(panel);
    user->setObjectName("edtUsername");
    auto* lblUser = new QLabel("&Username", panel);
    lblUser->setBuddy(user);
    form->addRow(lblUser, user);
    auto* pwBox = new QWidget(panel);
    auto* pwRow = new QHBoxLayout(pwBox);
    pwRow->setContentsMargins(0, 0, 0, 0);
    auto* password = new QLineEdit(pwBox);
    password->setObjectName("edtPassword");
    password->setEchoMode(QLineEdit::Password);
    auto* save = new QCheckBox("Save Pass&word", pwBox);
    save->setObjectName("chkSavePassword");
    pwRow->addWidget(password, 1);
    pwRow->addWidget(save);
    auto* lblPassword = new QLabel("Pass&word", panel);
    lblPassword->setBuddy(password);
    form->addRow(lblPassword, pwBox);
    auto* unicode = new QCheckBox("Use Unicode", panel);
    unicode->setObjectName("chkUseUnicode");
    unicode->setChecked(true);
    form->addRow(QString(), unicode);
    top->addWidget(panel);
    top->addStretch(1);

    AddConnectRow(w, top);
    return w;
}

void TDBFLogonForm::InitForm() {
    LoadRecentDatabases();
    // Only the Dest side is switched to VisualFoxPro; any other side keeps the first item, "Auto".
    if (Side == "Dest") Control<QComboBox>("cbbDBFFormat")->setCurrentText("VisualFoxPro");
    Widget()->repaint();
}

bool TDBFLogonForm::ValidateInput() {
    const std::string folder = Control<QLineEdit>("edtDbfPath")->text().toStdString();
    // The comma expression discards Refuse's result and returns false.
    if (folder.empty()) return Refuse(Control<QLineEdit>("edtDbfPath"), "Please input DBF path."), false;
    if (!DirectoryExists(folder))
        return Refuse(Control<QLineEdit>("edtDbfPath"), "Path " + folder + " not exists."), false;
    const std::string cp = Control<QComboBox>("cbbCodePage")->currentText().trimmed().toStdString();
    if (!cp.empty()) {
        try {
            // Called only for its exception; the parsed value is dropped, and StoreOption stores
            // the trimmed text.
            ParseDBFCodePageOption(cp);
        } catch (const std::exception& e) {
            return Refuse(Control<QComboBox>("cbbCodePage"), e.what()), false;
        }
    }
    return true;
}

void TDBFLogonForm::ShowOption(TDBLogonOption& option) {
    // A reference dynamic_cast throws std::bad_cast when the option is of another kind.
    auto& o = dynamic_cast<TDBFDBLogonOption&>(option);
    Control<QLineEdit>("edtUsername")->setText(QString::fromStdString(o.Username));
    Control<QLineEdit>("edtDbfPath")->setText(QString::fromStdString(o.Database));
    auto* format = Control<QComboBox>("cbbDBFFormat");
    // The first "df" found anywhere is taken. For "dfFoxPro2", df is 0, the text is "FoxPro2" and
    // the index is 5. A value without "df", or with a name not in the list, gives -1 and clears
    // the selection.
    const size_t df = o.DBFFormat.find("df");
    format->setCurrentIndex(
        df == std::string::npos ? -1 : format->findText(QString::fromStdString(o.DBFFormat.substr(df + 2))));
    Control<QComboBox>("cbbCodePage")->setCurrentText(QString::fromStdString(o.CodePage));
    const std::string u = Lower(o.UseUnicode);
    // Case is ignored, so "True", "1" and "-1" check the box; any other text clears it.
    Control<QCheckBox>("chkUseUnicode")->setChecked(u == "true" || u == "1" || u == "-1");
    Control<QLineEdit>("edtPassword")->setText(QString::fromStdString(o.Password));
    Control<QCheckBox>("chkSavePassword")->setChecked(o.SavePassword);
}

void TDBFLogonForm::StoreOption(TDBLogonOption& option) {
    auto& o = dynamic_cast<TDBFDBLogonOption&>(option);
    o.Username = Control<QLineEdit>("edtUsername")->text().toStdString();
    o.Password = Control<QLineEdit>("edtPassword")->text().toStdString();
    o.SavePassword = Control<QCheckBox>("chkSavePassword")->isChecked();
    o.Database = Control<QLineEdit>("edtDbfPath")->text().toStdString();
    // "Auto" is stored as "dfAuto", which ShowOption reads back by dropping the two letters.
    o.DBFFormat = "df" + Control<QComboBox>("cbbDBFFormat")->currentText().toStdString();
    o.CodePage = Control<QComboBox>("cbbCodePage")->currentText().trimmed().toStdString();
    // The "True"/"False" text is what ShowOption turns back into the check after lowercasing.
    o.UseUnicode = Control<QCheckBox>("chkUseUnicode")->isChecked() ? "True" : "False";
}
