/*
 * Recognises plain "select columns from table" statements over a virtual table in the connection's
 * main schema and prepares them with SQLite only to learn where each result column comes from.
 * TryPrepare returns null whenever any column cannot be mapped to exactly one declared column.
 * Execute returns a cursor that reads the row source directly by column number, bypassing SQLite's
 * stepping. The cursor keeps one row read ahead, swapping it into the caller's vector on each
 * Fetch.
 */
#include "dal/UCRDirectSelect.h"

#include "platform/UHandle.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

void SkipSpace(const std::string& s, size_t& i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
}

// Bare names start with a letter or underscore. Later characters may also be digits or '$'.
bool IsBareStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsBarePart(char c) { return IsBareStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// One identifier: "x" (with "" inside), [x], `x` or a bare word. Returns the
// name unquoted.
bool ReadName(const std::string& s, size_t& i, std::string& name) {
    name.clear();
    if (i >= s.size()) return false;
    const char open = s[i];
    // A doubled quote stands for one quote character. For example, "a""b" reads as a"b. An
    // unterminated name fails and leaves i unchanged.
    if (open == '"' || open == '`') {
        for (size_t j = i + 1; j < s.size(); ++j) {
            if (s[j] != open) {
                name += s[j];
                continue;
            }
            if (j + 1 < s.size() && s[j + 1] == open) {
                name += open;
                ++j;
                continue;
            }
            i = j + 1;
            return true;
        }
        return false;
    }
    // The bracket form has no escape, so the first ']' ends the name.
    if (open == '[') {
        const size_t close = s.find(']', i + 1);
        if (close == std::string::npos) return false;
        name = s.substr(i + 1, close - i - 1);
        i = close + 1;
        return true;
    }
    if (!IsBareStart(open)) return false;
    size_t j = i;
    while (j < s.size() && IsBarePart(s[j])) ++j;
    name = s.substr(i, j - i);
    i = j;
    return true;
}

bool ReadWord(const std::string& s, size_t& i, const char* word) {
    const size_t n = std::strlen(word);
    // i never exceeds s.size(), so the subtraction cannot wrap.
    if (s.size() - i < n || strncasecmp(s.c_str() + i, word, n) != 0) return false;
    // The keyword must not run into an identifier character. For example, "selected" does not
    // match "select".
    if (i + n < s.size() && IsBarePart(s[i + n])) return false;
    i += n;
    return true;
}

// The value the SQL engine's cursor makes of a cell the row source hands out
// (see the statement cursor of TCRVirtualConnection): the engine keeps texts
// and blobs as they are, turns a NaN into null, and the cursor writes
// integers and doubles as their shortest exact decimal text and booleans as
// "True"/"False".
void CellToValue(const TVirtualCell& cell, const TDAFieldDef& def, TDAValue& v) {
    // Cleared so that a value buffer reused from an earlier row does not carry a stale error.
    v.ReadError.clear();
    switch (cell.Kind) {
        case vcInteger: {
            v.IsNull = false;
            // Boolean fields map any non-zero integer to "True". Other integers become their
            // decimal text, so 42 gives "42".
            if (def.DataType == TFieldType::ftBoolean) {
                v.Data = cell.Int ? "True" : "False";
                return;
            }
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, cell.Int);
            v.Data.assign(buf, r.ptr);
            return;
        }
        case vcFloat: {
            // A NaN leaves the switch and becomes null below.
            if (std::isnan(cell.Float)) break;
            v.IsNull = false;
            // Text supplied with the float takes precedence over formatting the number.
            if (!cell.Bytes.empty()) {
                v.Data.assign(cell.Bytes.data(), cell.Bytes.size());
                return;
            }
            char buf[400];
            // to_chars without a precision writes the shortest digits that round-trip, in fixed
            // notation. For example, 2.5 gives "2.5".
            const auto r = std::to_chars(buf, buf + sizeof buf, cell.Float, std::chars_format::fixed);
            v.Data.assign(buf, r.ptr);
            return;
        }
        case vcText:
        case vcBlob:
            v.IsNull = false;
            v.Data.assign(cell.Bytes.data(), cell.Bytes.size());
            return;
        default: break;
    }
    // Reached for null cells, NaN floats and any other kind.
    v.IsNull = true;
    v.Data.clear();
}

// FScan is null once the scan is exhausted or has failed. From then on, Fetch returns false.
class TDirectCursor : public TDACursor {
public:
    TDirectCursor(const std::string& sql, TVirtualRowSource& source, const std::vector<int>& columns,
                  const std::vector<TDAFieldDef>& defs)
        : FSQL(sql), FColumns(columns), FDefs(defs) {
        FAhead.resize(FDefs.size());
        // The open runs inside Step, so an open failure is reported with the SQL text, like a
        // failure to move.
        Step([&] { FScan = source.Open({}); });
    }
    const std::vector<TDAFieldDef>& Fields() const override { return FDefs; }
    bool Fetch(std::vector<TDAValue>& row) override {
        if (!FScan) return false;
        // The caller receives the row read ahead, and its old vector becomes the next read-ahead
        // buffer.
        row.swap(FAhead);
        FAhead.resize(FDefs.size());
        Step([] {});
        return true;
    }

private:
    // Moves to the next record and reads its values ahead; a failure to move
    // is the statement's failure, a value that cannot be read is the row's.
    template <class F>
    void Step(F&& before) {
        bool more = false;
        try {
            before();
            more = FScan->Next();
        } catch (const std::exception& e) {
            // The scan is dropped first, so later Fetch calls report the end instead of touching a
            // failed scan.
            FScan.reset();
            throw std::runtime_error(FSQL + "\r\n" + e.what());
        }
        if (!more) {
            FScan.reset();
            return;
        }
        for (size_t i = 0; i < FColumns.size(); ++i) {
            TDAValue& v = FAhead[i];
            try {
                // The cell is reset before each read, so a source that sets nothing gives a null.
                FCell.Kind = vcNull;
                FCell.Bytes = {};
                FScan->GetCell(FColumns[i], FCell);
            } catch (const std::exception& e) {
                // Only this value becomes null with its error text, and the remaining columns and
                // the row are still delivered.
                v.IsNull = true;
                v.Data.clear();
                v.ReadError = e.what();
                continue;
            }
            CellToValue(FCell, FDefs[i], v);
        }
    }

    std::string FSQL;
    std::vector<int> FColumns;
    std::vector<TDAFieldDef> FDefs;
    std::unique_ptr<TVirtualScan> FScan;
    std::vector<TDAValue> FAhead;
    TVirtualCell FCell;
};

}  // namespace

// Accepts forms such as "select * from t" or "select a, [b], \"c\" from t;", with one optional
// semicolon and surrounding whitespace. Aliases, expressions, WHERE clauses or any trailing text
// make it fail. Column names are only skipped here, and SQLite resolves them later.
bool IsPlainColumnSelect(const std::string& sql, std::string& tableName) {
    size_t i = 0;
    SkipSpace(sql, i);
    if (!ReadWord(sql, i, "select")) return false;
    SkipSpace(sql, i);
    std::string name;
    if (i < sql.size() && sql[i] == '*') {
        ++i;
    } else {
        for (;;) {
            if (!ReadName(sql, i, name)) return false;
            SkipSpace(sql, i);
            if (i < sql.size() && sql[i] == ',') {
                ++i;
                SkipSpace(sql, i);
                continue;
            }
            break;
        }
    }
    SkipSpace(sql, i);
    if (!ReadWord(sql, i, "from")) return false;
    SkipSpace(sql, i);
    if (!ReadName(sql, i, tableName)) return false;
    SkipSpace(sql, i);
    if (i < sql.size() && sql[i] == ';') {
        ++i;
        SkipSpace(sql, i);
    }
    return i == sql.size();
}

std::unique_ptr<TCRDirectSelect> TCRDirectSelect::TryPrepare(TCRVirtualConnection& connection, const std::string& sql) {
    std::string table;
    if (!connection.Active() || !IsPlainColumnSelect(sql, table)) return nullptr;
    TVirtualRowSource* source = nullptr;
    // The table is matched case-insensitively by SQLite's own rule within "main". If several
    // entries match, the last one wins.
    for (const TCRVirtualConnection::TEntry& e : connection.Tables())
        if (strcasecmp(e.Schema.c_str(), "main") == 0 && sqlite3_stricmp(e.Name.c_str(), table.c_str()) == 0)
            source = e.Source.get();
    if (!source) return nullptr;
    sqlite3* db = connection.Handle();
    sqlite3_stmt* raw = nullptr;
    // A prepare failure leaves raw null, and the check below then returns null.
    sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    // The statement is finalised on every return path.
    const TCHandle<sqlite3_stmt, sqlite3_finalize> st(raw);
    if (!st) return nullptr;
    // The table's columns in declaration order, hidden ones included: the
    // numbers the row source reads them by.
    std::vector<std::string> declared;
    {
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_xinfo(?1, 'main') ORDER BY cid", -1, &info, nullptr);
        const TCHandle<sqlite3_stmt, sqlite3_finalize> owned(info);
        if (!info) return nullptr;
        sqlite3_bind_text(info, 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(info) == SQLITE_ROW)
            declared.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
    }
    auto direct = std::unique_ptr<TCRDirectSelect>(new TCRDirectSelect());
    const int n = sqlite3_column_count(st.get());
    // A statement with no result columns is not a query, so there is nothing to read directly.
    if (n == 0) return nullptr;
    for (int i = 0; i < n; ++i) {
        const char* base = sqlite3_column_database_name(st.get(), i);
        const char* from = sqlite3_column_table_name(st.get(), i);
        const char* origin = sqlite3_column_origin_name(st.get(), i);
        // Every result column must come straight from a column of this table in main. SQLite
        // reports no origin for expressions.
        if (!base || !from || !origin || strcasecmp(base, "main") != 0 || sqlite3_stricmp(from, table.c_str()) != 0)
            return nullptr;
        int column = -1;
        for (size_t c = 0; c < declared.size(); ++c) {
            if (sqlite3_stricmp(declared[c].c_str(), origin) != 0) continue;
            // An origin that matches two declared names is ambiguous, so the direct path is
            // refused.
            if (column >= 0) return nullptr;
            column = static_cast<int>(c);
        }
        if (column < 0) return nullptr;
        TDAFieldDef d = SqliteColumnDef(st.get(), i);
        if (d.DataType == TFieldType::ftUnknown) return nullptr;
        // For example, "select b, a from t" with declared columns (a, b, c) gives column numbers
        // {1, 0}.
        direct->FColumns.push_back(column);
        direct->FDefs.push_back(std::move(d));
    }
    // This is SQLite's copy of the statement text, used as the prefix of statement error messages.
    direct->FSQL = sqlite3_sql(st.get());
    // The source is not owned, so the connection's table entry must outlive this object and its
    // cursors.
    direct->FSource = source;
    return direct;
}

std::unique_ptr<TDACursor> TCRDirectSelect::Execute() {
    // Each call opens a fresh scan of the source.
    return std::make_unique<TDirectCursor>(FSQL, *FSource, FColumns, FDefs);
}
