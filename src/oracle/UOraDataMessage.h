// The part of execute and fetch responses that carries query data: the
// describe information, row headers, bit vectors (columns repeated from the
// row before), row data, return parameters (DML row counts) and the I/O
// vector of PL/SQL binds; and the decoding of one column value.
// Invariants: a row is decoded with the column types as the server sends
// them (after defines); LOB locators of a row are kept for reading after the
// response has ended, never read in the middle of it.
#pragma once

#include "dal/UDAValue.h"
#include "oracle/UOraMessage.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ora {

// What a cursor knows about its result set, kept across calls.
struct TOraCursorState {
    std::vector<TColumnInfo> Columns;       // as described
    std::vector<TColumnInfo> FetchColumns;  // as the rows arrive (after defines)
    std::deque<std::vector<TDAValue>> Rows;
    std::vector<TDAValue> LastRow;
};

// A LOB value of a buffered row, read after the response.
struct TPendingLob {
    size_t Row, Col;
    std::string Locator;
    uint64_t Length;
};

class TOraDataMessage : public TOraMessage {
public:
    TOraDataMessage(uint8_t functionCode, const TOraSessionCaps& caps, TOraCursorState& cursor)
        : TOraMessage(functionCode), Caps(caps), Cursor(cursor) {}

    bool Process(uint8_t type, TReader& r) override;

    const TOraSessionCaps& Caps;
    TOraCursorState& Cursor;
    bool WantRowCounts = false;
    std::vector<uint64_t> RowCounts;
    std::vector<TPendingLob> Lobs;

private:
    void ReadDescribeInfo(TReader& r);
    void ReadRowData(TReader& r);
    std::string FBitVector;
};

// Reads one column value of a fetched row; a LOB gives its locator and
// length (the value is "" until read).
void ReadColumnValue(TReader& r, const TColumnInfo& c, uint32_t maxStringSize, bool nationalUtf16, TDAValue& out,
                     std::optional<std::string>& lobLocator, uint64_t& lobLength);

}  // namespace ora
