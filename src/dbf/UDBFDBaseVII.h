// dBase 7 tables: a 68-byte header with the language driver name, 48-byte
// field descriptors with 32-character names, big-endian sortable integers
// (I), autoincrement (+), timestamps (@) and doubles (O), and an optional
// field-properties structure after the descriptors.
#pragma once

#include "dbf/UDBFDBaseV.h"

#include <vector>

struct TDBFDBase7StandardDescriptor {
    uint16_t GenNum = 0;
    uint16_t Offset = 0;  // 1-based field number
    uint8_t Prop = 0;     // 1 required, 2 minimum, 3 maximum, 4 default, 6 constraint
    uint8_t FieldType = 0;
    uint8_t IsConstraint = 0;
    uint16_t DataOffset = 0;
    uint16_t DataLength = 0;
};

class TDBFDBaseVII : public TDBFDBaseIV {
public:
    TDBFDBaseVII(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
                 TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

    bool IsFieldTypeAllowed(char letter) const override;
    bool IsFieldTypeIndexable(char letter) const override;
    bool GetFieldTypeIsMemo(char letter) const override {
        return letter == 'B' || letter == 'M' || letter == 'W' || letter == 'G';
    }
    bool Open() override;
    // The language driver byte, else the driver name ("DBWINUS0": 1252,
    // "DB437US0": 437, "DB866RU0": 866, ...).
    int DeclaredCodePage() const override;
    const std::vector<TDBFDBase7StandardDescriptor>& Constraints() const { return FConstraints; }
    // Applies the standard properties of the field: required, default value.
    void DescribeField(int fieldNo, int& nextBit, TVirtualFieldDesc& desc) override;
    // The value a standard property holds (the table must be open).
    TDBFValue GetPropValue(const TDBFDBase7StandardDescriptor& prop);
    std::string LanguageDriverName() const;

protected:
    char RawFieldType(const uint8_t* d) const override { return char(d[32]); }
    int RawFieldLength(const uint8_t* d) const override { return d[33]; }
    int RawFieldDecimals(const uint8_t* d) const override { return d[34]; }
    bool DecodeNull(int fieldNo) override;
    void DecodeValue(int fieldNo, TDBFValue& value) override;
    void EncodeValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) override;

private:
    std::vector<TDBFDBase7StandardDescriptor> FConstraints;
};
