// Visual FoxPro tables: FoxPro records with binary numbers (I, B, Y), date-
// times (T), variable-length fields (V, Q), 4-byte memo references (M, G,
// W), descriptor flags (hidden, nullable, binary, autoincrement) and the
// hidden last field _NullFlags, a bit array holding per field a "shorter
// than the field" bit (V, Q) and a null bit (nullable fields), numbered in
// field order from the first bit of the first byte.
#pragma once

#include "dbf/UDBFFoxPro.h"

class TDBFVisualFoxPro : public TDBFFoxPro {
public:
    TDBFVisualFoxPro(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
                     TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

    void WriteMemoReference(int fieldNo, int64_t blockNo, int64_t size) override;
    bool IsNullFlagsField(int fieldNo) const override {
        return FNullMaskFieldIndex >= 0 && fieldNo == FNullMaskFieldIndex;
    }
    bool IsFieldTypeAllowed(char letter) const override;
    bool IsFieldTypeIndexable(char letter) const override;
    bool GetFieldTypeIsMemo(char letter) const override { return letter == 'G' || letter == 'M' || letter == 'W'; }
    int GetFieldFlags(int fieldNo) const override { return GetField(fieldNo)[18]; }
    bool GetFieldNullable(int fieldNo) const override { return (GetFieldFlags(fieldNo) & 0x02) != 0; }
    int GetNullableFieldCount() const override;
    int GetNullFlagsLength(int nullableFieldCount) const override {
        return nullableFieldCount <= 0 ? 0 : (nullableFieldCount + 7) / 8;
    }
    // The null bit and the length bit of a field (1-based; 0 = none).
    int NullBitOf(int fieldNo) const { return FFieldNoToFieldMaskIndex[fieldNo]; }
    int LengthBitOf(int fieldNo) const { return FFieldNoToFieldHasLenIndex[fieldNo]; }

protected:
    void AfterPrepare() override;
    void CheckFieldLength(int fieldNo) override;
    bool DecodeNull(int fieldNo) override;
    void DecodeValue(int fieldNo, TDBFValue& value) override;
    void EncodeValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) override;
    void GetMemoRef(int fieldNo, int64_t& block, int64_t& len) const override;

private:
    bool NullBit(int bit) const;
    void SetNullBit(int bit, bool on);
    // The stored length of a V or Q field of the current record.
    size_t VarLength(int fieldNo) const;
    void EncodeVar(int fieldNo, const TVirtualValue& value);
};
