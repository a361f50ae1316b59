// The source half of a session: one item (a table or a query) or several
// items of one kind chosen by a choice options object. Made by name through
// the class registry, then told its item type and set type; owns the options
// of its current source item.
#pragma once

#include "session/UDataConvertModel.h"

#include <memory>
#include <string>

class TConvertSessionObjectFactory;
class TSourceOptions;
class TSourceSetChoiceOptions;

class TSourceSetOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceSetOptions)
    TSourceSetOptions();
    ~TSourceSetOptions() override;

    std::string SourceType;
    // "SetType1To1" for a one-item source, else "SetTypeNTo1" or "SetTypeNToN".
    std::string SetType = "SetType1To1";
    std::unique_ptr<TSourceOptions> SourceOptions;

    // Called once by the factory right after construction.
    virtual void Init(TConvertSessionObjectFactory& factory, const std::string& sourceType, const std::string& setType);
    virtual void Nothing() {}
    virtual void SelectItem(int index) {}
    virtual int ItemCount() const = 0;
    virtual std::string GetSourceDescription() const = 0;
    // The options of the current source item, handed to the convert item.
    virtual TDataConvertModel* CurrentSourceOptions();
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
    BM_CLASS_NAME(T1ItemSourceSetOptions)
    int ItemCount() const override { return 1; }
    std::string GetSourceDescription() const override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string Describe() const override;
};

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
    BM_CLASS_NAME(TNItemSourceSetOptions)
    TNItemSourceSetOptions();
    ~TNItemSourceSetOptions() override;

    std::unique_ptr<TSourceSetChoiceOptions> ChoiceOptions;

    void Init(TConvertSessionObjectFactory& factory, const std::string& sourceType,
              const std::string& setType) override;
    void SelectItem(int index) override;
    int ItemCount() const override;
    std::string GetSourceDescription() const override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void AfterLoad() override;
    std::string Describe() const override;
};
