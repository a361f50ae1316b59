/*
 * Keeps a selection mode (cell, record, column or everything) that header clicks, the corner
 * button and moving the current cell set, and passes the marked columns on to the model through
 * SetMode. Copy and Ctrl+C build tab- and CRLF-separated text from the model's full cell texts
 * according to that mode, reading the remaining records first when a column or everything is
 * copied. Copy saves the mode before building the text and sets it again afterwards, because
 * putting the current index back can switch the grid into cell mode.
 */
#include "ui/UPanDBGrid.h"

#include "ui/USqlResultModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

// A click on a column title selects column mode for that column, and a click on a record number
// selects record mode. A click on a text-blob or binary cell calls OnLongValueClicked, but only
// when a handler has been set.
TPanDBGrid::TPanDBGrid(TSqlResultModel* model, QWidget* parent) : QTableView(parent), FModel(model) {
    setObjectName("SqlGrid");
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setCornerButtonEnabled(true);
    verticalHeader()->setObjectName("grdIndicator");
    verticalHeader()->setMinimumWidth(MinIndicatorWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The record height is the font height plus 4 pixels; ChooseFont applies the same rule after
    // the font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SetMode(smColumn, c); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int) { SetMode(smRow); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        if (OnLongValueClicked && (FModel->IsTextBlob(i.column()) || FModel->IsBinary(i.column())))
            OnLongValueClicked(i.row(), i.column());
    });

    // With ActionsContextMenu the right-click menu lists the widget's actions in the order they
    // are added: Font, Copy, Paste.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* font = new QAction("Font", this);
    font->setObjectName("actFont");
    connect(font, &QAction::triggered, this, [this] { ChooseFont(); });
    FCopy = new QAction("Copy", this);
    FCopy->setObjectName("actCopyGrid");
    FCopy->setToolTip("Copy From Grid");
    connect(FCopy, &QAction::triggered, this, [this] { Copy(); });
    FPaste = new QAction("Paste", this);
    FPaste->setObjectName("actPasteGrid");
    FPaste->setToolTip("Paste To Grid (the result of a query is read only)");
    FPaste->setEnabled(false);
    addAction(font);
    addAction(FCopy);
    addAction(FPaste);
}

void TPanDBGrid::keyPressEvent(QKeyEvent* e) {
    // This matches the platform's copy shortcut. The event is accepted so that QTableView does not
    // run its own copy handling.
    if (e == QKeySequence::Copy) {
        Copy();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void TPanDBGrid::SetMode(TSelectMode mode, int column) {
    FMode = mode;
    // FColumn is meaningful only in column mode. Clicking column 2 gives smColumn, FColumn 2 and
    // marked columns {2}. Cell and record modes pass an empty set, which clears the blue marks.
    FColumn = mode == smColumn ? column : -1;
    std::set<int> marked;
    if (mode == smColumn) marked.insert(column);
    if (mode == smAll)
        for (int c = 0; c < FModel->columnCount(); ++c) marked.insert(c);
    FModel->SetMarkedColumns(std::move(marked));
}

// The corner button reaches this override, which turns on everything mode after the base class has
// selected all cells.
void TPanDBGrid::selectAll() {
    QTableView::selectAll();
    SetMode(smAll);
}

void TPanDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Any move of the current cell returns to cell mode, so the next copy takes a single cell. The
    // test skips resending the marks when the grid is already in cell mode.
    if (current.isValid() && FMode != smCell) SetMode(smCell);
}

QString TPanDBGrid::CopyText() {
    if (FModel->rowCount() == 0) return {};
    const int columns = FModel->columnCount();
    const QModelIndex current = currentIndex();
    // Record mode with no current index copies record 0.
    const int row = current.isValid() ? current.row() : 0;
    QString text;
    switch (FMode) {
        case smCell:
            if (current.isValid()) text = FModel->FullText(current.row(), current.column());
            break;
        // A record is copied as one line with tab separators and no line end. For example, cells a
        // and b give "a\tb".
        case smRow:
            for (int c = 0; c < columns; ++c) {
                if (c) text += '\t';
                text += FModel->FullText(row, c);
            }
            break;
        case smColumn:
            // FetchAll reads the rest of the result so that rowCount, and therefore the copy,
            // covers every record.
            FModel->FetchAll();
            text = FModel->Header(FColumn) + "\r\n";
            for (int r = 0; r < FModel->rowCount(); ++r) text += FModel->FullText(r, FColumn) + "\r\n";
            break;
        case smAll:
            FModel->FetchAll();
            for (int c = 0; c < columns; ++c) {
                if (c) text += '\t';
                text += FModel->Header(c);
            }
            text += "\r\n";
            for (int r = 0; r < FModel->rowCount(); ++r) {
                for (int c = 0; c < columns; ++c) {
                    if (c) text += '\t';
                    text += FModel->FullText(r, c);
                }
                text += "\r\n";
            }
            break;
    }
    // Setting the current index again can raise currentChanged and switch the grid to cell mode;
    // Copy undoes that.
    if (current.isValid()) setCurrentIndex(current);
    return text;
}

void TPanDBGrid::Copy() {
    // An empty result leaves the clipboard untouched.
    if (FModel->rowCount() == 0) return;
    const TSelectMode mode = FMode;
    const int column = FColumn;
    const QString text = CopyText();
    // Restoring the current record must not change what the user chose.
    SetMode(mode, column);
    QApplication::clipboard()->setText(text);
}

void TPanDBGrid::ChooseFont() {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font(), this, "Font");
    if (!ok) return;
    setFont(f);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
}

void TPanDBGrid::LimitColumnWidths() {
    // The columns are sized to their contents first, and only the ones wider than 200 pixels are
    // then cut back.
    resizeColumnsToContents();
    for (int c = 0; c < FModel->columnCount(); ++c)
        if (columnWidth(c) > MaxColumnWidth) setColumnWidth(c, MaxColumnWidth);
}
