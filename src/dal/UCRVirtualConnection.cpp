/*
 * Runs SQL over an in-memory SQLite database whose tables are virtual tables of the module
 * LiteModule, each backed by a registered row source. SQLite calls xBestIndex to hand comparisons
 * to the source as an encoded plan, xFilter to open a scan with them, xColumn and xRowid to read
 * cells, and xUpdate to forward inserts, updates and deletes by record number. Statement prepares
 * and binds one statement, steps it once and returns a Cursor that turns each row into texts and
 * reads the next row ahead. The connection's two counters pair unreadable markers handed out by
 * xColumn with those a cursor recognises, and a surplus fails the statement.
 */
#include "dal/UCRVirtualConnection.h"
#include "platform/UHandle.h"

#include "dal/UDASqlText.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <random>
#include <strings.h>

namespace {

// The message is SQLite's latest one on db, so this must be built before another call on db
// replaces it.
std::runtime_error SqlError(sqlite3* db, const std::string& sql) {
    return std::runtime_error(sql + "\r\n" + sqlite3_errmsg(db));
}

// A value that a row source cannot read leaves the virtual table as a blob of
// a random key of this process followed by the reason, so that one bad value
// fails its own row instead of the whole statement. The result cursor turns
// it back into an unreadable value. Markers that did not arrive there (taken
// by an expression or a condition) are counted, and the statement fails.
const std::string& UnreadableKey() {
    // Built on the first call and kept for the life of the process; sixteen bytes from
    // std::random_device make it unlikely that a stored blob begins with the same bytes.
    static const std::string key = [] {
        std::random_device rd;
        std::string k = "\x00UNREADABLE";
        for (int i = 0; i < 4; ++i) {
            const uint32_t r = rd();
            k.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        return k;
    }();
    return key;
}

// ---- the virtual-table module ----------------------------------------------

struct VTab {
    // base must stay the first member: SQLite hands back a pointer to it, and the callbacks cast
    // that pointer to VTab, as they do with VCursor.
    sqlite3_vtab base{};
    TVirtualRowSource* Source = nullptr;
    TCRVirtualConnection* Connection = nullptr;
};

struct VCursor {
    sqlite3_vtab_cursor base{};
    std::unique_ptr<TVirtualScan> Scan;
    // Starts true, so a cursor that was never filtered reports its end; Cell is reused by every
    // xColumn call.
    bool Eof = true;
    TVirtualCell Cell;
};

int SetError(sqlite3_vtab* vt, const char* msg) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", msg);
    return SQLITE_ERROR;
}

// Serves both CREATE and connect: argv[2] is the table name, looked up in the connection passed as
// module data, and the source's Declaration becomes the table's schema.
int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* conn = static_cast<TCRVirtualConnection*>(aux);
    TVirtualRowSource* source = argc > 2 ? conn->FindTable(argv[2]) : nullptr;
    if (!source) {
        *err = sqlite3_mprintf("Table %s not found", argc > 2 ? argv[2] : "");
        return SQLITE_ERROR;
    }
    try {
        const std::string decl = source->Declaration();
        const int rc = sqlite3_declare_vtab(db, decl.c_str());
        if (rc != SQLITE_OK) {
            *err = sqlite3_mprintf("%s: %s", decl.c_str(), sqlite3_errmsg(db));
            return rc;
        }
    } catch (const std::exception& e) {
        *err = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    auto* vt = new VTab();
    // A plain pointer into the connection's registry, so the table must be dropped before its
    // entry is removed (see UnregisterTable).
    vt->Source = source;
    vt->Connection = conn;
    *out = &vt->base;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* vt) {
    delete reinterpret_cast<VTab*>(vt);
    return SQLITE_OK;
}

// Any other comparison SQLite offers gives -1 and is left to SQLite alone.
int OperationOf(unsigned char op) {
    switch (op) {
        case SQLITE_INDEX_CONSTRAINT_EQ: return voEqual;
        case SQLITE_INDEX_CONSTRAINT_GT: return voGreater;
        case SQLITE_INDEX_CONSTRAINT_LT: return voLess;
        case SQLITE_INDEX_CONSTRAINT_GE: return voGreaterEqual;
        case SQLITE_INDEX_CONSTRAINT_LE: return voLessEqual;
        case SQLITE_INDEX_CONSTRAINT_NE: return voNotEqual;
        default: return -1;
    }
}

// Hands every comparison on a real column to the row source; SQLite checks
// the results again, so a row source may return more rows than match.
// Costs count records read: a scan reads every record, whatever the
// conditions handed to it (so an IN list or OR terms on a column without an
// index are checked in one scan, not one scan per value); an equality on a
// column the source keeps an index on reads a few index blocks and the
// matching records, a range about a quarter of the records (SQLite's own
// guess for a range), so that SQLite hands such conditions to the table
// (joins with the indexed table inside, IN lists and OR terms value by
// value).
int xBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info) {
    TVirtualRowSource* source = reinterpret_cast<VTab*>(vt)->Source;
    std::string plan;
    int arg = 0;
    int equalities = 0;
    bool indexedEquality = false, indexedRange = false;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        const int op = OperationOf(c.op);
        // Skips conditions SQLite cannot supply a value for in this plan, conditions on the rowid
        // (column -1) and comparisons without an operation code.
        if (!c.usable || c.iColumn < 0 || op < 0) continue;
        bool indexed = false;
        try {
            indexed = source->AnswersByIndex(c.iColumn, op);
        } catch (const std::exception&) {
            // A source that cannot tell is costed as a scan.
        }
        // An IN list on a column without an index would cost one scan per
        // value: SQLite checks it on the rows of one scan instead.
        if (!indexed && op == voEqual && sqlite3_vtab_in(info, i, -1)) continue;
        // argvIndex numbers the handed conditions from 1 in plan order, so xFilter pairs argv[i]
        // with the i-th plan entry; omit 0 keeps SQLite's own check.
        info->aConstraintUsage[i].argvIndex = ++arg;
        info->aConstraintUsage[i].omit = 0;
        // Each plan entry is the operation as one character counted from '0', then the column
        // number and ';'.
        plan += static_cast<char>('0' + op);
        plan += std::to_string(c.iColumn) + ";";
        if (op == voEqual) ++equalities;
        if (indexed && op == voEqual) indexedEquality = true;
        else if (indexed) indexedRange = true;
    }
    const double rows = static_cast<double>(source->EstimatedRows());
    // For 1000 rows seek is 4*log2(1002), about 40: an indexed equality estimates 10 rows at cost
    // about 50, a range 250 rows at about 290, a scan 1000 rows (100 with an equality) at 1000.
    const double seek = 4 * std::log2(rows + 2);
    if (indexedEquality) {
        info->estimatedRows = static_cast<sqlite3_int64>(std::min(rows, 10.0));
        info->estimatedCost = seek + std::min(rows, 10.0);
    } else if (indexedRange) {
        info->estimatedRows = static_cast<sqlite3_int64>(std::max(1.0, rows / 4));
        info->estimatedCost = seek + rows / 4;
    } else {
        // Without an index every record is read, whatever the conditions;
        // they only thin out the rows.
        info->estimatedRows = static_cast<sqlite3_int64>(equalities ? std::max(1.0, rows / 10) : rows);
        info->estimatedCost = rows;
    }
    info->idxNum = arg;
    // Copied with sqlite3_mprintf so that SQLite can free it itself, as needToFreeIdxStr asks.
    info->idxStr = sqlite3_mprintf("%s", plan.c_str());
    info->needToFreeIdxStr = 1;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new VCursor();
    *out = &c->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur) {
    delete reinterpret_cast<VCursor*>(cur);
    return SQLITE_OK;
}

// Copies the value out, since an sqlite3_value lives only during the callback; Bytes points at
// Owned and must be pointed again once the cell has moved. NULL and other types leave the cell
// default-constructed.
TVirtualCell CellOf(sqlite3_value* v) {
    TVirtualCell cell;
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            cell.Kind = vcInteger;
            cell.Int = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            cell.Kind = vcFloat;
            cell.Float = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT:
            cell.Kind = vcText;
            cell.Owned.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
            cell.Bytes = cell.Owned;
            break;
        case SQLITE_BLOB: {
            cell.Kind = vcBlob;
            const void* p = sqlite3_value_blob(v);
            cell.Owned.assign(p ? static_cast<const char*>(p) : "", sqlite3_value_bytes(v));
            cell.Bytes = cell.Owned;
            break;
        }
        default: break;
    }
    return cell;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<VCursor*>(cur);
    auto* vt = reinterpret_cast<VTab*>(cur->pVtab);
    std::vector<TVirtualCondition> filter;
    const char* p = idxStr ? idxStr : "";
    // Decodes xBestIndex's plan: one character gives the operation, atoi reads the column up to
    // ';', and argv[i] gives the compared value; it stops when either the values or the plan run
    // out.
    for (int i = 0; i < argc && *p; ++i) {
        TVirtualCondition cond;
        cond.Operation = *p++ - '0';
        cond.Column = std::atoi(p);
        while (*p && *p != ';') ++p;
        if (*p == ';') ++p;
        cond.Value = CellOf(argv[i]);
        cond.Value.Bytes = cond.Value.Owned;
        filter.push_back(std::move(cond));
    }
    // Moving the conditions may have moved the owned bytes: point again.
    for (auto& cond : filter) cond.Value.Bytes = cond.Value.Owned;
    try {
        // The first row is read here because SQLite asks xEof right after xFilter; a failure of
        // the source becomes the statement's error.
        c->Scan = vt->Source->Open(filter);
        c->Eof = !c->Scan->Next();
    } catch (const std::exception& e) {
        return SetError(cur->pVtab, e.what());
    }
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<VCursor*>(cur);
    // Exceptions must not cross into SQLite's C code, so each callback turns them into
    // SQLITE_ERROR with the message.
    try {
        c->Eof = !c->Scan->Next();
    } catch (const std::exception& e) {
        return SetError(cur->pVtab, e.what());
    }
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<VCursor*>(cur)->Eof ? 1 : 0; }

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<VCursor*>(cur);
    try {
        // Reset first, so a source that leaves the cell unset yields NULL rather than the previous
        // column's value.
        c->Cell.Kind = vcNull;
        c->Scan->GetCell(col, c->Cell);
    } catch (const std::exception& e) {
        // The unreadable value goes out as a blob of the process key plus the reason, counted on
        // the connection; a Cursor that finds it in a result column counts it back.
        const std::string marker = UnreadableKey() + e.what();
        ++reinterpret_cast<VTab*>(cur->pVtab)->Connection->UnreadableHandedOut;
        sqlite3_result_blob(ctx, marker.data(), static_cast<int>(marker.size()), SQLITE_TRANSIENT);
        return SQLITE_OK;
    }
    const TVirtualCell& v = c->Cell;
    switch (v.Kind) {
        case vcInteger: sqlite3_result_int64(ctx, v.Int); break;
        case vcFloat: sqlite3_result_double(ctx, v.Float); break;
        case vcText:
            sqlite3_result_text(ctx, v.Bytes.data(), static_cast<int>(v.Bytes.size()), SQLITE_TRANSIENT);
            break;
        case vcBlob:
            sqlite3_result_blob(ctx, v.Bytes.data(), static_cast<int>(v.Bytes.size()), SQLITE_TRANSIENT);
            break;
        default: sqlite3_result_null(ctx); break;
    }
    return SQLITE_OK;
}

// The scan's bookmark is the rowid, and xUpdate hands that number back to Delete and Update as the
// record number.
int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<VCursor*>(cur)->Scan->Bookmark();
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* vt, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* t = reinterpret_cast<VTab*>(vt);
    try {
        // One argument means delete rowid argv[0]; otherwise argv[2] onward are the column values,
        // a NULL argv[0] means insert, and else argv[0] is the old rowid and argv[1] the new one.
        if (argc == 1) {
            t->Source->Delete(sqlite3_value_int64(argv[0]));
            return SQLITE_OK;
        }
        std::vector<TVirtualCell> values;
        values.reserve(argc - 2);
        for (int i = 2; i < argc; ++i) values.push_back(CellOf(argv[i]));
        // The cells were moved into the vector, so each Bytes is pointed at its own Owned copy
        // again.
        for (auto& v : values) v.Bytes = v.Owned;
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            *rowid = t->Source->Insert(values);
        } else {
            const sqlite3_int64 old = sqlite3_value_int64(argv[0]);
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL && sqlite3_value_int64(argv[1]) != old)
                return SetError(vt, "Record numbers cannot be changed");
            t->Source->Update(old, values);
        }
    } catch (const std::exception& e) {
        return SetError(vt, e.what());
    }
    return SQLITE_OK;
}

// xCreate equals xConnect and xDestroy equals xDisconnect, so creating or dropping a table only
// attaches to or lets go of a registered source and leaves its data alone; the null entries leave
// out transactions, function overloading and renaming.
sqlite3_module LiteModule = {
    /* iVersion */ 0,
    /* xCreate */ xConnect,
    /* xConnect */ xConnect,
    xBestIndex,
    xDisconnect,
    /* xDestroy */ xDisconnect,
    xOpen,
    xClose,
    xFilter,
    xNext,
    xEof,
    xColumn,
    xRowid,
    xUpdate,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// ---- statements --------------------------------------------------------------

}  // namespace

// Example: 'varchar (10)' gives the word VARCHAR (uppercased, spaces before the parenthesis
// trimmed) and n 10, so ftString of size 10; 'NUMERIC(12, 2)' gives ftFMTBcd with precision 12 and
// scale 2. No declared type gives ftUnknown; any other word gives ftString.
TDAFieldDef SqliteColumnDef(sqlite3_stmt* st, int i) {
    TDAFieldDef d;
    d.Name = sqlite3_column_name(st, i);
    const char* declared = sqlite3_column_decltype(st, i);
    std::string decl = declared ? declared : "";
    d.NativeType = decl;
    std::string word = decl.substr(0, decl.find('('));
    while (!word.empty() && word.back() == ' ') word.pop_back();
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::toupper(ch); });
    int n = 0, s = 0;
    if (const size_t open = decl.find('('); open != std::string::npos)
        std::sscanf(decl.c_str() + open, "(%d, %d", &n, &s);
    using enum TFieldType;
    if (word == "VARCHAR") d.DataType = ftString, d.Size = n;
    else if (word == "WVARCHAR") d.DataType = ftWideString, d.Size = n;
    else if (word == "TEXT") d.DataType = ftMemo;
    else if (word == "BIGINT") d.DataType = ftLargeint;
    else if (word == "INTEGER") d.DataType = ftInteger;
    else if (word == "FLOAT") d.DataType = ftFloat, d.Precision = n, d.Scale = s;
    else if (word == "NUMERIC") d.DataType = ftFMTBcd, d.Precision = n, d.Scale = s;
    else if (word == "MONEY") d.DataType = ftCurrency;
    else if (word == "DATE") d.DataType = ftDate;
    else if (word == "DATETIME") d.DataType = ftDateTime;
    else if (word == "TIMESTAMP") d.DataType = ftTimeStamp;
    else if (word == "BOOLEAN") d.DataType = ftBoolean;
    else if (word == "BLOB") d.DataType = ftBlob;
    else if (word == "VARBYTES") d.DataType = ftVarBytes, d.Size = n;
    else if (word.empty()) d.DataType = ftUnknown;
    else d.DataType = ftString;
    return d;
}

namespace {

class Cursor : public TDACursor {
public:
    // Takes a statement already stepped once: hasRow says whether that step left a row. The cursor
    // does not finalize st; the Statement that made it keeps it.
    Cursor(TCRVirtualConnection* conn, sqlite3* db, sqlite3_stmt* st, bool hasRow)
        : FConn(conn), FDb(db), FSt(st), FHasRow(hasRow) {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            TDAFieldDef d = SqliteColumnDef(st, i);
            if (d.DataType == TFieldType::ftUnknown) {
                // An expression: typed by its first value.
                switch (hasRow ? sqlite3_column_type(st, i) : SQLITE_NULL) {
                    case SQLITE_INTEGER: d.DataType = TFieldType::ftLargeint; break;
                    case SQLITE_FLOAT: d.DataType = TFieldType::ftFloat; break;
                    case SQLITE_BLOB: d.DataType = TFieldType::ftBlob; break;
                    default: d.DataType = TFieldType::ftString; break;
                }
            }
            FDefs.push_back(d);
        }
    }
    const std::vector<TDAFieldDef>& Fields() const override { return FDefs; }
    // Fills row from the pending row, then steps to read ahead, so an error of that step is raised
    // from this call; returns false once an earlier step reached the end.
    bool Fetch(std::vector<TDAValue>& row) override {
        if (!FHasRow) return false;
        const int n = static_cast<int>(FDefs.size());
        row.resize(n);
        for (int i = 0; i < n; ++i) {
            TDAValue& v = row[i];
            const int type = sqlite3_column_type(FSt, i);
            if (type == SQLITE_NULL) {
                v = TDAValue::Null();
                continue;
            }
            v.IsNull = false;
            // A BOOLEAN column stored as an integer gives 'True' for any nonzero number and
            // 'False' for 0.
            if (FDefs[i].DataType == TFieldType::ftBoolean && type == SQLITE_INTEGER) {
                v.Data = sqlite3_column_int64(FSt, i) ? "True" : "False";
            } else if (type == SQLITE_BLOB) {
                const void* p = sqlite3_column_blob(FSt, i);
                v.Data.assign(p ? static_cast<const char*>(p) : "", sqlite3_column_bytes(FSt, i));
                const std::string& key = UnreadableKey();
                // A blob starting with the process key is a marker from xColumn: the value becomes
                // null with the text after the key as ReadError, and one marker counts as
                // recognised.
                if (FConn && v.Data.size() >= key.size() && v.Data.compare(0, key.size(), key) == 0) {
                    ++FConn->UnreadableRecognized;
                    v.ReadError = v.Data.substr(key.size());
                    v.Data.clear();
                    v.IsNull = true;
                }
            } else if (type == SQLITE_INTEGER) {
                char buf[32];
                const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(FSt, i));
                v.Data.assign(buf, r.ptr);
            } else if (type == SQLITE_FLOAT) {
                // The shortest plain decimal that reads back as the same double.
                char buf[400];
                const auto r =
                    std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(FSt, i), std::chars_format::fixed);
                v.Data.assign(buf, r.ptr);
            } else {
                const unsigned char* t = sqlite3_column_text(FSt, i);
                v.Data.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(FSt, i));
            }
        }
        // More markers handed out than recognised means one fed a condition or expression instead
        // of a result column; the counters are levelled so the next statement starts even, and the
        // row fails.
        if (FConn && FConn->UnreadableHandedOut > FConn->UnreadableRecognized) {
            FConn->UnreadableRecognized = FConn->UnreadableHandedOut;
            throw std::runtime_error(std::string(sqlite3_sql(FSt)) +
                                     "\r\nA value that cannot be read was used by an expression or a condition");
        }
        const int rc = sqlite3_step(FSt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqlError(FDb, sqlite3_sql(FSt));
        FHasRow = rc == SQLITE_ROW;
        return true;
    }

private:
    TCRVirtualConnection* FConn;
    sqlite3* FDb;
    sqlite3_stmt* FSt;
    bool FHasRow;
    std::vector<TDAFieldDef> FDefs;
};

class Statement : public TDAStatement {
public:
    Statement(TCRVirtualConnection* conn, sqlite3* db) : FConn(conn), FDb(db) {}
    // Only the first statement of sql is prepared, since the tail is not read; the handle takes st
    // even on failure, and text with no statement leaves st null.
    void Prepare(const std::string& sql, const std::vector<std::string>&) override {
        FSt.reset();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
        FSt.reset(st);
        if (rc != SQLITE_OK) throw SqlError(FDb, sql);
        if (!FSt) throw std::runtime_error(sql + "\r\nEmpty statement");
    }
    std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int, int64_t& rowsAffected) override {
        sqlite3_reset(FSt.get());
        sqlite3_clear_bindings(FSt.get());
        for (const TDAParam& p : params) {
            // Parameters bind by name with a ':' prefix, and a name the statement does not use is
            // skipped; binary types bind as blobs, all others as text for SQLite's type affinity
            // to convert.
            const int idx = sqlite3_bind_parameter_index(FSt.get(), (":" + p.Name).c_str());
            if (idx == 0) continue;
            if (p.Value.IsNull) {
                sqlite3_bind_null(FSt.get(), idx);
            } else if (IsBinaryBlobType(p.DataType) || p.DataType == TFieldType::ftBytes) {
                sqlite3_bind_blob(FSt.get(), idx, p.Value.Data.data(), static_cast<int>(p.Value.Data.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_text(FSt.get(), idx, p.Value.Data.data(), static_cast<int>(p.Value.Data.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        const int rc = sqlite3_step(FSt.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const std::string msg = sqlite3_errmsg(FDb);
            sqlite3_reset(FSt.get());
            throw std::runtime_error(std::string(sqlite3_sql(FSt.get())) + "\r\n" + msg);
        }
        // The Cursor reads from this prepared statement, so it is usable only until this Statement
        // is prepared again, executed again or destroyed.
        if (sqlite3_column_count(FSt.get()) > 0)
            return std::make_unique<Cursor>(FConn, FDb, FSt.get(), rc == SQLITE_ROW);
        // A statement without result columns, such as an INSERT from a select, fails if it used a
        // marker, since nothing recognised it.
        if (FConn->UnreadableHandedOut > FConn->UnreadableRecognized) {
            FConn->UnreadableRecognized = FConn->UnreadableHandedOut;
            throw std::runtime_error(std::string(sqlite3_sql(FSt.get())) +
                                     "\r\nA value that cannot be read was used by the statement");
        }
        rowsAffected = sqlite3_changes(FDb);
        return nullptr;
    }

private:
    TCRVirtualConnection* FConn;
    sqlite3* FDb;
    TCHandle<sqlite3_stmt, sqlite3_finalize> FSt;
};

}  // namespace

TCRVirtualConnection::TCRVirtualConnection() = default;

TCRVirtualConnection::~TCRVirtualConnection() { Close(); }

// Opening twice keeps the first database; SQLITE_OPEN_NOMUTEX means the connection must not be
// used from two threads at once.
void TCRVirtualConnection::Open() {
    if (FDb) return;
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    FDb.reset(db);
    if (rc != SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        FDb.reset();
        throw std::runtime_error("Cannot open the SQL engine: " + msg);
    }
    // This connection becomes the module data that xConnect receives; tables are created later by
    // CreateVirtualTable.
    sqlite3_create_module(FDb.get(), "LiteModule", &LiteModule, this);
}

void TCRVirtualConnection::Close() { FDb.reset(); }

namespace {
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string QuoteIdent(const std::string& s) { return SqliteQuoteName(s); }
}  // namespace

// Only adds to the registry; no SQL table exists until CreateVirtualTable. An empty schema means
// 'main', and a name already registered under any schema, compared case-insensitively, is a
// duplicate.
void TCRVirtualConnection::RegisterTable(const std::string& schema, const std::string& name,
                                         std::shared_ptr<TVirtualRowSource> source) {
    if (name.empty()) throw std::runtime_error("Table name cannot be empty");
    if (FindTable(name)) throw std::runtime_error("Table " + name + " already registered");
    FTables.push_back({schema.empty() ? "main" : schema, name, std::move(source)});
}

// Finds the entry by name alone and drops it from the entry's own schema; an unknown name is
// ignored.
void TCRVirtualConnection::UnregisterTable(const std::string& schema, const std::string& name) {
    auto it = std::find_if(FTables.begin(), FTables.end(), [&](const TEntry& e) { return SameName(e.Name, name); });
    if (it == FTables.end()) return;
    if (FDb) {
        // Drop the virtual table before its row source goes away.
        ExecSQL("DROP TABLE IF EXISTS " + QuoteIdent(it->Schema) + "." + QuoteIdent(it->Name));
    }
    FTables.erase(it);
}

TVirtualRowSource* TCRVirtualConnection::FindTable(const std::string& name) const {
    for (const TEntry& e : FTables)
        if (SameName(e.Name, name)) return e.Source.get();
    return nullptr;
}

void TCRVirtualConnection::CreateVirtualTable(const TEntry& entry) {
    if (!SameName(entry.Schema, "main")) {
        bool attached = false;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(FDb.get(), "PRAGMA database_list", -1, &st, nullptr);
        const TCHandle<sqlite3_stmt, sqlite3_finalize> owned(st);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            if (SameName(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), entry.Schema)) attached = true;
        if (!attached) ExecSQL("ATTACH DATABASE ':memory:' AS " + QuoteIdent(entry.Schema));
    }
    // Creating the table calls xConnect with the name as argv[2], which looks up the row source in
    // the registry, so the entry must be registered first.
    ExecSQL("CREATE VIRTUAL TABLE " + QuoteIdent(entry.Schema) + "." + QuoteIdent(entry.Name) + " USING LiteModule");
}

void TCRVirtualConnection::ExecSQL(const std::string& sql) {
    char* err = nullptr;
    // The message sqlite3_exec allocates is preferred over sqlite3_errmsg, freed, and thrown after
    // the SQL text.
    if (sqlite3_exec(FDb.get(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(FDb.get());
        sqlite3_free(err);
        throw std::runtime_error(sql + "\r\n" + msg);
    }
}

std::unique_ptr<TDAStatement> TCRVirtualConnection::CreateStatement() {
    if (!FDb) throw std::runtime_error("Connection is not open");
    return std::make_unique<Statement>(this, FDb.get());
}
