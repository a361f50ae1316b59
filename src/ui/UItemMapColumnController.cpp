/*
 * Drives the columns of the Tables To Tables item map grid; each controller works on one column of
 * the shared model in TItemMapUIPackage. The source column lists the source set's items and stores
 * the checked ones. The dest column offers the destination schema's tables plus "To Be Created" as
 * a strict choice list, and pairs each source with a table by case-folded name. The fields column
 * makes and stores one field map per row through a TFieldsMapper and defers that work with a
 * pending flag per row. It moves the session's current source and destination item to the row it
 * works on, so the mapper reads that pair.
 */
#include "ui/UItemMapColumnController.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UTableCreator.h"
#include "session/UDestOptions.h"
#include "session/UDestSetContainOptions.h"
#include "session/UDestSetOptions.h"
#include "session/UItemMapOptions.h"
#include "session/USourceSetChoiceOptions.h"
#include "session/USourceSetOptions.h"
#include "ui/UFieldsMapper.h"
#include "ui/UGridModel.h"
#include "ui/UItemMapDlg.h"
#include "ui/UItemMapUIPackage.h"
#include "ui/USqlForm.h"

#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

// Marks a row whose destination table does not exist yet. It is kept as the last entry of the dest
// column's choice list.
const char* const ItemMapToBeCreated = "To Be Created";

namespace {

// Letter case folded the way the grid compares names.
std::string Folded(const std::string& s) { return Q(s).toCaseFolded().toStdString(); }

// The table name of a source item: no folder, no file extension.
std::string StemOf(const std::string& name) {
    // Example: "data/orders.csv" gives "orders". ".hidden" keeps its leading dot, because a dot at
    // position 0 is not treated as an extension.
    std::string n = name;
    const size_t slash = n.find_last_of("/\\");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    const size_t dot = n.rfind('.');
    if (dot != std::string::npos && dot > 0) n = n.substr(0, dot);
    return n;
}

// A table's rows in an SQL window of that side, shown modally.
void ShowTableData(QWidget* parent, const TDBFacade& side, const std::string& sql) {
    QDialog box(parent);
    box.setObjectName("ViewDataForm");
    box.setWindowTitle("View Data");
    box.resize(720, 480);
    auto* layout = new QVBoxLayout(&box);
    auto* form = new TSqlForm(&box);
    layout->addWidget(form);
    form->SetDatabase(side);
    form->SetSqlText(Q(sql));
    // The query runs before the window opens. The form is a child of the stack dialog, so both end
    // when this function returns.
    form->RunSql();
    box.exec();
}

TNItemSourceSetOptions* SourceSetOf(TNToNItemMapOptions* options) {
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(options->SourceSet);
    // Both helpers raise instead of returning null, so callers can use the result directly.
    if (!set) throw std::runtime_error("Cast Error: TSourceSetOptions to TNItemSourceSetOptions");
    return set;
}

TSchemaContainOptions* ContainOf(TNToNItemMapOptions* options) {
    auto* set = dynamic_cast<TNItemDestSetOptions*>(options->DestSet);
    auto* contain = set ? dynamic_cast<TSchemaContainOptions*>(set->ContainOptions.get()) : nullptr;
    if (!contain) throw std::runtime_error("Cast Error: TDestSetOptions to TNItemDestSetOptions");
    return contain;
}

}  // namespace

// ---- TItemMapColumnController

TItemMapColumnController::TItemMapColumnController(TItemMapUIPackage& part, TNToNItemMapOptions* options)
    : FPart(part), FOptions(options) {}

std::string TItemMapColumnController::SourceNameAt(int row) const {
    return S(FPart.Model->Cell(row, TItemMapDlg::clmSourceTable));
}

std::string TItemMapColumnController::DestAt(int row) const {
    return S(FPart.Model->Cell(row, TItemMapDlg::clmDestTable));
}

int TItemMapColumnController::RowCount() const { return FPart.Model->rowCount(); }

// Selecting the row and making its source cell current brings it into view for the message that
// points at it.
void TItemMapColumnController::FocusRow(int row) {
    FPart.Grid->setFocus();
    FPart.Grid->selectRow(row);
    FPart.Grid->setCurrentIndex(FPart.Model->index(row, TItemMapDlg::clmSourceTable));
    FPart.Grid->scrollTo(FPart.Model->index(row, TItemMapDlg::clmSourceTable));
}

// ---- TTableItemMapSourceColumnController

TTableItemMapSourceColumnController::TTableItemMapSourceColumnController(TItemMapUIPackage& part,
                                                                         TNToNItemMapOptions* options,
                                                                         const TDBFacade& source)
    : TItemMapColumnController(part, options), FSource(source) {
    // Every listed table takes part: the rows stay checked.
    FPart.Grid->setColumnHidden(TItemMapDlg::clmInclude, true);
    FPart.SelectAll->setVisible(false);
    FPart.SelectNone->setVisible(false);
    // The select-all and select-none buttons are hidden, but they are still wired to check or
    // uncheck every row.
    QObject::connect(FPart.SelectAll, &QPushButton::clicked, FPart.Page, [this] { FPart.Model->SetAllChecked(true); });
    QObject::connect(FPart.SelectNone, &QPushButton::clicked, FPart.Page,
                     [this] { FPart.Model->SetAllChecked(false); });
    FPart.Page->OnSourceButton = [this](int row) { ShowData(row); };
}

void TTableItemMapSourceColumnController::ShowData(int row) {
    // An out-of-range row or a side without a dictionary shows nothing. A query failure becomes a
    // message.
    if (row < 0 || row >= RowCount() || !FSource.Dictionary) return;
    try {
        ShowTableData(FPart.Page, FSource, FSource.Dictionary->GetSelectSql("", SourceNameAt(row)));
    } catch (const std::exception& e) {
        Message(FPart.Page, e.what());
    }
}

void TTableItemMapSourceColumnController::Fill(const std::vector<std::string>& names) {
    TGridModel* m = FPart.Model;
    m->Clear();
    // Each row gets six cells with the name in the source column, and every row starts checked.
    for (const std::string& n : names) m->AddRow({"", Q(n), "", "", "", ""}, true);
}

void TTableItemMapSourceColumnController::CheckFrom(const std::vector<std::string>& names) {
    // An empty grid is filled from the names, all checked. Otherwise the existing rows are kept
    // and only their checks follow the names, compared without regard to letter case; names not in
    // the grid add no rows.
    if (RowCount() == 0) {
        Fill(names);
        return;
    }
    std::unordered_map<std::string, bool> in;
    for (const std::string& n : names) in[Folded(n)] = true;
    for (int r = 0; r < RowCount(); ++r) FPart.Model->SetChecked(r, in.count(Folded(SourceNameAt(r))) > 0);
}

void TTableItemMapSourceColumnController::SourceChanged() { Fill(SourceSetOf(FOptions)->ChoiceOptions->Items()); }

void TTableItemMapSourceColumnController::LoadFromOptions() {
    std::vector<std::string> names;
    for (const TItemMapItem& i : FOptions->Items) names.push_back(i.SourceName);
    CheckFrom(names);
}

void TTableItemMapSourceColumnController::SaveToOptions() {
    FOptions->Items.clear();
    // Only checked rows are stored, each with an empty destination name.
    for (int r = 0; r < RowCount(); ++r)
        if (FPart.Model->IsChecked(r)) FOptions->Items.push_back({true, SourceNameAt(r), ""});
}

bool TTableItemMapSourceColumnController::Validate() {
    // At least one row must be checked.
    for (int r = 0; r < RowCount(); ++r)
        if (FPart.Model->IsChecked(r)) return true;
    Message(FPart.Page, "please select items");
    FPart.Grid->setFocus();
    return false;
}

// ---- TTableItemMapDestColumnController

TTableItemMapDestColumnController::TTableItemMapDestColumnController(TItemMapUIPackage& part,
                                                                     TNToNItemMapOptions* options,
                                                                     const TDBFacade& dest)
    : TItemMapColumnController(part, options), FDest(dest) {
    // Without a destination kind there is no creator, and Pair then matches only names equal apart
    // from letter case.
    if (!FDest.Kind.empty()) FCreator = TDBObjectFactory::NewTableCreator(FDest.Kind);
    std::vector<std::string> tables;
    // The choices start from the tables of the dictionary's current schema. Pair changes nothing
    // unless rows already exist.
    if (FDest.Dictionary) tables = FDest.Dictionary->GetTables(FDest.Dictionary->GetCurrentSchema());
    SetDestList(tables);
    Pair();
    FPart.Page->OnRowsButton = [this](int row) { ShowData(row); };
}

TTableItemMapDestColumnController::~TTableItemMapDestColumnController() = default;

void TTableItemMapDestColumnController::SetDestList(const std::vector<std::string>& tables) {
    FList = tables;
    // The entry is appended after the tables on every rebuild, so it is always last; AfterRun
    // inserts new names in front of it.
    FList.push_back(ItemMapToBeCreated);
    RebuildIndex();
    QStringList choices;
    choices.reserve(static_cast<int>(FList.size()));
    for (const std::string& t : FList) choices << Q(t);
    // Strict: a cell takes only a listed table, the entry, or nothing.
    FPart.Model->SetChoices(TItemMapDlg::clmDestTable, choices, true);
}

void TTableItemMapDestColumnController::RebuildIndex() {
    FIndex.clear();
    FIndex.reserve(FList.size());
    // The first of several entries that differ only in letter case wins.
    for (size_t i = 0; i < FList.size(); ++i) FIndex.emplace(Folded(FList[i]), i);
}

std::string TTableItemMapDestColumnController::Find(const std::string& name) const {
    auto it = FIndex.find(Folded(name));
    // Returns the listed spelling rather than the given one, so cells hold the destination's own
    // letter case. Returns empty when the name is not listed.
    return it == FIndex.end() ? std::string() : FList[it->second];
}

void TTableItemMapDestColumnController::Pair() {
    if (RowCount() == 0 || FList.empty()) return;
    TGridModel* m = FPart.Model;
    for (int r = 0; r < RowCount(); ++r) {
        // Pairing tries the source's stem first, then the creator's cleaned form of it. Neither
        // may resolve to the entry itself. Example: "sales/Orders.csv" with a destination table
        // "ORDERS" pairs as "ORDERS", and a row with no match gets "To Be Created". Every row ends
        // up checked.
        const std::string n = StemOf(SourceNameAt(r));
        std::string found = n == ItemMapToBeCreated ? std::string() : Find(n);
        if (found.empty() && FCreator) {
            const std::string clean = FCreator->CleanTableName(n);
            if (clean != ItemMapToBeCreated) found = Find(clean);
        }
        m->SetChecked(r, true);
        m->SetCell(r, TItemMapDlg::clmDestTable, Q(found.empty() ? std::string(ItemMapToBeCreated) : found));
    }
}

void TTableItemMapDestColumnController::DestChanged() {
    TSchemaContainOptions* contain = ContainOf(FOptions);
    // The contain options re-read the schema's tables before the list is rebuilt. Every row is
    // then paired again, which replaces the user's earlier choices.
    contain->RefreshTables();
    SetDestList(contain->ExistingTables);
    Pair();
}

void TTableItemMapDestColumnController::LoadFromOptions() {
    // The list of the loaded schema.
    TSchemaContainOptions* contain = ContainOf(FOptions);
    contain->RefreshTables();
    SetDestList(contain->ExistingTables);
    std::unordered_map<std::string, const TItemMapItem*> pairs;
    // Stored items are matched to rows by folded source name. A row without a stored item is
    // unchecked and keeps its current cell.
    for (const TItemMapItem& i : FOptions->Items) pairs.emplace(Folded(i.SourceName), &i);
    TGridModel* m = FPart.Model;
    for (int r = 0; r < RowCount(); ++r) {
        auto it = pairs.find(Folded(SourceNameAt(r)));
        if (it == pairs.end()) {
            m->SetChecked(r, false);
            continue;
        }
        const TItemMapItem& item = *it->second;
        m->SetChecked(r, item.Checked);
        std::string dest = item.DestName;
        // A table created by an earlier run is there now.
        if (dest == ItemMapToBeCreated) {
            // A stored "To Be Created" is replaced by an existing table named like the source.
            // Here the full source name is looked up, not its stem.
            const std::string existing = Find(item.SourceName);
            if (!existing.empty() && existing != ItemMapToBeCreated) dest = existing;
        }
        std::string entry = Find(dest);
        // A stored table that is no longer listed falls back to the entry.
        if (entry.empty()) entry = ItemMapToBeCreated;
        m->SetCell(r, TItemMapDlg::clmDestTable, Q(entry));
    }
}

void TTableItemMapDestColumnController::SaveToOptions() {
    FOptions->Items.clear();
    // Every row is stored with its check state and destination, checked or not.
    for (int r = 0; r < RowCount(); ++r)
        FOptions->Items.push_back({FPart.Model->IsChecked(r), SourceNameAt(r), DestAt(r)});
}

bool TTableItemMapDestColumnController::Validate() {
    bool any = false;
    for (int r = 0; r < RowCount(); ++r) {
        if (!FPart.Model->IsChecked(r)) continue;
        any = true;
        // Each checked row needs a destination. The first empty one is reported by its 1-based row
        // number and focused.
        if (DestAt(r).empty()) {
            Message(FPart.Page, "please config dest table #" + std::to_string(r + 1));
            FocusRow(r);
            return false;
        }
    }
    if (!any) {
        Message(FPart.Page, "please select tables");
        FPart.Grid->setFocus();
        return false;
    }
    return true;
}

void TTableItemMapDestColumnController::AfterRun() {
    TGridModel* m = FPart.Model;
    auto* destColumn = FOptions->DestColumnOptions.get();
    bool added = false;
    for (int r = 0; r < RowCount(); ++r) {
        // Only checked rows still marked "To Be Created" are handled. The name the run gave them
        // is read from the dest column options by row index.
        if (!m->IsChecked(r) || DestAt(r) != ItemMapToBeCreated) continue;
        const std::string name = destColumn->DestNameAt(r);
        if (name.empty() || name == ItemMapToBeCreated) continue;
        std::string entry = Find(name);
        if (entry.empty() || entry == ItemMapToBeCreated) {
            // A new name goes before the trailing entry, and the index is rebuilt at once so that
            // a later row with the same name finds it.
            FList.insert(FList.end() - 1, name);
            entry = name;
            added = true;
            RebuildIndex();
        }
        m->SetCell(r, TItemMapDlg::clmDestTable, Q(entry));
    }
    if (added) {
        // The list without the entry is passed back, so SetDestList appends the entry exactly once
        // and refreshes the choices.
        std::vector<std::string> tables(FList.begin(), FList.end() - 1);
        SetDestList(tables);
    }
}

void TTableItemMapDestColumnController::ShowData(int row) {
    if (row < 0 || row >= RowCount() || !FDest.Dictionary) return;
    const std::string dest = DestAt(row);
    // A row with no table yet has nothing to show.
    if (dest.empty() || dest == ItemMapToBeCreated) return;
    try {
        ShowTableData(FPart.Page, FDest,
                      FDest.Dictionary->GetSelectSql(ContainOf(FOptions)->SchemaOptions->Schema, dest));
    } catch (const std::exception& e) {
        Message(FPart.Page, e.what());
    }
}

// ---- TTableItemMapFiledsConfigColumnController

TTableItemMapFiledsConfigColumnController::TTableItemMapFiledsConfigColumnController(TItemMapUIPackage& part,
                                                                                     TNToNItemMapOptions* options,
                                                                                     const TDBFacade& dest)
    : TItemMapColumnController(part, options) {
    // The mapper works on the session's current source and destination options, which PrepareRow
    // moves to a row's pair before each map is made.
    auto* destOptions = dynamic_cast<TTableDestOptions*>(options->DestSet->DestOptions.get());
    if (!destOptions) throw std::runtime_error("Cast Error: TDestOptions to TTableDestOptions");
    FMapper = std::make_unique<TFieldsMapper>(options->SourceSet->SourceOptions.get(), destOptions,
                                              &options->DestColumnOptions->FieldsMaps, dest.Dictionary);
    FPart.Page->OnFieldsClick = [this](int row) { FieldsClicked(row); };
    // Every configurable row starts pending. No map is made until MakePendingMaps runs or the user
    // clicks a row.
    ConfigureAll();
}

TTableItemMapFiledsConfigColumnController::~TTableItemMapFiledsConfigColumnController() = default;

bool TTableItemMapFiledsConfigColumnController::Configurable(int row) const {
    const std::string dest = DestAt(row);
    // A row is configurable only when its destination is an existing table.
    return !dest.empty() && dest != ItemMapToBeCreated;
}

void TTableItemMapFiledsConfigColumnController::PrepareRow(int row) {
    // FCurrentRow is cleared first, so that if either selection raises, no row counts as prepared.
    FCurrentRow = -1;
    const std::string source = SourceNameAt(row);
    const std::string dest = DestAt(row);
    TNItemSourceSetOptions* set = SourceSetOf(FOptions);
    set->SelectItem(set->ChoiceOptions->IndexOfItem(source));
    // The destination item is given as a pair holding the same table name twice.
    FOptions->DestSet->SelectItem({dest, dest});
    FCurrentRow = row;
}

void TTableItemMapFiledsConfigColumnController::StoreMap(int row) {
    if (!Configurable(row)) return;
    FOptions->DestColumnOptions->FieldsMaps.SetValue(SourceNameAt(row), FMapper->GetMapText());
}

void TTableItemMapFiledsConfigColumnController::MakeMap(int row) {
    // A row that is already prepared is not moved again. The fresh pairing replaces any stored
    // map, and the row stops being pending. The caller must have sized FPending to cover the row.
    if (FCurrentRow != row) PrepareRow(row);
    FMapper->FreshMapping();
    StoreMap(row);
    FPending[static_cast<size_t>(row)] = 0;
}

void TTableItemMapFiledsConfigColumnController::ConfigureRow(int row) {
    // FPending grows to the grid's size on every call, because rows may have been added.
    // Out-of-range and unconfigurable rows are then ignored.
    FPending.resize(static_cast<size_t>(RowCount()), 0);
    if (row < 0 || row >= RowCount() || !Configurable(row)) return;
    FPending[static_cast<size_t>(row)] = 1;
    FLastConfigured = row;
}

void TTableItemMapFiledsConfigColumnController::ConfigureAll() {
    FPending.assign(static_cast<size_t>(RowCount()), 0);
    FCurrentRow = -1;
    for (int r = 0; r < RowCount(); ++r)
        if (Configurable(r)) {
            FPending[static_cast<size_t>(r)] = 1;
            FLastConfigured = r;
        }
}

int TTableItemMapFiledsConfigColumnController::PendingCount() const {
    int n = 0;
    // Flags beyond the current row count are not counted, because the grid may have shrunk.
    for (size_t r = 0; r < FPending.size() && static_cast<int>(r) < RowCount(); ++r) n += FPending[r] ? 1 : 0;
    return n;
}

bool TTableItemMapFiledsConfigColumnController::MakePendingMaps(bool show) {
    FPending.resize(static_cast<size_t>(RowCount()), 0);
    if (PendingCount() == 0) return true;
    // A run or another page may have moved the session's current item.
    FCurrentRow = -1;
    for (int r = 0; r < RowCount(); ++r) {
        if (!FPending[static_cast<size_t>(r)]) continue;
        // A row that lost its table since it was marked is cleared without making a map.
        if (!Configurable(r)) {
            FPending[static_cast<size_t>(r)] = 0;
            continue;
        }
        try {
            MakeMap(r);
        } catch (const std::exception& e) {
            // Without show, the first failure propagates to the caller. With show, the failure is
            // reported with the row number and name and the row is focused; that row and the rows
            // after it stay pending.
            if (!show) throw;
            Message(FPart.Page,
                    "please config table #" + std::to_string(r + 1) + " " + SourceNameAt(r) + " fields: " + e.what());
            FocusRow(r);
            return false;
        }
    }
    // The session's current item stands where making every map at once
    // would have left it.
    if (FLastConfigured >= 0 && FLastConfigured < RowCount() && FCurrentRow != FLastConfigured &&
        Configurable(FLastConfigured))
        PrepareRow(FLastConfigured);
    return true;
}

void TTableItemMapFiledsConfigColumnController::FieldsClicked(int row) {
    if (row < 0 || row >= RowCount()) return;
    if (!Configurable(row)) {
        Message(FPart.Page, "You need choice a destination item before config fields.");
        return;
    }
    try {
        // Clearing FCurrentRow forces PrepareRow, because the current item may have moved. A
        // pending row gets its fresh map stored before the dialog opens.
        FCurrentRow = -1;
        FPending.resize(static_cast<size_t>(RowCount()), 0);
        if (FPending[static_cast<size_t>(row)]) MakeMap(row);
        if (FCurrentRow != row) PrepareRow(row);
        FLastConfigured = row;
        // The map is stored only after OK. Cancel leaves the stored map as it was.
        if (FMapper->Show(SourceNameAt(row))) StoreMap(row);
    } catch (const std::exception& e) {
        Message(FPart.Page, e.what());
    }
}

void TTableItemMapFiledsConfigColumnController::LoadFromOptions() {
    FPending.assign(static_cast<size_t>(RowCount()), 0);
    FCurrentRow = -1;
    const TNameValueList& maps = FOptions->DestColumnOptions->FieldsMaps;
    for (int r = 0; r < RowCount(); ++r)
        if (Configurable(r) && !maps.Has(SourceNameAt(r))) {
            FPending[static_cast<size_t>(r)] = 1;
            FLastConfigured = r;
        }
}

// Saving makes the pending maps without messages, and a failure raises to the caller.
void TTableItemMapFiledsConfigColumnController::SaveToOptions() { MakePendingMaps(false); }

bool TTableItemMapFiledsConfigColumnController::Validate() {
    if (!MakePendingMaps(true)) return false;
    const TNameValueList& maps = FOptions->DestColumnOptions->FieldsMaps;
    for (int r = 0; r < RowCount(); ++r) {
        // Unchecked rows and rows whose table is still to be created need no map.
        if (!FPart.Model->IsChecked(r) || DestAt(r) == ItemMapToBeCreated) continue;
        const std::string name = SourceNameAt(r);
        const std::string prefix = "please config table #" + std::to_string(r + 1) + " " + name;
        if (!maps.Has(name)) {
            Message(FPart.Page, prefix + " fields");
            FocusRow(r);
            return false;
        }
        const std::string text = maps.Value(name);
        size_t start = 0;
        // The map text is split on "|" into entries, and each entry on ";" into parts. An entry
        // counts as checked unless its first part is empty, "0" or "False" in any letter case, and
        // a checked entry needs both a source and a dest name. Example: "1;id;;;" fails as field
        // #1 with an empty dest, while "0;id;;;" passes. An empty text gives one unchecked entry.
        for (int entry = 1;; ++entry) {
            const size_t bar = text.find('|', start);
            const std::string e = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            std::vector<std::string> parts;
            for (size_t p = 0;;) {
                const size_t semi = e.find(';', p);
                parts.push_back(e.substr(p, semi == std::string::npos ? std::string::npos : semi - p));
                if (semi == std::string::npos) break;
                p = semi + 1;
            }
            const bool checked = !parts.empty() && !parts[0].empty() && parts[0] != "0" &&
                                 Q(parts[0]).compare("False", Qt::CaseInsensitive) != 0;
            const std::string source = parts.size() > 1 ? parts[1] : "";
            const std::string dest = parts.size() > 2 ? parts[2] : "";
            if (checked && (source.empty() || dest.empty())) {
                Message(FPart.Page, prefix + " field #" + std::to_string(entry) + " " + source);
                FocusRow(r);
                return false;
            }
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
    return true;
}
