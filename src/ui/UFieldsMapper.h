// The "Map Fields" dialog of the item map page with its field mapping
// controller: shows the stored field map of a source table (or a fresh
// automatic pairing when it has none) and gives back the map text the user
// accepted. The source and destination options are the session's current
// item, which the caller has moved to the table pair first.
// Invariants: the dialog and the controller live as long as the mapper;
// nothing the user does in the dialog is written into the session's options
// (the controller is detached): the caller stores GetMapText after OK.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TDBDictionary;
class TMapFieldsDlg;
class TNameValueList;
class TSourceOptions;
class TTableDestOptions;
class TTableFieldMapController;

class TFieldsMapper {
public:
    TFieldsMapper(TSourceOptions* source, TTableDestOptions* dest, TNameValueList* fieldsMaps,
                  TDBDictionary* destReader);
    ~TFieldsMapper();

    // Shows the map of `sourceName` modally; true after OK.
    bool Show(const std::string& sourceName);
    // Fresh rows, the destination field list and the automatic pairing.
    void FreshMapping();
    // "checked;source;dest;format;flag" entries joined by "|".
    std::string GetMapText() const;

    TMapFieldsDlg* Dialog() const { return FDialog.get(); }
    TTableFieldMapController* Controller() const { return FController.get(); }
    const std::string& SourceName() const { return FSourceName; }
    // Called with the dialog before it shows (tests and screenshots drive it).
    std::function<void(TMapFieldsDlg&)> OnShow;

private:
    std::unique_ptr<TMapFieldsDlg> FDialog;
    std::unique_ptr<TTableFieldMapController> FController;
    TNameValueList* FFieldsMaps;
    std::string FSourceName;
};
