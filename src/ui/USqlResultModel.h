// The rows of an SQL window's result as a table model over the query's
// one-way fetch: the model holds only the rows read so far and reads the
// next block when the view asks for more (canFetchMore/fetchMore), so a
// result of any size opens with its first rows and memory grows with the
// rows the user scrolls to or copies. The vertical header numbers the
// records. Memo and long text cells show their first line; binary cells show
// their bytes in hexadecimal; a value the source could not read shows its
// reason and is coloured red. A fetch that fails stops the fetching and goes
// to OnError; it never leaves the model.
// Invariants: every stored row has columnCount cells; the query is not
// owned and is read only while the model is attached to it.
#pragma once

#include "dal/UDAValue.h"

#include <QAbstractTableModel>

#include <functional>
#include <set>
#include <string>
#include <vector>

class TUniQuery;

class TSqlResultModel : public QAbstractTableModel {
public:
    static constexpr int FetchBlock = 100;
    static constexpr int ShownChars = 256;

    explicit TSqlResultModel(QObject* parent = nullptr);

    // Takes the fields and the first block of rows of an open query.
    void Attach(TUniQuery* query);
    // Forgets the rows and lets go of the query.
    void Clear();
    // Reads every remaining row (errors stop it as in fetchMore).
    void FetchAll();
    bool AtEnd() const;
    std::function<void(const std::string& message)> OnError;

    const TDAFieldDef& FieldDef(int column) const { return FFields.at(static_cast<size_t>(column)); }
    QString Header(int column) const;
    // The whole value as the clipboard and the text viewer get it.
    QString FullText(int row, int column) const;
    bool IsTextBlob(int column) const;
    bool IsBinary(int column) const;
    // Columns drawn blue (the grid's column and all selections).
    void SetMarkedColumns(std::set<int> columns);
    const std::set<int>& MarkedColumns() const { return FMarked; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct TRow {
        std::vector<std::string> Data;
        std::vector<bool> Null;
        std::vector<std::pair<int, std::string>> ReadErrors;
    };
    const TRow& Row(int row) const { return FRows[static_cast<size_t>(row)]; }
    void Fetch(int count);

    TUniQuery* FQuery = nullptr;
    bool FFailed = false;
    std::vector<TDAFieldDef> FFields;
    std::vector<TRow> FRows;
    std::set<int> FMarked;
};
