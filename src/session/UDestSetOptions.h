// The destination half of a session: one table, or a container (a schema)
// that receives one table per source item. Made by name through the class
// registry, then told its item type; owns the options of its current
// destination item.
#pragma once

#include "session/UDataConvertModel.h"

#include <memory>
#include <string>

class TConvertSessionObjectFactory;
class TDestOptions;
class TDestSetContainOptions;

// One pair of a source item name and a destination item name.
struct TReferableItems {
    std::string SourceName;
    std::string DestName;
};

class TDestSetOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestSetOptions)
    TDestSetOptions();
    ~TDestSetOptions() override;

    std::string DestType;
    std::unique_ptr<TDestOptions> DestOptions;

    // Called once by the factory right after construction.
    virtual void Init(TConvertSessionObjectFactory& factory, const std::string& destType);
    virtual void SelectItem(const TReferableItems& items) {}
    virtual std::string GetDestDescription() const = 0;
    // False when the current destination asks for the table structure only.
    virtual bool HasDataToConvert() const;
    // The options of the current destination item, handed to the convert item.
    virtual TDataConvertModel* CurrentDestOptions();
};

class T1ItemDestSetOptions : public TDestSetOptions {
public:
    BM_CLASS_NAME(T1ItemDestSetOptions)
    std::string GetDestDescription() const override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string Describe() const override;
};

class TNItemDestSetOptions : public TDestSetOptions {
public:
    BM_CLASS_NAME(TNItemDestSetOptions)
    TNItemDestSetOptions();
    ~TNItemDestSetOptions() override;

    std::unique_ptr<TDestSetContainOptions> ContainOptions;

    void Init(TConvertSessionObjectFactory& factory, const std::string& destType) override;
    void SelectItem(const TReferableItems& items) override;
    std::string GetDestDescription() const override;
    bool HasDataToConvert() const override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void AfterLoad() override;
    std::string Describe() const override;
};
