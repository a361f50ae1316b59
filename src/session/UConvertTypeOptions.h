// The first options object of a session: the convert type and its source and
// destination item types. An item type is a set when it contains "Set"; the
// shape of a session (1-to-1, N-to-1, N-to-N) follows from the two types.
// Also recognises the convert type of a session file from its content.
#pragma once

#include "session/UDataConvertModel.h"

#include <memory>
#include <string>

class TConvertTypeOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TConvertTypeOptions)

    std::string ConvertType;
    std::string SourceType;
    std::string DestType;
    std::string SourceStoreType;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s"
    std::string Describe() const override;

    static bool IsSetType(const std::string& itemType);
    // The text before "Set" ("TableSet" gives "Table"); other types unchanged.
    static std::string ItemTypeOf(const std::string& setType);
    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    std::string SourceItemType() const { return ItemTypeOf(SourceType); }
    std::string DestItemType() const { return ItemTypeOf(DestType); }

    // Source type: the text before the first "To"; destination type: after it;
    // both empty when there is no "To".
    static std::unique_ptr<TConvertTypeOptions> FromConvertType(const std::string& convertType);
    // Null when the file has no recognisable session section or lacks
    // "SourceType" or "DestType" there.
    static std::unique_ptr<TConvertTypeOptions> FromSessionFile(const std::string& fileName);
    // The section a session file keeps its keys in: the first of "[load]",
    // "[unload]", "[import]", "[export]", "[convert]" found in its lower-cased
    // text; empty when none is (or the file cannot be read).
    static std::string FindSessionSection(const std::string& fileName);
    // Copies the texts; empty item types are filled from the convert type.
    std::unique_ptr<TConvertTypeOptions> Clone() const;
};
