/*
 * Adds dBase IV's field rules to the dBase III ones. B, F, G and O fields become allowed, F and O
 * become indexable, and memo fields are read through a TDBFIVMemo. DecodeNull, DecodeValue and
 * EncodeValue send O (8-byte double) fields to DecodeDouble7 and EncodeDouble7 and pass every
 * other type to the base class. TDBFDBaseV only changes the format tag.
 */
#include "dbf/UDBFDBaseV.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

TDBFDBaseIV::TDBFDBaseIV(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                         TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFDBase(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfdBaseIV;
}

bool TDBFDBaseIV::IsFieldTypeAllowed(char c) const {
    return TDBFDBase::IsFieldTypeAllowed(c) || c == 'B' || c == 'F' || c == 'G' || c == 'O';
}

bool TDBFDBaseIV::IsFieldTypeIndexable(char c) const {
    return TDBFDBase::IsFieldTypeIndexable(c) || c == 'F' || c == 'O';
}

// The memo flag lives in bits 0x80 and 0x08 of the version byte. Setting ORs both bits in, and
// clearing ANDs with 0x77, which removes just those two bits and keeps the rest.
void TDBFDBaseIV::SetMemoFlag(bool hasMemo) {
    if (hasMemo) HeaderVersion() |= 0x88;
    else HeaderVersion() &= 0x77;
}

std::unique_ptr<TDBFMemoFile> TDBFDBaseIV::CreateMemo(const std::string& fileName, TDBFOpenMode mode) const {
    return std::make_unique<TDBFIVMemo>(fileName, mode);
}

// An O field is never null: eight zero bytes decode to a cleared float value instead.
bool TDBFDBaseIV::DecodeNull(int i) {
    if (FTypes[i] == 'O') return false;
    return TDBFDBase::DecodeNull(i);
}

void TDBFDBaseIV::DecodeValue(int i, TDBFValue& v) {
    if (FTypes[i] == 'O') DecodeDouble7(i, v);
    else TDBFDBase::DecodeValue(i, v);
}

void TDBFDBaseIV::EncodeValue(int i, TVirtualValue& v, bool autoInc) {
    if (FTypes[i] == 'O') EncodeDouble7(i, v);
    else TDBFDBase::EncodeValue(i, v, autoInc);
}

void TDBFDBaseIV::DecodeDouble7(int i, TDBFValue& v) {
    if (FLengths[i] != 8) throw std::logic_error("Double field of length " + std::to_string(FLengths[i]));
    // This undoes EncodeDouble7. A set top bit marks a stored non-negative, so only that bit is
    // cleared; otherwise every bit was inverted. For example, 1.0 (3FF0…) is stored as BFF0… and
    // -1.0 (BFF0…) is stored as 400F….
    uint64_t p = DBFGetBE64(FieldPtr(i));
    v.Clear();
    v.Kind = vkFloat;
    // An all-zero field, which is what an absent value is written as, keeps the float that Clear
    // left.
    if (p == 0) return;
    p = (p >> 63) == 0 ? ~p : (p & ~(uint64_t(1) << 63));
    std::memcpy(&v.Float, &p, 8);
}

void TDBFDBaseIV::EncodeDouble7(int i, const TVirtualValue& v) {
    if (FLengths[i] != 8) throw std::logic_error("Double field of length " + std::to_string(FLengths[i]));
    char* out = FieldPtr(i);
    // An absent value becomes eight zero bytes, which DecodeDouble7 returns without decoding.
    if (!v.IsPresent()) {
        std::memset(out, 0, 8);
        return;
    }
    double d = v.ValueKind == vvFloat ? v.Float : v.ValueKind == vvInteger ? double(v.Int) : 0;
    if (v.ValueKind == vvString || v.ValueKind == vvBlob) {
        char* end = nullptr;
        d = std::strtod(v.Text.c_str(), &end);
        // Only a text with no leading number is refused, since strtod stops at the first character
        // it cannot use.
        if (end == v.Text.c_str()) throw std::runtime_error("Value \"" + v.Text + "\" is not a number");
    }
    uint64_t p;
    std::memcpy(&p, &d, 8);
    // Non-negatives get the sign bit set and negatives are fully inverted, so the big-endian bytes
    // compare in the same order as the numbers.
    p = d >= 0 ? (p | (uint64_t(1) << 63)) : ~p;
    DBFPutBE64(out, p);
}

TDBFDBaseV::TDBFDBaseV(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                       TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : TDBFDBaseIV(database, tableName, codePage, connectMode, indexOnReading) {
    FDBFFormat = dfdBaseV;
}
