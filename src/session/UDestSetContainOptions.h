// The container of the items of an N-item destination: TSchemaContainOptions
// puts every destination table into one schema with one batch load type, and
// knows the tables that already exist there.
#pragma once

#include "session/UDestOptions.h"
#include "session/UDestSetOptions.h"

#include <memory>
#include <string>
#include <vector>

class TDestSetContainOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestSetContainOptions)
    virtual void ApplyItem(TDestOptions& destOptions, const TReferableItems& items) = 0;
    virtual bool IsNewTable(const std::string& name) const = 0;
    virtual std::string SchemaOrDatabase() const = 0;
    virtual std::string SanitizeName(const std::string& name) const = 0;
};

class TSchemaContainOptions : public TDestSetContainOptions {
public:
    BM_CLASS_NAME(TSchemaContainOptions)
    TSchemaContainOptions();
    ~TSchemaContainOptions() override;

    std::unique_ptr<TDestSchemaOptions> SchemaOptions;
    std::unique_ptr<TDestBatchDBOptions> BatchOptions;
    std::vector<std::string> ExistingTables;

    void RefreshTables();
    void ApplyItem(TDestOptions& destOptions, const TReferableItems& items) override;
    bool IsNewTable(const std::string& name) const override;
    // The catalogue's spelling of an existing table: the entry equal to name,
    // otherwise the first equal ignoring letter case; "" when none is.
    std::string ExistingTableName(const std::string& name) const;
    std::string SchemaOrDatabase() const override;
    // Every "\" and "/" becomes "_".
    std::string SanitizeName(const std::string& name) const override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void AfterLoad() override { RefreshTables(); }
};
