// A conversion session: six options objects in a fixed order (convert type,
// source set, destination set, item map, rows selection, miscellaneous) that
// are written to and read from one section of a session file in that order,
// plus the convert item that receives the options of the current item.
// The source, destination and item map options come from the session object
// factory for the convert type; the item map knows both set options.
#pragma once

#include "session/UConvertMiscOptions.h"
#include "session/UConvertRowsSelectOptions.h"
#include "session/UConvertTypeOptions.h"
#include "session/UDestSetOptions.h"
#include "session/UItemMapOptions.h"
#include "session/USourceSetOptions.h"
#include "session/UTaskSession.h"

#include <memory>
#include <string>
#include <vector>

class TConvertSessionObjectFactory;

// What the session hands the options of the current item to; the engine's
// convert item implements it.
class TConvertItemBase : public TObject {
public:
    BM_CLASS_NAME(TConvertItemBase)
    virtual void SetOptions(TDataConvertModel* sourceOptions, TDataConvertModel* destOptions,
                            TConvertRowsSelectOptions* rowsSelectOptions, TConvertMiscOptions* miscOptions) = 0;
};

class TConvertSession : public TTaskSession {
public:
    BM_CLASS_NAME(TConvertSession)

    static constexpr const char* ConvertItemClassName = "UConvertItem.TConvertItem";

    // Makes the set and item map options through the factory; raises the
    // factory's error when the convert type fits no shape.
    TConvertSession(TConvertSessionObjectFactory& factory, std::unique_ptr<TConvertTypeOptions> convertTypeOptions);
    ~TConvertSession() override;

    TConvertTypeOptions* ConvertTypeOptions = nullptr;
    TSourceSetOptions* SourceSetOptions = nullptr;
    TDestSetOptions* DestSetOptions = nullptr;
    TItemMapOptions* ItemMapOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
    // Owns the six objects above, in this order.
    std::vector<std::unique_ptr<TDataConvertModel>> Models;

    TConvertSessionObjectFactory& Factory() const { return FFactory; }

    void SaveToFile(const std::string& fileName) override;
    void LoadFromFile(const std::string& fileName) override;
    bool Equals(const TTaskSession& other) const override;
    void WriteTo(const std::string& fileName) override;
    bool IsBlank() const override;
    std::unique_ptr<TTaskSession> NewEmptyLike() const override;
    // "From : " + source description + CR LF + "To : " + destination description.
    std::string Describe() const override;

    int ItemCount() const;
    // Makes item `index` current, logs every object's description at debug
    // level and hands the current options to the convert item.
    void ConfigOne(int index);
    bool HasDataToConvert() const;
    void AfterConvertOne(int index);

    // The session's convert item, made by name on first use; raises the class
    // registry's error while none is registered.
    TConvertItemBase& ConvertItem();

    // "recent." + DefaultExt in the application-data folder.
    std::string RunningCopyFileName() const;
    // Writes the session to its running copy and logs the copy's text; every
    // failure is logged at debug level only.
    void WriteRunningCopy();

private:
    void WriteModels(const std::string& fileName, const std::string& section);

    TConvertSessionObjectFactory& FFactory;
    std::unique_ptr<TConvertItemBase> FConvertItem;
};
