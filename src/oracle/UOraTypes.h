// Values shared by the Oracle client's units: wire data type numbers, the
// description of a column, bind columns as sent, results and errors of an
// execute, and the kinds of SQL statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ora {

// Oracle data type numbers used on the wire.
enum TOraType : uint8_t {
    otVarchar = 1,
    otNumber = 2,
    otBinaryInteger = 3,
    otLong = 8,
    otRowid = 11,
    otDate = 12,
    otRaw = 23,
    otLongRaw = 24,
    otChar = 96,
    otBinaryFloat = 100,
    otBinaryDouble = 101,
    otCursor = 102,
    otClob = 112,
    otBlob = 113,
    otBfile = 114,
    otJson = 119,
    otTimestamp = 180,
    otTimestampTz = 181,
    otIntervalYM = 182,
    otIntervalDS = 183,
    otUrowid = 208,
    otTimestampLtz = 231,
    otBoolean = 252
};

// Character set forms.
constexpr uint8_t CsFormNone = 0, CsFormImplicit = 1, CsFormNChar = 2;

struct TColumnInfo {
    std::string Name;
    uint8_t OraType = 0;
    uint8_t CsForm = 0;
    int Precision = 0;
    int Scale = 0;
    uint32_t BufferSize = 0;  // bytes
    uint32_t CharSize = 0;    // characters
    bool Nullable = true;
    // The type as a dictionary would name it ("VARCHAR2", "NUMBER", ...).
    std::string TypeName() const;
    bool IsLob() const { return OraType == otClob || OraType == otBlob; }
};

// One bind position as sent: the Oracle type and an encoded value per row.
// CLOB/BLOB columns carry the LOB contents (UTF-8 text or bytes); Execute
// moves them into temporary LOBs and binds their locators.
struct TBindColumn {
    uint8_t OraType = otVarchar;
    uint8_t CsForm = 1;                              // 0 for non-character types
    uint32_t BufferSize = 1;                         // largest value in bytes (above 32767 for LONG binds)
    bool IsLong = false;                             // sent after the other values of the row
    std::vector<std::optional<std::string>> Values;  // encoded, one per row; nullopt = NULL
    // Texts and bytes looked at where they stand instead of kept in Values
    // (one per row; nullptr = NULL). Used when not empty; the texts must
    // outlive the execution.
    std::vector<const std::string*> Refs;
    bool IsLob() const { return OraType == otClob || OraType == otBlob; }
    size_t RowCount() const { return Refs.empty() ? Values.size() : Refs.size(); }
    // Row `row`'s encoded value; nullptr for NULL.
    const std::string* ValueAt(size_t row) const {
        if (!Refs.empty()) return Refs[row];
        const std::optional<std::string>& v = Values[row];
        return v ? &*v : nullptr;
    }
};

struct TBatchError {
    uint32_t Row = 0;  // 0-based
    int Code = 0;
    std::string Message;
};

struct TExecuteResult {
    uint64_t RowCount = 0;
    std::vector<uint64_t> RowCounts;
    std::vector<TBatchError> BatchErrors;
};

// The end-of-call block of a response.
struct TErrorInfo {
    uint32_t CallStatus = 0;
    uint32_t CursorId = 0;
    int ErrorPos = -1;
    uint64_t RowCount = 0;
    uint32_t Number = 0;
    std::string Message;
    std::vector<TBatchError> BatchErrors;
};

enum class TStatementKind { Query, Dml, Ddl, PlSql };
TStatementKind ClassifySql(const std::string& sql);
// ":name" markers in order of appearance (repeats included), outside quotes
// and comments.
std::vector<std::string> BindMarkerNames(const std::string& sql);

}  // namespace ora
