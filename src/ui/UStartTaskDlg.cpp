/*
 * Builds the start-task dialog from the Kinds table. Each kind gets a wizard link, a session link
 * and a "..." menu of that kind's recently used session files. Every link and menu item goes
 * through Choose, which stores a TChoice and accepts the dialog. Close rejects the dialog and
 * leaves the choice empty. The show-on-start box saves the setting as soon as it toggles,
 * whichever way the dialog is closed.
 */
#include "ui/UStartTaskDlg.h"

#include "core/UAppSettings.h"
#include "platform/URegistry.h"
#include "session/UTaskSession.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Each entry lists, in TTaskKind's field order: caption, convert type, wizard action, session
// action, the recent-list key suffix and the fragment used in object names.
const TStartTaskDlg::TTaskKind TStartTaskDlg::Kinds[4] = {
    {"Import From Table", "TableToTable", "actTableToTable", "actTableToTableSession", "TableSessions", "Table"},
    {"Import From Query", "QueryToTable", "actQueryToTable", "actQueryToTableSession", "QuerySessions", "Query"},
    {"Import All Tables", "TableSetToTableSet", "actTablesToTables", "actTablesToTablesSession", "AllSessions",
     "AllTables"},
    {"Import Similar Tables", "TableSetToTable", "actTablesToTable", "actTablesToTableSession", "SimilarTablesSessions",
     "SimilarTables"}};

namespace {

// These icons pair with Kinds by index.
const QStyle::StandardPixmap Pictures[4] = {QStyle::SP_FileIcon, QStyle::SP_FileDialogContentsView, QStyle::SP_DirIcon,
                                            QStyle::SP_FileDialogDetailedView};

// Makes a flat tool button that looks like a hyperlink: link colour, underlined text, a hand
// cursor and a 32-pixel icon beside the text.
QToolButton* Link(QWidget* parent, const QString& name, const QString& text, const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QToolButton { color: palette(link); text-decoration: underline; }");
    return b;
}

}  // namespace

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgStartTask");
    setWindowTitle("Start a task - Brindlemoor");
    auto* top = new QVBoxLayout(this);
    auto* wizards = new QGroupBox("Wizard", this);
    wizards->setObjectName("grpWizard");
    auto* wizardGrid = new QGridLayout(wizards);
    auto* sessions = new QGroupBox("Open Saved Session", this);
    sessions->setObjectName("grpSession");
    auto* sessionGrid = new QGridLayout(sessions);
    for (int i = 0; i < 4; ++i) {
        const TTaskKind& k = Kinds[i];
        const QIcon icon = style()->standardIcon(Pictures[i]);
        QToolButton* wizard = Link(wizards, QString("lnk") + k.Name + "Wizard", k.Caption, icon);
        // Index i places the kinds two to a row: 0 and 1 on the first row, 2 and 3 on the second.
        wizardGrid->addWidget(wizard, i / 2, i % 2);
        // k is captured by value, so each lambda keeps its own kind after the loop moves on.
        connect(wizard, &QToolButton::clicked, this, [this, k] { Choose({k.WizardAction, k.ConvertType, {}}); });

        auto* row = new QHBoxLayout;
        QToolButton* session = Link(sessions, QString("lnk") + k.Name + "Session", k.Caption, icon);
        connect(session, &QToolButton::clicked, this, [this, k] { Choose({k.SessionAction, k.ConvertType, {}}); });
        auto* recent = new QToolButton(sessions);
        recent->setObjectName(QString("btn") + k.Name + "Sessions");
        recent->setText("...");
        recent->setToolTip("Recent session files");
        recent->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(recent);
        menu->setObjectName(QString("mnu") + k.Name + "Sessions");
        // The recent list is read once, while the dialog is built. Its key is the session root key
        // followed by the kind's suffix.
        for (const std::string& file : TMruList(std::string(TTaskSession::MruRootKey) + k.MruKey).Items()) {
            // File names carry no accelerator letters.
            QAction* a = menu->addAction(QString::fromStdString(file).replace('&', "&&"));
            a->setData(QString::fromStdString(file));
            // A recent file leaves Action empty and carries the file path instead.
            connect(a, &QAction::triggered, this, [this, k, file] { Choose({{}, k.ConvertType, file}); });
        }
        // The drop-down is disabled when the kind has no recent files.
        recent->setEnabled(!menu->isEmpty());
        recent->setMenu(menu);
        row->addWidget(session);
        row->addWidget(recent);
        row->addStretch(1);
        sessionGrid->addLayout(row, i / 2, i % 2);
    }
    top->addWidget(wizards);
    top->addWidget(sessions);
    auto* bottom = new QHBoxLayout;
    FNotShow = new QCheckBox("Do not show on start", this);
    FNotShow->setObjectName("chkNotShowOnStart");
    // The box shows the inverse of the stored ShowLaunch flag.
    FNotShow->setChecked(!TAppSettings::Instance().ShowLaunch);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    bottom->addWidget(FNotShow);
    bottom->addStretch(1);
    bottom->addWidget(close);
    top->addLayout(bottom);
    connect(FNotShow, &QCheckBox::toggled, this, [](bool checked) {
        TAppSettings::Instance().ShowLaunch = !checked;
        TAppSettings::Instance().SaveShowLaunch();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TStartTaskDlg::Choose(TChoice choice) {
    FChoice = std::move(choice);
    accept();
}
