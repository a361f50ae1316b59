/*
 * Presents one DBF table file to the SQL engine as a virtual table. TDBFData opens the file when
 * first needed and again once it is marked stale, describes its columns, builds the CREATE TABLE
 * declaration, and hands out TDBFScan objects that walk the records. A scan reads either every
 * record or only the record numbers picked by a local in-memory index or an index file tag, and
 * turns each field into a cell. Insert, Update and Delete turn cells back into values, drop the
 * cached indexes and warn about index files they leave unchanged. LoadedRecNo is shared by the
 * scans and TDBFData: it names the record held in the table buffer, and OpenScans counts the scans
 * still alive.
 */
#include "dal/UDBFData.h"

#include "dal/UVirtualDBFIndex.h"
#include "dal/UDBFTagCandidates.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFSingleTagIndexes.h"
#include "dbf/UDBFWarnings.h"

#include "core/ULogger.h"
#include "dal/UDASqlText.h"
#include "dbf/UDBFTableFactory.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

// --- column descriptions ---------------------------------------------------

std::string VirtualSqlTypeWord(const TVirtualFieldDesc& d) {
    // Picks the SQL type word for a field's data type; a double with a nonzero scale is declared
    // NUMERIC, other doubles FLOAT.
    switch (d.DataType) {
        case vdtText: return "VARCHAR";
        case vdtMemo: return "TEXT";
        case vdtInt64: return "BIGINT";
        case vdtInt32: return "INTEGER";
        case vdtSingle: return "FLOAT";
        case vdtDouble: return d.Scale != 0 ? "NUMERIC" : "FLOAT";
        case vdtCurrency: return "MONEY";
        case vdtDate: return "DATE";
        case vdtDateTime: return "DATETIME";
        case vdtTimestamp: return "TIMESTAMP";
        case vdtBoolean: return "BOOLEAN";
        case vdtVarBytes: return "VARBYTES";
        case vdtBlob: return "BLOB";
    }
    // Reached only for a DataType value outside the listed cases.
    return "VARCHAR";
}

// Adds sizes to the type word: text and byte fields get (Length), single and double fields get
// (Length, Scale), and date-times get (Scale) only when it is nonzero. A double of Length 10 and
// Scale 2 gives "NUMERIC(10, 2)"; with Scale 0 it gives "FLOAT(10, 0)".
static std::string SqlTypeOf(const TVirtualFieldDesc& d) {
    const std::string word = VirtualSqlTypeWord(d);
    switch (d.DataType) {
        case vdtText:
        case vdtVarBytes: return word + "(" + std::to_string(d.Length) + ")";
        case vdtSingle:
        case vdtDouble: return word + "(" + std::to_string(d.Length) + ", " + std::to_string(d.Scale) + ")";
        case vdtDateTime: return d.Scale != 0 ? word + "(" + std::to_string(d.Scale) + ")" : word;
        default: return word;
    }
}

std::string VirtualColumnName(const std::string& raw) { return SqliteQuoteName(raw); }

// --- values ----------------------------------------------------------------

// Whether text, "[-]digits.digits" of at most 15 significant digits, is the
// shortest fixed form of its double: no leading zero before another digit,
// no trailing zero after the point, not zero.
static bool IsShortestFixed(std::string_view text) {
    // Examples: "-0.5" and "12.5" pass; "1.50" (trailing zero), "01.5" (leading zero), "5." and
    // ".5" (nothing on one side of the point), "12" (no point) and "0.0" all fail.
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == start || dot + 1 == text.size() || text.back() == '0') return false;
    if (dot - start > 1 && text[start] == '0') return false;
    for (size_t k = start; k < text.size(); ++k)
        if (k != dot && (text[k] < '0' || text[k] > '9')) return false;
    return true;
}

static void NumericTextToCell(const std::string& text, TVirtualCell& cell) {
    // A leading sign is skipped, so "-123" is checked from its "1".
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    bool digitsOnly = i < text.size();
    int significant = 0;
    bool leading = true;
    // Leading zeros are not counted as significant, but every later digit is, trailing zeros
    // included. Counting stops at an exponent mark.
    for (size_t k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            if (c != '0') leading = false;
            if (!leading) ++significant;
        } else {
            digitsOnly = false;
            if (c == 'e' || c == 'E') break;
        }
    }
    // Pure digit strings of at most 18 digits always fit in int64, so "-123" becomes integer -123.
    // "12.50" has 4 significant digits and becomes float 12.5.
    if (digitsOnly && text.size() - i <= 18) {
        cell.Kind = vcInteger;
        cell.Int = std::strtoll(text.c_str(), nullptr, 10);
    } else if (significant <= 15) {
        cell.Kind = vcFloat;
        cell.Float = std::strtod(text.c_str(), nullptr);
        // Bytes views the caller's text, which must outlive the cell. "12.5" keeps its text;
        // "12.50" leaves Bytes empty.
        cell.Bytes = IsShortestFixed(text) ? std::string_view(text) : std::string_view();
    } else {
        // More than 15 significant digits, for example "1234567890123456.7" with 17, stays text so
        // no digit is lost through a double.
        cell.Kind = vcText;
        cell.Bytes = text;
    }
}

// Converts one field value into an engine cell. Text and blob cells view v.Bytes, and converted
// text lives in scratch, so both v and scratch must stay untouched while the cell is used.
void DBFValueToCell(const TDBFValue& v, TVirtualCell& cell, std::string& scratch) {
    switch (v.Kind) {
        case vkBoolean:
        case vkInteger:
            cell.Kind = vcInteger;
            cell.Int = v.Int;
            return;
        case vkFloat:
            cell.Kind = vcFloat;
            cell.Float = v.Float;
            cell.Bytes = {};
            return;
        case vkCurrency:
            // Currency is held in v.Int as ten-thousandths: 30000 becomes integer 3. Any other
            // amount goes through its text form in scratch, so Bytes never points at a temporary
            // string.
            if (v.Int % 10000 == 0) {
                cell.Kind = vcInteger;
                cell.Int = v.Int / 10000;
                return;
            }
            scratch = v.AsText();
            NumericTextToCell(scratch, cell);
            return;
        case vkNumeric: NumericTextToCell(v.Bytes, cell); return;
        case vkDate:
        case vkDateTime:
            scratch = v.AsText();
            cell.Kind = vcText;
            cell.Bytes = scratch;
            return;
        case vkString:
            cell.Kind = vcText;
            cell.Bytes = v.Bytes;
            return;
        case vkBlob:
            cell.Kind = vcBlob;
            cell.Bytes = v.Bytes;
            return;
        default: cell.Kind = vcNull; return;
    }
}

static bool IsNumber(const TVirtualCell& c) { return c.Kind == vcInteger || c.Kind == vcFloat; }

// True only when the condition fails for certain under the SQL engine's rules.
static bool ConditionFails(const TVirtualCell& field, const TVirtualCondition& cond) {
    const TVirtualCell& value = cond.Value;
    if (field.Kind == vcNull || value.Kind == vcNull) return true;
    int cmp = 0;
    if (field.Kind == vcInteger && value.Kind == vcInteger) {
        cmp = field.Int < value.Int ? -1 : field.Int > value.Int ? 1 : 0;
    } else if (IsNumber(field) && IsNumber(value)) {
        const double a = field.Kind == vcInteger ? double(field.Int) : field.Float;
        const double b = value.Kind == vcInteger ? double(value.Int) : value.Float;
        // Example: integer 9007199254740993 and float 9007199254740992.0 become the same double,
        // so the record is kept.
        if (a == b) return false;  // too close to call through doubles
        cmp = a < b ? -1 : 1;
    } else if (field.Kind == vcText && value.Kind == vcText) {
        // Text is compared byte by byte and then by length, so "ab" sorts before "abc".
        const size_t n = std::min(field.Bytes.size(), value.Bytes.size());
        cmp = std::memcmp(field.Bytes.data(), value.Bytes.data(), n);
        if (cmp == 0)
            cmp = field.Bytes.size() < value.Bytes.size() ? -1 : field.Bytes.size() > value.Bytes.size() ? 1 : 0;
        cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
    } else {
        return false;
    }
    switch (cond.Operation) {
        case voEqual: return cmp != 0;
        case voGreater: return cmp <= 0;
        case voLess: return cmp >= 0;
        case voGreaterEqual: return cmp < 0;
        case voLessEqual: return cmp > 0;
        case voNotEqual: return cmp == 0;
        default: throw std::runtime_error("Unknown operation " + std::to_string(cond.Operation));
    }
}

// --- scans -----------------------------------------------------------------

namespace {

// Scans one table for the SQL engine. It holds a shared pointer to its TDBFData, so the table data
// outlives any scan still open.
class TDBFScan : public TVirtualScan {
public:
    TDBFScan(std::shared_ptr<TDBFData> data, std::vector<TVirtualCondition> filter)
        : FData(std::move(data)), FFilter(std::move(filter)) {
        const int n = FData->Table().FieldCount();
        FValues.resize(n);
        FScratch.resize(n);
        for (TVirtualCondition& c : FFilter) {
            // Operations are checked once here, using the order of the enumeration from voEqual to
            // voNotEqual, so a bad operation fails at open time rather than during matching.
            if (c.Operation < voEqual || c.Operation > voNotEqual)
                throw std::runtime_error("Unknown operation " + std::to_string(c.Operation));
            // The scan outlives the caller's conditions: own the bytes.
            if (c.Value.Kind == vcText || c.Value.Kind == vcBlob) {
                c.Value.Owned = std::string(c.Value.Bytes);
                c.Value.Bytes = c.Value.Owned;
            }
        }
        // While this count is above zero, EnsureOpen does not prepare a stale table again under
        // the scan.
        ++FData->OpenScans;
    }
    ~TDBFScan() override { --FData->OpenScans; }

    // Advances to the next live record that passes every filter condition. In candidate mode the
    // record numbers come from the list; otherwise FRecNo just counts up. At the end, FRecNo is
    // set to the record count.
    bool Next() override {
        TDBFDBase& t = FData->Table();
        for (;;) {
            if (FUseCandidates) {
                if (FNextCandidate >= FCandidates.size()) {
                    FRecNo = t.GetRecordCount();
                    return false;
                }
                FRecNo = FCandidates[FNextCandidate++];
            } else {
                ++FRecNo;
            }
            // A candidate beyond the current record count ends the scan, the same way the end of
            // the table does.
            if (FRecNo >= t.GetRecordCount()) {
                FRecNo = t.GetRecordCount();
                return false;
            }
            t.SetRecno(FRecNo);
            // LoadedRecNo stays -1 if ReadRecord fails, so no reader trusts a half-loaded buffer.
            FData->LoadedRecNo = -1;
            if (!t.ReadRecord()) return false;
            FData->LoadedRecNo = FRecNo;
            // Records marked deleted stay in the file and are skipped here.
            if (t.RecordDeleted()) continue;
            if (Matches()) return true;
        }
    }
    // Bookmarks are 1-based: record 0 is bookmark 1, and LoadRecord subtracts the 1 again.
    int64_t Bookmark() override { return FRecNo + 1; }
    // Walks these records (a local index's candidates) instead of the table.
    void UseCandidates(std::vector<int> recNos) {
        FCandidates = std::move(recNos);
        FUseCandidates = true;
    }
    // Reloads the record first when another scan or a write has moved the shared table buffer. A
    // column outside the table gives NULL. FValues and FScratch hold one slot per column, so a
    // cell stays valid until the same column is read again.
    void GetCell(int column, TVirtualCell& cell) override {
        Ensure();
        TDBFDBase& t = FData->Table();
        if (column < 0 || column >= t.FieldCount()) {
            cell.Kind = vcNull;
            return;
        }
        t.ReadField(column, FValues[column]);
        DBFValueToCell(FValues[column], cell, FScratch[column]);
    }

private:
    // Unlike Next, a record that cannot be read here raises an error, reporting the 1-based record
    // number.
    void Ensure() {
        if (FData->LoadedRecNo == FRecNo) return;
        TDBFDBase& t = FData->Table();
        t.SetRecno(FRecNo);
        FData->LoadedRecNo = -1;
        if (!t.ReadRecord())
            throw std::runtime_error("Record " + std::to_string(FRecNo + 1) + " of " + t.FileName() +
                                     " cannot be read");
        FData->LoadedRecNo = FRecNo;
    }
    // Conditions are joined by AND; the first one that surely fails rejects the record.
    bool Matches() {
        for (const TVirtualCondition& c : FFilter) {
            TVirtualCell field;
            GetCell(c.Column, field);
            if (ConditionFails(field, c)) return false;
        }
        return true;
    }

    std::shared_ptr<TDBFData> FData;
    std::vector<TVirtualCondition> FFilter;
    // Starts at -1 so the first increment reaches record 0.
    int FRecNo = -1;
    std::vector<TDBFValue> FValues;
    std::vector<std::string> FScratch;
    bool FUseCandidates = false;
    std::vector<int> FCandidates;
    size_t FNextCandidate = 0;
};

}  // namespace

// --- table data ------------------------------------------------------------

TDBFData::TDBFData(const std::string& database, const std::string& fileName, TDBFFormat format, TDBFCodePage codePage,
                   TDBFConnectMode connectMode, TDBFIndexKind indexKind)
    : FDatabase(database), FFileName(fileName), FConnectMode(connectMode), FIndexKind(indexKind) {
    try {
        FFile = CreateDBFTable(GetDBFFormat(database, fileName, format), database, fileName, codePage, connectMode,
                               indexKind);
    } catch (const std::exception& e) {
        FBroken = "Table " + fileName + " cannot be read: " + e.what();
    }
}

TDBFData::~TDBFData() = default;

void TDBFData::Prepare() {
    // Raises the kept reason when the file object never came into being.
    if (!FFile || FBrokenForGood) throw std::runtime_error(FBroken);
    std::vector<TVirtualFieldDesc> fields;
    std::vector<std::string> warnings;
    try {
        FFile->Prepare();
        FFile->Open();
        int nextBit = 1;
        for (int i = 0; i < FFile->FieldCount(); ++i) {
            TVirtualFieldDesc d;
            FFile->DescribeField(i, nextBit, d);
            fields.push_back(std::move(d));
        }
    } catch (const std::exception& e) {
        // The file is closed and FPrepared stays false, so the next EnsureOpen tries to prepare
        // again.
        FBroken = "Table " + FFileName + " cannot be read: " + e.what();
        FFile->Close();
        throw std::runtime_error(FBroken);
    }
    // Columns need names that are there and differ (the SQL engine compares
    // them without regard to case): as table creation names them.
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string& name = fields[i].Name;
        const std::string old = name;
        if (name.empty()) name = "Field_" + std::to_string(i);
        auto taken = [&](const std::string& n) {
            for (size_t k = 0; k < i; ++k)
                if (strcasecmp(fields[k].Name.c_str(), n.c_str()) == 0) return true;
            return false;
        };
        if (taken(name)) {
            int n = 2;
            while (taken(name + "_" + std::to_string(n))) ++n;
            name += "_" + std::to_string(n);
        }
        if (name != old)
            warnings.push_back(old.empty() ? "field " + std::to_string(i + 1) + " has no name; it is read as " + name
                                           : "field " + std::to_string(i + 1) + " repeats the name " + old +
                                                 "; it is read as " + name);
    }
    for (const std::string& w : FFile->Warnings()) warnings.push_back(w);
    // Warnings are logged on the first successful Prepare only, not each time a stale table is
    // prepared again.
    if (!FWarned) {
        for (const std::string& w : warnings) TLog::GetLogger("cmdline").Info("Warning: table " + FFileName + ": " + w);
        FWarned = true;
    }
    FFields = std::move(fields);
    FBroken.clear();
    FPrepared = true;
    FStale = false;
    LoadedRecNo = -1;
    // Cached indexes are dropped because the file may have changed since they were built.
    DropIndexes();
}

// Prepares the table on first use.
const std::vector<TVirtualFieldDesc>& TDBFData::Fields() {
    if (!FPrepared) Prepare();
    return FFields;
}

// Has three cases: prepare on first use, prepare again when stale but only with no open scan and
// no transaction under way, otherwise reopen the file if it was closed.
void TDBFData::EnsureOpen() {
    if (!FPrepared) {
        Prepare();
        return;
    }
    if (FStale && OpenScans == 0 && !FFile->InTransaction()) {
        Prepare();
        return;
    }
    if (!FFile->Active()) FFile->Open();
}

std::string TDBFData::Declaration() {
    // A table that cannot be read gets a stand-in column; reading it raises
    // the reason.
    if (!FBroken.empty()) return "CREATE TABLE VT(_id WVARCHAR(24))";
    try {
        Fields();
    } catch (const std::exception&) {
        return "CREATE TABLE VT(_id WVARCHAR(24))";
    }
    const std::vector<TVirtualFieldDesc>& fields = FFields;
    std::vector<const TVirtualFieldDesc*> keys;
    for (const TVirtualFieldDesc& f : fields)
        if (f.IsKey) keys.push_back(&f);
    std::string sql = "CREATE TABLE VT(";
    if (fields.empty()) return sql + "_id WVARCHAR(24) PRIMARY KEY)";
    for (size_t i = 0; i < fields.size(); ++i) {
        const TVirtualFieldDesc& f = fields[i];
        if (i) sql += ", ";
        sql += VirtualColumnName(f.Name) + " ";
        // HIDDEN is the SQLite virtual table mark that leaves a column out of SELECT *.
        if (f.Hidden) sql += "HIDDEN ";
        sql += SqlTypeOf(f);
        // A single key field gets PRIMARY KEY on its own column; several key fields get one
        // table-level PRIMARY KEY clause instead. A required sole key of type INTEGER is declared
        // without NOT NULL, as "ID INTEGER PRIMARY KEY".
        const bool singleKey = keys.size() == 1 && keys[0] == &f;
        if (singleKey) sql += " PRIMARY KEY";
        if (f.Required && !(singleKey && f.DataType == vdtInt32)) sql += " NOT NULL";
    }
    if (keys.size() > 1) {
        sql += ", PRIMARY KEY(";
        for (size_t i = 0; i < keys.size(); ++i) sql += (i ? ", " : "") + VirtualColumnName(keys[i]->Name);
        sql += ")";
    }
    return sql + ")";
}

// Opens a scan and, when an index can answer one condition, narrows it to that index's record
// numbers.
std::unique_ptr<TVirtualScan> TDBFData::Open(const std::vector<TVirtualCondition>& filter) {
    EnsureOpen();
    auto scan = std::make_unique<TDBFScan>(shared_from_this(), filter);
    if (FIndexKind == ikLocal) {
        // The first condition on a keyed column picks the records to read.
        for (const TVirtualCondition& c : filter) {
            if (c.Column < 0 || c.Column >= FFile->FieldCount() || !TVirtualDBFIndex::Keyable(*FFile, c.Column))
                continue;
            // The local index of a column is built the first time a condition uses it and is kept
            // until DropIndexes. LoadedRecNo is reset because building it reads the table.
            std::unique_ptr<TVirtualDBFIndex>& index = FLocalIndexes[c.Column];
            if (!index) {
                index = std::make_unique<TVirtualDBFIndex>(*FFile, c.Column);
                LoadedRecNo = -1;
            }
            // A condition this index cannot serve passes to the next condition on a keyable
            // column.
            if (!index->Usable(c)) continue;
            scan->UseCandidates(index->Candidates(c));
            break;
        }
    } else if (!filter.empty()) {
        // The first condition a tag of an index file answers picks the
        // records to read; an index file that cannot be read leaves the
        // conditions to the scan.
        for (std::unique_ptr<TDBFIndexFile>& index : IndexFiles()) {
            // Reset before each index file is tried, so the scan reloads its record rather than
            // trusting the buffer.
            LoadedRecNo = -1;
            std::vector<int> recNos;
            bool answered = false;
            try {
                for (const TVirtualCondition& c : filter) {
                    if (!DBFTagCandidates(*FFile, *index, c, recNos)) continue;
                    scan->UseCandidates(std::move(recNos));
                    answered = true;
                    break;
                }
            } catch (const std::exception& e) {
                DBFWarning("The index file " + index->FileName() + " of " + FFileName + " is not used: " + e.what());
            }
            if (answered) break;
        }
    }
    return scan;
}

// Index files are opened once and kept until DropIndexes. A structural index that fails only loses
// itself: the single-tag files listed for the table are still added.
std::vector<std::unique_ptr<TDBFIndexFile>>& TDBFData::IndexFiles() {
    if (FIndexFilesOpened) return FIndexFiles;
    FIndexFilesOpened = true;
    FIndexFiles.clear();
    if (FFile->HasStructuralIndexFile()) {
        try {
            if (auto index = OpenStructuralIndex(*FFile)) FIndexFiles.push_back(std::move(index));
        } catch (const std::exception& e) {
            DBFWarning("The index file of " + FFileName + " is not used: " + e.what());
        }
    }
    for (auto& file : OpenSingleTagIndexFiles(*FFile, FListedIndexFiles)) FIndexFiles.push_back(std::move(file));
    return FIndexFiles;
}

// Gives the names of the single-tag index files, joined by ", ", or an empty string when there are
// none.
std::string TDBFData::SingleTagIndexFileNames() {
    EnsureOpen();
    std::string names;
    for (const std::unique_ptr<TDBFIndexFile>& index : IndexFiles())
        if (IsSingleTagIndexFile(*index)) names += (names.empty() ? "" : ", ") + index->FileName();
    return names;
}

// Warns at most once per statement number. If statement 7 inserts 100 rows there is one warning,
// and statement 8 checks again.
void TDBFData::WarnUnkeptIndexFiles() {
    if (FWarnedOnce && FWarnedStatement == FStatement) return;
    const std::string names = SingleTagIndexFileNames();
    FWarnedOnce = true;
    FWarnedStatement = FStatement;
    if (!names.empty())
        DBFWarningEachTime("Writing into " + FFile->FileName() + " does not keep its index files up to date: " + names +
                           "; rebuild them in the program that uses them");
}

// Called after every write and rollback, because a local index holds column values that a write
// makes out of date. The next IndexFiles call opens the files again.
void TDBFData::DropIndexes() {
    FLocalIndexes.clear();
    FIndexFiles.clear();
    FIndexFilesOpened = false;
}

// Tells the engine whether a condition can be narrowed by an index. voNotEqual never can. With
// ikLocal, any keyable column qualifies; otherwise some tag must be able to answer.
bool TDBFData::AnswersByIndex(int column, int operation) {
    EnsureOpen();
    if (column < 0 || column >= FFile->FieldCount() || operation == voNotEqual) return false;
    if (FIndexKind == ikLocal) return TVirtualDBFIndex::Keyable(*FFile, column);
    for (const std::unique_ptr<TDBFIndexFile>& index : IndexFiles())
        if (DBFTagMayAnswer(*FFile, *index, column, operation)) return true;
    return false;
}

int64_t TDBFData::EstimatedRows() {
    EnsureOpen();
    // Never below 1, even for an empty table.
    return std::max(1, FFile->GetRecordCount());
}

// Builds one value per table field, in column order. Missing or NULL cells keep the default value,
// extra cells are ignored, and bytes are copied out of the cell views.
std::vector<TVirtualValue> TDBFData::ValuesOf(const std::vector<TVirtualCell>& cells) const {
    std::vector<TVirtualValue> values(size_t(FFile->FieldCount()));
    for (size_t i = 0; i < values.size() && i < cells.size(); ++i) {
        const TVirtualCell& c = cells[i];
        switch (c.Kind) {
            case vcInteger: values[i] = TVirtualValue::Integer(c.Int); break;
            case vcFloat: values[i] = TVirtualValue::Float_(c.Float); break;
            case vcText: values[i] = TVirtualValue::String(std::string(c.Bytes)); break;
            case vcBlob: values[i] = TVirtualValue::Blob(std::string(c.Bytes)); break;
            default: break;
        }
    }
    return values;
}

// Positions the table on a bookmark without reading the record: bookmark 5 is record number 4; 0
// or a bookmark past the count raises an error.
void TDBFData::LoadRecord(int64_t bookmark) {
    EnsureOpen();
    if (bookmark < 1 || bookmark > FFile->GetRecordCount())
        throw std::runtime_error("Record " + std::to_string(bookmark) + " of " + FFile->FileName() + " does not exist");
    FFile->SetRecno(int(bookmark - 1));
}

// Turns the cells into values before any cached state is cleared, then appends the record. It
// returns the new record's bookmark, one above the record number the file reports.
int64_t TDBFData::Insert(const std::vector<TVirtualCell>& cells) {
    EnsureOpen();
    WarnUnkeptIndexFiles();
    std::vector<TVirtualValue> values = ValuesOf(cells);
    LoadedRecNo = -1;
    DropIndexes();
    return int64_t(FFile->InsertRecord(values)) + 1;
}

// LoadRecord places the table on the record that EditRecord then changes.
void TDBFData::Update(int64_t bookmark, const std::vector<TVirtualCell>& cells) {
    WarnUnkeptIndexFiles();
    LoadRecord(bookmark);
    std::vector<TVirtualValue> values = ValuesOf(cells);
    LoadedRecNo = -1;
    DropIndexes();
    FFile->EditRecord(values);
}

void TDBFData::Delete(int64_t bookmark) {
    WarnUnkeptIndexFiles();
    LoadRecord(bookmark);
    LoadedRecNo = -1;
    DropIndexes();
    // Only marks the record deleted; scans then skip it.
    FFile->SetRecordDeleted(true);
}

void TDBFData::StartTransaction() {
    EnsureOpen();
    // Leftover data from an earlier transaction is cleared before the new one starts.
    FFile->ClearTransactionData();
    FFile->StartTransaction();
}

void TDBFData::CommitTransaction() { FFile->CommitTransaction(); }

void TDBFData::RollbackTransaction() {
    // A rollback can restore other contents, so the loaded record and the cached indexes are
    // dropped.
    LoadedRecNo = -1;
    DropIndexes();
    FFile->RollbackTransaction();
}
