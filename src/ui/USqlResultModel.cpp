/*
 * Presents an attached query as a table that fills lazily. Attach copies the field definitions and
 * reads a first block of rows. After that, the view's canFetchMore and fetchMore calls, or
 * FetchAll, pull more blocks through Fetch. Fetch moves each row's values out of the query's
 * current fields and then advances the query. Every cell is drawn from the stored rows, so data
 * and FullText never touch the query. AtEnd is the one stop test: it is true without a query,
 * after a failed fetch, or when the query is closed or exhausted.
 */
#include "ui/USqlResultModel.h"

#include "dal/UUniQuery.h"

#include <QBrush>
#include <QColor>
#include <QRegularExpression>

#include <exception>

TSqlResultModel::TSqlResultModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset wraps the swap of query, rows and fields so that views drop every old index before
// they see the new column count. The first block is fetched afterwards as ordinary row inserts.
void TSqlResultModel::Attach(TUniQuery* query) {
    beginResetModel();
    FQuery = query;
    FFailed = false;
    FRows.clear();
    FMarked.clear();
    FFields.clear();
    for (const TDAField& f : query->Fields()) FFields.push_back(f.Def);
    endResetModel();
    Fetch(FetchBlock);
}

void TSqlResultModel::Clear() {
    beginResetModel();
    FQuery = nullptr;
    FFailed = false;
    FRows.clear();
    // shrink_to_fit hands back the memory of a large result, which clear alone would keep
    // reserved.
    FRows.shrink_to_fit();
    FFields.clear();
    FMarked.clear();
    endResetModel();
}

bool TSqlResultModel::AtEnd() const { return !FQuery || FFailed || !FQuery->Active() || FQuery->Eof(); }

void TSqlResultModel::Fetch(int count) {
    if (AtEnd()) return;
    std::vector<TRow> block;
    std::string error;
    try {
        // With count 100 and 30 rows left, the loop stops at Eof after 30 rows. An exception
        // part-way through a row drops that half-built row but keeps the rows already in block.
        while (static_cast<int>(block.size()) < count && !FQuery->Eof()) {
            TRow r;
            r.Data.reserve(FFields.size());
            r.Null.reserve(FFields.size());
            for (size_t c = 0; c < FFields.size(); ++c) {
                TDAField& f = FQuery->Field(c);
                r.Null.push_back(f.Value.IsNull);
                // The value is moved out of the field before Next reads the following record.
                r.Data.push_back(std::move(f.Value.Data));
                if (!f.Value.ReadError.empty()) r.ReadErrors.emplace_back(static_cast<int>(c), f.Value.ReadError);
            }
            block.push_back(std::move(r));
            FQuery->Next();
        }
    } catch (const std::exception& e) {
        FFailed = true;
        error = e.what();
    }
    // Rows read before a failure are still inserted, with one insert notification for the whole
    // block. The error is reported only after the model is consistent again.
    if (!block.empty()) {
        const int first = static_cast<int>(FRows.size());
        beginInsertRows({}, first, first + static_cast<int>(block.size()) - 1);
        for (TRow& r : block) FRows.push_back(std::move(r));
        endInsertRows();
    }
    if (!error.empty() && OnError) OnError(error);
}

// Each step reads ten blocks. The loop ends at the end of the data or at the first failure,
// because Fetch sets FFailed.
void TSqlResultModel::FetchAll() {
    while (!AtEnd()) Fetch(FetchBlock * 10);
}

QString TSqlResultModel::Header(int column) const {
    return column >= 0 && column < columnCount() ? QString::fromStdString(FieldDef(column).Name) : QString();
}

bool TSqlResultModel::IsTextBlob(int column) const {
    if (column < 0 || column >= columnCount()) return false;
    const TFieldType t = FieldDef(column).DataType;
    return IsTextBlobType(t) || t == TFieldType::ftFmtMemo;
}

bool TSqlResultModel::IsBinary(int column) const {
    if (column < 0 || column >= columnCount()) return false;
    const TFieldType t = FieldDef(column).DataType;
    return IsBinaryBlobType(t) || t == TFieldType::ftBytes || t == TFieldType::ftVarBytes;
}

QString TSqlResultModel::FullText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    const TRow& r = Row(row);
    // A read error recorded for the cell takes precedence over its value, even over a null.
    for (const auto& [c, reason] : r.ReadErrors)
        if (c == column) return "(unreadable: " + QString::fromStdString(reason) + ")";
    const size_t c = static_cast<size_t>(column);
    if (r.Null[c]) return {};
    // For example, the bytes 0x0A 0xFF are shown as "0AFF".
    if (IsBinary(column)) return QString::fromLatin1(QByteArray::fromStdString(r.Data[c]).toHex().toUpper());
    return QString::fromStdString(r.Data[c]);
}

void TSqlResultModel::SetMarkedColumns(std::set<int> columns) {
    FMarked = std::move(columns);
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const TRow& r = Row(index.row());
    bool unreadable = false;
    for (const auto& e : r.ReadErrors)
        if (e.first == index.column()) unreadable = true;
    switch (role) {
        case Qt::DisplayRole: {
            QString text = FullText(index.row(), index.column());
            // With ShownChars at 256, a memo "ab\ncd" shows "ab…". A 300-character line shows its
            // first 256 characters and the ellipsis. A short non-memo value is shown whole.
            if (IsTextBlob(index.column()) || text.size() > ShownChars) {
                const qsizetype nl = text.indexOf(QRegularExpression("[\r\n]"));
                const bool cut = nl >= 0 || text.size() > ShownChars;
                text = text.left(std::min<qsizetype>(nl < 0 ? text.size() : nl, ShownChars));
                if (cut) text += QString::fromUtf8("\u2026");
            }
            return text;
        }
        case Qt::ToolTipRole:
            if (unreadable) return FullText(index.row(), index.column());
            return {};
        case Qt::ForegroundRole:
            if (unreadable) return QBrush(Qt::red);
            if (FMarked.count(index.column())) return QBrush(Qt::white);
            return {};
        case Qt::BackgroundRole:
            if (FMarked.count(index.column())) return QBrush(QColor(0, 0, 255));
            return {};
        case Qt::TextAlignmentRole:
            if (IsNumberClassType(FieldDef(index.column()).DataType))
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default: return {};
    }
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return Header(section);
    // Rows are numbered from 1.
    return section + 1;
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !AtEnd(); }

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) Fetch(FetchBlock);
}
