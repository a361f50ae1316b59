// The SQL window of one database side, a child window of the main window.
// It owns the editor (with SQL highlighting), the result grid over its own
// query, the message panel and the status bar. Run takes the selection or
// the whole text, replaces substitution variables, and either opens a
// single statement that starts with "select" or "pragma" as a query whose
// rows the grid fetches as the user scrolls, or runs the text as a script
// statement by statement, adding up the affected rows and showing the total
// every thousand rows. Errors of the database never leave the window: they
// are written in red into the message panel and end the run. On a side that
// is not DBF, the work of a run is committed when it ends, so that what the
// window changed stays changed, statement by statement as far as it went.
// Invariants: exactly one of the grid panel and the message panel is
// visible; a run never starts while another runs; the window does not close
// while it runs (a close asked for meanwhile happens when the run ends).
#pragma once

#include "dal/UUniQuery.h"
#include "ui/UDBFacade.h"
#include "ui/UDefinedValuesParser.h"
#include "ui/USqlMruList.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class TDBHelper;
class TPanDBGrid;
class TSqlHighlighter;
class TSqlResultModel;
class TTextViewerForm;

class TSqlForm : public QWidget {
public:
    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    // Binds the window to one side's connection.
    void SetDatabase(const TDBFacade& side);
    const TDBFacade& Side() const { return FSide; }
    // Puts text into the editor; "select * from [" texts lose their brackets.
    void SetSqlText(const QString& text);
    // Loads a file into the editor (a byte-order mark selects UTF-8 or
    // UTF-16; else UTF-8 when valid, Latin-1 otherwise). False with a
    // message box when it cannot be read.
    bool LoadSqlFile(const QString& fileName);
    bool SaveSqlFile(const QString& fileName);
    void RunSql();
    // tbLoad and tbSave: ask for a file, then load or save it.
    void Load();
    void Save();
    void Clear();

    bool Running() const { return FRunning; }
    bool IsGridShown() const;
    QString InfoText() const;
    QString StatusText() const;
    QPlainTextEdit* Editor() const { return FEditor; }
    QTextEdit* Info() const { return FInfo; }
    TPanDBGrid* Grid() const { return FGrid; }
    TSqlResultModel* Result() const { return FModel; }
    TTextViewerForm* TextViewer() const { return FViewer; }
    QAction* Action(const char* name) const;
    // Choosing an entry of the recent files (unset: load it here).
    std::function<void(const QString& fileName)> OnOpenRecentFile;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateToolBar(class QToolBar* bar);
    void AddInfo(const QString& text, bool error = false);
    void SetFirstInfoLine(const QString& text);
    void RemoveFirstInfoLine();
    void ShowGrid(bool grid);
    void OpenQuery(const std::string& sql, bool countRecords);
    void RunScript(const std::string& sql);
    void CommitWork();
    QString ElapsedSeconds() const;
    void ShowLongValue(int row, int column);
    void FillRecentMenu();

    TDBFacade FSide;
    std::unique_ptr<TDBHelper> FHelper;
    TUniQuery FQuery;
    TDefinedValuesParser FParser;
    TSqlMruList FMruList;
    QPlainTextEdit* FEditor = nullptr;
    TSqlHighlighter* FHighlighter = nullptr;
    QStackedWidget* FBottom = nullptr;
    QWidget* FGridPanel = nullptr;
    QTextEdit* FInfo = nullptr;
    TSqlResultModel* FModel = nullptr;
    TPanDBGrid* FGrid = nullptr;
    QLabel* FStatus = nullptr;
    QToolButton* FLoadButton = nullptr;
    TTextViewerForm* FViewer = nullptr;
    int64_t FTotal = 0;
    QElapsedTimer FStart;
    bool FRunning = false;
    bool FCloseRequested = false;
};
