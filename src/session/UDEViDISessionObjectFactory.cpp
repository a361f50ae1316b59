/*
 * Configures the product's session object factory. The Init overrides register the file
 * extensions, the file settings of each convert type, and the tables that map a role and an item
 * type to a class name. The overridden New methods build wizard dialogs and item-map objects by
 * class name. Dialog lookup scans a fixed table and hands any pair not listed to the base factory.
 * The item-map methods accept only "TableSet" and throw a runtime_error naming the factory and the
 * operation for any other type.
 */
#include "session/UDEViDISessionObjectFactory.h"

#include <stdexcept>

namespace {

// Prefix of error texts, e.g. "TDEViDISessionObjectFactory.NewItemMapSourceColumnOptions Error
// SourceType: Query".
const char* const FactoryName = "TDEViDISessionObjectFactory";

// Moves the created object from a TObject owner to a TDataConvertModel owner of the same object;
// release happens only after the cast check, and base names the expected class in the cast error.
std::unique_ptr<TDataConvertModel> ModelOrNothing(std::unique_ptr<TObject> obj, const char* base) {
    auto* model = dynamic_cast<TDataConvertModel*>(obj.get());
    if (!model) RaiseCastError("TObject", base, obj->ClassName());
    obj.release();
    return std::unique_ptr<TDataConvertModel>(model);
}

// Always throws, so callers can guard with a plain if and no else branch.
[[noreturn]] void RaiseTypeError(const std::string& operation, const std::string& what, const std::string& type) {
    throw std::runtime_error(std::string(FactoryName) + "." + operation + " Error " + what + ": " + type);
}

}  // namespace

// Virtual calls made while Construct() runs dispatch to this class's overrides, since this
// object's own constructor is executing.
TDEViDISessionObjectFactory::TDEViDISessionObjectFactory() { Construct(); }

void TDEViDISessionObjectFactory::InitExtensions() {
    // Each extension maps to one of the four convert types that InitFileSettings registers under
    // the same names.
    AddExtension(".uld", "TableToTable");
    AddExtension(".ulq", "QueryToTable");
    AddExtension(".uls", "TableSetToTable");
    AddExtension(".ula", "TableSetToTableSet");
}

void TDEViDISessionObjectFactory::InitFileSettings() {
    // The fields are a settings name, a file-dialog filter in "description|pattern" form, the
    // extension without its dot, and "Load", the same text as the section name FindSessionSection
    // returns for "[load]".
    AddFileSetting("TableToTable", {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"});
    AddFileSetting("QueryToTable", {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"});
    AddFileSetting("TableSetToTable",
                   {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"});
    AddFileSetting("TableSetToTableSet", {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"});
}

// Left empty: this factory registers no forms of its own.
void TDEViDISessionObjectFactory::InitForms() {}

void TDEViDISessionObjectFactory::InitTypeClasses() {
    // The "_Origin" item types get table- or query-specific UI packages and controllers, while
    // plain "Table" and "Query" share the ShowData classes; the options classes are the same for
    // both.
    AddSourceClass("SourceUIPackage", "Table_Origin", "TableSourceUIPackage");
    AddSourceClass("SourceUIPackage", "Query_Origin", "QuerySourceUIPackage");
    AddSourceClass("SourceUIPackage", "Table", "ShowDataSourceUIPackage");
    AddSourceClass("SourceUIPackage", "Query", "ShowDataSourceUIPackage");
    AddSourceClass("SourceOptions", "Table_Origin", "TableSourceOptions");
    AddSourceClass("SourceOptions", "Query_Origin", "QuerySourceOptions");
    AddSourceClass("SourceOptions", "Table", "TableSourceOptions");
    AddSourceClass("SourceOptions", "Query", "QuerySourceOptions");
    AddSourceClass("SourceController", "Table_Origin", "TableSourceController");
    AddSourceClass("SourceController", "Query_Origin", "QuerySourceController");
    AddSourceClass("SourceController", "Table", "ShowDataSourceController");
    AddSourceClass("SourceController", "Query", "ShowDataSourceController");
    // Set choice and set containment are registered only for the "Table" item type.
    AddSourceClass("SourceSetChoiceUIPackage", "Table", "SchemaChoiceUIPackage");
    AddSourceClass("SourceSetChoiceOptions", "Table", "SchemaChoiceOptions");
    AddSourceClass("SourceSetChoiceController", "Table", "SchemaChoiceController");

    AddDestClass("DestUIPackage", "Table", "TableDestUIPackage");
    AddDestClass("DestOptions", "Table", "TableDestOptions");
    AddDestClass("DestController", "Table", "TableDestController");
    AddDestClass("DestSetContainUIPackage", "Table", "SchemaContainUIPackage");
    AddDestClass("DestSetContainOptions", "Table", "SchemaContainOptions");
    AddDestClass("DestSetContainController", "Table", "SchemaContainController");
}

std::unique_ptr<TObject> TDEViDISessionObjectFactory::NewWizardDialog(const std::string& itemType,
                                                                      const std::string& dlgType) {
    static const struct {
        const char* dlgType;
        const char* itemType;
        const char* window;
    } rows[] = {{"Source", "Table", "TOpenTableDlg"},
                {"Source", "Query", "TOpenQueryDlg"},
                {"SourceSet", "TableSet", "TSelectSourceDBSchemaDlg"},
                {"DestSet", "TableSet", "TSelectDestDBSchemaDlg"},
                {"Dest", "Table", "TSetTableDlg"}};
    // Rows hold the dialog type first, while the parameters take the item type first; both must
    // match exactly and case-sensitively. For example, ("Table", "Source") creates
    // "TOpenTableDlg".
    for (const auto& row : rows)
        if (dlgType == row.dlgType && itemType == row.itemType) return CreateNamed(row.window);
    // Any pair not in the table, such as a "Dest" dialog for "TableSet", is left to the base
    // factory.
    return TConvertSessionObjectFactory::NewWizardDialog(itemType, dlgType);
}

std::unique_ptr<TDataConvertModel> TDEViDISessionObjectFactory::NewItemMapSourceColumnOptions(
    const std::string& sourceType) {
    // The type is checked before anything is created, so an unsupported type never builds an
    // object.
    if (sourceType != "TableSet") RaiseTypeError("NewItemMapSourceColumnOptions", "SourceType", sourceType);
    return ModelOrNothing(CreateNamed("TTableItemMapSourceColumnOptions"), "TDataConvertModel");
}

std::unique_ptr<TDataConvertModel> TDEViDISessionObjectFactory::NewItemMapDestColumnOptions(
    const std::string& destType) {
    if (destType != "TableSet") RaiseTypeError("NewItemMapDestColumnOptions", "DestType", destType);
    return ModelOrNothing(CreateNamed("TTableItemMapDestColumnOptions"), "TDataConvertModel");
}

// The same "TableSet"-only guard as the options methods, here returning the controller as a plain
// TObject without a cast.
std::unique_ptr<TObject> TDEViDISessionObjectFactory::NewItemMapSourceColumnController(const std::string& sourceType) {
    if (sourceType != "TableSet") RaiseTypeError("NewItemMapSourceColumnController", "SourceType", sourceType);
    return CreateNamed("TTableItemMapSourceColumnController");
}

std::unique_ptr<TObject> TDEViDISessionObjectFactory::NewItemMapDestColumnController(const std::string& destType) {
    if (destType != "TableSet") RaiseTypeError("NewItemMapDestColumnController", "DestType", destType);
    return CreateNamed("TTableItemMapDestColumnController");
}

// The guard is keyed on the destination type; the error names "DestType" with the rejected value.
std::unique_ptr<TObject> TDEViDISessionObjectFactory::NewItemMapFiledsConfigColumnController(
    const std::string& destType) {
    if (destType != "TableSet") RaiseTypeError("NewItemMapFiledsConfigColumnController", "DestType", destType);
    return CreateNamed("TTableItemMapFiledsConfigColumnController");
}
