// The create-table dialog: edits one table description (schema, table name,
// a grid of columns and a grid of indexes), shows the CREATE statements the
// kind's table creator builds for it, and creates the table through that
// creator. Editable for a new table, view-only for an existing table's
// structure (OK then closes without touching the database).
// Invariants: the grids are models whose rows always have every cell; a
// cleared "Not Null" check leaves "Primary Key" and "Auto Increament" of
// its row cleared; the statements of "View SQL" and of OK come from the same
// FillTableInfo and the same sequence of index-name suffixes, so the created
// table is the one the SQL view showed, byte for byte.
#pragma once

#include "db/UTableInfo.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QToolButton;
class QPushButton;
class QWidget;
class TDBDictionary;
class TSqlMessageForm;
class TTableCreator;

// The rows of one grid of the dialog: text cells and check cells.
class TStructGridModel : public QAbstractTableModel {
public:
    TStructGridModel(const QStringList& headers, const std::vector<bool>& checkColumns, QObject* parent = nullptr);

    // Called after a check cell changed by the user (row, column).
    std::function<void(int row, int column)> OnChecked;
    // Choices of a drop-down column; an editable column also takes typing.
    void SetChoices(int column, const QStringList& choices, bool editable);
    QStringList Choices(int column) const;
    bool ChoicesEditable(int column) const;
    // The text given to a column of a new row.
    void SetNewRowText(int column, const QString& text);

    void Clear();
    void InsertRow(int position);
    void RemoveRow(int row);
    int AddRow(const QStringList& texts);
    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    bool Checked(int row, int column) const;
    void SetChecked(int row, int column, bool checked);
    bool IsCheckColumn(int column) const { return FCheck.at(column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool ReadOnly = false;

private:
    QStringList FHeaders;
    std::vector<bool> FCheck;
    std::vector<QStringList> FRows;
    std::vector<QStringList> FChoices;
    std::vector<bool> FChoicesEditable;
    QStringList FNewRow;
};

// Edits the cells of drop-down columns through a combo box.
class TStructGridDelegate : public QStyledItemDelegate {
public:
    TStructGridDelegate(TStructGridModel* model, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TStructGridModel* FModel;
};

class TCreateTableDlg : public QDialog {
public:
    enum { clmFieldName, clmDataType, clmDefault, clmNotNull, clmPrimaryKey, clmAutoIncrement };
    enum { clmIndexName, clmIndexColumns, clmIndexType };

    // Without a parent the dialog is centred on the screen.
    explicit TCreateTableDlg(QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    void SetViewOnly();
    bool IsViewOnly() const { return FViewOnly; }
    // The kind's creator (not owned): its types and capabilities.
    void SetCreator(TTableCreator* creator);
    void FillSchemas(TDBDictionary* dictionary);
    void SelectSchema(const std::string& name);
    void SetTableName(const std::string& name);
    std::string GetTableName() const;
    // name=type entries (not owned, copied).
    void SetFieldList(const std::vector<std::string>& fieldList);
    void ShowFieldList();
    void ShowDescription(const TTableInfo& description);
    // The description as the grids stand, nothing validated.
    void FillTableInfo(TTableInfo& description) const;
    // Checks the entries; on a failure shows its message, moves the focus
    // to the entry and returns false.
    bool ValidateTable();
    // Whether the last OK created a table.
    bool Created() const { return FCreated; }
    // The table name as the creator wrote it into the last statements.
    std::string CreatedTableName() const { return FCreatedName; }

    void ViewSql();
    void ViewForm();
    bool IsSqlShown() const;
    // The statements the creator built last, exactly.
    std::string SqlText() const { return FSqlText; }

    TStructGridModel* ColumnsModel() const { return FColumns; }
    TStructGridModel* IndexesModel() const { return FIndexes; }
    TSqlMessageForm* MessageForm() const { return FMessageForm; }

private:
    void InsertRow(QTableView* grid, TStructGridModel* model);
    void DeleteRow(QTableView* grid, TStructGridModel* model, const QString& message);
    void Ok();
    void Cancel();
    void ApplyCapabilities();
    bool Fail(const std::string& message, QWidget* page, QWidget* focus, int row = -1, int column = -1);
    QString UniqueFieldName(const std::string& name, const QStringList& taken) const;
    // Builds the statements of a description, or creates it.
    void BuildSql(TTableInfo& description);
    bool CreateTable(TTableInfo& description);
    // Restarts the creator's suffixes of repeated index names at this
    // dialog's seed.
    void RestartIndexSuffixes();

    TTableCreator* FCreator = nullptr;
    std::vector<std::string> FFieldList;
    TSqlMessageForm* FMessageForm;
    bool FViewOnly = false;
    bool FCreated = false;
    unsigned FIndexSeed;
    std::string FCreatedName;
    std::string FSqlText;

    QLabel* FSchemaLabel;
    QComboBox* FSchemaBox;
    QLineEdit* FTableName;
    QTabWidget* FPages;
    QWidget* FColumnsPage;
    QWidget* FIndexesPage;
    QTableView* FColumnsGrid;
    QTableView* FIndexesGrid;
    TStructGridModel* FColumns;
    TStructGridModel* FIndexes;
    std::vector<QToolButton*> FEditButtons;
    QToolButton* FChangeView;
    QWidget* FDesignPanel;
    QWidget* FSqlPanel;
    QPlainTextEdit* FSql;
};
