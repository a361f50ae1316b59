// The source half of a session as the session and the factory see it: made by
// name through the class registry, then told its item type and set type.
// The concrete one-item and N-item classes build on this.
#pragma once

#include "session/UDataConvertModel.h"

#include <string>

class TConvertSessionObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TSourceSetOptions)

    std::string SourceType;
    // "SetType1To1" for a one-item source, else "SetTypeNTo1" or "SetTypeNToN".
    std::string SetType = "SetType1To1";

    // Called once by the factory right after construction.
    virtual void Init(TConvertSessionObjectFactory& factory, const std::string& sourceType,
                      const std::string& setType) {
        SourceType = sourceType;
        SetType = setType;
    }
    virtual void SelectItem(int index) {}
    virtual int ItemCount() const = 0;
    virtual std::string GetSourceDescription() const = 0;
    // The options of the current source item, handed to the convert item.
    virtual TDataConvertModel* CurrentSourceOptions() { return nullptr; }
};
