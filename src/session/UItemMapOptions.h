// How source items pair with destination items: one pair (1-to-1), every
// chosen source table into one destination table (N-to-1), or a list of
// table pairs each with its own field map (N-to-N). Told both set options
// once at session construction (not owned); makes an item current before it
// runs and finishes it afterwards.
// A missing destination table of an N-to-N pair is created during the run,
// its index statements waiting until the item's rows are in.
// Invariants: only checked pairs are persisted and counted; ConfigItem always
// ends with the destination set pointing at the pair's table; deferred index
// statements belong to the item that created the table and run at most once.
#pragma once

#include "platform/UNameValueList.h"
#include "session/UDataConvertModel.h"
#include "session/UDestSetOptions.h"
#include "session/USourceSetOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TConvertTypeOptions;
class TCreateDestTableCommand;
class TSourceOptions;
class TDestOptions;

class TItemMapOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TItemMapOptions)

    TSourceSetOptions* SourceSet = nullptr;
    TDestSetOptions* DestSet = nullptr;

    // Called once by the factory right after construction.
    virtual void Init(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& convertType) {}
    virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
    virtual void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }
    virtual int ItemCount() const { return SourceSet ? SourceSet->ItemCount() : 0; }
    virtual void ConfigItem(int index) = 0;
    virtual void AfterConvertItem(int index) {}
};

// Persists nothing.
class TNoKeysItemMapOptions : public TItemMapOptions {
public:
    void SaveToFile(const std::string&, const std::string&) override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool Equals(const TDataConvertModel&) const override { return true; }
};

class T1To1ItemMapOptions : public TNoKeysItemMapOptions {
public:
    BM_CLASS_NAME(T1To1ItemMapOptions)
    void ConfigItem(int) override {}
};

class TNTo1ItemMapOptions : public TNoKeysItemMapOptions {
public:
    BM_CLASS_NAME(TNTo1ItemMapOptions)
    void ConfigItem(int index) override;
};

struct TItemMapItem {
    bool Checked = true;
    std::string SourceName;
    std::string DestName;
    bool operator==(const TItemMapItem&) const = default;
};

using TItemMapItems = std::vector<TItemMapItem>;

class TItemMapSourceColumnOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TItemMapSourceColumnOptions)
    TItemMapItems* Items = nullptr;
    TSourceSetOptions* SourceSet = nullptr;
};

class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
public:
    BM_CLASS_NAME(TTableItemMapSourceColumnOptions)
    void SaveToFile(const std::string&, const std::string&) override {}
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel&) const override { return true; }
};

// What a destination table is created from.
struct TTableCreateRequest {
    TSourceOptions* Source = nullptr;  // table or query source options
    std::string DestSchema;
    std::string DestName;
};

class TItemMapDestColumnOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TItemMapDestColumnOptions)
    TItemMapItems* Items = nullptr;
    TSourceSetOptions* SourceSet = nullptr;
    TDestSetOptions* DestSet = nullptr;
};

class TTableItemMapDestColumnOptions : public TItemMapDestColumnOptions {
public:
    BM_CLASS_NAME(TTableItemMapDestColumnOptions)
    TTableItemMapDestColumnOptions();
    ~TTableItemMapDestColumnOptions() override;

    TNameValueList FieldsMaps;
    bool TableJustCreated = false;
    // Source table name -> the name of the table a run created for it (not
    // persisted: a saved pair keeps what the user chose).
    TNameValueList CreatedTables;
    // Creates a destination table and returns the name it used; deferred
    // statements are run by RunDeferredStatements. When no hook is installed
    // the table is created through CreateCommand on the connected sides.
    std::function<std::string(const TTableCreateRequest&)> CreateTable;
    std::function<void()> RunDeferred;
    // The command of the last default creation; its index statements wait
    // for RunDeferredStatements and run at most once.
    std::unique_ptr<TCreateDestTableCommand> CreateCommand;
    bool IndexesPending = false;

    virtual void ApplyFieldMap(const std::string& sourceName);
    virtual std::string PrepareDestTable(const std::string& destName);
    virtual void RunDeferredStatements();
    // The pair's destination; for "To Be Created" the table a run created
    // for it, once there is one.
    virtual std::string DestNameAt(int index) const;
    // The default creation: from the source table's catalogue description
    // (index statements deferred), or from a query's field types.
    std::string CreateDestTable(const TTableCreateRequest& request);

    std::string TableMapsText() const;
    std::string FieldsMapsText() const;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

class TNToNItemMapOptions : public TItemMapOptions {
public:
    BM_CLASS_NAME(TNToNItemMapOptions)
    TNToNItemMapOptions();
    ~TNToNItemMapOptions() override;

    TItemMapItems Items;
    std::unique_ptr<TTableItemMapSourceColumnOptions> SourceColumnOptions;
    std::unique_ptr<TTableItemMapDestColumnOptions> DestColumnOptions;

    void Init(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& convertType) override;
    void SetSourceSet(TSourceSetOptions* sourceSet) override;
    void SetDestSet(TDestSetOptions* destSet) override;
    int ItemCount() const override;
    void ConfigItem(int index) override;
    void AfterConvertItem(int index) override;
    // Position in Items of the index-th checked pair; raises
    // "TNToNItemMapOptions.GetOriginIndex(" + index + ")".
    int GetOriginIndex(int index) const;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};
