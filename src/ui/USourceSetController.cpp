/*
 * Connects the wizards' source pages to their options. Each controller takes a page, its grid
 * model and the session's source options, finds its widgets by object name, and fills them through
 * a database dictionary reader. SaveToOptions and LoadFromOptions move values between the widgets
 * and the options. The table and query controllers read the chosen source with AfterLoad and show
 * its columns and sample rows, while the many-item controller lists a schema's tables and views
 * with checks. Signal handlers skip their work while FLoading is set.
 */
#include "ui/USourceSetController.h"

#include "db/UDBDictionary.h"
#include "db/UParseText.h"
#include "session/USourceOptions.h"
#include "session/USourceSetChoiceOptions.h"
#include "session/USourceSetOptions.h"
#include "ui/UGridModel.h"
#include "ui/UOpenTableDlg.h"
#include "ui/UWizardDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

#include <stdexcept>

void FillSchemaBox(TDBDictionary* reader, QComboBox* box, QLabel* label) {
    // Signals are blocked so that clearing and filling the box do not run its currentIndexChanged
    // handlers, which would refill the table list halfway through.
    const QSignalBlocker block(box);
    box->clear();
    // Without schema support, the box and its label are hidden and left empty, and callers then
    // use an empty schema.
    if (!reader->SupportsSchemas()) {
        box->setVisible(false);
        if (label) label->setVisible(false);
        return;
    }
    for (const std::string& s : reader->GetSchemas()) box->addItem(Q(s));
    // The reader's selected schema is preferred, then its current schema, matched without regard
    // to case. When neither is listed, the first schema is chosen, or none at all when the list is
    // empty.
    std::string schema = reader->SelectedSchema;
    if (schema.empty()) schema = reader->GetCurrentSchema();
    const int i = FindItemNoCase(box, schema);
    box->setCurrentIndex(i >= 0 ? i : (box->count() ? 0 : -1));
}

// ---- T1ItemSourceSetController

T1ItemSourceSetController::T1ItemSourceSetController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options)
    : FPage(page), FGrid(grid), FSource(options->SourceOptions.get()) {}

// The grid is refilled after a failure too, so it shows whatever columns and rows the source holds
// after the failed load, and the error is shown on the page.
bool T1ItemSourceSetController::ReadSource() {
    try {
        FSource->AfterLoad();
    } catch (const std::exception& e) {
        FillGrid();
        Message(FPage, e.what());
        return false;
    }
    FillGrid();
    return true;
}

void T1ItemSourceSetController::FillGrid() {
    const auto& names = FSource->ColumnNames;
    const auto& rows = FSource->SampleRows;
    // Column 0 is a row-number column with a blank header: a source with columns A and B and three
    // sample rows gives the headers "", A, B and rows numbered 1, 2, 3.
    QStringList headers{""};
    for (const std::string& n : names) headers << Q(n);
    FGrid->Clear();
    FGrid->SetHeaders(headers);
    for (const auto& row : rows) {
        QStringList cells{""};
        for (const auto& v : row) cells << Q(v);
        FGrid->AddRow(cells);
    }
    for (int r = 0; r < FGrid->rowCount(); ++r) FGrid->SetCell(r, 0, QString::number(r + 1));
    // Columns are fitted only when the page has a grdData view.
    if (auto* view = FPage->LenientControl<QTableView>("grdData")) FitColumns(view);
}

// ---- TTableSourceController

TTableSourceController::TTableSourceController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options,
                                               TDBDictionary* reader)
    : T1ItemSourceSetController(page, grid, options),
      FTable(dynamic_cast<TTableSourceOptions*>(FSource)),
      FReader(reader),
      FSchemaLabel(page->Control<QLabel>("lblSourceSchema")),
      FSchemaBox(page->Control<QComboBox>("cbbSourceSchema")),
      FShowViews(page->Control<QCheckBox>("chkShowViews")),
      FTableBox(page->Control<QComboBox>("cbbSourceTable")) {
    // Table options of any other kind make construction fail here, before any widget is filled.
    if (!FTable) throw std::runtime_error("Cast Error: TSourceOptions to TTableSourceOptions");
    FillSchemaBox(FReader, FSchemaBox, FSchemaLabel);
    FillTables();
    // Handlers return at once while FLoading is set, so loading options into the widgets does not
    // trigger refills or re-reads.
    QObject::connect(FSchemaBox, &QComboBox::currentIndexChanged, FPage, [this] {
        if (FLoading) return;
        FillTables();
    });
    QObject::connect(FShowViews, &QCheckBox::toggled, FPage, [this] {
        if (FLoading) return;
        FillTables();
    });
    QObject::connect(FTableBox, &QComboBox::currentIndexChanged, FPage, [this] {
        if (!FLoading) TableChanged();
    });
}

void TTableSourceController::FillTables() {
    const QSignalBlocker block(FTableBox);
    // The current table is remembered by its text and chosen again after the refill; when the new
    // list lacks it, findText gives -1 and no table is chosen. Because signals are blocked, a
    // refill never runs TableChanged.
    const QString remembered = FTableBox->currentText();
    FTableBox->clear();
    // The schema text is used when the box is visible or the reader supports schemas; otherwise
    // tables are listed for an empty schema.
    const std::string schema = FSchemaBox->isVisible() || FReader->SupportsSchemas() ? TextOf(FSchemaBox) : "";
    for (const std::string& t : FReader->GetTables(schema)) FTableBox->addItem(Q(t));
    // Views are listed after the tables, and only while Show Views is checked.
    if (FShowViews->isChecked())
        for (const std::string& v : FReader->GetViews(schema)) FTableBox->addItem(Q(v));
    FTableBox->setCurrentIndex(FTableBox->findText(remembered));
}

void TTableSourceController::SelectTable(const std::string& name) {
    const QSignalBlocker block(FTableBox);
    // Matching ignores case. An empty name just clears the choice without a message; an unknown
    // name clears it and shows one.
    const int i = FindItemNoCase(FTableBox, name);
    FTableBox->setCurrentIndex(i);
    if (i < 0 && !name.empty()) Message(FPage, "Source DB Table: \"" + name + "\" not exists.");
}

void TTableSourceController::TableChanged() {
    // Options are saved first so that AfterLoad reads the new table. DoChange runs even when the
    // read failed, after the error has been shown.
    SaveToOptions();
    ReadSource();
    DoChange();
}

void TTableSourceController::SaveToOptions() {
    FTable->SetSchema(FReader->SupportsSchemas() ? TextOf(FSchemaBox) : "");
    // Show Views is written to both the schema options and the table options, so the two keep the
    // same setting.
    FTable->SchemaOptions->ShowViews = FTable->TableOptions->ShowViews = FShowViews->isChecked();
    FTable->SetItemName(TextOf(FTableBox));
}

void TTableSourceController::LoadFromOptions() {
    // A saved schema that the box does not list is reported, and the box keeps its current schema;
    // tables are then listed for that schema.
    if (FReader->SupportsSchemas() && !FTable->SchemaOptions->Schema.empty()) {
        const int i = FindItemNoCase(FSchemaBox, FTable->SchemaOptions->Schema);
        if (i < 0) Message(FPage, "Source DB Schema: \"" + FTable->SchemaOptions->Schema + "\" not exists.");
        else FSchemaBox->setCurrentIndex(i);
    }
    FShowViews->setChecked(FTable->SchemaOptions->ShowViews);
    FillTables();
    SelectTable(FTable->TableOptions->Table);
    // Unlike in ReadSource, an exception from AfterLoad is not caught here, and it leaves this
    // method before the grid is filled.
    FSource->AfterLoad();
    FillGrid();
}

bool TTableSourceController::Validate() {
    // A schema is required only when the box is visible and has entries, so readers without
    // schemas skip this check.
    if (FSchemaBox->isVisible() && FSchemaBox->count() > 0 && FSchemaBox->currentText().isEmpty()) {
        Message(FPage, "choice or input schema name");
        FSchemaBox->setFocus();
        return false;
    }
    if (FTableBox->currentText().trimmed().isEmpty()) {
        Message(FPage, "choice or input table name");
        FTableBox->setFocus();
        return false;
    }
    return true;
}

// ---- TQuerySourceController

TQuerySourceController::TQuerySourceController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options)
    : T1ItemSourceSetController(page, grid, options),
      FQuery(dynamic_cast<TQuerySourceOptions*>(FSource)),
      FSql(page->Control<QPlainTextEdit>("edtSql")) {
    if (!FQuery) throw std::runtime_error("Cast Error: TSourceOptions to TQuerySourceOptions");
    // Get Fields saves the SQL text to the options and reads the source; DoChange runs only when
    // that read succeeds.
    QObject::connect(page->Control<QPushButton>("btnGetFields"), &QPushButton::clicked, page, [this] {
        SaveToOptions();
        if (ReadSource()) DoChange();
    });
}

void TQuerySourceController::SaveToOptions() { FQuery->QueryOptions->Sql = S(FSql->toPlainText()); }

void TQuerySourceController::LoadFromOptions() {
    FSql->setPlainText(Q(FQuery->QueryOptions->Sql));
    // A blank query is put into the editor but not read, so the grid keeps its current content.
    if (!parsetext::Trim(FQuery->QueryOptions->Sql).empty()) {
        FSource->AfterLoad();
        FillGrid();
    }
}

bool TQuerySourceController::Validate() {
    if (FSql->toPlainText().trimmed().isEmpty()) {
        Message(FPage, "Please input query.");
        FSql->setFocus();
        return false;
    }
    return true;
}

// ---- TNItemSourceSetController

TNItemSourceSetController::TNItemSourceSetController(TWizardDlg* page, TGridModel* grid, TSourceSetOptions* options,
                                                     TDBDictionary* reader)
    : FPage(page),
      FGrid(grid),
      FSet(dynamic_cast<TNItemSourceSetOptions*>(options)),
      FReader(reader),
      FSchemaBox(page->Control<QComboBox>("cbbSourceSchema")),
      FShowViews(page->Control<QCheckBox>("chkShowViews")) {
    if (!FSet) throw std::runtime_error("Cast Error: TSourceSetOptions to TNItemSourceSetOptions");
    FillSchemaBox(FReader, FSchemaBox, page->Control<QLabel>("lblSourceSchema"));
    FillItems();
    // One handler serves both the schema box and Show Views: either change lists the items again,
    // unless options are being loaded.
    auto refill = [this] {
        if (!FLoading) FillItems();
    };
    QObject::connect(FSchemaBox, &QComboBox::currentIndexChanged, FPage, refill);
    QObject::connect(FShowViews, &QCheckBox::toggled, FPage, refill);
    QObject::connect(page->Control<QPushButton>("btnSelectAll"), &QPushButton::clicked, page,
                     [this] { FGrid->SetAllChecked(true); });
    QObject::connect(page->Control<QPushButton>("btnSelectNone"), &QPushButton::clicked, page,
                     [this] { FGrid->SetAllChecked(false); });
}

// Every table (and, with "Show Views", view) of the schema, all ticked.
void TNItemSourceSetController::FillItems() {
    // The schema and Show Views are written to the choice options before RefreshObjects runs, and
    // each object it lists then becomes a checked row, with its name in column 1.
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(FSet->ChoiceOptions.get());
    choice->SchemaOptions->Schema = FReader->SupportsSchemas() ? TextOf(FSchemaBox) : "";
    choice->SchemaOptions->ShowViews = FShowViews->isChecked();
    choice->SchemaOptions->RefreshObjects();
    FGrid->Clear();
    for (const std::string& n : choice->SchemaOptions->Objects) FGrid->AddRow({"", Q(n)}, true);
}

void TNItemSourceSetController::SaveToOptions() {
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(FSet->ChoiceOptions.get());
    choice->SchemaOptions->Schema = FReader->SupportsSchemas() ? TextOf(FSchemaBox) : "";
    choice->SchemaOptions->ShowViews = FShowViews->isChecked();
    choice->ItemsOptions->Items.clear();
    // Only checked rows are saved, by the name in column 1 and in grid order.
    for (int r = 0; r < FGrid->rowCount(); ++r)
        if (FGrid->IsChecked(r)) choice->ItemsOptions->Items.push_back(S(FGrid->Cell(r, 1)));
}

void TNItemSourceSetController::LoadFromOptions() {
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(FSet->ChoiceOptions.get());
    if (FReader->SupportsSchemas() && !choice->SchemaOptions->Schema.empty()) {
        const int i = FindItemNoCase(FSchemaBox, choice->SchemaOptions->Schema);
        if (i < 0) Message(FPage, "Source DB Schema: \"" + choice->SchemaOptions->Schema + "\" not exists.");
        else FSchemaBox->setCurrentIndex(i);
    }
    FShowViews->setChecked(choice->SchemaOptions->ShowViews);
    // The saved item list is copied before the refill and written back after it, so the list after
    // loading is the saved one whatever the refill did. Rows are then checked by exact,
    // case-sensitive name match, and saved items with no matching row stay in the options without
    // a row.
    const std::vector<std::string> items = choice->ItemsOptions->Items;
    FillItems();
    choice->ItemsOptions->Items = items;
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        const std::string name = S(FGrid->Cell(r, 1));
        bool found = false;
        for (const std::string& i : items) found = found || i == name;
        FGrid->SetChecked(r, found);
    }
    // The first item's columns and samples, for the pages after this one.
    if (FSet->ItemCount() > 0) FSet->SelectItem(0);
}

bool TNItemSourceSetController::Validate() {
    // The choice is valid when at least one row is checked; otherwise a message is shown and the
    // grid gets the focus.
    for (int r = 0; r < FGrid->rowCount(); ++r)
        if (FGrid->IsChecked(r)) return true;
    Message(FPage, "Please select items.");
    FPage->Control<QWidget>("grdTableList")->setFocus();
    return false;
}

bool TNItemSourceSetController::AcceptChoice() {
    // Session options are saved before Validate runs, even when the check then fails.
    SaveSessionOptions();
    if (!Validate()) return false;
    try {
        // Selecting the first item reads its source. A failure is shown and the page stays open,
        // and DoChange runs only when the selection succeeds.
        FSet->SelectItem(0);
    } catch (const std::exception& e) {
        Message(FPage, e.what());
        return false;
    }
    DoChange();
    return true;
}
