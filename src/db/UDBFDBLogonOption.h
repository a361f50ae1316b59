// Connection settings of a DBF side: the folder of DBF files, the DBF format
// option ("df" + format name), the code page that overrides what the tables
// declare (a Windows code page number such as "1251"; empty: each table's own
// language driver byte, and for tables that declare none the configured
// default), the NDX and NTX files of the folder to read tables with besides
// those named after their table (file names separated by ";") and a user
// name the engine ignores for plain tables.
#pragma once

#include "db/UDBLogonOption.h"

class TDBFDBLogonOption : public TDBLogonOption {
public:
    BM_CLASS_NAME(TDBFDBLogonOption)

    std::string Username;
    std::string Database;
    std::string DBFFormat = "dfdBaseVII";
    std::string CodePage;
    std::string IndexFiles;

    bool Validate() override;
    void LoadFromRegistry(const std::string& entryName) override;
    void SaveToRegistry(const std::string& entryName) override;
    void LoadFromIniFile(const std::string& fileName, const std::string& section) override;
    void SaveToIniFile(const std::string& fileName, const std::string& section) override;
    void LoadFromParams(const std::vector<std::string>& params) override;
    std::string GetParamsText() const override;
    std::string GetDescription() const override;
    void ReadConnection(const TUniConnection& connection) override;
    void WriteConnection(TUniConnection& connection) const override;
    std::string GetDBType() const override { return "DBF"; }
};
