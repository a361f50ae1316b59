// The destination half of a session as the session and the factory see it:
// made by name through the class registry, then told its item type. The
// concrete one-item and N-item classes build on this.
#pragma once

#include "session/UDataConvertModel.h"

#include <string>

class TConvertSessionObjectFactory;

// One pair of a source item name and a destination item name.
struct TReferableItems {
    std::string SourceName;
    std::string DestName;
};

class TDestSetOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TDestSetOptions)

    std::string DestType;

    // Called once by the factory right after construction.
    virtual void Init(TConvertSessionObjectFactory& factory, const std::string& destType) { DestType = destType; }
    virtual void SelectItem(const TReferableItems& items) {}
    virtual std::string GetDestDescription() const = 0;
    // False when the current destination asks for the table structure only.
    virtual bool HasDataToConvert() const { return true; }
    // The options of the current destination item, handed to the convert item.
    virtual TDataConvertModel* CurrentDestOptions() { return nullptr; }
};
