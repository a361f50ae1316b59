// The table-driven maker of every class of a session, wizard page and wizard
// dialog. A product fills four tables (session file extensions, file settings
// per convert type, window classes, and per-role classes by source and
// destination type); the generic operations look class base names up in them
// and construct "U" + name + ".T" + name through the class registry, so a
// class that is not registered fails with the registry's own message.
// Classes whose constructor takes type texts are made by name and then given
// those texts (TSessionPartArguments, or the Init of the set and item map
// options). The tables are filled once during construction and read-only
// afterwards.
#pragma once

#include "platform/UNameValueList.h"

#include "core/UClassRegistry.h"
#include "core/UObject.h"
#include "session/UConvertSession.h"
#include "session/UConvertTypeOptions.h"
#include "session/UDataConvertModel.h"
#include "session/UTaskSession.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Implemented by window-side classes whose constructor takes type texts.
class TSessionPartArguments {
public:
    virtual ~TSessionPartArguments() = default;
    virtual void SetArguments(const std::vector<std::string>& arguments) = 0;
};

// Names match case-insensitively, values keep their case.

class TConvertSessionObjectFactory : public TObject {
public:
    BM_CLASS_NAME(TConvertSessionObjectFactory)

    TNameValueList ExtensionTable;
    std::map<std::string, TSessionFileSetting> FileSettings;
    std::map<std::string, std::string> FormClasses;
    std::map<std::string, TNameValueList> SourceClassTable;
    std::map<std::string, TNameValueList> DestClassTable;

    // Extension with dot, compared case-sensitively: ".uld", ".ulq", ".uls", ".ula".
    virtual bool IsSessionFile(const std::string& fileName) const;
    // Recognises the convert type by content, else by extension, makes the
    // session and loads it. An unreadable file raises "Cannot open session
    // file \"" + name + "\": " + reason.
    virtual std::unique_ptr<TConvertSession> OpenSessionFile(const std::string& fileName);
    // The first half of OpenSessionFile, which touches no database: the file
    // is readable and names a known convert type; the session returned is
    // empty until LoadFromFile.
    std::unique_ptr<TConvertSession> NewSessionForFile(const std::string& fileName);
    virtual std::unique_ptr<TObject> NewExecutor();
    virtual std::unique_ptr<TObject> NewLogOutputer(const std::string& sessionFileName, const std::string& logFileName);

protected:
    virtual void InitExtensions() = 0;
    virtual void InitFileSettings() = 0;
    virtual void InitForms() = 0;
    virtual void InitTypeClasses() = 0;

public:
    virtual std::unique_ptr<TObject> NewWizardDialog(const std::string& itemType, const std::string& dlgType);
    virtual std::unique_ptr<TDataConvertModel> NewItemMapSourceColumnOptions(const std::string& sourceType) = 0;
    virtual std::unique_ptr<TDataConvertModel> NewItemMapDestColumnOptions(const std::string& destType) = 0;
    virtual std::unique_ptr<TObject> NewItemMapSourceColumnController(const std::string& sourceType) = 0;
    virtual std::unique_ptr<TObject> NewItemMapDestColumnController(const std::string& destType) = 0;
    virtual std::unique_ptr<TObject> NewItemMapFiledsConfigColumnController(const std::string& destType) = 0;
    virtual std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& convertType);
    virtual bool ShowNullIfColumn() const { return true; }

    // Class base names by role; "Csv" and "Tsv" are looked up as "Txt".
    std::string GetSourceTypeClass(const std::string& sourceType, const std::string& classType) const;
    std::string GetDestTypeClass(const std::string& destType, const std::string& classType) const;

    std::unique_ptr<TObject> NewSourceUIPackage(const std::string& sourceType);
    std::unique_ptr<TDataConvertModel> NewSourceOptions(const std::string& sourceType);
    std::unique_ptr<TObject> NewSourceController(const std::string& sourceType);
    std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const std::string& itemType);
    std::unique_ptr<TDataConvertModel> NewSourceSetChoiceOptions(const std::string& itemType);
    std::unique_ptr<TObject> NewSourceSetChoiceController(const std::string& itemType);
    std::unique_ptr<TObject> NewDestUIPackage(const std::string& destType);
    std::unique_ptr<TDataConvertModel> NewDestOptions(const std::string& destType);
    std::unique_ptr<TObject> NewDestController(const std::string& destType);
    std::unique_ptr<TObject> NewDestSetContainUIPackage(const std::string& itemType);
    std::unique_ptr<TDataConvertModel> NewDestSetContainOptions(const std::string& itemType);
    std::unique_ptr<TObject> NewDestSetContainController(const std::string& itemType);
    std::unique_ptr<TObject> NewFileExportUIPackage(const std::string& destType);
    std::unique_ptr<TDataConvertModel> NewFileExportOptions(const std::string& destType);
    std::unique_ptr<TObject> NewFileExportController(const std::string& destType);

    std::unique_ptr<TObject> NewSourceAreaUIPackage(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewDestAreaUIPackage(const TConvertTypeOptions& convertType);
    std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& convertType);
    std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewExecuteUIPackage(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewExcuteController(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewItemMapUIPackage(const TConvertTypeOptions& convertType);
    // Null (no error) when no shape applies.
    std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions& convertType);
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& convertType);

    std::unique_ptr<TObject> NewPreviewUIPackage(const std::string& destType);
    std::unique_ptr<TObject> NewPreviewController(const std::string& destType);
    std::unique_ptr<TObject> NewFieldMapUIPackage(const std::string& destType);

    // A new empty session with the file setting of its convert type applied.
    std::unique_ptr<TConvertSession> NewSession(const TConvertTypeOptions& convertType);
    std::unique_ptr<TObject> NewConvertUIPackage(const TConvertTypeOptions& convertType);
    // The caller hands the session and the package to the new object.
    std::unique_ptr<TObject> NewViewConfiguration(TConvertSession* session, TObject* uiPackage);

    // Empty record when the convert type has none.
    TSessionFileSetting FileSettingOf(const std::string& convertType) const;
    // Empty when the extension (with dot) is not in the table.
    std::string ConvertTypeOfExtension(const std::string& extension) const;

    static bool IsFileType(const std::string& type);
    static std::string ItemWordOf(const std::string& setType);
    // The extension of a file name, dot included; empty without one.
    static std::string ExtractFileExt(const std::string& fileName);

    // Constructs class `className` ("TX", found as "UX.TX") through the class
    // registry and hands it `arguments` when there are any.
    static std::unique_ptr<TObject> CreateNamed(const std::string& className,
                                                const std::vector<std::string>& arguments = {});
    static std::string QualifiedNameOf(const std::string& className);

protected:
    // Fills the tables in their fixed order; the product's constructor calls it.
    void Construct();
    void AddExtension(const std::string& extension, const std::string& convertType);
    void AddFileSetting(const std::string& convertType, const TSessionFileSetting& setting);
    void AddSourceClass(const std::string& classType, const std::string& sourceType, const std::string& baseName);
    void AddDestClass(const std::string& classType, const std::string& destType, const std::string& baseName);

    template <class T>
    static std::unique_ptr<T> CreateTyped(const std::string& className, const std::string& baseName,
                                          const std::vector<std::string>& arguments = {});
    [[noreturn]] static void RaiseShapeError(const std::string& operation, const TConvertTypeOptions& convertType);

private:
    std::unique_ptr<TObject> CreateFromClass(const std::string& type, const std::string& baseName);
    std::unique_ptr<TObject> CreateSourceRole(const std::string& sourceType, const std::string& classType);
    std::unique_ptr<TObject> CreateDestRole(const std::string& destType, const std::string& classType);
};

template <class T>
std::unique_ptr<T> TConvertSessionObjectFactory::CreateTyped(const std::string& className, const std::string& baseName,
                                                             const std::vector<std::string>& arguments) {
    std::unique_ptr<TObject> obj = CreateNamed(className, arguments);
    auto* typed = dynamic_cast<T*>(obj.get());
    if (!typed) RaiseCastError("TObject", baseName, obj->ClassName());
    obj.release();
    return std::unique_ptr<T>(typed);
}
