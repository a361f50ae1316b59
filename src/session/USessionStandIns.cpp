/*
 * Lightweight options classes that keep each session key as a plain text in a TKeyBag. The key
 * list is chosen in Init from the source or destination type, or in the constructor for the N-to-N
 * map. TStandInModel writes, reads and compares exactly those keys in list order. Item counts and
 * descriptions are derived from the stored texts alone. RegisterSessionStandIns registers each
 * class under its real class name only while that name is free.
 */
#include "session/USessionStandIns.h"

#include "app/UClassRegistry.h"
#include "platform/UDelimitedText.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/UDestSetOptions.h"
#include "session/UItemMapOptions.h"
#include "session/USourceSetOptions.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <strings.h>
#include <vector>

namespace {

// These lists fix both which keys are loaded and compared and the order in which they are written
// to the section.
const std::vector<std::string> TableSourceKeys = {"Columns",  "MapColumns", "SourceSchema",
                                                  "ShowViews", "SourceTable", "SelectedFields"};
const std::vector<std::string> QuerySourceKeys = {"Columns", "MapColumns", "Sql"};
const std::vector<std::string> SchemaChoiceKeys = {"SourceSchema", "ShowViews", "SelectedItems"};
const std::vector<std::string> TableDestKeys = {"DestSchema",    "DestTable",        "LoadType", "UpdateKey",
                                                "SaveToSqlFile", "SqlToSqlEncoding", "DestFields"};
const std::vector<std::string> SchemaContainKeys = {"DestSchema", "LoadType"};
const std::vector<std::string> TableMapKeys = {"TableMaps", "FieldsMaps"};

// getline drops a trailing empty field, so one is appended when the text ends with the separator:
// "a|" gives {"a",""}. Empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream ss(text);
    for (std::string part; std::getline(ss, part, sep);) parts.push_back(part);
    if (!text.empty() && text.back() == sep) parts.emplace_back();
    return parts;
}

// Keys kept as texts, written in list order.
class TKeyBag {
public:
    // Keys decides what is saved, loaded and compared. Values can lack a key, which then reads as
    // empty.
    std::vector<std::string> Keys;
    std::map<std::string, std::string> Values;

    // An absent key and an empty value read the same, so the two also compare equal in Equals.
    std::string Get(const std::string& key) const {
        const auto it = Values.find(key);
        return it == Values.end() ? std::string() : it->second;
    }
};

template <class TBase>
class TStandInModel : public TBase {
public:
    TKeyBag Bag;

    void SaveToFile(const std::string& fileName, const std::string& section) override {
        for (const std::string& key : Bag.Keys) {
            // The update key only belongs to the load types Update (2) and Upsert (3).
            if (key == "UpdateKey" && Bag.Get("LoadType") != "2" && Bag.Get("LoadType") != "3") continue;
            TDataConvertModel::WriteString(fileName, section, key, Bag.Get(key));
        }
    }
    void LoadFromFile(const std::string& fileName, const std::string& section) override {
        // Values is cleared first, so only the keys in Keys survive a load. A key missing from the
        // file is stored as "".
        Bag.Values.clear();
        for (const std::string& key : Bag.Keys)
            Bag.Values[key] = TDataConvertModel::ReadString(fileName, section, key, "");
    }
    bool Equals(const TDataConvertModel& other) const override {
        // Another model type is never equal. Only this object's keys are compared.
        const auto* o = dynamic_cast<const TStandInModel*>(&other);
        if (!o) return false;
        for (const std::string& key : Bag.Keys)
            if (Bag.Get(key) != o->Bag.Get(key)) return false;
        return true;
    }
};

// An empty table name gives an empty description. The schema and a dot are prefixed only when a
// schema is set: ("S","T") gives "Table: S.T".
std::string TableDescription(const std::string& schema, const std::string& table) {
    if (table.empty()) return "";
    return "Table: " + (schema.empty() ? "" : schema + ".") + table;
}

class T1ItemSourceSetStandIn : public TStandInModel<TSourceSetOptions> {
public:
    std::string ClassName() const override { return "T1ItemSourceSetOptions"; }
    void Init(TConvertSessionObjectFactory& factory, const std::string& sourceType,
              const std::string& setType) override {
        TSourceSetOptions::Init(factory, sourceType, setType);
        const std::string cls = factory.GetSourceTypeClass(sourceType, "SourceOptions");
        // A type whose source options class is "QuerySourceOptions" keeps the query keys; every
        // other type keeps the table keys.
        Bag.Keys = cls == "QuerySourceOptions" ? QuerySourceKeys : TableSourceKeys;
    }
    // A one-item source set always has exactly one item.
    int ItemCount() const override { return 1; }
    std::string GetSourceDescription() const override {
        // A query source is described by its raw SQL text; other sources are described by schema
        // and table.
        if (SourceType == "Query") return Bag.Get("Sql");
        return TableDescription(Bag.Get("SourceSchema"), Bag.Get("SourceTable"));
    }
};

class TNItemSourceSetStandIn : public TStandInModel<TSourceSetOptions> {
public:
    std::string ClassName() const override { return "TNItemSourceSetOptions"; }
    void Init(TConvertSessionObjectFactory& factory, const std::string& sourceType,
              const std::string& setType) override {
        TSourceSetOptions::Init(factory, sourceType, setType);
        factory.GetSourceTypeClass(sourceType, "SourceSetChoiceOptions");
        factory.GetSourceTypeClass(sourceType, "SourceOptions");
        Bag.Keys = SchemaChoiceKeys;
        // The schema-choice keys come first, followed by the table source keys, and that is the
        // order they are written.
        Bag.Keys.insert(Bag.Keys.end(), TableSourceKeys.begin(), TableSourceKeys.end());
    }
    // The item count is the number of entries in the delimited "SelectedItems" text.
    int ItemCount() const override { return static_cast<int>(SplitDelimited(Bag.Get("SelectedItems")).size()); }
    std::string GetSourceDescription() const override { return Bag.Get("SourceSchema"); }
};

class T1ItemDestSetStandIn : public TStandInModel<TDestSetOptions> {
public:
    std::string ClassName() const override { return "T1ItemDestSetOptions"; }
    void Init(TConvertSessionObjectFactory& factory, const std::string& destType) override {
        TDestSetOptions::Init(factory, destType);
        factory.GetDestTypeClass(destType, "DestOptions");
        Bag.Keys = TableDestKeys;
    }
    std::string GetDestDescription() const override {
        return TableDescription(Bag.Get("DestSchema"), Bag.Get("DestTable"));
    }
};

class TNItemDestSetStandIn : public TStandInModel<TDestSetOptions> {
public:
    std::string ClassName() const override { return "TNItemDestSetOptions"; }
    void Init(TConvertSessionObjectFactory& factory, const std::string& destType) override {
        TDestSetOptions::Init(factory, destType);
        factory.GetDestTypeClass(destType, "DestSetContainOptions");
        Bag.Keys = SchemaContainKeys;
    }
    std::string GetDestDescription() const override { return Bag.Get("DestSchema"); }
    // Only the load type text "Struct Only" means there are no rows to convert.
    bool HasDataToConvert() const override { return Bag.Get("LoadType") != "Struct Only"; }
};

class T1To1ItemMapStandIn : public TStandInModel<TItemMapOptions> {
public:
    std::string ClassName() const override { return "T1To1ItemMapOptions"; }
    void ConfigItem(int) override {}
};

class TNTo1ItemMapStandIn : public TStandInModel<TItemMapOptions> {
public:
    std::string ClassName() const override { return "TNTo1ItemMapOptions"; }
    void ConfigItem(int index) override {
        // Makes the index-th chosen source item current. Without a source set it does nothing.
        if (SourceSet) SourceSet->SelectItem(index);
    }
};

class TNToNItemMapStandIn : public TStandInModel<TItemMapOptions> {
public:
    TNToNItemMapStandIn() { Bag.Keys = TableMapKeys; }
    std::string ClassName() const override { return "TNToNItemMapOptions"; }
    // The checked entries of "TableMaps" ("-1;SOURCE;DEST|0;...", or "#" for ";").
    int ItemCount() const override {
        std::string maps = Bag.Get("TableMaps");
        // When the text has no ';' at all, '#' is read as the field separator: "1#A#B" becomes
        // "1;A;B".
        if (maps.find(';') == std::string::npos)
            for (char& c : maps)
                if (c == '#') c = ';';
        int count = 0;
        if (maps.empty()) return 0;
        for (const std::string& entry : Split(maps, '|')) {
            // The first field of each entry is its checked flag.
            const std::string flag = Split(entry, ';').empty() ? "" : Split(entry, ';')[0];
            char* end = nullptr;
            const long v = std::strtol(flag.c_str(), &end, 10);
            // A flag counts when it is a whole integer other than 0, or "true" in any case.
            // "-1;A;B|0;C;D" therefore counts 1. "", "0" and "false" do not count; the empty check
            // matters because strtol leaves end at the first character of "".
            if ((!flag.empty() && *end == '\0' && v != 0) || strcasecmp(flag.c_str(), "true") == 0) ++count;
        }
        return count;
    }
    void ConfigItem(int) override {}
};

template <class T>
void RegisterIfMissing(const std::string& className) {
    const std::string qualified = TConvertSessionObjectFactory::QualifiedNameOf(className);
    if (IsClassRegistered(qualified)) return;
    const std::string unit = qualified.substr(0, qualified.find('.'));
    // The factory ignores its TObject* argument and builds a fresh default-constructed T each
    // time.
    RegisterClassType(unit, className, [](TObject*) { return std::unique_ptr<TObject>(new T()); });
}

}  // namespace

void RegisterSessionStandIns() {
    RegisterIfMissing<T1ItemSourceSetStandIn>("T1ItemSourceSetOptions");
    RegisterIfMissing<TNItemSourceSetStandIn>("TNItemSourceSetOptions");
    RegisterIfMissing<T1ItemDestSetStandIn>("T1ItemDestSetOptions");
    RegisterIfMissing<TNItemDestSetStandIn>("TNItemDestSetOptions");
    RegisterIfMissing<T1To1ItemMapStandIn>("T1To1ItemMapOptions");
    RegisterIfMissing<TNTo1ItemMapStandIn>("TNTo1ItemMapOptions");
    RegisterIfMissing<TNToNItemMapStandIn>("TNToNItemMapOptions");
}
