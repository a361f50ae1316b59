/*
 * Implements the factory's generic operations over the tables that a product's Init overrides fill
 * during Construct. Session files are recognised by extension and opened by finding their convert
 * type, first from the file's content, then from a ConvertType key, then from the extension. Role
 * lookups go through SourceClassTable or DestClassTable keyed by role and then by type, and every
 * class is built through CreateNamed, which qualifies the name for the class registry and passes
 * any type texts through TSessionPartArguments. The shape-driven makers test 1To1, NTo1 and NToN
 * in that order and raise a shape error when none fits.
 */
#include "session/UConvertSessionObjectFactory.h"

#include "core/UMyIniFile.h"

#include "session/USessionOptionClasses.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Prefix of every lookup and shape error message raised here, so the text names the factory and
// then the failing operation.
const char* const FactoryName = "TConvertSessionObjectFactory";

// Csv and Tsv share the entries registered for Txt, so "Csv" is looked up as "Txt" while "Xml"
// stays "Xml"; error messages still show the caller's original text.
std::string LookupType(const std::string& type) { return (type == "Csv" || type == "Tsv") ? "Txt" : type; }

// Role classes that the framework builds directly with the type text.
bool IsDirectFileClass(const std::string& baseName) {
    // These base names get the type text itself as their single argument in CreateFromClass, where
    // other names get none.
    static const char* const names[] = {"FileDestUIPackage",      "FileDestOptions",      "FileDestController",
                                        "FolderContainUIPackage", "FolderContainOptions", "FolderContainController"};
    for (const char* n : names)
        if (baseName == n) return true;
    return false;
}

}  // namespace

// RegisterSessionOptionClasses runs before any table is filled, and each table is emptied right
// before its Init call, so after Construct the tables hold only what the product's overrides
// added.
void TConvertSessionObjectFactory::Construct() {
    RegisterSessionOptionClasses();
    ExtensionTable = {};
    InitExtensions();
    FileSettings.clear();
    InitFileSettings();
    FormClasses.clear();
    InitForms();
    SourceClassTable.clear();
    DestClassTable.clear();
    InitTypeClasses();
}

void TConvertSessionObjectFactory::AddExtension(const std::string& extension, const std::string& convertType) {
    // The extension is the name, with its dot, and the convert type is the value.
    ExtensionTable.Add(extension, convertType);
}

void TConvertSessionObjectFactory::AddFileSetting(const std::string& convertType, const TSessionFileSetting& setting) {
    // A second setting for the same convert type replaces the first.
    FileSettings[convertType] = setting;
}

void TConvertSessionObjectFactory::AddSourceClass(const std::string& classType, const std::string& sourceType,
                                                  const std::string& baseName) {
    // The role's list is created on first use by operator[]; the source type becomes the name and
    // the class base name the value.
    SourceClassTable[classType].Add(sourceType, baseName);
}

void TConvertSessionObjectFactory::AddDestClass(const std::string& classType, const std::string& destType,
                                                const std::string& baseName) {
    // Same two-level layout as AddSourceClass, kept in the destination table.
    DestClassTable[classType].Add(destType, baseName);
}

std::string TConvertSessionObjectFactory::ExtractFileExt(const std::string& fileName) {
    // Both separators are searched so that Windows and POSIX paths work: "a/b.uld" gives ".uld",
    // "dir.v2\\file" gives "" because the dot comes before the last separator, and "name." gives
    // ".".
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return fileName.substr(dot);
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
    // Each table entry is compared with == against the extension, dot included.
    const std::string ext = ExtractFileExt(fileName);
    for (const auto& [extension, type] : ExtensionTable.Items())
        if (extension == ext) return true;
    return false;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::OpenSessionFile(const std::string& fileName) {
    // If LoadFromFile throws, the half-built session is destroyed with the unwinding unique_ptr
    // and nothing is returned.
    std::unique_ptr<TConvertSession> session = NewSessionForFile(fileName);
    session->LoadFromFile(fileName);
    return session;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSessionForFile(const std::string& fileName) {
    struct stat st {};
    // stat makes sure the path is a regular file; the ifstream then makes sure it can actually be
    // opened for reading.
    const bool isFile = ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::ifstream probe(fileName, std::ios::binary);
    if (!isFile || !probe) {
        // stat is called again to choose the message: a path that exists but is not a regular file
        // reports "not a file", and any other failure reports the errno text left by the failing
        // call.
        const char* reason = !isFile && ::stat(fileName.c_str(), &st) == 0 ? "not a file" : std::strerror(errno);
        throw std::runtime_error("Cannot open session file \"" + fileName + "\": " + reason);
    }
    // The probe only tests readability; it is closed before the convert type readers open the file
    // themselves.
    probe.close();
    // A null result means the content alone did not identify the convert type.
    std::unique_ptr<TConvertTypeOptions> convertType = TConvertTypeOptions::FromSessionFile(fileName);
    if (!convertType) {
        // A file that names only its convert type gets the session of that
        // type, so that a type this factory cannot make fails here, before
        // anything touches a database.
        const std::string section = TConvertTypeOptions::FindSessionSection(fileName);
        // The ConvertType key is read only when a session section was found; otherwise the name
        // stays empty and the extension decides.
        const std::string named = section.empty() ? "" : TMyIniFile(fileName).ReadString(section, "ConvertType", "");
        // Fallback example: with no named type, "job.uld" looks up ".uld" in ExtensionTable and
        // uses the convert type registered for it.
        convertType = TConvertTypeOptions::FromConvertType(
            named.empty() ? ConvertTypeOfExtension(ExtractFileExt(fileName)) : named);
    }
    // NewSession copies the type options and applies the file setting, so the temporary
    // convertType can go out of scope afterwards.
    return NewSession(*convertType);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecutor() { return CreateNamed("TConvertSessionExecutor"); }

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewLogOutputer(const std::string& sessionFileName,
                                                                      const std::string& logFileName) {
    // Both paths reach the outputer through SetArguments in this order, so its class must
    // implement TSessionPartArguments.
    return CreateNamed("TLogConvertOutputer", {sessionFileName, logFileName});
}

std::string TConvertSessionObjectFactory::QualifiedNameOf(const std::string& className) {
    // Only a leading "T" is stripped: "TGridPreviewController" becomes
    // "UGridPreviewController.TGridPreviewController", and "Foo" becomes "UFoo.TFoo".
    const std::string base = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
    return "U" + base + ".T" + base;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateNamed(const std::string& className,
                                                                   const std::vector<std::string>& arguments) {
    std::unique_ptr<TObject> obj = CreateObject(QualifiedNameOf(className));
    // Without arguments the object is returned as built, with no check that it implements
    // TSessionPartArguments.
    if (!arguments.empty()) {
        auto* target = dynamic_cast<TSessionPartArguments*>(obj.get());
        // The cast error names the class that was actually built, so a registered class missing
        // the interface can be told apart from an unregistered one.
        if (!target) RaiseCastError("TObject", "TSessionPartArguments", obj->ClassName());
        target->SetArguments(arguments);
    }
    return obj;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType,
                                                             const std::string& classType) const {
    // A missing role and a missing type get different messages, so an error shows which of the two
    // levels lacks an entry.
    const auto it = SourceClassTable.find(classType);
    if (it == SourceClassTable.end())
        throw std::runtime_error(std::string(FactoryName) +
                                 ".GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " + sourceType +
                                 "/" + classType);
    // Value gives empty text for an absent name, so an unknown type and a type registered with an
    // empty base name both end in the "Result Empty" error.
    std::string result = it->second.Value(LookupType(sourceType));
    if (result.empty())
        throw std::runtime_error(std::string(FactoryName) +
                                 ".GetSourceTypeClass Result Empty Error SourceType/ClassType: " + sourceType + "/" +
                                 classType);
    return result;
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType,
                                                           const std::string& classType) const {
    const auto it = DestClassTable.find(classType);
    if (it == DestClassTable.end())
        throw std::runtime_error(std::string(FactoryName) +
                                 ".GetDestTypeClass TryGetValue False Error DestType/ClassType: " + destType + "/" +
                                 classType);
    std::string result = it->second.Value(LookupType(destType));
    if (result.empty())
        throw std::runtime_error(std::string(FactoryName) +
                                 ".GetDestTypeClass Result Empty Error DestType/ClassType: " + destType + "/" +
                                 classType);
    return result;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateFromClass(const std::string& type,
                                                                       const std::string& baseName) {
    // Three argument rules apply: ShowDataSource classes get the type plus "_Origin" ("Excel"
    // gives "Excel_Origin"), the direct file classes get the bare type, and the rest get nothing;
    // the type here is the caller's text, so "Csv" stays "Csv".
    if (baseName == "ShowDataSourceUIPackage" || baseName == "ShowDataSourceController")
        return CreateNamed("T" + baseName, {type + "_Origin"});
    if (IsDirectFileClass(baseName)) return CreateNamed("T" + baseName, {type});
    return CreateNamed("T" + baseName);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateSourceRole(const std::string& sourceType,
                                                                        const std::string& classType) {
    // The base name comes from the source table, while the type text passed on is the one the
    // caller gave.
    return CreateFromClass(sourceType, GetSourceTypeClass(sourceType, classType));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateDestRole(const std::string& destType,
                                                                      const std::string& classType) {
    return CreateFromClass(destType, GetDestTypeClass(destType, classType));
}

namespace {
std::unique_ptr<TDataConvertModel> AsModel(std::unique_ptr<TObject> obj) {
    // obj keeps ownership until the cast succeeds; release and re-wrap then move the same pointer
    // under its model type without deleting it twice.
    auto* model = dynamic_cast<TDataConvertModel*>(obj.get());
    if (!model) RaiseCastError("TObject", "TDataConvertModel", obj->ClassName());
    obj.release();
    return std::unique_ptr<TDataConvertModel>(model);
}
}  // namespace

// Each wrapper pairs one role key with the source or destination table; the Options wrappers also
// require the object to be a TDataConvertModel.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& sourceType) {
    return CreateSourceRole(sourceType, "SourceUIPackage");
}
std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) {
    return AsModel(CreateSourceRole(sourceType, "SourceOptions"));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(const std::string& sourceType) {
    return CreateSourceRole(sourceType, "SourceController");
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(const std::string& itemType) {
    // The set-choice and set-contain roles take the item type but use the same per-role tables as
    // the plain roles.
    return CreateSourceRole(itemType, "SourceSetChoiceUIPackage");
}
std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& itemType) {
    return AsModel(CreateSourceRole(itemType, "SourceSetChoiceOptions"));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(const std::string& itemType) {
    return CreateSourceRole(itemType, "SourceSetChoiceController");
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const std::string& destType) {
    return CreateDestRole(destType, "DestUIPackage");
}
std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) {
    return AsModel(CreateDestRole(destType, "DestOptions"));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const std::string& destType) {
    return CreateDestRole(destType, "DestController");
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainUIPackage(const std::string& itemType) {
    return CreateDestRole(itemType, "DestSetContainUIPackage");
}
std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewDestSetContainOptions(const std::string& itemType) {
    return AsModel(CreateDestRole(itemType, "DestSetContainOptions"));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetContainController(const std::string& itemType) {
    return CreateDestRole(itemType, "DestSetContainController");
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFileExportUIPackage(const std::string& destType) {
    return CreateDestRole(destType, "FileExportUIPackage");
}
std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewFileExportOptions(const std::string& destType) {
    return AsModel(CreateDestRole(destType, "FileExportOptions"));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFileExportController(const std::string& destType) {
    return CreateDestRole(destType, "FileExportController");
}

void TConvertSessionObjectFactory::RaiseShapeError(const std::string& operation,
                                                   const TConvertTypeOptions& convertType) {
    // The message carries the operation and the convert type's own description; being [[noreturn]]
    // lets the shape makers end after this call without a return.
    throw std::runtime_error(std::string(FactoryName) + "." + operation +
                             " Error ConvertTypeOptions: " + convertType.Describe());
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& ct) {
    // Source side: NTo1 and NToN share a class and differ only in the set-type text passed as the
    // second argument.
    if (ct.Is1To1()) return NewSourceUIPackage(ct.SourceType);
    if (ct.IsNTo1()) return CreateNamed("TNItemSourceSetUIPackage", {ct.SourceItemType(), "SetTypeNTo1"});
    if (ct.IsNToN()) return CreateNamed("TNItemSourceSetUIPackage", {ct.SourceItemType(), "SetTypeNToN"});
    RaiseShapeError("NewSourceAreaUIPackage", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& ct) {
    // On the destination side NTo1 has a single destination, so it gets the same package as 1To1.
    if (ct.Is1To1() || ct.IsNTo1()) return NewDestUIPackage(ct.DestType);
    if (ct.IsNToN()) return CreateNamed("TNItemDestSetUIPackage", {ct.DestItemType()});
    RaiseShapeError("NewDestAreaUIPackage", ct);
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& ct) {
    std::unique_ptr<TSourceSetOptions> result;
    // Set options are built by name with no arguments and receive their type texts through Init;
    // 1To1 uses SourceType, while the N shapes use SourceItemType().
    if (ct.Is1To1()) {
        result = CreateTyped<TSourceSetOptions>("T1ItemSourceSetOptions", "TSourceSetOptions");
        result->Init(*this, ct.SourceType, "SetType1To1");
    } else if (ct.IsNTo1() || ct.IsNToN()) {
        result = CreateTyped<TSourceSetOptions>("TNItemSourceSetOptions", "TSourceSetOptions");
        result->Init(*this, ct.SourceItemType(), ct.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN");
    } else {
        RaiseShapeError("NewSourceSetOptions", ct);
    }
    return result;
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& ct) {
    std::unique_ptr<TDestSetOptions> result;
    // NTo1 gets the one-item destination set initialised with DestType; only NToN uses
    // DestItemType().
    if (ct.Is1To1() || ct.IsNTo1()) {
        result = CreateTyped<TDestSetOptions>("T1ItemDestSetOptions", "TDestSetOptions");
        result->Init(*this, ct.DestType);
    } else if (ct.IsNToN()) {
        result = CreateTyped<TDestSetOptions>("TNItemDestSetOptions", "TDestSetOptions");
        result->Init(*this, ct.DestItemType());
    } else {
        RaiseShapeError("NewDestSetOptions", ct);
    }
    return result;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetController(const TConvertTypeOptions& ct) {
    // Controllers take their type texts as constructor arguments rather than through Init.
    if (ct.Is1To1()) return CreateNamed("T1ItemSourceSetController", {ct.SourceType});
    if (ct.IsNTo1()) return CreateNamed("TNItemSourceSetController", {ct.SourceItemType(), "SetTypeNTo1"});
    if (ct.IsNToN()) return CreateNamed("TNItemSourceSetController", {ct.SourceItemType(), "SetTypeNToN"});
    RaiseShapeError("NewSourceSetController", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetController(const TConvertTypeOptions& ct) {
    if (ct.Is1To1() || ct.IsNTo1()) return CreateNamed("T1ItemDestSetController", {ct.DestType});
    if (ct.IsNToN()) return CreateNamed("TNItemDestSetController", {ct.DestItemType()});
    RaiseShapeError("NewDestSetController", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& ct) {
    if (ct.Is1To1()) return CreateNamed("TConvertExecuteUIPackage");
    if (ct.IsNTo1() || ct.IsNToN()) return CreateNamed("TNItemConvertExecuteUIPackage");
    RaiseShapeError("NewExecuteUIPackage", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExcuteController(const TConvertTypeOptions& ct) {
    if (ct.Is1To1()) return CreateNamed("TConvertSessionExecuteController");
    if (ct.IsNTo1() || ct.IsNToN()) return CreateNamed("TNItemConvertSessionExecuteController");
    RaiseShapeError("NewExcuteController", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& ct) {
    if (ct.Is1To1() || ct.IsNTo1()) return CreateNamed("TNullItemMapUIPackage");
    if (ct.IsNToN()) return CreateNamed("TItemMapUIPackage");
    RaiseShapeError("NewItemMapUIPackage", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapController(const TConvertTypeOptions& ct) {
    if (ct.Is1To1() || ct.IsNTo1()) return CreateNamed("TNullItemMapController");
    if (ct.IsNToN())
        return CreateNamed("TNToNItemMapController", {ct.ConvertType, ct.SourceType, ct.DestType, ct.SourceStoreType});
    return nullptr;
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& ct) {
    std::unique_ptr<TItemMapOptions> result;
    // Each shape has its own item map class; because RaiseShapeError never returns, result is
    // non-null when Init runs.
    if (ct.Is1To1()) result = CreateTyped<TItemMapOptions>("T1To1ItemMapOptions", "TItemMapOptions");
    else if (ct.IsNTo1()) result = CreateTyped<TItemMapOptions>("TNTo1ItemMapOptions", "TItemMapOptions");
    else if (ct.IsNToN()) result = CreateTyped<TItemMapOptions>("TNToNItemMapOptions", "TItemMapOptions");
    else RaiseShapeError("NewItemMapOptions", ct);
    // Init receives the whole convert type and the factory, from which the item map makes its
    // column options.
    result->Init(*this, ct);
    return result;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewUIPackage(const std::string& destType) {
    // Only a "Table" destination gets a grid preview; every other type gets a plain part package.
    return CreateNamed(destType == "Table" ? "TGridPreviewUIPackage" : "TPartUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewController(const std::string& destType) {
    return CreateNamed(destType == "Table" ? "TGridPreviewController" : "TNullPreviewController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapUIPackage(const std::string& destType) {
    // Destinations that are sets have no single field map, so they get a plain part instead of the
    // field map package.
    const bool isSet = destType == "TableSet" || destType == "MongoCollectionSet";
    return CreateNamed(isSet ? "TPartUIPackage" : "TFieldMapUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& ct) {
    // Chosen by the destination type, not by shape; any destination other than these three raises
    // the shape error.
    if (ct.DestType == "Table") return CreateNamed("TTableFieldMapController");
    if (ct.DestType == "TableSet" || ct.DestType == "MongoCollectionSet") return CreateNamed("TNullFieldMapController");
    RaiseShapeError("NewFieldMapController", ct);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWizardDialog(const std::string& itemType,
                                                                       const std::string& dlgType) {
    // "Table" items get the preview summary, and set types get the output-all dialog under
    // "Convert"; any other dlgType raises an error without the factory prefix.
    if (dlgType == "Summary") return CreateNamed(itemType == "Table" ? "TPreviewSummaryDlg" : "TSimpleSummaryDlg");
    if (dlgType == "Convert")
        return CreateNamed(TConvertTypeOptions::IsSetType(itemType) ? "TOutputAllDlg" : "TOutputDlg");
    throw std::runtime_error("Error ItemType/DlgType: " + itemType + "/" + dlgType);
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(const TConvertTypeOptions& convertType) {
    // Exactly these four fields are copied into a new options object that the session then owns,
    // and the caller's object is left untouched.
    auto copy = std::make_unique<TConvertTypeOptions>();
    copy->ConvertType = convertType.ConvertType;
    copy->SourceType = convertType.SourceType;
    copy->DestType = convertType.DestType;
    copy->SourceStoreType = convertType.SourceStoreType;
    auto session = std::make_unique<TConvertSession>(*this, std::move(copy));
    // Applied even when the convert type has no entry, in which case the record is empty.
    session->ApplyFileSetting(FileSettingOf(convertType.ConvertType));
    return session;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewConvertUIPackage(const TConvertTypeOptions& ct) {
    // Only NToN gets the batch package; every other shape, checked or not, gets the single convert
    // package.
    return CreateNamed(ct.IsNToN() ? "TBatchConvertUIPackage" : "TConvertUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewViewConfiguration(TConvertSession*, TObject*) {
    // Both parameters go unused here and the object is built with no arguments.
    return CreateNamed("TConvertSessionViewConfiguration");
}

TSessionFileSetting TConvertSessionObjectFactory::FileSettingOf(const std::string& convertType) const {
    // std::map matches the convert type exactly, case included.
    const auto it = FileSettings.find(convertType);
    return it == FileSettings.end() ? TSessionFileSetting{} : it->second;
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExtension(const std::string& extension) const {
    // The match is decided by the table's own name lookup here, not by the == comparison that
    // IsSessionFile uses.
    return ExtensionTable.Value(extension);
}

bool TConvertSessionObjectFactory::IsFileType(const std::string& type) {
    // Exact comparison against this list, which names Csv and Tsv directly instead of mapping them
    // to Txt.
    static const char* const types[] = {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
    for (const char* t : types)
        if (type == t) return true;
    return false;
}

std::string TConvertSessionObjectFactory::ItemWordOf(const std::string& setType) {
    // Any other set type, empty text included, is counted in "files".
    if (setType == "TableSet") return "tables";
    if (setType == "MongoCollectionSet") return "collections";
    return "files";
}
