/*
 * Keeps a table import page's field-mapping grid in step with the source and destination options.
 * The grid has one row per source column, with include, source, destination field, format and
 * NULLIF cells. SourceChanged and DestChanged rebuild the rows and pair them automatically.
 * LoadFromOptions and SaveToOptions move the grid to and from the options, Validate checks it, and
 * ToText and FromText give it a one-line text form. FLoading mutes the edit handler during
 * rebuilds, and FDetached mutes the change notification.
 */
#include "ui/UTableFieldMapController.h"

#include "db/UDBDictionary.h"
#include "db/UParseText.h"
#include "session/UDestOptions.h"
#include "session/USourceOptions.h"
#include "ui/UGridModel.h"
#include "ui/USetTableDlg.h"
#include "ui/UWizardDlg.h"

#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <stdexcept>

namespace {

// The column indexes follow the include column in grid order, so cSource is clmInclude plus 1, and
// so on.
enum { cInclude = TSetTableDlg::clmInclude, cSource, cDest, cFormat, cNullIf };

// Returns at least one part: "" gives {""}, and "a||b" split on '|' gives {"a","","b"}.
std::vector<std::string> SplitText(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(sep, start);
        parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

// Wizard pages use their own Control lookup. Any other page is searched by object name, and a
// missing control throws with both names.
template <class T>
T* ControlOf(QWidget* page, const char* name) {
    if (auto* wizardPage = dynamic_cast<TWizardDlg*>(page)) return wizardPage->Control<T>(name);
    T* c = page->findChild<T*>(name);
    if (!c)
        throw std::runtime_error("Can not find '" + std::string(name) + "' in '" + page->objectName().toStdString() +
                                 "'");
    return c;
}

}  // namespace

TTableFieldMapController::TTableFieldMapController(QWidget* page, TGridModel* grid, TSourceOptions* source,
                                                   TTableDestOptions* dest, TDBDictionary* reader)
    : FPage(page),
      FGrid(grid),
      FView(ControlOf<QTableView>(page, "grdFields")),
      FSource(source),
      FDest(dest),
      FReader(reader) {
    auto all = [this](bool on) {
        FGrid->SetAllChecked(on);
        if (!FDetached) ViewChanged();
    };
    QObject::connect(ControlOf<QPushButton>(page, "btnSelectAll"), &QPushButton::clicked, page, [all] { all(true); });
    QObject::connect(ControlOf<QPushButton>(page, "btnSelectNone"), &QPushButton::clicked, page, [all] { all(false); });
    const std::vector<std::string> formats =
        FDest->Matcher ? FDest->Matcher->GetFormatList() : std::vector<std::string>{};
    QStringList list;
    for (const std::string& f : formats) list << Q(f);
    FGrid->SetChoices(cFormat, list, false);
    // The format column is hidden when the destination offers no formats.
    FView->setColumnHidden(cFormat, list.isEmpty());
    FGrid->OnEdited = [this](int row, int column) {
        // Cells the controller sets itself while loading are ignored, so they neither recompute
        // formats nor report a change.
        if (FLoading) return;
        // Picking a field recomputes the row's format for that field.
        if (column == cDest) {
            const std::string field = S(FGrid->Cell(row, cDest));
            FGrid->SetCell(row, cFormat, field.empty() ? QString() : Q(FormatOf(field, row)));
        }
        if (!FDetached) ViewChanged();
    };
}

void TTableFieldMapController::FillRows() {
    FGrid->Clear();
    // No NULLIF text by default: a source value that equals it would arrive
    // as null, which must be the user's explicit choice.
    for (const std::string& n : FSource->ColumnNames) FGrid->AddRow({"", Q(n), "", "", ""}, true);
}

void TTableFieldMapController::FillDestFieldList() {
    FFields.clear();
    const std::string table = parsetext::Trim(FDest->TableOptions->Table);
    if (!table.empty())
        for (const std::string& f : FReader->GetFieldNames(FDest->SchemaOptions->Schema, table)) FFields << Q(f);
    FGrid->SetChoices(cDest, FFields, true);
}

std::string TTableFieldMapController::FormatOf(const std::string& name, int row) const {
    if (!FDest->Matcher) return "";
    try {
        return FDest->Matcher->MatchFormat(name, row, FSource->SampleRows);
    } catch (const std::exception&) {
        return "";
    }
}

void TTableFieldMapController::AutoPair() {
    const int rows = FGrid->rowCount();
    // Pairing needs destination fields, at least one row, and at least as many source column names
    // as rows; otherwise the grid is left as it is.
    if (FFields.isEmpty() || rows == 0 || static_cast<int>(FSource->ColumnNames.size()) < rows) return;
    auto match = [this](const QString& name) {
        for (const QString& f : FFields)
            if (f.compare(name, Qt::CaseInsensitive) == 0) return f;
        return QString();
    };
    for (int i = 0; i < rows; ++i) {
        FGrid->SetCell(i, cDest, "");
        FGrid->SetCell(i, cFormat, "");
        QString name = FGrid->Cell(i, cSource).trimmed();
        QString field = match(name);
        // The second try replaces '.', ':' and '\' with '_'. For example, "Order.Date" then
        // matches a field "ORDER_DATE", ignoring case.
        if (field.isEmpty()) {
            name.replace('.', '_').replace(':', '_').replace('\\', '_');
            field = match(name);
        }
        // The last resort, used only when the counts are equal, takes the field in the same
        // position. With three rows and three fields, an unmatched row 1 gets field 1.
        if (field.isEmpty() && FFields.size() == rows) field = FFields[i];
        FGrid->SetCell(i, cDest, field);
        if (!field.isEmpty()) FGrid->SetCell(i, cFormat, Q(FormatOf(S(field), i)));
    }
}

// FLoading is raised around the rebuild so the edit handler skips the cells that FillRows and
// AutoPair set.
void TTableFieldMapController::SourceChanged() {
    FLoading = true;
    FillRows();
    AutoPair();
    FLoading = false;
}

void TTableFieldMapController::DestChanged() {
    FLoading = true;
    FillRows();
    FillDestFieldList();
    AutoPair();
    FLoading = false;
}

// Only checked rows are saved. Each one adds its row index to SelectedColumns and its destination,
// format and NULLIF to a destination field, so the k-th selected column pairs with the k-th field.
void TTableFieldMapController::SaveToOptions() {
    FSource->MapColumns = true;
    FSource->SelectedColumns.clear();
    FDest->ClearFields();
    for (int i = 0; i < FGrid->rowCount(); ++i) {
        if (!FGrid->IsChecked(i)) continue;
        FSource->SelectedColumns.push_back(i);
        FDest->AddField({S(FGrid->Cell(i, cDest)), S(FGrid->Cell(i, cFormat)), S(FGrid->Cell(i, cNullIf)), false});
    }
}

void TTableFieldMapController::LoadFromOptions() {
    FillRows();
    FillDestFieldList();
    const auto& selected = FSource->SelectedColumns;
    int k = 0;
    for (int i = 0; i < FGrid->rowCount(); ++i) {
        // An empty selection includes every row.
        const bool in = selected.empty() || std::find(selected.begin(), selected.end(), i) != selected.end();
        FGrid->SetChecked(i, in);
        if (!in) continue;
        // k counts the included rows, in the same order SaveToOptions wrote them. Cells are filled
        // only when the options hold fields.
        if (FDest->FieldCount() > 0) {
            FGrid->SetCell(i, cDest, Q(FDest->FieldName(k)));
            FGrid->SetCell(i, cFormat, Q(FDest->FieldFormat(k)));
            FGrid->SetCell(i, cNullIf, Q(FDest->NullIfValue(k)));
        }
        ++k;
    }
}

bool TTableFieldMapController::Validate() {
    const int rows = FGrid->rowCount();
    auto focus = [this](int row) {
        FView->setFocus();
        FView->setCurrentIndex(FGrid->index(row, cDest));
    };
    bool any = false;
    for (int i = 0; i < rows; ++i) any = any || FGrid->IsChecked(i);
    if (!any) {
        Message(FPage, "please select table fields.");
        FView->setFocus();
        return false;
    }
    for (int i = 0; i < rows; ++i)
        if (FGrid->IsChecked(i) && FGrid->Cell(i, cDest).isEmpty()) {
            Message(FPage, "please config field #" + std::to_string(i + 1));
            focus(i);
            return false;
        }
    for (int i = 0; i < rows; ++i) {
        if (!FGrid->IsChecked(i)) continue;
        for (int j = 0; j < rows; ++j)
            if (j != i && FGrid->IsChecked(j) && FGrid->Cell(j, cDest) == FGrid->Cell(i, cDest)) {
                Message(FPage, "field #" + std::to_string(j + 1) + " should not same as field #" +
                                   std::to_string(i + 1) + " please change it.");
                focus(j);
                return false;
            }
    }
    return CheckUpdateKey();
}

bool TTableFieldMapController::CheckUpdateKey() {
    // An update key must be one of the checked rows' destination fields. An empty key needs no
    // check.
    const std::string key = FDest->TableOptions->UpdateKey;
    if (key.empty()) return true;
    for (int i = 0; i < FGrid->rowCount(); ++i)
        if (FGrid->IsChecked(i) && S(FGrid->Cell(i, cDest)) == key) return true;
    Message(FPage, "Please check Update Key: " + key);
    return false;
}

std::string TTableFieldMapController::ToText() const {
    std::string text;
    for (int i = 0; i < FGrid->rowCount(); ++i) {
        // A checked row mapping "name" to "NAME" with no format gives "-1;name;NAME;;0", and rows
        // are joined with '|'. The NULLIF cell is not part of this form, and the last part is
        // always 0.
        text += (i ? "|" : "") + std::string(FGrid->IsChecked(i) ? "-1" : "0") + ";" + S(FGrid->Cell(i, cSource)) +
                ";" + S(FGrid->Cell(i, cDest)) + ";" + S(FGrid->Cell(i, cFormat)) + ";0";
    }
    return text;
}

void TTableFieldMapController::FromText(const std::string& text) {
    // FillDestFieldList refreshes the destination choices. The rows from FillRows are then
    // replaced by the rows parsed from the text.
    FillRows();
    FillDestFieldList();
    FGrid->Clear();
    for (const std::string& entry : SplitText(text, '|')) {
        const std::vector<std::string> p = SplitText(entry, ';');
        // Any first part other than "0" counts as checked. Missing parts become empty cells, so
        // "1;a" gives a checked row with source "a" and no destination.
        const bool checked = !p.empty() && p[0] != "0";
        FGrid->AddRow({"", Q(p.size() > 1 ? p[1] : ""), Q(p.size() > 2 ? p[2] : ""), Q(p.size() > 3 ? p[3] : ""), ""},
                      checked);
    }
}
