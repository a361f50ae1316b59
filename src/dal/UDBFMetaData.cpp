/*
 * Answers catalogue requests with in-memory cursors. GetMetaData finds the requested kind in the
 * fixed Kinds table, case-insensitively, and keeps only the restriction values that kind accepts
 * (TRestrictions). It then builds rows from the connector's registered tables: their names, their
 * field descriptions, and the indexes DBFCatalogueIndexes derives from their index files. Indexes
 * and IndexColumns share one loop and differ only in the shape of their rows. Constraints and
 * ConstraintColumns first require a table name and then always come back with no rows.
 */
#include "dal/UDBFMetaData.h"

#include "platform/UText.h"

#include "dal/UDBFConnection.h"
#include "dal/UDBFIndexCatalogue.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

// A kind's name and the restriction names it accepts; the order in Kinds() is the order in which
// MetaDataKinds and Restrictions list them.
struct TKind {
    const char* Name;
    std::vector<const char*> Restrictions;
};

// A function-local static, built once on the first call; each kind name in it is distinct.
const std::vector<TKind>& Kinds() {
    static const std::vector<TKind> kinds = {
        {"MetaDataKinds", {}},
        {"Restrictions", {"METADATA_NAME"}},
        {"Tables", {"TABLE_NAME"}},
        {"Columns", {"TABLE_NAME", "COLUMN_NAME"}},
        {"Indexes", {"TABLE_NAME", "INDEX_NAME"}},
        {"IndexColumns", {"TABLE_NAME", "INDEX_NAME"}},
        {"Constraints", {"TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE"}},
        {"ConstraintColumns", {"TABLE_NAME", "CONSTRAINT_NAME", "COLUMN_NAME"}},
    };
    return kinds;
}

class TRestrictions {
public:
    // Given restrictions whose names this kind does not declare are dropped without error. A kept
    // one is stored under the kind's own spelling, with its value trimmed and lowercased, so
    // "table_name" = " Orders " becomes TABLE_NAME → "orders". When two given names differ only in
    // case, the later one in map order wins.
    TRestrictions(const TKind& kind, const std::map<std::string, std::string>& given) {
        for (const auto& [name, value] : given)
            for (const char* r : kind.Restrictions)
                if (LowerText(name) == LowerText(r)) FValues[r] = LowerText(TrimText(value));
    }
    std::string Value(const char* name) const {
        auto it = FValues.find(name);
        return it == FValues.end() ? "" : it->second;
    }
    // An absent or empty restriction matches everything; otherwise the stored value must equal the
    // lowercased actual name, so "orders" matches the table ORDERS.
    bool Matches(const char* name, const std::string& actual) const {
        const std::string v = Value(name);
        return v.empty() || v == LowerText(actual);
    }

private:
    std::map<std::string, std::string> FValues;
};

// Str and Int describe the cursor's columns; N hands a number over as its decimal text, the same
// way V hands over a string.
TDAFieldDef Str(const char* name) { return {name, TFieldType::ftString, 0, 0, 0, false, ""}; }
TDAFieldDef Int(const char* name) { return {name, TFieldType::ftInteger, 0, 0, 0, false, ""}; }
TDAValue V(const std::string& s) { return TDAValue::Of(s); }
TDAValue N(int64_t n) { return TDAValue::Of(std::to_string(n)); }

}  // namespace

std::unique_ptr<TDACursor> TDBFMetaData::GetMetaData(const std::string& kindName,
                                                     const std::map<std::string, std::string>& given) {
    const TKind* kind = nullptr;
    for (const TKind& k : Kinds())
        if (LowerText(k.Name) == LowerText(TrimText(kindName))) kind = &k;
    if (!kind) throw std::runtime_error("Unsupported metadata kind");
    const TRestrictions r(*kind, given);
    // The connection's Database option is reused as TABLE_CATALOG and INDEX_CATALOG, while the
    // schema cells stay a default TDAValue.
    const std::string catalog = FConnector.Options().Database;
    const std::string name = kind->Name;
    std::vector<std::vector<TDAValue>> rows;

    if (name == "MetaDataKinds") {
        for (const TKind& k : Kinds()) rows.push_back({V(k.Name)});
        return std::make_unique<TDAMemoryCursor>(std::vector<TDAFieldDef>{Str("METADATA_NAME")}, std::move(rows));
    }
    if (name == "Restrictions") {
        for (const TKind& k : Kinds()) {
            // A METADATA_NAME restriction narrows the list to one kind. A kind that has no
            // restrictions, such as MetaDataKinds, adds no rows.
            if (!r.Matches("METADATA_NAME", k.Name)) continue;
            for (const char* restriction : k.Restrictions) rows.push_back({V(k.Name), V(restriction)});
        }
        return std::make_unique<TDAMemoryCursor>(
            std::vector<TDAFieldDef>{Str("METADATA_NAME"), Str("RESTRICTION_NAME")}, std::move(rows));
    }
    if (name == "Tables") {
        for (const auto& [table, data] : FConnector.Tables())
            if (r.Matches("TABLE_NAME", table)) rows.push_back({V(catalog), TDAValue(), V(table), V("TABLE")});
        return std::make_unique<TDAMemoryCursor>(
            std::vector<TDAFieldDef>{Str("TABLE_CATALOG"), Str("TABLE_SCHEMA"), Str("TABLE_NAME"), Str("TABLE_TYPE")},
            std::move(rows));
    }
    if (name == "Columns") {
        for (const auto& [table, data] : FConnector.Tables()) {
            if (!r.Matches("TABLE_NAME", table)) continue;
            // Asked for by name, a table that cannot be read raises its
            // reason; in a listing of every table it has no columns.
            const std::vector<TVirtualFieldDesc>* described = nullptr;
            try {
                described = &data->Fields();
            } catch (const std::exception&) {
                if (!r.Value("TABLE_NAME").empty()) throw;
                continue;
            }
            // The position counts every described column, including those the COLUMN_NAME
            // restriction filters out, so a column keeps its place in the table: the third column
            // is reported as 3 even when it is the only row.
            int position = 0;
            for (const TVirtualFieldDesc& f : *described) {
                ++position;
                if (!r.Matches("COLUMN_NAME", f.Name)) continue;
                // Cells 6 to 8 (length, precision, scale) start as defaults and are filled in
                // below. An absent default value is reported as an empty string.
                std::vector<TDAValue> row = {V(catalog),
                                             TDAValue(),
                                             V(table),
                                             V(f.Name),
                                             N(position),
                                             V(VirtualSqlTypeWord(f)),
                                             TDAValue(),
                                             TDAValue(),
                                             TDAValue(),
                                             N(f.Required ? 0 : 1),
                                             f.DefaultValue.IsPresent() ? V(f.DefaultValue.AsText()) : V("")};
                // A scaled column reports its length as the precision: Length 10 with Scale 2
                // gives precision 10 and scale 2 and leaves DATA_LENGTH empty. An unscaled column
                // with a length fills only DATA_LENGTH, and a zero length fills none of the three.
                if (f.Scale != 0) {
                    row[7] = N(f.Length);
                    row[8] = N(f.Scale);
                } else if (f.Length != 0) {
                    row[6] = N(f.Length);
                }
                rows.push_back(std::move(row));
            }
        }
        return std::make_unique<TDAMemoryCursor>(
            std::vector<TDAFieldDef>{Str("TABLE_CATALOG"), Str("TABLE_SCHEMA"), Str("TABLE_NAME"), Str("COLUMN_NAME"),
                                     Int("POSITION"), Str("DATA_TYPE"), Int("DATA_LENGTH"), Int("DATA_PRECISION"),
                                     Int("DATA_SCALE"), Int("NULLABLE"), Str("DEFAULT_VALUE")},
            std::move(rows));
    }
    // Indexes come from the tags of the tables' structural index files.
    if (name == "Indexes" || name == "IndexColumns") {
        for (const auto& [table, data] : FConnector.Tables()) {
            if (!r.Matches("TABLE_NAME", table)) continue;
            std::vector<TDBFCatalogueIndex> indexes;
            try {
                // As with Columns, a table named in the restriction lets the exception through,
                // while a listing of every table skips the table that fails.
                indexes = DBFCatalogueIndexes(*data);
            } catch (const std::exception&) {
                if (!r.Value("TABLE_NAME").empty()) throw;
                continue;
            }
            for (const TDBFCatalogueIndex& ix : indexes) {
                if (!r.Matches("INDEX_NAME", ix.Name)) continue;
                // Each catalogue index covers exactly one column, so COLUMN_POSITION is always 1.
                // UNIQUE is reported as 1 or 0.
                if (name == "Indexes")
                    rows.push_back(
                        {V(catalog), TDAValue(), V(table), V(catalog), TDAValue(), V(ix.Name), N(ix.Unique ? 1 : 0)});
                else
                    rows.push_back({V(catalog), TDAValue(), V(table), V(catalog), TDAValue(), V(ix.Name), V(ix.Column),
                                    N(1), V(ix.Descending ? "DESC" : "ASC")});
            }
        }
    }
    // Both index kinds reach this point after the shared loop, with their rows filled.
    if (name == "Indexes")
        return std::make_unique<TDAMemoryCursor>(
            std::vector<TDAFieldDef>{Str("TABLE_CATALOG"), Str("TABLE_SCHEMA"), Str("TABLE_NAME"), Str("INDEX_CATALOG"),
                                     Str("INDEX_SCHEMA"), Str("INDEX_NAME"), Int("UNIQUE")},
            std::move(rows));
    if (name == "IndexColumns")
        return std::make_unique<TDAMemoryCursor>(
            std::vector<TDAFieldDef>{Str("TABLE_CATALOG"), Str("TABLE_SCHEMA"), Str("TABLE_NAME"), Str("INDEX_CATALOG"),
                                     Str("INDEX_SCHEMA"), Str("INDEX_NAME"), Str("COLUMN_NAME"), Int("COLUMN_POSITION"),
                                     Str("SORT_ORDER")},
            std::move(rows));
    // Constraints and their columns.
    if (r.Value("TABLE_NAME").empty()) throw std::runtime_error("TABLE_NAME restriction must be set");
    // No constraints are derived from a DBF table, so rows is still empty here; only the column
    // layout differs between the two constraint kinds.
    std::vector<TDAFieldDef> fields = {Str("TABLE_CATALOG"), Str("TABLE_SCHEMA"), Str("TABLE_NAME"),
                                       Str("CONSTRAINT_NAME")};
    fields.push_back(name == "Constraints" ? Str("CONSTRAINT_TYPE") : Str("COLUMN_NAME"));
    return std::make_unique<TDAMemoryCursor>(std::move(fields), std::move(rows));
}
