/*
 * Tests TDEViDISessionObjectFactory: the tables that map session extensions to convert types and
 * convert types to file-dialog settings, the lookup of class names by item type and role, the
 * construction of objects by class name through the class registry, the choice of class by the
 * shape of a convert type, and the exact error texts. A fixture registers one test class under a
 * unit name once per suite, so the show-data source package can actually be built and its
 * arguments inspected.
 */
#include "core/UClassRegistry.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "SessionTestSupport.h"

#include <gtest/gtest.h>

using sessiontest::ChosenClass;
using sessiontest::ErrorOf;

namespace {

// Stand-ins for classes of other subsystems, registered by these tests only.
class TShowDataSourceUIPackage : public TObject, public TSessionPartArguments {
public:
    BM_CLASS_NAME(TShowDataSourceUIPackage)
    std::vector<std::string> Arguments;
    // Keeps the arguments the factory passes, so tests can check which plain type the wrapper was
    // given.
    void SetArguments(const std::vector<std::string>& arguments) override { Arguments = arguments; }
};

class FactoryTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any test, so each test's factory finds this class by
    // the unit name UShowDataSourceUIPackage.
    static void SetUpTestSuite() { RegisterClassType<TShowDataSourceUIPackage>("UShowDataSourceUIPackage"); }
    TDEViDISessionObjectFactory F;
};

// Returns owned options; *Type(...) used as a call argument stays alive until the end of that full
// expression.
std::unique_ptr<TConvertTypeOptions> Type(const char* convertType) {
    return TConvertTypeOptions::FromConvertType(convertType);
}

}  // namespace

TEST_F(FactoryTest, TablesOfTheProduct) {
    // Extensions are matched as given, with the leading dot, and an unknown one gives an empty
    // convert type.
    EXPECT_EQ(F.ConvertTypeOfExtension(".uld"), "TableToTable");
    EXPECT_EQ(F.ConvertTypeOfExtension(".ulq"), "QueryToTable");
    EXPECT_EQ(F.ConvertTypeOfExtension(".uls"), "TableSetToTable");
    EXPECT_EQ(F.ConvertTypeOfExtension(".ula"), "TableSetToTableSet");
    EXPECT_EQ(F.ConvertTypeOfExtension(".txt"), "");
    struct Case {
        const char* convertType;
        TSessionFileSetting setting;
    };
    // Each of the four convert types has its own MRU key, dialog filter and default extension, and
    // all of them use the Load section.
    const Case cases[] = {
        {"TableToTable", {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"}},
        {"QueryToTable", {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"}},
        {"TableSetToTable",
         {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"}},
        {"TableSetToTableSet", {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"}},
        {"TableToQuery", {"", "", "", ""}},
    };
    // A convert type without a table entry, like TableToQuery, gets a setting whose four fields
    // are all empty.
    for (const Case& c : cases) {
        const TSessionFileSetting s = F.FileSettingOf(c.convertType);
        EXPECT_EQ(s.MruKey, c.setting.MruKey) << c.convertType;
        EXPECT_EQ(s.FileFilter, c.setting.FileFilter) << c.convertType;
        EXPECT_EQ(s.DefaultExt, c.setting.DefaultExt) << c.convertType;
        EXPECT_EQ(s.SectionName, c.setting.SectionName) << c.convertType;
    }
    EXPECT_TRUE(F.FormClasses.empty());
    EXPECT_FALSE(F.ShowNullIfColumn());
}

TEST_F(FactoryTest, SessionFileNamesByExtension) {
    const std::pair<const char*, bool> cases[] = {
        {"a.uld", true},      {"/x/y/b.ulq", true}, {"c.uls", true}, {"d.ula", true},      {"x.ULD", false},
        {"a.uld.bak", false}, {"a.txt", false},     {"uld", false},  {"dir.uld/a", false},
    };
    // Only the lower-case extension of the final path part counts, so x.ULD, a.uld.bak, a bare uld
    // and a folder named dir.uld all fail.
    for (const auto& [name, expected] : cases) EXPECT_EQ(F.IsSessionFile(name), expected) << name;
}

TEST_F(FactoryTest, ClassLookupByRoleAndType) {
    // An _Origin suffix picks the plain Table or Query class, while a bare Table or Query picks
    // the ShowData UI package, and for Table the ShowData controller; options ignore the
    // difference.
    const std::pair<std::pair<const char*, const char*>, const char*> source[] = {
        {{"Table_Origin", "SourceUIPackage"}, "TableSourceUIPackage"},
        {{"Query_Origin", "SourceUIPackage"}, "QuerySourceUIPackage"},
        {{"Table", "SourceUIPackage"}, "ShowDataSourceUIPackage"},
        {{"Query", "SourceUIPackage"}, "ShowDataSourceUIPackage"},
        {{"Table_Origin", "SourceOptions"}, "TableSourceOptions"},
        {{"Query", "SourceOptions"}, "QuerySourceOptions"},
        {{"Table", "SourceController"}, "ShowDataSourceController"},
        {{"Query_Origin", "SourceController"}, "QuerySourceController"},
        {{"Table", "SourceSetChoiceUIPackage"}, "SchemaChoiceUIPackage"},
        {{"Table", "SourceSetChoiceOptions"}, "SchemaChoiceOptions"},
        {{"Table", "SourceSetChoiceController"}, "SchemaChoiceController"},
    };
    for (const auto& [key, expected] : source) EXPECT_EQ(F.GetSourceTypeClass(key.first, key.second), expected);
    // For a Table destination, each role maps to the Table or Schema class of that role.
    const std::pair<const char*, const char*> dest[] = {
        {"DestUIPackage", "TableDestUIPackage"},           {"DestOptions", "TableDestOptions"},
        {"DestController", "TableDestController"},         {"DestSetContainUIPackage", "SchemaContainUIPackage"},
        {"DestSetContainOptions", "SchemaContainOptions"}, {"DestSetContainController", "SchemaContainController"},
    };
    for (const auto& [role, expected] : dest) EXPECT_EQ(F.GetDestTypeClass("Table", role), expected);

    // A role the table lacks fails with TryGetValue False, while a known role with no class for
    // that type fails with Result Empty.
    EXPECT_EQ(ErrorOf([&] { F.GetSourceTypeClass("Table", "SourceWidget"); }),
              "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: "
              "Table/SourceWidget");
    EXPECT_EQ(ErrorOf([&] { F.GetSourceTypeClass("Query", "SourceSetChoiceOptions"); }),
              "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
              "Query/SourceSetChoiceOptions");
    // Csv and Tsv are looked up as Txt; the message names the type asked for.
    EXPECT_EQ(ErrorOf([&] { F.GetSourceTypeClass("Csv", "SourceOptions"); }),
              "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
              "Csv/SourceOptions");
    // NewDestOptions looks its class up through GetDestTypeClass, so its error names that method.
    EXPECT_EQ(ErrorOf([&] { F.NewDestOptions("Query"); }),
              "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Query/DestOptions");
    EXPECT_EQ(ErrorOf([&] { F.GetDestTypeClass("Table", "FileExportOptions"); }),
              "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
              "Table/FileExportOptions");
}

TEST_F(FactoryTest, ConstructionThroughTheClassRegistry) {
    // Table and Table_Origin build the same options class.
    EXPECT_EQ(F.NewSourceOptions("Table")->ClassName(), "TTableSourceOptions");
    EXPECT_EQ(F.NewSourceOptions("Table_Origin")->ClassName(), "TTableSourceOptions");
    EXPECT_EQ(F.NewSourceOptions("Query")->ClassName(), "TQuerySourceOptions");

    // The show-data package wraps the plain page of the same type.
    auto ui = F.NewSourceUIPackage("Table");
    // Asserted first because the static_cast below would be wrong for any other class.
    ASSERT_EQ(ui->ClassName(), "TShowDataSourceUIPackage");
    // The wrapper receives the _Origin form of the type it was asked for.
    EXPECT_EQ(static_cast<TShowDataSourceUIPackage*>(ui.get())->Arguments, std::vector<std::string>{"Table_Origin"});
    // The plain page class cannot be found by the registry here, and the error gives its
    // unit-qualified name.
    EXPECT_EQ(ErrorOf([&] { F.NewSourceUIPackage("Table_Origin"); }),
              "Can not find class type: UTableSourceUIPackage.TTableSourceUIPackage");

    struct Case {
        std::function<std::unique_ptr<TObject>()> make;
        const char* expected;
    };
    // Set types get the generic part package for preview and field map, while a plain Table gets
    // the grid and field-map classes; Query previews use the null controller, and
    // TableSetToTableSet gets the null field-map controller.
    const Case cases[] = {
        {[&] { return F.NewSourceController("Table"); }, "UShowDataSourceController.TShowDataSourceController"},
        {[&] { return F.NewSourceController("Query_Origin"); }, "UQuerySourceController.TQuerySourceController"},
        {[&] { return F.NewSourceSetChoiceController("Table"); }, "USchemaChoiceController.TSchemaChoiceController"},
        {[&] { return F.NewDestUIPackage("Table"); }, "UTableDestUIPackage.TTableDestUIPackage"},
        {[&] { return F.NewDestOptions("Table"); }, "TTableDestOptions"},
        {[&] { return F.NewDestSetContainOptions("Table"); }, "TSchemaContainOptions"},
        {[&] { return F.NewExecutor(); }, "UConvertSessionExecutor.TConvertSessionExecutor"},
        {[&] { return F.NewLogOutputer("a.uld", "a.log"); }, "ULogConvertOutputer.TLogConvertOutputer"},
        {[&] { return F.NewPreviewUIPackage("Table"); }, "UGridPreviewUIPackage.TGridPreviewUIPackage"},
        {[&] { return F.NewPreviewUIPackage("TableSet"); }, "UPartUIPackage.TPartUIPackage"},
        {[&] { return F.NewPreviewController("Table"); }, "UGridPreviewController.TGridPreviewController"},
        {[&] { return F.NewPreviewController("Query"); }, "UNullPreviewController.TNullPreviewController"},
        {[&] { return F.NewFieldMapUIPackage("Table"); }, "UFieldMapUIPackage.TFieldMapUIPackage"},
        {[&] { return F.NewFieldMapUIPackage("TableSet"); }, "UPartUIPackage.TPartUIPackage"},
        {[&] { return F.NewFieldMapUIPackage("MongoCollectionSet"); }, "UPartUIPackage.TPartUIPackage"},
        {[&] { return F.NewFieldMapController(*Type("TableToTable")); },
         "UTableFieldMapController.TTableFieldMapController"},
        {[&] { return F.NewFieldMapController(*Type("TableSetToTableSet")); },
         "UNullFieldMapController.TNullFieldMapController"},
        {[&] { return F.NewConvertUIPackage(*Type("TableSetToTableSet")); },
         "UBatchConvertUIPackage.TBatchConvertUIPackage"},
        {[&] { return F.NewConvertUIPackage(*Type("TableSetToTable")); }, "UConvertUIPackage.TConvertUIPackage"},
        {[&] { return F.NewViewConfiguration(nullptr, nullptr); },
         "UConvertSessionViewConfiguration.TConvertSessionViewConfiguration"},
        {[&] { return F.NewItemMapSourceColumnOptions("TableSet"); }, "TTableItemMapSourceColumnOptions"},
        {[&] { return F.NewItemMapDestColumnOptions("TableSet"); }, "TTableItemMapDestColumnOptions"},
        {[&] { return F.NewItemMapSourceColumnController("TableSet"); },
         "UTableItemMapSourceColumnController.TTableItemMapSourceColumnController"},
        {[&] { return F.NewItemMapDestColumnController("TableSet"); },
         "UTableItemMapDestColumnController.TTableItemMapDestColumnController"},
        {[&] { return F.NewItemMapFiledsConfigColumnController("TableSet"); },
         "UTableItemMapFiledsConfigColumnController.TTableItemMapFiledsConfigColumnController"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChosenClass(c.make), c.expected);

    // TableToQuery has no field-map controller, and the error appends the Describe text of the
    // options.
    EXPECT_EQ(ErrorOf([&] { F.NewFieldMapController(*Type("TableToQuery")); }),
              "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ConvertType: TableToQuery, "
              "SourceType: Table, DestType: Query, SourceStoreType: ");
}

TEST_F(FactoryTest, ChoiceByShape) {
    struct Case {
        const char* op;
        std::function<std::unique_ptr<TObject>(const TConvertTypeOptions&)> make;
        const char* oneToOne;
        const char* nToOne;
        const char* nToN;
    };
    // Each operation is checked with one convert type of each shape, and TableToTableSet, which
    // has none, must fail with a message built from the operation name and the Describe text.
    const Case cases[] = {
        {"NewSourceAreaUIPackage", [&](auto& t) { return F.NewSourceAreaUIPackage(t); }, "TShowDataSourceUIPackage",
         "UNItemSourceSetUIPackage.TNItemSourceSetUIPackage", "UNItemSourceSetUIPackage.TNItemSourceSetUIPackage"},
        {"NewDestAreaUIPackage", [&](auto& t) { return F.NewDestAreaUIPackage(t); },
         "UTableDestUIPackage.TTableDestUIPackage", "UTableDestUIPackage.TTableDestUIPackage",
         "UNItemDestSetUIPackage.TNItemDestSetUIPackage"},
        {"NewSourceSetOptions", [&](auto& t) { return std::unique_ptr<TObject>(F.NewSourceSetOptions(t)); },
         "T1ItemSourceSetOptions", "TNItemSourceSetOptions", "TNItemSourceSetOptions"},
        {"NewDestSetOptions", [&](auto& t) { return std::unique_ptr<TObject>(F.NewDestSetOptions(t)); },
         "T1ItemDestSetOptions", "T1ItemDestSetOptions", "TNItemDestSetOptions"},
        {"NewSourceSetController", [&](auto& t) { return F.NewSourceSetController(t); },
         "U1ItemSourceSetController.T1ItemSourceSetController", "UNItemSourceSetController.TNItemSourceSetController",
         "UNItemSourceSetController.TNItemSourceSetController"},
        {"NewDestSetController", [&](auto& t) { return F.NewDestSetController(t); },
         "U1ItemDestSetController.T1ItemDestSetController", "U1ItemDestSetController.T1ItemDestSetController",
         "UNItemDestSetController.TNItemDestSetController"},
        {"NewExecuteUIPackage", [&](auto& t) { return F.NewExecuteUIPackage(t); },
         "UConvertExecuteUIPackage.TConvertExecuteUIPackage",
         "UNItemConvertExecuteUIPackage.TNItemConvertExecuteUIPackage",
         "UNItemConvertExecuteUIPackage.TNItemConvertExecuteUIPackage"},
        {"NewExcuteController", [&](auto& t) { return F.NewExcuteController(t); },
         "UConvertSessionExecuteController.TConvertSessionExecuteController",
         "UNItemConvertSessionExecuteController.TNItemConvertSessionExecuteController",
         "UNItemConvertSessionExecuteController.TNItemConvertSessionExecuteController"},
        {"NewItemMapUIPackage", [&](auto& t) { return F.NewItemMapUIPackage(t); },
         "UNullItemMapUIPackage.TNullItemMapUIPackage", "UNullItemMapUIPackage.TNullItemMapUIPackage",
         "UItemMapUIPackage.TItemMapUIPackage"},
        {"NewItemMapController", [&](auto& t) { return F.NewItemMapController(t); },
         "UNullItemMapController.TNullItemMapController", "UNullItemMapController.TNullItemMapController",
         "UNToNItemMapController.TNToNItemMapController"},
        {"NewItemMapOptions", [&](auto& t) { return std::unique_ptr<TObject>(F.NewItemMapOptions(t)); },
         "T1To1ItemMapOptions", "TNTo1ItemMapOptions", "TNToNItemMapOptions"},
    };
    // Kept in a variable so the lambdas below, which capture by reference, can use it on every
    // pass of the loop.
    const auto bad = Type("TableToTableSet");
    for (const Case& c : cases) {
        // Type(...) is a temporary that lives until the end of the full expression inside the
        // lambda, long enough for make to use it.
        EXPECT_EQ(ChosenClass([&] { return c.make(*Type("TableToTable")); }), c.oneToOne) << c.op;
        // TableSetToTable is the N-to-1 case, where the destination is still a single Table.
        EXPECT_EQ(ChosenClass([&] { return c.make(*Type("TableSetToTable")); }), c.nToOne) << c.op;
        EXPECT_EQ(ChosenClass([&] { return c.make(*Type("TableSetToTableSet")); }), c.nToN) << c.op;
        // NewItemMapController returns null for an unsupported shape instead of throwing.
        if (std::string(c.op) == "NewItemMapController") {
            EXPECT_EQ(c.make(*bad), nullptr);
        } else {
            // The expected message reuses Describe's text, ending with an empty SourceStoreType.
            EXPECT_EQ(ErrorOf([&] { c.make(*bad); }),
                      "TConvertSessionObjectFactory." + std::string(c.op) +
                          " Error ConvertTypeOptions: ConvertType: TableToTableSet, SourceType: Table, DestType: "
                          "TableSet, SourceStoreType: ")
                << c.op;
        }
    }
    // For QueryToTable, the source area is the show-data wrapper, given Query_Origin.
    auto area = F.NewSourceAreaUIPackage(*Type("QueryToTable"));
    EXPECT_EQ(static_cast<TShowDataSourceUIPackage*>(area.get())->Arguments, std::vector<std::string>{"Query_Origin"});
    // QueryToTable counts as 1-to-1, so the single-item controller is chosen.
    EXPECT_EQ(ChosenClass([&] { return F.NewSourceSetController(*Type("QueryToTable")); }),
              "U1ItemSourceSetController.T1ItemSourceSetController");
    // Set options carry the item type, Table for TableSet, and a SetType naming the shape, e.g.
    // SetTypeNToN for TableSetToTableSet and SetTypeNTo1 for TableSetToTable.
    auto set = F.NewSourceSetOptions(*Type("TableSetToTableSet"));
    EXPECT_EQ(set->SourceType, "Table");
    EXPECT_EQ(set->SetType, "SetTypeNToN");
    EXPECT_EQ(F.NewSourceSetOptions(*Type("TableSetToTable"))->SetType, "SetTypeNTo1");
    EXPECT_EQ(F.NewSourceSetOptions(*Type("QueryToTable"))->SourceType, "Query");
    // Destination set options likewise reduce TableSet to Table.
    EXPECT_EQ(F.NewDestSetOptions(*Type("TableSetToTableSet"))->DestType, "Table");
}

TEST_F(FactoryTest, WizardDialogs) {
    struct Case {
        const char* itemType;
        const char* dlgType;
        const char* expected;
    };
    // Dialogs are chosen by item type and dialog kind; a pair without a dialog, such as
    // Query/Dest, fails with the pair in its message.
    const Case cases[] = {
        {"Table", "Source", "UOpenTableDlg.TOpenTableDlg"},
        {"Query", "Source", "UOpenQueryDlg.TOpenQueryDlg"},
        {"TableSet", "SourceSet", "USelectSourceDBSchemaDlg.TSelectSourceDBSchemaDlg"},
        {"TableSet", "DestSet", "USelectDestDBSchemaDlg.TSelectDestDBSchemaDlg"},
        {"Table", "Dest", "USetTableDlg.TSetTableDlg"},
        {"Table", "Summary", "UPreviewSummaryDlg.TPreviewSummaryDlg"},
        {"Query", "Summary", "USimpleSummaryDlg.TSimpleSummaryDlg"},
        {"TableSet", "Convert", "UOutputAllDlg.TOutputAllDlg"},
        {"Table", "Convert", "UOutputDlg.TOutputDlg"},
        {"Query", "Dest", "error: Error ItemType/DlgType: Query/Dest"},
        {"Table", "SourceSet", "error: Error ItemType/DlgType: Table/SourceSet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChosenClass([&] { return F.NewWizardDialog(c.itemType, c.dlgType); }), c.expected)
            << c.itemType << "/" << c.dlgType;
}

TEST_F(FactoryTest, ItemMapColumnClassesOnlyForTableSets) {
    // Item-map column classes exist only for TableSet; other types fail with messages that name
    // TDEViDISessionObjectFactory rather than TConvertSessionObjectFactory.
    EXPECT_EQ(ErrorOf([&] { F.NewItemMapSourceColumnOptions("Table"); }),
              "TDEViDISessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: Table");
    EXPECT_EQ(ErrorOf([&] { F.NewItemMapDestColumnOptions("Table"); }),
              "TDEViDISessionObjectFactory.NewItemMapDestColumnOptions Error DestType: Table");
    EXPECT_EQ(ErrorOf([&] { F.NewItemMapSourceColumnController("Query"); }),
              "TDEViDISessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Query");
    // An empty destination type also fails, with nothing after DestType:.
    EXPECT_EQ(ErrorOf([&] { F.NewItemMapDestColumnController(""); }),
              "TDEViDISessionObjectFactory.NewItemMapDestColumnController Error DestType: ");
    // The fields-config controller is checked against the destination type.
    EXPECT_EQ(ErrorOf([&] { F.NewItemMapFiledsConfigColumnController("Table"); }),
              "TDEViDISessionObjectFactory.NewItemMapFiledsConfigColumnController Error DestType: Table");
}

TEST_F(FactoryTest, TypeWords) {
    // IsFileType is static and matches the type word exactly, so a lower-case csv is not a file
    // type.
    for (const char* t : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"})
        EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(t)) << t;
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("Table"));
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("csv"));
    // ItemWordOf gives the plural word for a set type: tables, collections, or files for TxtSet.
    EXPECT_EQ(TConvertSessionObjectFactory::ItemWordOf("TableSet"), "tables");
    EXPECT_EQ(TConvertSessionObjectFactory::ItemWordOf("MongoCollectionSet"), "collections");
    EXPECT_EQ(TConvertSessionObjectFactory::ItemWordOf("TxtSet"), "files");
}
