#include "ui/USqlForm.h"

#include "core/ULogger.h"
#include "dal/UDASqlText.h"
#include "dal/UUniConnection.h"
#include "dal/UUniScript.h"
#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "ui/UDBLogonForm.h"
#include "ui/UPanDBGrid.h"
#include "ui/USqlHighlighter.h"
#include "ui/USqlResultModel.h"
#include "ui/UTextViewerForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const char* const FileFilter = "Sql file (*.sql)";

// Shows the wait cursor while alive.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Skips leading whitespace, keeps at most 16 characters and lowercases them, which is enough for
// the prefix tests in RunSql; "  SELECT * FROM t" gives "select * from t".
std::string LowerTrimmed(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    std::string out = s.substr(b, 16);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

QString DecodeSqlFile(const QByteArray& bytes) {
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    // A stateful decoder is used so that hasError reports invalid UTF-8; any bytes that fail fall
    // back to Latin-1, which accepts every byte.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

}  // namespace

TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent) {
    setObjectName("frmSql");
    setWindowTitle("Query");
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("tlbSql");
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    body->addWidget(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("splSql");
    FEditor = new QPlainTextEdit(split);
    FEditor->setObjectName("edtSql");
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    FEditor->setFont(f);
    FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    FHighlighter = new TSqlHighlighter(FEditor->document());

    FBottom = new QStackedWidget(split);
    FBottom->setObjectName("pnlBottom");
    FGridPanel = new QWidget(FBottom);
    FGridPanel->setObjectName("pnlGrid");
    auto* gridLayout = new QVBoxLayout(FGridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    auto* navigator = new QToolBar(FGridPanel);
    navigator->setObjectName("dbnvgr1");
    navigator->setIconSize(QSize(16, 16));
    gridLayout->addWidget(navigator);
    FModel = new TSqlResultModel(this);
    // Errors raised by the result model go to the message panel in red, followed by an empty red
    // line as a separator, and the panel replaces the grid.
    FModel->OnError = [this](const std::string& message) {
        AddInfo(QString::fromStdString(message), true);
        AddInfo("", true);
        ShowGrid(false);
    };
    FGrid = new TPanDBGrid(FModel, FGridPanel);
    FGrid->OnLongValueClicked = [this](int row, int column) { ShowLongValue(row, column); };
    gridLayout->addWidget(FGrid, 1);
    struct TMove {
        const char* Name;
        const char* Hint;
        QStyle::StandardPixmap Icon;
        int Target;  // -1 first, -2 prior, -3 next, -4 last
    } const moves[] = {{"btnFirst", "First record", QStyle::SP_MediaSkipBackward, -1},
                       {"btnPrior", "Prior record", QStyle::SP_MediaSeekBackward, -2},
                       {"btnNext", "Next record", QStyle::SP_MediaSeekForward, -3},
                       {"btnLast", "Last record", QStyle::SP_MediaSkipForward, -4}};
    // Each navigator action captures its Target code, and one shared lambda handles all four
    // moves.
    for (const TMove& m : moves) {
        QAction* a = navigator->addAction(style()->standardIcon(m.Icon), m.Hint);
        a->setObjectName(m.Name);
        const int target = m.Target;
        connect(a, &QAction::triggered, this, [this, target] {
            // With no rows there is nothing to move to.
            if (FModel->rowCount() == 0) return;
            const QModelIndex cur = FGrid->currentIndex();
            const int column = cur.isValid() ? cur.column() : 0;
            int row = cur.isValid() ? cur.row() : 0;
            if (target == -1) row = 0;
            if (target == -2) row = std::max(0, row - 1);
            if (target == -3) {
                // At the last loaded row the model is asked for more rows first; min keeps the row
                // inside what is loaded. With 50 rows at row 49, if fetchMore adds rows the row
                // becomes 50, otherwise min(49, 50) keeps it at 49.
                if (row + 1 >= FModel->rowCount()) FModel->fetchMore({});
                row = std::min(FModel->rowCount() - 1, row + 1);
            }
            if (target == -4) {
                // Loads every row so that the last row is the real end of the result, not the end
                // of the rows fetched so far.
                FModel->FetchAll();
                row = FModel->rowCount() - 1;
            }
            FGrid->setCurrentIndex(FModel->index(row, column));
            FGrid->scrollTo(FModel->index(row, column));
        });
    }
    FBottom->addWidget(FGridPanel);
    FInfo = new QTextEdit(FBottom);
    FInfo->setObjectName("memInfo");
    FInfo->setReadOnly(true);
    FInfo->setAcceptRichText(false);
    FBottom->addWidget(FInfo);
    // The window starts on the message panel; ShowGrid switches it later.
    FBottom->setCurrentWidget(FInfo);
    split->addWidget(FEditor);
    split->addWidget(FBottom);
    // The editor gets one part of the height and the bottom panel two parts.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    body->addWidget(split, 1);
    top->addLayout(body, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName("SqlStatusBar");
    status->setSizeGripEnabled(false);
    FStatus = new QLabel(status);
    FStatus->setObjectName("pnlStatus");
    status->addWidget(FStatus, 1);
    top->addWidget(status);

    // One viewer is created here and reused by ShowLongValue for every long value.
    FViewer = new TTextViewerForm(this);
    CreateToolBar(bar);
    resize(700, 500);
}

// Same order as closeEvent: the model is cleared before the query it reads from is closed.
TSqlForm::~TSqlForm() {
    FModel->Clear();
    FQuery.Close();
}

void TSqlForm::CreateToolBar(QToolBar* bar) {
    // Actions are added to the form itself with a WidgetWithChildrenShortcut context, so shortcuts
    // such as F5 and F8 fire only while focus is inside this window.
    auto action = [this](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon) {
        auto* a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    QAction* load = action("actLoad", "Open", "Open Sql File", QStyle::SP_DialogOpenButton);
    connect(load, &QAction::triggered, this, [this] { Load(); });
    FLoadButton = new QToolButton(bar);
    FLoadButton->setObjectName("tbLoad");
    FLoadButton->setDefaultAction(load);
    // MenuButtonPopup keeps a click on the button as Open, while its arrow shows the recent files.
    FLoadButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* recent = new QMenu(FLoadButton);
    recent->setObjectName("mnuRecentSql");
    // The recent-files menu is rebuilt each time it is about to show, so it always reflects the
    // current list.
    connect(recent, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    FLoadButton->setMenu(recent);
    bar->addWidget(FLoadButton);

    auto button = [bar](const char* name, QAction* a) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setDefaultAction(a);
        bar->addWidget(b);
        return b;
    };
    QAction* save = action("actSave", "Save", "Save Sql", QStyle::SP_DialogSaveButton);
    connect(save, &QAction::triggered, this, [this] { Save(); });
    button("tbSave", save);
    QAction* clear = action("actClear", "Clear", "Clear Text", QStyle::SP_DialogResetButton);
    connect(clear, &QAction::triggered, this, [this] { Clear(); });
    button("tbClear", clear);
    QAction* run = action("actRunSql", "Run", "Execute", QStyle::SP_MediaPlay);
    run->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    connect(run, &QAction::triggered, this, [this] { RunSql(); });
    button("tbRun", run);
    QAction* pause = action("actPause", "Stop Execute", "Stop Fetch", QStyle::SP_MediaStop);
    pause->setEnabled(false);
    button("tbBreak", pause);
    QAction* wrap = action("actWrap", "Word Wrap", "Word Wrap", QStyle::SP_FileDialogDetailedView);
    wrap->setCheckable(true);
    connect(wrap, &QAction::toggled, this,
            [this](bool on) { FEditor->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
    button("btnWrap", wrap);
}

// Looks the action up by object name and returns null when none matches; RunSql relies on
// "actRunSql" being made in CreateToolBar.
QAction* TSqlForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TSqlForm::SetDatabase(const TDBFacade& side) {
    FSide = side;
    FQuery.Connection = side.GetConnection();
    // The option is set on the connection shared with the side, so every query on that connection
    // sees it. The helper may come back null, which RunSql checks before counting records.
    if (FQuery.Connection) FQuery.Connection->SetSpecificOption("FetchAll=False");
    FHelper = TDBObjectFactory::NewDBHelper(side.Kind);
}

void TSqlForm::SetSqlText(const QString& text) {
    QString t = text;
    // remove takes out every bracket in the text: "select * from [Orders]" becomes "select * from
    // Orders".
    if (t.startsWith("select * from [")) t.remove('[').remove(']');
    FEditor->setPlainText(t);
}

bool TSqlForm::LoadSqlFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(this, "Open Sql File", "Cannot open file \"" + fileName + "\": " + file.errorString(), true);
        return false;
    }
    FEditor->setPlainText(DecodeSqlFile(file.readAll()));
    return true;
}

bool TSqlForm::SaveSqlFile(const QString& fileName) {
    QFile file(fileName);
    const QByteArray bytes = FEditor->toPlainText().toUtf8();
    // Saving counts as failed if the file cannot be opened, fewer bytes are written than encoded,
    // or the flush fails. The text is written as UTF-8 with no byte-order mark.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        ShowMessageBox(this, "Save Sql", "Cannot write file \"" + fileName + "\": " + file.errorString(), true);
        return false;
    }
    return true;
}

void TSqlForm::Load() {
    QFileDialog dialog(this, "Open Sql File", {}, FileFilter);
    dialog.setObjectName("dlgOpenSql");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    // A file goes into the recent list only after it has been read.
    if (LoadSqlFile(file)) FMruList.Add(file.toStdString());
}

void TSqlForm::Save() {
    // An empty editor is not saved, and no dialog is shown.
    if (FEditor->toPlainText().isEmpty()) return;
    QFileDialog dialog(this, "Save Sql", {}, FileFilter);
    dialog.setObjectName("dlgSaveSql");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    if (!SaveSqlFile(file)) return;
    FMruList.Add(file.toStdString());
    ShowMessageBox(this, "Save Sql", "Sql File \"" + file + "\" Saved");
}

void TSqlForm::FillRecentMenu() {
    QMenu* menu = FLoadButton->menu();
    menu->clear();
    for (const std::string& item : FMruList.Items()) {
        const QString file = QString::fromStdString(item);
        QAction* a = menu->addAction(file);
        // When OnOpenRecentFile is set the choice is handed to it, and nothing is added to the
        // recent list here.
        connect(a, &QAction::triggered, this, [this, file] {
            if (OnOpenRecentFile) OnOpenRecentFile(file);
            else if (LoadSqlFile(file)) FMruList.Add(file.toStdString());
        });
    }
}

void TSqlForm::Clear() { FEditor->clear(); }

bool TSqlForm::IsGridShown() const { return FBottom->currentWidget() == FGridPanel; }

QString TSqlForm::InfoText() const { return FInfo->toPlainText(); }

QString TSqlForm::StatusText() const { return FStatus->text(); }

// Switching the stacked page keeps exactly one of the grid and the message panel visible.
void TSqlForm::ShowGrid(bool grid) { FBottom->setCurrentWidget(grid ? FGridPanel : static_cast<QWidget*>(FInfo)); }

void TSqlForm::AddInfo(const QString& text, bool error) {
    QTextCursor c(FInfo->document());
    c.movePosition(QTextCursor::End);
    // A new block is started only when the document already has text, so the first message
    // occupies the first line; SetFirstInfoLine and RemoveFirstInfoLine rely on this.
    if (!FInfo->document()->isEmpty()) c.insertBlock();
    QTextCharFormat format;
    format.setForeground(error ? QColor(Qt::red) : QColor(Qt::black));
    c.insertText(text, format);
}

// Selects the first block from its start to its end and replaces it, for example turning
// "Executing..." into "Executing... 3000 Affected". The repaint shows the change at once while the
// run still holds the event loop.
void TSqlForm::SetFirstInfoLine(const QString& text) {
    QTextCursor c(FInfo->document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(QColor(Qt::black));
    c.insertText(text, format);
    FInfo->repaint();
}

void TSqlForm::RemoveFirstInfoLine() {
    QTextCursor c(FInfo->document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // When other lines follow, the paragraph break is removed too, so the second line moves up to
    // become the first; a lone line just leaves an empty panel.
    if (FInfo->document()->blockCount() > 1) c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

// Elapsed milliseconds as seconds with a fraction: 1534 ms gives "1.534".
QString TSqlForm::ElapsedSeconds() const { return QString::number(FStart.elapsed() / 1000.0); }

void TSqlForm::RunSql() {
    // Guards against re-entry, since processEvents during a run can deliver another Run shortcut.
    if (FRunning) return;
    FRunning = true;
    Action("actRunSql")->setEnabled(false);
    FTotal = 0;
    FStart.start();
    FStatus->clear();
    // The model lets go of its rows before the query closes. The panel is then cleared so that
    // "Executing..." becomes its first line.
    FModel->Clear();
    FQuery.Close();
    FInfo->clear();
    AddInfo("Executing...");
    ShowGrid(false);

    QString text = FEditor->textCursor().selectedText();
    if (text.isEmpty()) text = FEditor->toPlainText();
    // selectedText marks line breaks with Unicode paragraph and line separators, which become '\n'
    // before the text reaches the parser and the database.
    text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    std::string sql = text.toStdString();
    TLog::Global().Info(sql);
    try {
        // The parser calls this once per named value. The typed text, or nullopt when the dialog
        // is cancelled, goes back to the parser.
        sql = FParser.Prepare(sql, [this](const std::string& name) -> std::optional<std::string> {
            QInputDialog box(this);
            box.setObjectName("dlgSetValue");
            box.setWindowTitle("Set Value");
            box.setLabelText("Enter value for \"" + QString::fromStdString(name) + "\"");
            box.setInputMode(QInputDialog::TextInput);
            if (box.exec() != QDialog::Accepted) return std::nullopt;
            return box.textValue().toStdString();
        });
        // The wait cursor stays until the try block is left, including when an exception leaves
        // it.
        TWaitCursor wait;
        FQuery.Connection = FSide.GetConnection();
        // The connection is read from the side on every run; when it is missing the run ends with
        // that error in red.
        if (!FQuery.Connection) throw std::runtime_error("Connection is not open");
        const std::string head = LowerTrimmed(sql);
        const bool pragma = StartsWith(head, "pragma");
        std::vector<TScriptStatement> statements;
        if (StartsWith(head, "select") || pragma) statements = SplitScript(sql);
        if (statements.size() == 1) {
            // Records are counted only for a select, and only when a helper exists and agrees that
            // the count can be used.
            const bool count = !pragma && FHelper && FHelper->CanUseRecordCount(*FQuery.Connection, sql);
            OpenQuery(statements.front().Text, count);
        } else {
            RunScript(sql);
        }
        // The commit runs only when nothing above threw.
        CommitWork();
    } catch (const std::exception& e) {
        AddInfo(QString::fromStdString(e.what()), true);
        // The error is appended first and the placeholder removed after, so the error ends up as
        // the first line.
        RemoveFirstInfoLine();
        ShowGrid(false);
    }
    FRunning = false;
    Action("actRunSql")->setEnabled(true);
    if (FCloseRequested)
        QTimer::singleShot(0, this, [this] {
            FCloseRequested = false;
            parentWidget() ? parentWidget()->close() : close();
        });
}

void TSqlForm::OpenQuery(const std::string& sql, bool countRecords) {
    try {
        FQuery.SetSQL(sql);
        // An error here is shown with the placeholder removed. RunSql still goes on to CommitWork,
        // because the error does not propagate.
        FQuery.Execute();
    } catch (const std::exception& e) {
        AddInfo(QString::fromStdString(e.what()), true);
        RemoveFirstInfoLine();
        return;
    }
    RemoveFirstInfoLine();
    // An inactive query after Execute has no result set, so the affected row count is reported
    // instead.
    if (!FQuery.Active()) {
        FTotal = FQuery.RowsAffected();
        AddInfo(QString::number(FTotal) + " Affected");
        return;
    }
    FModel->Attach(&FQuery);
    // The grid replaces the messages only when the panel has nothing left in it, i.e. no message
    // was added before this point.
    if (FInfo->toPlainText().isEmpty()) {
        ShowGrid(true);
        FGrid->LimitColumnWidths();
    }
    QString status = ElapsedSeconds() + " second(s)";
    if (countRecords) {
        // The first rows show before the count is asked for.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        try {
            TUniQuery count(FQuery.Connection);
            // The statement becomes a derived table: "select * from t" is counted by "select
            // count(*) from (select * from t)".
            count.SetSQL("select count(*) from (" + sql + ")");
            count.Open();
            if (!count.Eof() && count.FieldCount() == 1)
                status = QString::fromStdString(count.Field(0).AsString()) + " record(s)  " + status;
        } catch (const std::exception&) {
            // Without a count the status shows the time only.
        }
    }
    FStatus->setText(status);
}

void TSqlForm::RunScript(const std::string& sql) {
    TUniScript script(FQuery.Connection);
    script.SQL = sql;
    // A select inside the script leaves its rows in FQuery, which is checked below to decide
    // whether to show the grid.
    script.DataSet = &FQuery;
    script.AfterExecute = [this](const TScriptStatement&, int64_t rows) {
        // Statements reporting zero or fewer rows do not change the total.
        if (rows <= 0) return;
        const int64_t before = FTotal;
        FTotal += rows;
        // The first line is rewritten only when the total crosses a thousand boundary. From 950,
        // adding 100 gives 1050 and 0 differs from 1, so it updates; adding 20 more stays in 1 and
        // does not.
        if (FTotal / 1000 == before / 1000) return;
        SetFirstInfoLine("Executing... " + QString::number(FTotal) + " Affected");
        QApplication::processEvents();
    };
    script.OnError = [this](const std::string& message, const TScriptStatement&) {
        AddInfo(QString::fromStdString(message), true);
        AddInfo("", true);
        // eaAbort stops the script at its first failing statement.
        return TErrorAction::eaAbort;
    };
    try {
        script.Execute();
    } catch (const std::exception& e) {
        AddInfo(QString::fromStdString(e.what()), true);
        AddInfo("", true);
    }
    RemoveFirstInfoLine();
    // The grid is shown only when the script left an open result set and no message was written.
    // Otherwise the total and the time are reported as text.
    if (FQuery.Active()) {
        FModel->Attach(&FQuery);
        if (FInfo->toPlainText().isEmpty()) {
            ShowGrid(true);
            FGrid->LimitColumnWidths();
            FStatus->setText(ElapsedSeconds() + " second(s)");
            return;
        }
    }
    AddInfo(QString::number(FTotal) + " Affected");
    AddInfo(ElapsedSeconds() + " seconds. ");
}

void TSqlForm::CommitWork() {
    TUniConnection* c = FQuery.Connection;
    // There is no commit when there is no connection, the provider is DBF, the connection is
    // closed, or a transaction is already open.
    if (!c || c->ProviderName == "DBF" || !c->Connected() || c->InTransaction()) return;
    try {
        c->Commit();
    } catch (const std::exception& e) {
        AddInfo(QString::fromStdString(e.what()), true);
        ShowGrid(false);
    }
}

void TSqlForm::ShowLongValue(int row, int column) {
    // The model supplies the cell's full text; raise brings the viewer to the front if it was
    // already open.
    FViewer->SetText(FModel->FullText(row, column));
    FViewer->show();
    FViewer->raise();
}

void TSqlForm::closeEvent(QCloseEvent* e) {
    // A close during a run is refused and remembered; RunSql performs it once the run ends.
    if (FRunning) {
        FCloseRequested = true;
        e->ignore();
        return;
    }
    // The statement goes now: the connection may close before this window
    // is freed.
    FModel->Clear();
    FQuery.Close();
    FQuery.UnPrepare();
    QWidget::closeEvent(e);
}
