/*
 * Rebuilds the preview grid from scratch on every load, source change or mapping change. The grid
 * gets a row-number column followed by one column per source column, headed by destination names
 * where known. The sample rows are filled in, and columns that are not selected are hidden.
 */
#include "ui/UGridPreviewController.h"

#include "session/UDestOptions.h"
#include "session/USourceOptions.h"
#include "ui/UGridModel.h"
#include "ui/UOpenTableDlg.h"
#include "ui/UWizardDlg.h"

#include <QTableView>

#include <algorithm>

TGridPreviewController::TGridPreviewController(TWizardDlg* page, TGridModel* grid, TSourceOptions* source,
                                               TDestOptions* dest)
    : FView(page->Control<QTableView>("grdPreview")), FGrid(grid), FSource(source), FDest(dest) {}

void TGridPreviewController::Refresh() {
    const auto& names = FSource->ColumnNames;
    const auto& selected = FSource->SelectedColumns;
    const int n = static_cast<int>(names.size());
    QStringList headers{""};
    for (int i = 0; i < n; ++i) {
        QString h;
        // With as many destination fields as source columns, names pair by position. With any
        // other non-zero count, a column takes the destination name at its position in
        // SelectedColumns, or an empty header when it is not selected. With no destination fields,
        // the source names are used.
        if (FDest->FieldCount() == n) {
            h = Q(FDest->FieldName(i));
        } else if (FDest->FieldCount() > 0) {
            const auto it = std::find(selected.begin(), selected.end(), i);
            if (it != selected.end()) h = Q(FDest->FieldName(static_cast<int>(it - selected.begin())));
        } else {
            h = Q(names[static_cast<size_t>(i)]);
        }
        headers << h;
    }
    FGrid->Clear();
    FGrid->SetHeaders(headers);
    int r = 0;
    for (const auto& row : FSource->SampleRows) {
        QStringList cells{QString::number(++r)};
        for (const auto& v : row) cells << Q(v);
        FGrid->AddRow(cells);
    }
    FitColumns(FView);
    // Column i + 1 skips the row-number column. An empty selection shows every column.
    for (int i = 0; i < n; ++i)
        FView->setColumnHidden(i + 1,
                               !selected.empty() && std::find(selected.begin(), selected.end(), i) == selected.end());
}
