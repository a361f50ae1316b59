// dBase IV and V tables: dBase III plus binary (B) and general (G) memo
// fields, float (F) and double (O) fields, a ".DBT" memo file with block
// headers, and a production ".MDX" index. TDBFDBaseIV holds the rules;
// dBase IV files are handled as dBase V.
#pragma once

#include "dbf/UDBFDBase.h"

class TDBFDBaseIV : public TDBFDBase {
public:
    TDBFDBaseIV(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
                TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);

    bool IsFieldTypeAllowed(char letter) const override;
    bool IsFieldTypeIndexable(char letter) const override;
    void SetMemoFlag(bool hasMemo) override;
    std::string GetIndexExt() const override { return ".MDX"; }
    bool GetFieldTypeIsMemo(char letter) const override { return letter == 'B' || letter == 'G' || letter == 'M'; }

protected:
    bool DecodeNull(int fieldNo) override;
    void DecodeValue(int fieldNo, TDBFValue& value) override;
    void EncodeValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) override;
    std::unique_ptr<TDBFMemoFile> CreateMemo(const std::string& fileName, TDBFOpenMode mode) const override;
    // dBase 7 doubles: big-endian, sign-flipped so that they sort as bytes.
    void DecodeDouble7(int fieldNo, TDBFValue& value);
    void EncodeDouble7(int fieldNo, const TVirtualValue& value);
};

class TDBFDBaseV : public TDBFDBaseIV {
public:
    TDBFDBaseV(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
               TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);
};
