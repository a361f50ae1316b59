// The choice of items of an N-item source: TSchemaChoiceOptions chooses tables
// of one schema and hands one of them at a time to the source options.
#pragma once

#include "session/USourceOptions.h"

#include <memory>
#include <string>
#include <vector>

// Base of the item choosers of an N-item source: a subclass keeps an ordered list of item names
// and applies one of them, by position, to a source options object.
class TSourceSetChoiceOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceSetChoiceOptions)
    virtual std::string MapName1(const std::string& name) const { return name; }
    virtual std::string MapName2(const std::string& name) const { return name; }
    virtual std::string FirstItem() const = 0;
    virtual int ItemCount() const = 0;
    virtual void ApplyItem(TSourceOptions& sourceOptions, int index) = 0;
    virtual int IndexOfItem(const std::string& name) const = 0;
    virtual std::vector<std::string> Items() const = 0;
    // Describes where the items come from, for use as the source description of an N-item set.
    virtual std::string SchemaOrDatabase() const = 0;
    virtual std::string MapName3(const std::string& name) const { return name; }
    virtual void Nothing() {}
};

class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
public:
    BM_CLASS_NAME(TSchemaChoiceOptions)
    TSchemaChoiceOptions();
    ~TSchemaChoiceOptions() override;

    // Both parts are owned here and are written to the same file section.
    std::unique_ptr<TSourceSchemaOptions> SchemaOptions;
    std::unique_ptr<TSourceItemsOptions> ItemsOptions;

    std::string FirstItem() const override;
    int ItemCount() const override;
    // Raises "TSchemaChoiceOptions.ApplyItem(" + index + ")" outside the list.
    void ApplyItem(TSourceOptions& sourceOptions, int index) override;
    // Returns the position of the first equal name, or -1 when the name is absent.
    int IndexOfItem(const std::string& name) const override;
    std::vector<std::string> Items() const override;
    std::string SchemaOrDatabase() const override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // After loading, the schema's object list is read again so that it matches the loaded schema.
    void AfterLoad() override { SchemaOptions->RefreshObjects(); }
};
