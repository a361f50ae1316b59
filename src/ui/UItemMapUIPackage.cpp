/*
 * Binds the package to one item map page by looking up its grid, the grid's model and the two
 * select buttons by their object names.
 */
#include "ui/UItemMapUIPackage.h"

#include "ui/UItemMapDlg.h"

#include <QPushButton>
#include <QTableView>

void TItemMapUIPackage::Bind(TItemMapDlg* page) {
    Page = page;
    Grid = page->Control<QTableView>("grdTables");
    Model = page->TableModel();
    SelectAll = page->Control<QPushButton>("btnSelectAll");
    SelectNone = page->Control<QPushButton>("btnSelectNone");
}
