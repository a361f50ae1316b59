/*
 * Tests that read session files, write them back and track changes. Each test uses a fresh fixture
 * with its own factory and temporary folder, and writes the file texts below to disk before
 * `OpenSessionFile` loads them. The tests check several things: byte-exact round trips, key order
 * for new sessions, that foreign sections are kept, backup and failure behaviour, and the length
 * limit for long values. They also cover how the session kind is picked from content or extension,
 * the error texts, the recently-used lists, the running copy, and how options reach the convert
 * item.
 */
#include "platform/UIniFile.h"
#include "session/UConvertTypeOptions.h"
#include "engine/UConvertItem.h"
#include "platform/URegistry.h"
#include "session/UConvertSession.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "session/UDestOptions.h"
#include "session/USourceOptions.h"
#include "SessionTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using sessiontest::ErrorOf;
using sessiontest::Lines;

namespace {

// A single-table session whose values are all non-default, so a round trip shows whether each key
// is read and written back. Its text is compared byte for byte after saving, so the key order here
// is the order the writer must produce.
const std::string TableSession = Lines({
    "[Load]",
    "ConvertType=TableToTable",
    "SourceType=Table",
    "DestType=Table",
    "SourceStoreType=",
    "Columns=1|3|6",
    "MapColumns=1",
    "SourceSchema=",
    "ShowViews=0",
    "SourceTable=ORDERS",
    // Column names and native types come from the databases; none is logged on here.
    "SelectedFields=",
    "DestSchema=SCOTT",
    "DestTable=ORDERS",
    "LoadType=2",
    "UpdateKey=ID",
    "SaveToSqlFile=",
    "SqlToSqlEncoding=",
    "DestFields=ID;;;|ORDER_DATE;;yyyy-mm-dd;",
    "LoadRowsType=Part",
    "LoadRows=100",
    "SkipRows=10",
    "ErrorsToAllow=5",
    "LogFile=/var/log/orders.log",
});

// A query session. The `{<br>}` in `Sql` stands in for a line break inside the stored value, which
// keeps the value on one line of the file.
const std::string QuerySession = Lines({
    "[Load]",
    "ConvertType=QueryToTable",
    "SourceType=Query",
    "DestType=Table",
    "SourceStoreType=",
    "Columns=",
    "MapColumns=0",
    "Sql=select a, b{<br>}from t where c = 'x';",
    "DestSchema=",
    "DestTable=T_COPY",
    "LoadType=1",
    "SaveToSqlFile=/tmp/out.sql",
    "SqlToSqlEncoding=UTF-8",
    "DestFields=",
    "LoadRowsType=All",
    "LoadRows=0",
    "SkipRows=0",
    "ErrorsToAllow=0",
    "LogFile=",
});

// A similar-tables session. `SelectedItems` holds a quoted name with a space, and the round-trip
// test expects 3 items from it, so the quoted name counts as one item.
const std::string SimilarTablesSession = Lines({
    "[Load]",
    "ConvertType=TableSetToTable",
    "SourceType=TableSet",
    "DestType=Table",
    "SourceStoreType=",
    "SourceSchema=SALES",
    "ShowViews=1",
    "SelectedItems=JAN,FEB,\"MAR 2024\"",
    "Columns=",
    "MapColumns=0",
    "SourceTable=JAN",
    "SelectedFields=",
    "DestSchema=",
    "DestTable=ALL_MONTHS",
    "LoadType=0",
    "SaveToSqlFile=",
    "SqlToSqlEncoding=",
    "DestFields=",
    "LoadRowsType=",
    "LoadRows=0",
    "SkipRows=0",
    "ErrorsToAllow=50",
    "LogFile=",
});

// A table-set-to-table-set session with two checked table maps, which give the 2 items the
// round-trip test expects. `LoadType` is stored here as a word rather than a number.
const std::string TablesSession = Lines({
    "[Load]",
    "ConvertType=TableSetToTableSet",
    "SourceType=TableSet",
    "DestType=TableSet",
    "SourceStoreType=",
    "SourceSchema=",
    "ShowViews=0",
    "SelectedItems=ORDERS,ITEMS,CUSTOMERS",
    "Columns=",
    "MapColumns=0",
    "SourceTable=ORDERS",
    "SelectedFields=",
    "DestSchema=SCOTT",
    "LoadType=Replace",
    // Only checked pairs are kept.
    "TableMaps=-1;ORDERS;To Be Created|-1;CUSTOMERS;CUST",
    "FieldsMaps=ORDERS=-1;ID;ID;;0|0;X;;;0",
    "LoadRowsType=",
    "LoadRows=0",
    "SkipRows=0",
    "ErrorsToAllow=50",
    "LogFile=",
});

// Each test gets a fresh factory and its own temporary folder, so files written by one test never
// reach another.
class SessionFiles : public ::testing::Test {
protected:
    TDEViDISessionObjectFactory Factory;
    bmtest::TempDir Dir;

    // Writes the text to a file in the temporary folder and returns the full path for opening.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string f = Dir.file(name);
        bmtest::WriteFile(f, text);
        return f;
    }
    // Returns the folder's entries sorted by name, so tests can compare them against a fixed list
    // and catch leftover temporary or backup files.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

// For each convert type, the saved text must equal the loaded text exactly, both in a new file and
// over the source file. A reopened copy must compare equal to the session it was saved from.
TEST_F(SessionFiles, RoundTripOfAllFourConvertTypes) {
    struct Case {
        const char* ext;
        const std::string* text;
        const char* convertType;
        int itemCount;
    };
    // The extension given here must come back as `DefaultExt` without its dot, for example ".uls"
    // gives "uls".
    const Case cases[] = {{".uld", &TableSession, "TableToTable", 1},
                          {".ulq", &QuerySession, "QueryToTable", 1},
                          {".uls", &SimilarTablesSession, "TableSetToTable", 3},
                          {".ula", &TablesSession, "TableSetToTableSet", 2}};
    for (const Case& c : cases) {
        const std::string a = Write(std::string("a") + c.ext, *c.text);
        auto session = Factory.OpenSessionFile(a);
        EXPECT_EQ(session->ConvertTypeOptions->ConvertType, c.convertType);
        EXPECT_EQ(session->FileName, a);
        EXPECT_EQ(session->SectionName, "Load");
        EXPECT_EQ(session->DefaultExt, std::string(c.ext).substr(1));
        EXPECT_EQ(session->ItemCount(), c.itemCount) << c.convertType;
        EXPECT_FALSE(session->HasChanges()) << c.convertType;

        // Into a new file: the same keys in the same order with the same values.
        const std::string b = Dir.file(std::string("b") + c.ext);
        // The session was loaded unchanged, so saving it elsewhere must reproduce the original
        // bytes, CR LF endings included.
        session->SaveToFile(b);
        EXPECT_EQ(bmtest::ReadFile(b), *c.text) << c.convertType;
        // Over the file it came from: unchanged.
        session->SaveToFile(a);
        EXPECT_EQ(bmtest::ReadFile(a), *c.text) << c.convertType;

        auto again = Factory.OpenSessionFile(b);
        EXPECT_TRUE(again->Equals(*session)) << c.convertType;
    }
    // Reopens the table file, which was just saved over itself, and checks that each run option
    // was read with its type (a string, integers, a path).
    auto t = Factory.OpenSessionFile(Dir.file("a.uld"));
    EXPECT_EQ(t->RowsSelectOptions->LoadRowsType, "Part");
    EXPECT_EQ(t->RowsSelectOptions->LoadRows, 100);
    EXPECT_EQ(t->RowsSelectOptions->SkipRows, 10);
    EXPECT_EQ(t->MiscOptions->ErrorsToAllow, 5);
    EXPECT_EQ(t->MiscOptions->LogFile, "/var/log/orders.log");
    // The destination in the description is qualified by `DestSchema`, giving SCOTT.ORDERS. Source
    // and destination are joined by CR LF.
    EXPECT_EQ(t->Describe(), "From : DB: , Table: ORDERS\r\nTo : DB: , Table: SCOTT.ORDERS");
    auto u = Factory.OpenSessionFile(Dir.file("a.ula"));
    // Sessions of different convert types never compare equal.
    EXPECT_FALSE(t->Equals(*u));
}

// A session created without a file writes every key of its kind into a single "Load" section, in
// the order given below.
TEST_F(SessionFiles, NewSessionsWriteTheirKeysInSessionOrder) {
    using K = std::vector<std::string>;
    const K head = {"ConvertType", "SourceType", "DestType", "SourceStoreType"};
    const K table = {"Columns", "MapColumns", "SourceSchema", "ShowViews", "SourceTable", "SelectedFields"};
    const K setItem = {"Columns", "MapColumns", "SourceTable", "SelectedFields"};
    const K dest = {"DestSchema", "DestTable", "LoadType", "SaveToSqlFile", "SqlToSqlEncoding", "DestFields"};
    const K run = {"LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"};
    // Joins the key groups in order, so each case reads as the session's parts from head to run
    // options.
    const auto cat = [](std::initializer_list<K> parts) {
        K all;
        for (const K& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* convertType;
        K keys;
    };
    const Case cases[] = {
        {"TableToTable", cat({head, table, dest, run})},
        {"QueryToTable", cat({head, {"Columns", "MapColumns", "Sql"}, dest, run})},
        // "SourceSchema" and "ShowViews" are written twice but stand once.
        {"TableSetToTable", cat({head, {"SourceSchema", "ShowViews", "SelectedItems"}, setItem, dest, run})},
        {"TableSetToTableSet", cat({head,
                                    {"SourceSchema", "ShowViews", "SelectedItems"},
                                    setItem,
                                    {"DestSchema", "LoadType", "TableMaps", "FieldsMaps"},
                                    run})},
    };
    for (const Case& c : cases) {
        // `FromConvertType` returns a pointer that is dereferenced here, so each name in the cases
        // must be one it recognises.
        auto session = Factory.NewSession(*TConvertTypeOptions::FromConvertType(c.convertType));
        // A one-table destination always describes itself ("DB: ..., Table: "), so only
        // the set types start blank.
        EXPECT_EQ(session->IsBlank(), std::string(c.convertType).find("Set") != std::string::npos) << c.convertType;
        // A session with no file name counts as changed until it is saved.
        EXPECT_TRUE(session->HasChanges());
        const std::string f = Dir.file(std::string(c.convertType) + "." + session->DefaultExt);
        session->SaveToFile(f);
        // A fresh `TIniFile` is opened for each check, so these reads see what is on disk, not
        // anything held in memory.
        EXPECT_EQ(TIniFile(f).ReadSections(), std::vector<std::string>{"Load"});
        EXPECT_EQ(TIniFile(f).ReadSection("Load"), c.keys) << c.convertType;
        EXPECT_FALSE(session->HasChanges());
    }
}

// Saving rewrites only the keys the session owns. The comment line, the other sections and an
// unknown key inside "Load" must stay where they were.
TEST_F(SessionFiles, SavingKeepsSectionsAndKeysWrittenBySomeoneElse) {
    const std::string other =
        Lines({"; made by the batch-file creator", "[SourceDB]", "DBKind=DBF", "Database=/data/dbf", ""});
    const std::string f =
        Write("a.uld",
              other + TableSession + Lines({"Comment=keep me", "", "[TargetDB]", "DBKind=Oracle", "UserName=scott"}));
    auto session = Factory.OpenSessionFile(f);
    session->RowsSelectOptions->LoadRows = 250;
    session->MiscOptions->LogFile = "";
    EXPECT_TRUE(session->HasChanges());
    session->SaveToFile(f);
    std::string expected =
        other + TableSession + Lines({"Comment=keep me", "", "[TargetDB]", "DBKind=Oracle", "UserName=scott"});
    // "LoadRows=100" is 12 characters, so only that key's text is swapped.
    expected.replace(expected.find("LoadRows=100"), 12, "LoadRows=250");
    // "LogFile=/var/log/orders.log" is 27 characters (8 for the key and the equals sign, 19 for
    // the path), and an empty value is written as "LogFile=".
    expected.replace(expected.find("LogFile=/var/log/orders.log"), 27, "LogFile=");
    EXPECT_EQ(bmtest::ReadFile(f), expected);
    EXPECT_FALSE(session->HasChanges());
}

// Before each save over an existing non-empty file, the previous content moves to a ".bak" beside
// it. The backup therefore always holds the content from one save earlier.
TEST_F(SessionFiles, BackupHoldsThePreviousContent) {
    auto session = Factory.OpenSessionFile(Write("a.uld", TableSession));
    const std::string f = Dir.file("new.uld");
    session->SaveToFile(f);
    EXPECT_FALSE(std::filesystem::exists(f + ".bak"));  // nothing to back up yet
    const std::string first = bmtest::ReadFile(f);
    session->RowsSelectOptions->SkipRows = 1;
    session->SaveToFile(f);
    EXPECT_EQ(bmtest::ReadFile(f + ".bak"), first);
    const std::string second = bmtest::ReadFile(f);
    session->RowsSelectOptions->SkipRows = 2;
    session->SaveToFile(f);
    EXPECT_EQ(bmtest::ReadFile(f + ".bak"), second);
    // The third save must really have written the new `SkipRows`, not just rotated the backup.
    EXPECT_NE(bmtest::ReadFile(f), second);
}

// The save dialog creates the file empty before the save writes it.
TEST_F(SessionFiles, SavingIntoAnEmptyFileWritesTheWholeSession) {
    // The reference file is written to a name that did not exist, so it holds the whole session
    // with no foreign content.
    auto session = Factory.OpenSessionFile(Write("a.uld", TableSession));
    const std::string reference = Dir.file("reference.uld");
    session->SaveToFile(reference);
    const std::string f = Write("empty.uld", "");
    session->SaveToFile(f);
    EXPECT_EQ(bmtest::ReadFile(f), bmtest::ReadFile(reference));
    // An empty file has nothing to back up, so no ".bak" may appear.
    EXPECT_FALSE(std::filesystem::exists(f + ".bak"));
    EXPECT_FALSE(session->HasChanges());
}

// A save that fails partway must leave the target byte-identical and leave no temporary file in
// the folder. `LogFile` is the last key written, so the failure comes after every other value has
// been produced.
TEST_F(SessionFiles, FailedSaveLeavesTheFileAsItWas) {
    const std::string f = Write("a.uld", TableSession);
    auto session = Factory.OpenSessionFile(f);
    session->RowsSelectOptions->LoadRows = 1;
    session->MiscOptions->LogFile = "two\r\nlines";  // the last key: everything else was written already
    EXPECT_EQ(ErrorOf([&] { session->SaveToFile(f); }),
              "Unable to write to " + f + ": the value of \"LogFile\" holds a line break");
    EXPECT_EQ(bmtest::ReadFile(f), TableSession);
    // The backup was already made from the old content before the failure, and it stays.
    EXPECT_EQ(bmtest::ReadFile(f + ".bak"), TableSession);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"a.uld", "a.uld.bak"}));
    // Gives `LogFile` a valid value again, so the next failures come only from the target paths.
    session->MiscOptions->LogFile = "one line";

    // The parent folder does not exist, so the message ends with the system's error text.
    const std::string missing = Dir.file("no-such-folder/a.uld");
    EXPECT_EQ(ErrorOf([&] { session->SaveToFile(missing); }),
              "Unable to write to " + missing + ": No such file or directory");
    const std::string folder = Dir.file("folder.uld");
    std::filesystem::create_directory(folder);
    // `rfind` with position 0 is a prefix test. Only the start of the message is fixed, because
    // the system's reason for a directory can vary.
    EXPECT_EQ(ErrorOf([&] { session->SaveToFile(folder); }).rfind("Unable to write to " + folder, 0), 0u);
    // A failed save over a folder must not remove or replace it, and must not make a backup of it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(folder + ".bak"));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"a.uld", "a.uld.bak", "folder.uld"}));
}

// Values hundreds of kilobytes long are read and written whole, up to a fixed limit beyond which
// they are cut.
TEST_F(SessionFiles, LongValuesSurviveUpToTheLongValueLimit) {
    auto session = Factory.OpenSessionFile(Write("a.ulq", QuerySession));
    const std::string sql = "select " + std::string(300000, 'x');
    std::string text = QuerySession;
    // Replaces the whole `Sql` line, from "Sql=" up to but not including its CR LF, with a value
    // of 7 + 300000 = 300007 characters.
    text.replace(text.find("Sql="), text.find("\r\n", text.find("Sql=")) - text.find("Sql="), "Sql=" + sql);
    const std::string f = Write("long.ulq", text);
    auto a = Factory.OpenSessionFile(f);
    auto sqlOf = [](TConvertSession& s) {
        return dynamic_cast<TQuerySourceOptions&>(*s.SourceSetOptions->SourceOptions).QueryOptions->Sql;
    };
    EXPECT_EQ(sqlOf(*a), sql);
    // A long source description is cut to the first 80 characters of the SQL, followed by " ...".
    EXPECT_EQ(a->SourceSetOptions->GetSourceDescription(), sql.substr(0, 80) + " ...");
    a->SaveToFile(Dir.file("long2.ulq"));
    EXPECT_EQ(bmtest::ReadFile(Dir.file("long2.ulq")), text);

    // Inserts 100000 more characters in front of the old value, making 400007. The test expects
    // the loaded value to be cut to 307200, which is 300 × 1024.
    text.replace(text.find("Sql="), 4, "Sql=" + std::string(100000, 'y'));
    auto huge = Factory.OpenSessionFile(Write("huge.ulq", text));
    EXPECT_EQ(sqlOf(*huge).size(), 307200u);
}

// `IsSessionFile` decides only by extension, and in these cases rejects both ".txt" and upper-case
// ".ULD". `OpenSessionFile` still reads any file whose content has a "Load" section.
TEST_F(SessionFiles, RecognisedByContentAndByExtension) {
    const std::string txt = Write(
        "x.txt", Lines({"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table", "SourceTable=A"}));
    EXPECT_FALSE(Factory.IsSessionFile(txt));
    auto s = Factory.OpenSessionFile(txt);
    EXPECT_EQ(s->ConvertTypeOptions->ConvertType, "TableToTable");
    EXPECT_EQ(s->SourceSetOptions->GetSourceDescription(), "DB: , Table: A");

    // Content makes a session of a file the command line would refuse.
    const std::string upper = Write("X.ULD", TableSession);
    EXPECT_FALSE(Factory.IsSessionFile(upper));
    EXPECT_EQ(Factory.OpenSessionFile(upper)->ConvertTypeOptions->ConvertType, "TableToTable");

    // Content wins over the extension.
    auto q = Factory.OpenSessionFile(Write("q.uld", QuerySession));
    EXPECT_EQ(q->ConvertTypeOptions->ConvertType, "QueryToTable");
    // The default extension follows the convert type read from the content, not the file's own
    // ".uld".
    EXPECT_EQ(q->DefaultExt, "ulq");

    // Without a recognisable section the extension decides.
    auto e = Factory.OpenSessionFile(Write("empty.ula", ""));
    EXPECT_EQ(e->ConvertTypeOptions->ConvertType, "TableSetToTableSet");
    EXPECT_EQ(e->ItemCount(), 0);

    // A missing ConvertType is filled from the extension after loading.
    auto n = Factory.OpenSessionFile(Write("n.uls", Lines({"[Load]", "SourceType=TableSet", "DestType=Table"})));
    EXPECT_EQ(n->ConvertTypeOptions->ConvertType, "TableSetToTable");
}

// Each file that is not a usable session must fail with a message naming the factory step that
// failed and the value it got.
TEST_F(SessionFiles, FilesThatAreNoSessionGiveClearErrors) {
    const std::string emptyType =
        "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: /SourceOptions";
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"notes.txt", "just some text\r\n", emptyType},
        {"binary.dat",
         std::string("\x7f"
                     "ELF\x00\x01\x02\xff",
                     8),
         emptyType},
        {"wrong.uld", Lines({"[Load]", "ConvertType=FooToBar", "SourceType=Foo", "DestType=Bar"}),
         "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: Foo/SourceOptions"},
        {"cut.uld", "[Load]\r\nConvertType=TableToTable\r\nSourceType=Table\r\nDestType=Ta",
         "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Ta/DestOptions"},
        {"shape.uld", Lines({"[Load]", "ConvertType=TableToTableSet", "SourceType=Table", "DestType=TableSet"}),
         "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: TableToTableSet, "
         "SourceType: Table, DestType: TableSet, SourceStoreType: "},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { Factory.OpenSessionFile(Write(c.name, c.text)); }), c.error);

    const std::string missing = Dir.file("missing.uld");
    // A missing path is reported with the system's error text, quoted with the path.
    EXPECT_EQ(ErrorOf([&] { Factory.OpenSessionFile(missing); }),
              "Cannot open session file \"" + missing + "\": No such file or directory");
    std::filesystem::create_directory(Dir.file("folder.uld"));
    // A directory with a session extension is refused before any content is read.
    EXPECT_EQ(ErrorOf([&] { Factory.OpenSessionFile(Dir.file("folder.uld")); }),
              "Cannot open session file \"" + Dir.file("folder.uld") + "\": not a file");
}

// In a similar-tables session the schema keys belong to the source set and also to its first item,
// yet each must appear only once in the saved file.
TEST_F(SessionFiles, SimilarTablesWriteSchemaKeysOnce) {
    auto s = Factory.OpenSessionFile(Write("a.uls", SimilarTablesSession));
    const std::string f = Dir.file("b.uls");
    s->SaveToFile(f);
    const std::string text = bmtest::ReadFile(f);
    for (const char* key : {"SourceSchema=", "ShowViews="}) {
        const size_t first = text.find(key);
        ASSERT_NE(first, std::string::npos);
        // Searching again from just past the first match must find nothing.
        EXPECT_EQ(text.find(key, first + 1), std::string::npos) << key;
    }
}

// Both loading and saving put the file at the front of a recently-used list kept per session kind.
// Files for table-set-to-table-set sessions go to a separate list.
TEST_F(SessionFiles, SavedAndLoadedFilesAreRecentlyUsed) {
    auto t = Factory.OpenSessionFile(Write("a.uld", TableSession));
    const std::string b = Dir.file("b.uld");
    t->SaveToFile(b);
    const auto items = TMruList("Software\\Harnwell\\Brindlemoor\\TableSessions").Items();
    ASSERT_GE(items.size(), 2u);
    // The file saved last comes first, ahead of the file loaded before it.
    EXPECT_EQ(items[0], b);
    EXPECT_EQ(items[1], Dir.file("a.uld"));
    auto all = Factory.OpenSessionFile(Write("a.ula", TablesSession));
    EXPECT_EQ(TMruList("Software\\Harnwell\\Brindlemoor\\AllSessions").Items().at(0), Dir.file("a.ula"));
    // The file filter pairs the kind's description with its extension, in the form the save dialog
    // takes.
    EXPECT_EQ(all->FileFilter, "Batch Table Import Session(*.ula)|*.ula");
}

// The running copy is a fixed file named "recent.uld" in a per-user folder. Writing it must
// replace all old content, other sections included, with just this session.
TEST_F(SessionFiles, RunningCopyHoldsExactlyTheLastSession) {
    auto t = Factory.OpenSessionFile(Write("a.uld", TableSession));
    const std::string copy = t->RunningCopyFileName();
    EXPECT_EQ(std::filesystem::path(copy).filename(), "recent.uld");
    EXPECT_EQ(std::filesystem::path(copy).parent_path().filename(), "Brindlemoor");
    bmtest::WriteFile(copy, Lines({"[SourceDB]", "DBKind=DBF", "[Load]", "Stale=1"}));
    t->WriteRunningCopy();
    // The copy starts with an empty line before the session text, which is otherwise identical to
    // the original file.
    EXPECT_EQ(bmtest::ReadFile(copy), "\r\n" + TableSession);
    EXPECT_EQ(t->FileName, Dir.file("a.uld"));  // the copy is not the session's file
}

namespace {
class TFakeConvertItem : public TConvertItemBase {
public:
    BM_CLASS_NAME(TConvertItem)
    static inline TConvertRowsSelectOptions* LastRows = nullptr;
    static inline TConvertMiscOptions* LastMisc = nullptr;
    void SetOptions(TDataConvertModel*, TDataConvertModel*, TConvertRowsSelectOptions* rows,
                    TConvertMiscOptions* misc) override {
        LastRows = rows;
        LastMisc = misc;
    }
};
}  // namespace

// `ConfigOne` builds the convert item for the item at the given index and hands it the session's
// own option objects, not copies.
TEST_F(SessionFiles, ConfigOneHandsTheOptionsToTheConvertItem) {
    auto s = Factory.OpenSessionFile(Write("a.uls", SimilarTablesSession));
    // Three selected tables give three items, one of which is the quoted "MAR 2024".
    EXPECT_EQ(s->ItemCount(), 3);
    EXPECT_TRUE(s->HasDataToConvert());
    // `ConfigOne` fails with the missing class name until a convert item class is registered.
    // After that the fake is used when the real one is not linked in.
    if (!IsClassRegistered(TConvertSession::ConvertItemClassName)) {
        EXPECT_EQ(ErrorOf([&] { s->ConfigOne(0); }), "Can not find class type: UConvertItem.TConvertItem");
        RegisterClassType<TFakeConvertItem>("UConvertItem");
    }
    s->ConfigOne(1);
    // With the real item, its source and destination must be the set's current options for item 1.
    // With the fake, only the two pointers it recorded can be checked.
    if (auto* item = dynamic_cast<TConvertItem*>(&s->ConvertItem())) {
        EXPECT_EQ(item->RowsSelectOptions, s->RowsSelectOptions);
        EXPECT_EQ(item->MiscOptions, s->MiscOptions);
        EXPECT_EQ(static_cast<TDataConvertModel*>(item->SourceOptions), s->SourceSetOptions->CurrentSourceOptions());
        EXPECT_EQ(static_cast<TDataConvertModel*>(item->DestOptions), s->DestSetOptions->CurrentDestOptions());
    } else {
        EXPECT_EQ(TFakeConvertItem::LastRows, s->RowsSelectOptions);
        EXPECT_EQ(TFakeConvertItem::LastMisc, s->MiscOptions);
    }
    // Closes the run for item 1 after `ConfigOne` for the same index.
    s->AfterConvertOne(1);

    auto n = Factory.OpenSessionFile(Write("a.ula", TablesSession));
    EXPECT_EQ(n->ItemCount(), 2);
    std::string text = TablesSession;
    // "LoadType=Replace" is 16 characters. A structure-only load copies no rows, so the session
    // has no data to convert.
    text.replace(text.find("LoadType=Replace"), 16, "LoadType=Struct Only");
    EXPECT_FALSE(Factory.OpenSessionFile(Write("b.ula", text))->HasDataToConvert());
    const std::string maps = "TableMaps=-1;ORDERS;To Be Created|-1;CUSTOMERS;CUST";
    // The maps are now separated by '#' and include an unchecked ITEMS pair (flag 0). The count
    // stays 2, so only checked pairs become items.
    text.replace(text.find(maps), maps.size(), "TableMaps=-1#ORDERS#To Be Created|0#ITEMS#ITEMS|-1#CUSTOMERS#CUST");
    EXPECT_EQ(Factory.OpenSessionFile(Write("c.ula", text))->ItemCount(), 2);
}

// Saving through a symbolic link must write the linked file and keep the link a link, even though
// the save makes a backup and replaces the file.
TEST_F(SessionFiles, SavingThroughALinkUpdatesTheLinkedFile) {
    const std::string real = Write("real.uld", TableSession);
    const std::string link = Dir.file("link.uld");
    std::filesystem::create_symlink(real, link);
    auto s = Factory.OpenSessionFile(link);
    s->RowsSelectOptions->SkipRows = 3;
    s->SaveToFile(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(bmtest::ReadFile(real).find("SkipRows=3\r\n"), std::string::npos);
}

// `FindSessionSection` scans the whole file in blocks and matches headers without regard to case.
// It returns the name in its own spelling, and prefers "Load" when "Import" appears earlier.
TEST_F(SessionFiles, SectionHeaderFoundAnywhereInALargeFile) {
    // Headers far into the file and across the reader's block boundaries.
    for (size_t pad : {size_t(65536 - 3), size_t(65536 * 3 + 5), size_t(10)}) {
        // With a pad of 65533, "\r\n[Import]" starts three bytes before the 64 KiB mark and so
        // spans two blocks. The pad of 65536 × 3 + 5 pushes the headers past several block
        // boundaries.
        const std::string f = Write("big.txt", std::string(pad, 'x') + "\r\n[Import]\r\n" + std::string(70000, ';') +
                                                   "\r\n[LOAD]\r\nConvertType=QueryToTable\r\nSourceType=Query\r\n"
                                                   "DestType=Table\r\n");
        EXPECT_EQ(TConvertTypeOptions::FindSessionSection(f), "Load") << pad;
        EXPECT_EQ(Factory.OpenSessionFile(f)->ConvertTypeOptions->ConvertType, "QueryToTable");
    }
    // 65530 bytes of padding put the 8-byte header across the 65536 boundary (65530 + 8 = 65538),
    // with no line end after it.
    const std::string f = Write("imp.txt", std::string(65530, 'x') + "[ImPoRt]");
    EXPECT_EQ(TConvertTypeOptions::FindSessionSection(f), "Import");
}

// Every option, even a change of letter case in a string or a value set back to a default, must
// make `HasChanges` true. Each change is tried on a freshly loaded session so that no change hides
// another.
TEST_F(SessionFiles, AnyChangedOptionIsAChange) {
    const std::string f = Write("a.uld", TableSession);
    const std::vector<std::function<void(TConvertSession&)>> changes = {
        [](TConvertSession& s) { s.ConvertTypeOptions->SourceStoreType = "x"; },
        [](TConvertSession& s) { s.RowsSelectOptions->LoadRowsType = "part"; },
        [](TConvertSession& s) { s.RowsSelectOptions->LoadRows = 101; },
        [](TConvertSession& s) { s.RowsSelectOptions->SkipRows = 0; },
        [](TConvertSession& s) { s.MiscOptions->ErrorsToAllow = 50; },
        [](TConvertSession& s) { s.MiscOptions->LogFile = "/var/log/ORDERS.log"; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        auto s = Factory.OpenSessionFile(f);
        EXPECT_FALSE(s->HasChanges());
        changes[i](*s);
        EXPECT_TRUE(s->HasChanges()) << i;
    }
    auto s = Factory.OpenSessionFile(f);
    // A session with no file name has never been saved, so it counts as changed whatever its
    // options hold.
    s->FileName.clear();
    EXPECT_TRUE(s->HasChanges());  // never saved
}
