/*
 * Binds the wizard's destination page to the session options in two forms. T1ItemDestSetController
 * ties the schema, table, load type and update key boxes to one table destination.
 * TNItemDestSetController lists a schema's tables in a grid model and ties the schema box and the
 * load-type radio group to a multi-table destination. Both read their table lists from the
 * dictionary reader for the shown schema, or for an empty schema when the reader has no schemas.
 * Signal blockers and FLoading keep refills from counting as edits, while a table chosen by the
 * user clears the fields, saves, runs AfterLoad and announces.
 */
#include "ui/UDestSetController.h"

#include "core/UDebugLog.h"
#include "core/ULogger.h"
#include "db/UDBDictionary.h"
#include "session/UDestOptions.h"
#include "session/UDestSetContainOptions.h"
#include "session/UDestSetOptions.h"
#include "session/USourceOptions.h"
#include "session/USourceSetOptions.h"
#include "ui/UDestTableCreator.h"
#include "ui/UGridModel.h"
#include "ui/USourceSetController.h"
#include "ui/UWizardDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include <stdexcept>

namespace {
// Only these load types show the key controls and save a key; every other type saves an empty key.
bool NeedsKey(const std::string& loadType) { return loadType == "Update" || loadType == "Upsert"; }
}  // namespace

T1ItemDestSetController::T1ItemDestSetController(TWizardDlg* page, TDestSetOptions* options, TSourceSetOptions* source,
                                                 TDBDictionary* reader)
    : FPage(page),
      FDest(dynamic_cast<TTableDestOptions*>(options->DestOptions.get())),
      FSourceSet(source),
      FReader(reader),
      FSchemaBox(page->Control<QComboBox>("cbbDestSchema")),
      FTableBox(page->Control<QComboBox>("cbbDestTable")),
      FLoadType(page->Control<QComboBox>("cbbLoadType")),
      FKeyLabel(page->Control<QLabel>("lblUpdateKey")),
      FKeyBox(page->Control<QComboBox>("cbbUpdateKey")),
      FNewTable(page->Control<QToolButton>("btnNewTable")) {
    // The set's destination must be a table destination; anything else throws here.
    if (!FDest) throw std::runtime_error("Cast Error: TDestOptions to TTableDestOptions");
    // New Table stays disabled until SetTableCreator supplies a creator.
    FNewTable->setEnabled(false);
    QObject::connect(FNewTable, &QToolButton::clicked, page, [this] { NewTable(); });
    // The schema box is filled first because FillTables reads the schema from it.
    FillSchemaBox(FReader, FSchemaBox, page->Control<QLabel>("lblDestSchema"));
    FillTables();
    QObject::connect(FSchemaBox, &QComboBox::currentIndexChanged, page, [this] {
        // Ignored while loading, because LoadFromOptions calls FillTables itself after changing
        // the schema.
        if (FLoading) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FillTables();
        QApplication::restoreOverrideCursor();
    });
    QObject::connect(page->Control<QToolButton>("btnRefreshTables"), &QToolButton::clicked, page, [this] {
        // Refresh keeps the chosen table by name (index -1 if it is gone) and, with signals
        // blocked, neither saves nor announces.
        const std::string remembered = TextOf(FTableBox);
        FillTables();
        SelectTable(remembered);
    });
    // Only a table chosen by the user triggers TableChanged; programmatic selections block this
    // signal.
    QObject::connect(FTableBox, &QComboBox::currentIndexChanged, page, [this] {
        if (!FLoading) TableChanged();
    });
    // The load type and the update key are saved at once but announce
    // nothing: a new announcement would refill the field grid and silently
    // undo the user's choice of columns, formats and NULLIF texts.
    QObject::connect(FLoadType, &QComboBox::currentIndexChanged, page, [this] {
        ApplyKeyVisibility();
        if (!FLoading) SaveToOptions();
    });
    QObject::connect(FKeyBox, &QComboBox::currentTextChanged, page, [this] {
        if (!FLoading) SaveToOptions();
    });
    ApplyKeyVisibility();
}

T1ItemDestSetController::~T1ItemDestSetController() = default;

void T1ItemDestSetController::SetTableCreator(std::unique_ptr<TDestTableCreator> creator) {
    FCreator = std::move(creator);
    FNewTable->setEnabled(FCreator != nullptr);
}

void T1ItemDestSetController::NewTable() {
    if (!FCreator) return;
    bool created = false;
    try {
        FCreator->DestSchemaName = Schema();
        FCreator->SetSourceOptions(FSourceSet->SourceOptions.get());
        // A failure is logged and reported, and the list stays as it was.
        created = FCreator->Execute();
    } catch (const std::exception& e) {
        TLog::Global().Error(e.what());
        ShowErrorReport(e.what());
        return;
    }
    // If the creator reports no table, nothing changes.
    if (!created) return;
    // The list is refilled, the new table is selected by name, and TableChanged rereads fields,
    // saves and announces.
    FillTables();
    SelectTable(FCreator->GetTableName());
    TableChanged();
}

std::string T1ItemDestSetController::Schema() const {
    return FReader->SupportsSchemas() ? TextOf(FSchemaBox) : std::string();
}

void T1ItemDestSetController::FillTables() {
    // Blocked so the refill fires no TableChanged; index -1 leaves no table chosen afterwards.
    const QSignalBlocker block(FTableBox);
    FTableBox->clear();
    for (const std::string& t : FReader->GetTables(Schema())) FTableBox->addItem(Q(t));
    FTableBox->setCurrentIndex(-1);
    FillUpdateKeys();
}

void T1ItemDestSetController::FillUpdateKeys() {
    const QSignalBlocker block(FKeyBox);
    FKeyBox->clear();
    FKeyBox->setEditText("");
    const std::string table = TextOf(FTableBox);
    if (table.empty()) return;
    QStringList keys;
    // Unique-key columns come first, then the other fields not yet listed (exact case); keys [ID]
    // with fields [ID, NAME] give ID, NAME.
    for (const std::string& k : FReader->GetUniqueKeyColumns(Schema(), table)) keys << Q(k);
    for (const std::string& f : FReader->GetFieldNames(Schema(), table))
        if (!keys.contains(Q(f))) keys << Q(f);
    FKeyBox->addItems(keys);
    FKeyBox->setCurrentIndex(-1);
    FKeyBox->setEditText("");
}

void T1ItemDestSetController::SelectTable(const std::string& name) {
    const QSignalBlocker block(FTableBox);
    // A name not found, in any case, gives index -1, i.e. no table.
    FTableBox->setCurrentIndex(FindItemNoCase(FTableBox, name));
    FillUpdateKeys();
}

void T1ItemDestSetController::ApplyKeyVisibility() {
    const bool key = NeedsKey(TextOf(FLoadType));
    FKeyLabel->setVisible(key);
    FKeyBox->setVisible(key);
}

void T1ItemDestSetController::ReadTable() {
    // A new table: the fields of the previous one no longer apply.
    FDest->ClearFields();
    // Saved first, so the options hold the new table before AfterLoad runs; an AfterLoad error is
    // only shown.
    SaveToOptions();
    try {
        FDest->AfterLoad();
    } catch (const std::exception& e) {
        Message(FPage, e.what());
    }
}

void T1ItemDestSetController::TableChanged() {
    FillUpdateKeys();
    ReadTable();
    DoChange();
}

void T1ItemDestSetController::SourceChanged() {
    const std::string caption = FSourceSet->SourceOptions->ItemCaption;
    // Picks the target table named like the source item, in any case, e.g. caption "orders"
    // selects "ORDERS" and rereads its fields.
    const int i = FindItemNoCase(FTableBox, caption);
    if (i < 0 || caption.empty()) {
        // With no match or an empty caption, the selection stays and a change is announced only if
        // a table is chosen.
        if (FTableBox->currentIndex() >= 0) DoChange();
        return;
    }
    SelectTable(caption);
    ReadTable();
    DoChange();
}

void T1ItemDestSetController::SaveToOptions() {
    // The schema is written to both the schema and the table options.
    FDest->SchemaOptions->Schema = FDest->TableOptions->Schema = Schema();
    FDest->TableOptions->Table = TextOf(FTableBox);
    FDest->TableOptions->LoadType = TextOf(FLoadType);
    FDest->TableOptions->UpdateKey = NeedsKey(TextOf(FLoadType)) ? TextOf(FKeyBox) : std::string();
}

void T1ItemDestSetController::LoadFromOptions() {
    if (FReader->SupportsSchemas()) {
        const int i = FindItemNoCase(FSchemaBox, FDest->SchemaOptions->Schema);
        // A saved schema that differs from the shown one is selected and its tables are refilled;
        // an unknown non-empty schema falls back to the first entry.
        if (i >= 0 && i != FSchemaBox->currentIndex()) {
            FSchemaBox->setCurrentIndex(i);
            FillTables();
        } else if (i < 0 && !FDest->SchemaOptions->Schema.empty() && FSchemaBox->count() > 0) {
            FSchemaBox->setCurrentIndex(0);
            FillTables();
        }
    }
    SelectTable(FDest->TableOptions->Table);
    // findText is case-sensitive; no match clears the load type.
    FLoadType->setCurrentIndex(FLoadType->findText(Q(FDest->TableOptions->LoadType)));
    ApplyKeyVisibility();
    const int k = FKeyBox->findText(Q(FDest->TableOptions->UpdateKey));
    FKeyBox->setCurrentIndex(k);
    // A saved key missing from the list leaves the box empty.
    if (k < 0) FKeyBox->setEditText("");
}

bool T1ItemDestSetController::Validate() {
    // Checks run in the order table, load type, key; the first failure focuses its box.
    if (FTableBox->currentText().trimmed().isEmpty()) {
        Message(FPage, "select table name");
        FTableBox->setFocus();
        return false;
    }
    if (FLoadType->currentText().trimmed().isEmpty()) {
        Message(FPage, "select load type");
        FLoadType->setFocus();
        return false;
    }
    if (NeedsKey(TextOf(FLoadType)) && FKeyBox->currentText().isEmpty()) {
        Message(FPage, "select update key");
        FKeyBox->setFocus();
        return false;
    }
    return true;
}

// ---- TNItemDestSetController

TNItemDestSetController::TNItemDestSetController(TWizardDlg* page, TGridModel* tables, TDestSetOptions* options,
                                                 TDBDictionary* reader)
    : FPage(page),
      FTables(tables),
      FSet(dynamic_cast<TNItemDestSetOptions*>(options)),
      FReader(reader),
      FSchemaBox(page->Control<QComboBox>("cbbDestSchema")),
      FType(page->Control<QGroupBox>("rgConvertType")->findChild<QButtonGroup*>("grpConvertType")) {
    if (!FSet) throw std::runtime_error("Cast Error: TDestSetOptions to TNItemDestSetOptions");
    FillSchemaBox(FReader, FSchemaBox, page->Control<QLabel>("lblDestSchema"));
    FillTables();
    QObject::connect(FSchemaBox, &QComboBox::currentIndexChanged, page, [this] {
        // A schema change refills the grid, then saves and announces through ViewChanged.
        if (FLoading) return;
        FillTables();
        ViewChanged();
    });
}

void TNItemDestSetController::FillTables() {
    FTables->Clear();
    for (const std::string& t : FReader->GetTables(FReader->SupportsSchemas() ? TextOf(FSchemaBox) : ""))
        FTables->AddRow({Q(t)});
}

void TNItemDestSetController::SaveToOptions() {
    auto* contain = dynamic_cast<TSchemaContainOptions*>(FSet->ContainOptions.get());
    contain->SchemaOptions->Schema = FReader->SupportsSchemas() ? TextOf(FSchemaBox) : "";
    QAbstractButton* b = FType->checkedButton();
    // The load type is the text of the checked radio button, or empty when none is checked.
    contain->BatchOptions->LoadType = b ? S(b->text()) : "";
}

void TNItemDestSetController::LoadFromOptions() {
    auto* contain = dynamic_cast<TSchemaContainOptions*>(FSet->ContainOptions.get());
    const int i = FindItemNoCase(FSchemaBox, contain->SchemaOptions->Schema);
    if (i >= 0) FSchemaBox->setCurrentIndex(i);
    else if (!contain->SchemaOptions->Schema.empty() && FSchemaBox->count() > 0) FSchemaBox->setCurrentIndex(0);
    FillTables();
    // Exclusivity is off while setting, so every button can end up unchecked when the saved type
    // matches none.
    FType->setExclusive(false);
    for (QAbstractButton* b : FType->buttons()) b->setChecked(S(b->text()) == contain->BatchOptions->LoadType);
    FType->setExclusive(true);
}
