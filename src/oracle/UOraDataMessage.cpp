// Query data in execute and fetch responses (see UOraDataMessage.h).
#include "oracle/UOraDataMessage.h"

#include "oracle/UOraEncoding.h"
#include "oracle/UOraError.h"

#include <cstdio>
#include <cstdlib>

namespace ora {

namespace {

const char* RowidAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends chars base-64 digits of value, most significant first, with each 6-bit group indexing
// RowidAlphabet; bits above 6*chars are dropped. For example, value 65 with chars 3 gives indices
// 0,1,1, which is "ABB".
void RowidPart(std::string& out, uint64_t value, int chars) {
    for (int i = chars - 1; i >= 0; --i) out += RowidAlphabet[(value >> (6 * i)) & 63];
}

// Expects at least 11 bytes: a big-endian day count biased by 0x80000000, then hour, minute and
// second bytes offset by 60, then a biased big-endian nanosecond count. Shorter input comes back
// as upper-case hex. For example, days 80 00 00 02, bytes 63 60 65 and ns 80 00 00 00 give "+2
// 03:00:05.000000000".
std::string FormatIntervalDS(std::string_view b) {
    if (b.size() < 11) return HexUpper(b);
    auto u32 = [&](size_t i) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[i + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(b[i + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(b[i + 3]));
    };
    const int64_t days = static_cast<int64_t>(u32(0)) - 0x80000000LL;
    const int h = static_cast<unsigned char>(b[4]) - 60, m = static_cast<unsigned char>(b[5]) - 60,
              s = static_cast<unsigned char>(b[6]) - 60;
    const int64_t ns = static_cast<int64_t>(u32(7)) - 0x80000000LL;
    // One leading sign covers the whole value, and each field is printed as its absolute value.
    const bool neg = days < 0 || h < 0 || m < 0 || s < 0 || ns < 0;
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s%lld %02d:%02d:%02d.%09lld", neg ? "-" : "+",
                  static_cast<long long>(std::llabs(days)), std::abs(h), std::abs(m), std::abs(s),
                  static_cast<long long>(std::llabs(ns)));
    return buf;
}

// Expects at least 5 bytes: a biased big-endian year count and a month byte offset by 60. For
// example, 80 00 00 01 and 63 give "+1-03"; shorter input comes back as hex.
std::string FormatIntervalYM(std::string_view b) {
    if (b.size() < 5) return HexUpper(b);
    const int64_t years =
        ((static_cast<int64_t>(static_cast<unsigned char>(b[0])) << 24) | (static_cast<unsigned char>(b[1]) << 16) |
         (static_cast<unsigned char>(b[2]) << 8) | static_cast<unsigned char>(b[3])) -
        0x80000000LL;
    const int months = static_cast<unsigned char>(b[4]) - 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld-%02d", (years < 0 || months < 0) ? "-" : "+",
                  static_cast<long long>(std::llabs(years)), std::abs(months));
    return buf;
}

}  // namespace

// Decodes one column value from the reader according to the column's fetch type. It resets out to
// NULL and clears the locator first, so every path that reads no data leaves NULL. A non-null LOB
// sets out to an empty string and hands back its locator and length instead; lobLength is written
// only in that case.
void ReadColumnValue(TReader& r, const TColumnInfo& c, uint32_t maxStringSize, bool nationalUtf16, TDAValue& out,
                     std::optional<std::string>& lobLocator, uint64_t& lobLength) {
    out = TDAValue::Null();
    lobLocator.reset();
    const uint8_t t = c.OraType;
    // A zero buffer size means the row carries nothing for this column, so it stays NULL; the
    // three listed types are read even then.
    if (c.BufferSize == 0 && t != otLong && t != otLongRaw && t != otUrowid) return;
    bool isNull = false;
    switch (t) {
        case otVarchar:
        case otChar:
        case otLong: {
            std::string v = r.BytesWL(&isNull);
            // National-character text is converted from UTF-16BE to UTF-8 only when the session's
            // national charset is UTF-16; other text passes through unchanged.
            if (!isNull) out = TDAValue::Of(c.CsForm == CsFormNChar && nationalUtf16 ? Utf16BEToUtf8(v) : std::move(v));
            break;
        }
        case otRaw:
        case otLongRaw: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(std::move(v));
            break;
        }
        case otNumber:
        case otBinaryInteger: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DecodeNumber(v));
            break;
        }
        case otDate:
        case otTimestamp:
        case otTimestampTz:
        case otTimestampLtz: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DecodeDateTime(v));
            break;
        }
        case otBinaryDouble: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DoubleText(DecodeBinaryDouble(v)));
            break;
        }
        case otBinaryFloat: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(DoubleText(DecodeBinaryFloat(v)));
            break;
        }
        case otBoolean: {
            std::string v = r.BytesWL(&isNull);
            // Only the last byte decides the value: 1 gives "1" and anything else gives "0". An
            // empty non-null value stays NULL.
            if (!isNull && !v.empty()) out = TDAValue::Of(v.back() == 1 ? "1" : "0");
            break;
        }
        case otIntervalDS: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(FormatIntervalDS(v));
            break;
        }
        case otIntervalYM: {
            std::string v = r.BytesWL(&isNull);
            if (!isNull) out = TDAValue::Of(FormatIntervalYM(v));
            break;
        }
        case otRowid: {
            // A ROWID is a length byte followed by separately encoded parts, not a length-prefixed
            // blob. A null marker in the length byte leaves the value NULL.
            const uint8_t len = r.U8();
            if (len == BytesNull || len == BytesNullAlt) break;
            const uint64_t rba = r.UB();
            const uint64_t partition = r.UB();
            r.U8();  // table
            const uint64_t block = r.UB();
            const uint64_t slot = r.UB();
            std::string s;
            // The parts become an 18-character text: 6 characters of rba, 3 of partition, 6 of
            // block and 3 of slot.
            RowidPart(s, rba, 6);
            RowidPart(s, partition, 3);
            RowidPart(s, block, 6);
            RowidPart(s, slot, 3);
            out = TDAValue::Of(s);
            break;
        }
        case otClob:
        case otBlob:
        case otBfile: {
            // BFILE sends no length or chunk size before its locator, so its length is reported as
            // 0.
            if (r.UB() == 0) break;  // locator length: NULL
            if (t != otBfile) {
                lobLength = r.UB();
                r.UB();  // chunk size
            } else {
                lobLength = 0;
            }
            lobLocator = r.BytesWL();
            out = TDAValue::Of("");
            break;
        }
        default: throw EOraError(0, "Unsupported column type " + c.TypeName() + " in column " + c.Name);
    }
    // LONG types and values wider than the session's max string size are followed by an indicator
    // and a return code. These must be consumed so the next column starts at the right byte.
    if (t == otLong || t == otLongRaw || c.BufferSize > maxStringSize) {
        r.SB();  // indicator
        r.UB();  // return code
    }
}

// Every described field is read in order, even the ones not kept, because each one moves the
// reader. The column id exists only from field version 12.2 on. The new description replaces
// Columns and FetchColumns and resets LastRow to NULLs of the new width.
void TOraDataMessage::ReadDescribeInfo(TReader& r) {
    r.BytesWL();  // dummy
    r.UB();       // max row size
    const uint64_t n = r.UB();
    if (n > 0) r.U8();  // array marker
    std::vector<TColumnInfo> cols;
    for (uint64_t i = 0; i < n; ++i) {
        TColumnInfo c;
        c.OraType = r.U8();
        r.U8();  // flags
        c.Precision = static_cast<int8_t>(r.U8());
        c.Scale = static_cast<int8_t>(r.U8());
        c.BufferSize = static_cast<uint32_t>(r.UB());
        r.UB();                       // max array elements
        r.UB();                       // continuation flags
        if (r.UB() > 0) r.BytesWL();  // OID
        r.UB();                       // version
        r.UB();                       // charset id
        c.CsForm = r.U8();
        c.CharSize = static_cast<uint32_t>(r.UB());
        if (Caps.FieldVersion >= FieldVersion12_2) r.UB();  // column id
        c.Nullable = r.U8() != 0;
        r.U8();  // v7 name length
        c.Name = r.LengthAndBytes();
        r.LengthAndBytes();  // schema
        r.LengthAndBytes();  // type name
        r.UB();              // position
        r.UB();              // UDS flags
        cols.push_back(std::move(c));
    }
    if (r.UB() > 0) r.BytesWL();  // current date
    r.UB();                       // dcb flags
    r.UB();                       // dcb mdbz
    r.UB();                       // dcb mnpr
    r.UB();                       // dcb mxpr
    if (r.UB() > 0) r.BytesWL();  // dcb qcky
    // The server keeps earlier defines of this cursor: a LOB column defined
    // as LONG stays LONG when the description comes again.
    std::vector<TColumnInfo> fetch = cols;
    // Earlier defines are reused only when the new description has the same column count.
    if (Cursor.FetchColumns.size() == fetch.size())
        for (size_t i = 0; i < fetch.size(); ++i) {
            const uint8_t was = Cursor.FetchColumns[i].OraType;
            if ((fetch[i].OraType == otClob && was == otLong) || (fetch[i].OraType == otBlob && was == otLongRaw))
                fetch[i] = Cursor.FetchColumns[i];
        }
    Cursor.Columns = std::move(cols);
    Cursor.FetchColumns = std::move(fetch);
    Cursor.LastRow.assign(Cursor.Columns.size(), TDAValue::Null());
}

void TOraDataMessage::ReadRowData(TReader& r) {
    // Rows are decoded against FetchColumns, so a column list that does not match the description
    // raises a bad-packet error.
    if (Cursor.FetchColumns.size() != Cursor.Columns.size()) RaiseBadPacket("row data before the description");
    std::vector<TDAValue> row(Cursor.Columns.size());
    for (size_t i = 0; i < Cursor.Columns.size(); ++i) {
        // A clear bit in the bit vector means the value equals the previous row's, so it is copied
        // from LastRow rather than read. Columns with no vector, or beyond its end, are read. For
        // example, byte 0x05 over 3 columns reads columns 0 and 2 and copies column 1.
        const bool duplicate = !FBitVector.empty() && i / 8 < FBitVector.size() &&
                               (static_cast<unsigned char>(FBitVector[i / 8]) & (1u << (i % 8))) == 0;
        if (duplicate) {
            row[i] = Cursor.LastRow[i];
            continue;
        }
        std::optional<std::string> loc;
        uint64_t len = 0;
        ReadColumnValue(r, Cursor.FetchColumns[i], Caps.MaxStringSize, Caps.NCharset == NCharsetUtf16, row[i], loc,
                        len);
        // The row index is taken before this row is pushed, so it is the index the row is about to
        // get.
        if (loc) Lobs.push_back({Cursor.Rows.size(), i, std::move(*loc), len});
    }
    // A bit vector applies to the next row only.
    FBitVector.clear();
    Cursor.LastRow = row;
    Cursor.Rows.push_back(std::move(row));
}

// Handles one message by type and returns false for types it does not handle, leaving them to the
// caller. A row header may carry the bit vector for the next row.
bool TOraDataMessage::Process(uint8_t type, TReader& r) {
    switch (type) {
        case mtDescribeInfo: ReadDescribeInfo(r); return true;
        case mtRowHeader:
            r.U8();  // flags
            r.UB();  // requests
            r.UB();  // iteration number
            r.UB();  // iterations this time
            r.UB();  // uac buffer length
            if (r.UB() > 0) FBitVector = r.BytesWL();
            if (r.UB() > 0) r.BytesWL();  // rxhrid
            return true;
        case mtBitVector:
            r.UB();  // columns sent
            // The vector holds one bit per column rounded up to whole bytes, so 10 columns take 2
            // bytes.
            FBitVector = r.Raw((Cursor.Columns.size() + 7) / 8);
            return true;
        case mtRowData: ReadRowData(r); return true;
        case mtParameter: {
            SkipReturnParameters(r);
            // Row counts follow the return parameters only when the message asked for them.
            if (WantRowCounts) {
                const uint64_t rows = r.UB();
                for (uint64_t i = 0; i < rows; ++i) RowCounts.push_back(r.UB());
            }
            return true;
        }
        case mtIoVector: {
            r.U8();  // flags
            const uint64_t n16 = r.UB();
            const uint64_t n32 = r.UB();
            // The bind count is split across two fields. For example, n16=3 and n32=1 give 259,
            // and that many bind-direction bytes are skipped.
            const uint64_t numBinds = n32 * 256 + n16;
            r.UB();  // uac buffer length
            r.UB();
            if (const uint64_t b = r.UB()) r.Skip(b);  // bit vector
            if (const uint64_t b = r.UB()) r.Skip(b);  // rowid
            r.Skip(numBinds);                          // bind directions
            return true;
        }
    }
    return false;
}

}  // namespace ora
