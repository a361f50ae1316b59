/*
 * Builds the item map page and the delegate that draws and answers the grid's in-cell buttons. The
 * page lays out one model-backed table view with Result and Rows hidden, then the Select All/None
 * row and the navigation buttons. The delegate paints the Fields picture and the "..." buttons. It
 * turns left-button releases on them, or Space on a Fields cell, into the page's row callbacks and
 * leaves every other event to the choice delegate.
 */
#include "ui/UItemMapDlg.h"

#include "ui/USelectSourceDBSchemaDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg("ItemMapDlg", parent) {
    FTables = new TGridModel(this);
    FTables->SetHeaders({"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"});
    FTables->CheckColumn = clmInclude;
    // Only the destination column is editable; the other cells act through the delegate's buttons.
    FTables->SetEditable(clmDestTable, true);
    FGrid = new QTableView(this);
    FGrid->setObjectName("grdTables");
    FGrid->setModel(FTables);
    FGrid->setItemDelegate(new TItemMapGridDelegate(this, FTables));
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setWordWrap(false);
    FGrid->verticalHeader()->setDefaultSectionSize(20);
    FGrid->verticalHeader()->setVisible(false);
    QHeaderView* h = FGrid->horizontalHeader();
    h->resizeSection(clmInclude, 56);
    h->resizeSection(clmSourceTable, 170);
    h->resizeSection(clmDestTable, 170);
    h->resizeSection(clmFields, 56);
    h->setStretchLastSection(true);
    FGrid->setColumnHidden(clmResult, true);
    FGrid->setColumnHidden(clmRows, true);
    Work()->addWidget(FGrid, 1);
    auto* row = NewSelectAllNoneRow(this);
    Work()->addLayout(row);
    AddNavigationButtons();
}

TItemMapGridDelegate::TItemMapGridDelegate(TItemMapDlg* page, TGridModel* model)
    : TGridChoiceDelegate(model, page), FPage(page) {}

// The button is at most 24 pixels wide, flush with the cell's right edge and one pixel inside its
// top and bottom: a cell at x 100 to 269 and height 20 gives x 246, width 24, height 18.
QRect TItemMapGridDelegate::ButtonRect(const QRect& cell) {
    const int w = std::min(24, cell.width());
    return QRect(cell.right() - w + 1, cell.top() + 1, w, cell.height() - 2);
}

void TItemMapGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const int column = index.column();
    // The item background is drawn with its text cleared, then the icon is centred at up to 16
    // pixels (min(16, 20 - 2) = 16 for the default rows).
    if (column == TItemMapDlg::clmFields) {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const QIcon icon = style->standardIcon(QStyle::SP_FileDialogDetailedView);
        const int side = std::min(16, option.rect.height() - 2);
        const QRect r(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        icon.paint(painter, r);
        return;
    }
    if (column != TItemMapDlg::clmSourceTable && column != TItemMapDlg::clmRows) {
        TGridChoiceDelegate::paint(painter, option, index);
        return;
    }
    // The text is clipped to end one pixel left of the button, then a raised "..." push button is
    // drawn over ButtonRect.
    QStyleOptionViewItem text(option);
    text.rect.setRight(ButtonRect(option.rect).left() - 1);
    TGridChoiceDelegate::paint(painter, text, index);
    QStyleOptionButton b;
    b.rect = ButtonRect(option.rect);
    b.text = "...";
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
}

bool TItemMapGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    const int column = index.column();
    const int row = index.row();
    std::function<void(int)>* target = nullptr;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton) {
            // A Fields click counts anywhere in the cell, but the source and Rows columns react
            // only inside the button rectangle.
            if (column == TItemMapDlg::clmFields) target = &FPage->OnFieldsClick;
            else if (column == TItemMapDlg::clmSourceTable && ButtonRect(option.rect).contains(m->position().toPoint()))
                target = &FPage->OnSourceButton;
            else if (column == TItemMapDlg::clmRows && ButtonRect(option.rect).contains(m->position().toPoint()))
                target = &FPage->OnRowsButton;
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
               column == TItemMapDlg::clmFields) {
        target = &FPage->OnFieldsClick;
    }
    // A chosen target consumes the event even when that callback is empty, so it never reaches the
    // choice delegate.
    if (target) {
        if (*target) (*target)(row);
        return true;
    }
    return TGridChoiceDelegate::editorEvent(event, model, option, index);
}
