// Session keys of the source, destination and item map options as written by
// hand or by older versions, read without any database logged on; the table
// structure's sample learning on hand-made structures.
#include "db/UDBWriter.h"
#include "db/USqlWriter.h"
#include "db/UTableStruct.h"
#include "session/UConvertSession.h"
#include "session/UDEViDISessionObjectFactory.h"
#include "session/UDestOptions.h"
#include "session/UDestSetContainOptions.h"
#include "session/UDestSetOptions.h"
#include "session/UFieldsMapStringTranslator.h"
#include "session/UItemMapOptions.h"
#include "session/USourceOptions.h"
#include "session/USourceSetChoiceOptions.h"
#include "session/USourceSetOptions.h"
#include "SessionTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sessiontest::ErrorOf;
using sessiontest::Lines;

namespace {

// Sessions are opened from hand-written files with no database logged on, so only reading, saving
// and the checks that need no connection are exercised.
class OptionKeys : public ::testing::Test {
protected:
    TDEViDISessionObjectFactory Factory;
    bmtest::TempDir Dir;
    int Saves = 0;

    std::unique_ptr<TConvertSession> Open(const std::string& name, std::initializer_list<std::string> lines) {
        const std::string f = Dir.file(name);
        bmtest::WriteFile(f, Lines(lines));
        return Factory.OpenSessionFile(f);
    }
    // Each call saves to a new numbered file, so earlier saves stay as written. The search
    // includes the CRLF before the key, so it matches only a whole key at a line start: "Columns="
    // is not found inside "MapColumns=". The value starts after the 2-byte CRLF, the key and "=",
    // hence 3 plus the key length. A key that is absent returns "(missing)".
    std::string KeyAfterSave(TConvertSession& s, const std::string& key) {
        const std::string f = Dir.file("saved" + std::to_string(++Saves) + "." + s.DefaultExt);
        s.SaveToFile(f);
        const std::string text = bmtest::ReadFile(f);
        const size_t p = text.find("\r\n" + key + "=");
        if (p == std::string::npos) return "(missing)";
        const size_t b = p + 3 + key.size();
        return text.substr(b, text.find("\r\n", b) - b);
    }
};

TSourceOptions& Source(TConvertSession& s) { return *s.SourceSetOptions->SourceOptions; }
TTableDestOptions& Dest(TConvertSession& s) { return dynamic_cast<TTableDestOptions&>(*s.DestSetOptions->DestOptions); }

}  // namespace

// " 1|3|6 " is trimmed and each 1-based position lowered by one, giving {0, 2, 5}. It is written
// back trimmed as "1|3|6".
TEST_F(OptionKeys, ColumnPositionsAreOneBasedInTheFile) {
    auto s = Open("a.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
                            "Columns= 1|3|6 ", "MapColumns=1", "Schema=OLD", "Table=T"});
    EXPECT_EQ(Source(*s).SelectedColumns, (std::vector<int>{0, 2, 5}));
    EXPECT_TRUE(Source(*s).MapColumns);
    EXPECT_EQ(KeyAfterSave(*s, "Columns"), "1|3|6");
    // Older key names are read when the new ones are empty.
    auto& t = dynamic_cast<TTableSourceOptions&>(Source(*s));
    EXPECT_EQ(t.SchemaOptions->Schema, "OLD");
    EXPECT_EQ(t.TableOptions->Table, "T");
    // No fields are selected, so the column list is empty, leaving two blanks between select and
    // from.
    EXPECT_EQ(t.GetSelectSql(), "select  from OLD.T");

    // A non-number, a zero, an empty element and a negative position each fail. The check compares
    // only the error's prefix, since the rest of the message varies.
    for (const char* bad : {"1|x", "0", "1||2", "-3"})
        EXPECT_EQ(ErrorOf([&] {
                      Open("b.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
                                     std::string("Columns=") + bad});
                  }).rfind("TSourceOptions.LoadFromFile, Columns: '", 0),
                  0u)
            << bad;
}

// SelectedFields are taken only from a section named Unload, matched without regard to case. "B C"
// loses its quotes and goes into the SQL as it stands.
TEST_F(OptionKeys, SelectedFieldsAreReadOnlyInUnloadSections) {
    const std::string f = Dir.file("u.uld");
    bmtest::WriteFile(f, Lines({"[Unload]", "SourceTable=T", "SelectedFields=A,\"B C\"", "[Load]", "SourceTable=T",
                                "SelectedFields=X"}));
    TTableSourceOptions t;
    t.LoadFromFile(f, "Unload");
    EXPECT_EQ(t.SelectedFields, (std::vector<std::string>{"A", "B C"}));
    EXPECT_EQ(t.GetSelectSql(), "select A,B C from T");
    // Reading the Load section leaves the fields from the earlier read untouched rather than
    // clearing them.
    t.LoadFromFile(f, "Load");
    EXPECT_EQ(t.SelectedFields, (std::vector<std::string>{"A", "B C"}));  // left as it was
    // UnloadFields is accepted as the older key for the same list.
    bmtest::WriteFile(f, Lines({"[unload]", "UnloadFields=Q"}));
    t.LoadFromFile(f, "unload");
    EXPECT_EQ(t.SelectedFields, std::vector<std::string>{"Q"});
}

// Any index at or above the column count empties the whole selection, which means all columns.
// In-range indices keep their order, so {2, 0} names C then A.
TEST_F(OptionKeys, ColumnsBeyondTheSourceResetToAll) {
    TQuerySourceOptions q;
    q.ColumnNames = {"A", "B", "C"};
    q.SelectedColumns = {0, 5};
    q.ValidateColumns();
    EXPECT_TRUE(q.SelectedColumns.empty());
    q.SelectedColumns = {2, 0};
    q.ValidateColumns();
    EXPECT_EQ(q.SelectedColumns, (std::vector<int>{2, 0}));
    EXPECT_EQ(q.SelectedColumnNames(), (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(q.ReadsAllColumns());
}

// "{<br>}" becomes CRLF in the stored text. Statement drops only one trailing semicolon, so ";;"
// leaves ";".
TEST_F(OptionKeys, QueryTextKeepsItsLinesAndLosesOneSemicolon) {
    auto s = Open("a.ulq", {"[Load]", "ConvertType=QueryToTable", "SourceType=Query", "DestType=Table",
                            "Sql=select a{<br>}from t;;"});
    auto& q = dynamic_cast<TQuerySourceOptions&>(Source(*s));
    EXPECT_EQ(q.QueryOptions->Sql, "select a\r\nfrom t;;");
    EXPECT_EQ(q.Statement(), "select a\r\nfrom t;");
    q.QueryOptions->Sql = "  select a from t;  ";
    // PrepareReader also trims the surrounding blanks before the semicolon is removed.
    q.PrepareReader();
    EXPECT_EQ(q.DataReader().Statement, "select a from t");
    EXPECT_EQ(q.DataReader().SourceType, "Query");
    // Lines typed with a bare line feed are written on one line too.
    q.QueryOptions->Sql = "select 1\nfrom dual\r\nwhere 1=1";
    // A bare LF and a CRLF are both written as "{<br>}", keeping the value on one line of the
    // file.
    EXPECT_EQ(KeyAfterSave(*s, "Sql"), "select 1{<br>}from dual{<br>}where 1=1");

    // Descriptions up to 84 characters pass whole. From 85 on they are cut to 80 characters
    // followed by " ...".
    const std::string s84(84, 'q'), s85(85, 'q');
    q.QueryOptions->Sql = s84;
    EXPECT_EQ(q.GetItemDescription(), s84);
    q.QueryOptions->Sql = s85;
    EXPECT_EQ(q.GetItemDescription(), std::string(80, 'q') + " ...");
    EXPECT_EQ(q.GetItemName(), "Data");
}

TEST_F(OptionKeys, DestinationLoadTypesAndFields) {
    struct Case {
        const char* loadType;
        const char* expected;
        const char* written;
    };
    // 2, 0 and 3 read as Update, Append and Upsert. 7 reads as an empty type and is written back
    // as "1". A missing key reads as Append and is written as "0".
    for (const Case& c : {Case{"LoadType=2", "Update", "2"}, Case{"LoadType=0", "Append", "0"},
                          Case{"LoadType=3", "Upsert", "3"}, Case{"LoadType=7", "", "1"}, Case{"", "Append", "0"}}) {
        auto s = Open("a.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
                                "DestTable=T", c.loadType, "UpdateKey=ID"});
        EXPECT_EQ(Dest(*s).TableOptions->LoadType, c.expected) << c.loadType;
        EXPECT_EQ(Dest(*s).TableOptions->UpdateKey, "ID");
        EXPECT_EQ(KeyAfterSave(*s, "LoadType"), c.written) << c.loadType;
        const bool keyed = std::string(c.written) == "2" || std::string(c.written) == "3";
        // UpdateKey is always read, but only Update (2) and Upsert (3) write it back.
        EXPECT_EQ(KeyAfterSave(*s, "UpdateKey"), keyed ? "ID" : "(missing)") << c.loadType;
    }

    struct FieldCase {
        const char* text;
        std::vector<std::string> names;
        std::vector<std::string> formats;
        std::vector<std::string> nullifs;
    };
    // Entries may use ";", "#" or "*" between parts, with parts past the fourth ignored and a
    // leading blank trimmed. In the comma form "A,X,Y" the third part becomes the null value and
    // the format stays empty. "Fields" is the older key, and an empty value gives no fields.
    const FieldCase fields[] = {
        {"DestFields=A;NUMBER;;|B;DATE;yyyy-mm-dd;", {"A", "B"}, {"", "yyyy-mm-dd"}, {"", ""}},
        {"DestFields=A,X,Y", {"A"}, {""}, {"Y"}},
        {"DestFields=A#T#F#N| B#T#dd.mm.yyyy#-", {"A", "B"}, {"F", "dd.mm.yyyy"}, {"N", "-"}},
        {"DestFields=A*T*F*N*extra", {"A"}, {"F"}, {"N"}},
        {"Fields=OLD;T;;", {"OLD"}, {""}, {""}},
        {"DestFields=", {}, {}, {}},
    };
    for (const FieldCase& c : fields) {
        auto s = Open("f.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table", c.text});
        TTableDestOptions& d = Dest(*s);
        ASSERT_EQ(d.FieldNames, c.names) << c.text;
        for (int i = 0; i < d.FieldCount(); ++i) {
            EXPECT_EQ(d.FieldFormat(i), c.formats[i]) << c.text;
            EXPECT_EQ(d.NullIfValue(i), c.nullifs[i]) << c.text;
        }
    }
    // A load type that is not an integer is rejected with an error naming the key.
    EXPECT_EQ(ErrorOf([&] {
                  Open("h.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
                                 "LoadType=Replace"});
              }),
              "TDestTableOptions.LoadFromFile, LoadType: 'Replace' is not a valid integer value");
    // "A;B" has only two parts, and the second entry of "A;T;;|B" has only one. Both fail to
    // parse.
    for (const char* bad : {"DestFields=A;B", "DestFields=A;T;;|B"})
        EXPECT_EQ(ErrorOf([&] {
                      Open("g.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table", bad});
                  }),
                  "TTableDestOptions.LoadFromFile, Parse Fields Error.")
            << bad;
}

TEST_F(OptionKeys, SqlFileChoosesTheWriter) {
    auto s = Open("a.uld", {"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table", "DestTable=T",
                            "SaveToSqlFile=/tmp/x.sql", "SqlToSqlEncoding=UTF-8"});
    TTableDestOptions& d = Dest(*s);
    // A non-empty SaveToSqlFile makes ChooseWriter pick the SQL writer and hand it the file name
    // and encoding.
    d.ChooseWriter();
    EXPECT_TRUE(d.WritesSqlFile);
    EXPECT_EQ(d.DataWriter, static_cast<TObject*>(d.SqlWriter.get()));
    EXPECT_EQ(d.SqlWriter->FileName, "/tmp/x.sql");
    EXPECT_EQ(d.SqlWriter->Encoding, "UTF-8");
    // Choosing a SQL file does not free PrepareConvert from needing logged-on databases.
    EXPECT_EQ(ErrorOf([&] { d.PrepareConvert(); }),
              "TDestOptions.PrepareConvert, the destination database is not logged on");
    EXPECT_EQ(ErrorOf([&] { Source(*s).PrepareConvert(); }),
              "TSourceOptions.PrepareConvert, the source database is not logged on");
    d.TableOptions->SaveToSqlFile.clear();
    d.ChooseWriter();
    EXPECT_FALSE(d.WritesSqlFile);
    EXPECT_EQ(d.DataWriter, static_cast<TObject*>(d.DBWriter.get()));
}

TEST_F(OptionKeys, BatchLoadTypesAndNames) {
    // For batches, 0 reads as Replace and 1 as Append. Text is kept as written, and 2 stays "2".
    // Only "Struct Only" leaves no data to convert.
    for (auto [text, expected] :
         std::vector<std::pair<std::string, std::string>>{{"LoadType=0", "Replace"},
                                                          {"LoadType=1", "Append"},
                                                          {"LoadType=Struct Only", "Struct Only"},
                                                          {"LoadType=2", "2"}}) {
        auto s = Open("a.ula", {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                                "Schema=OLD", text});
        auto& set = dynamic_cast<TNItemDestSetOptions&>(*s->DestSetOptions);
        auto& contain = dynamic_cast<TSchemaContainOptions&>(*set.ContainOptions);
        EXPECT_EQ(contain.BatchOptions->LoadType, expected) << text;
        EXPECT_EQ(contain.SchemaOptions->Schema, "OLD");
        EXPECT_EQ(s->HasDataToConvert(), expected != "Struct Only");
    }
    TSchemaContainOptions c;
    // Both "/" and "\" are replaced by "_".
    EXPECT_EQ(c.SanitizeName("a/b\\c"), "a_b_c");
    c.ExistingTables = {"Orders"};
    // Table names are compared without regard to case.
    EXPECT_FALSE(c.IsNewTable("ORDERS"));
    EXPECT_TRUE(c.IsNewTable("ITEMS"));
}

TEST_F(OptionKeys, TableMapsFlagsAndOlderForms) {
    struct Case {
        const char* line;
        std::vector<std::string> sources;
        std::vector<std::string> dests;
    };
    // Items with a false or 0 flag are dropped. -1, True in any case and 2 all keep an item. "#"
    // works as a separator too, and an empty value gives no items.
    const Case cases[] = {
        {"TableMaps=-1;ORDERS;To Be Created|0;ITEMS;ITEMS|-1;CUSTOMERS;CUST",
         {"ORDERS", "CUSTOMERS"},
         {"To Be Created", "CUST"}},
        {"TableMaps=-1#ORDERS#To Be Created|0#ITEMS#ITEMS|-1#CUSTOMERS#CUST",
         {"ORDERS", "CUSTOMERS"},
         {"To Be Created", "CUST"}},
        {"TableMaps=True;A;X|false;B;Y|TRUE;C;Z|2;D;W", {"A", "C", "D"}, {"X", "Z", "W"}},
        {"TableMaps=", {}, {}},
    };
    for (const Case& c : cases) {
        auto s = Open("a.ula",
                      {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet", c.line});
        auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
        std::vector<std::string> sources, dests;
        for (const TItemMapItem& i : map.Items) {
            sources.push_back(i.SourceName);
            dests.push_back(i.DestName);
        }
        EXPECT_EQ(sources, c.sources) << c.line;
        EXPECT_EQ(dests, c.dests) << c.line;
        EXPECT_EQ(s->ItemCount(), static_cast<int>(c.sources.size()));
        // Without "SelectedItems" the source choice comes from the table map as well.
        auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
        EXPECT_EQ(set.ChoiceOptions->Items(), c.sources) << c.line;
    }
    // A flag that is neither a number nor true/false fails with an error naming the TableMaps key.
    EXPECT_EQ(ErrorOf([&] {
                  Open("b.ula", {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                                 "SelectedItems=A", "TableMaps=yes;A;B"});
              }),
              "'yes' is not a valid boolean value (key \"TableMaps\")");

    TNToNItemMapOptions map;
    // ItemCount counts only flagged items. GetOriginIndex maps an index among them to its place in
    // Items, so 1 becomes 2. An index past the flagged count throws, and ConfigItem fails the same
    // way.
    map.Items = {{true, "A", "A"}, {false, "B", "B"}, {true, "C", "C"}};
    EXPECT_EQ(map.ItemCount(), 2);
    EXPECT_EQ(map.GetOriginIndex(1), 2);
    EXPECT_EQ(ErrorOf([&] { map.GetOriginIndex(2); }), "TNToNItemMapOptions.GetOriginIndex(2)");
    EXPECT_EQ(ErrorOf([&] { map.ConfigItem(5); }), "TNToNItemMapOptions.GetOriginIndex(5)");
    // All items are written, flagged or not, with -1 and 0 as flags.
    EXPECT_EQ(map.DestColumnOptions->TableMapsText(), "-1;A;A|0;B;B|-1;C;C");
}

TEST_F(OptionKeys, OlderSourceChoiceKeys) {
    // Tables and Collections are older names of SelectedItems.
    for (const char* line : {"Tables=A,C", "Collections=A,C", "SelectedItems=A,C"}) {
        auto s = Open("a.uls", {"[Load]", "ConvertType=TableSetToTable", "SourceType=TableSet", "DestType=Table",
                                "SourceSchema=", "Schema=S", line});
        auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions);
        EXPECT_EQ(set.ChoiceOptions->Items(), (std::vector<std::string>{"A", "C"})) << line;
        // SourceSchema is empty, so the description comes from the older Schema key. The first
        // chosen item, A, becomes the current source.
        EXPECT_EQ(set.GetSourceDescription(), "S");
        EXPECT_EQ(Source(*s).GetItemName(), "A");
    }
    // With no list key at all, the choice is the flagged items of TableMaps.
    auto s = Open("b.uls", {"[Load]", "ConvertType=TableSetToTable", "SourceType=TableSet", "DestType=Table",
                            "TableMaps=True;A;x|False;B;y|True;C;z"});
    EXPECT_EQ(dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions).ChoiceOptions->Items(),
              (std::vector<std::string>{"A", "C"}));
}

TEST_F(OptionKeys, ItemNamesHoldingBlanksSurviveTheFile) {
    // A list of one quoted item is written with the quotes enclosing the
    // whole value; reading must not take them for the value's own quotes.
    for (const auto& [line, items] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"SelectedItems=\"expense categories\"", {"expense categories"}},
             {"SelectedItems=\"a b\",\"c d\"", {"a b", "c d"}},
             {"SelectedItems=a b", {"a", "b"}},
             {"Tables=\"a \"\"q\"\" b\"", {"a \"q\" b"}}}) {
        auto s = Open("a.ula",
                      {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet", line});
        EXPECT_EQ(dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions).ChoiceOptions->Items(), items) << line;
    }
    // The name is found without its quotes and written back with them.
    auto s = Open("b.ula", {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                            "SelectedItems=\"expense categories\"", "TableMaps=-1;expense categories;EXP"});
    EXPECT_EQ(
        dynamic_cast<TNItemSourceSetOptions&>(*s->SourceSetOptions).ChoiceOptions->IndexOfItem("expense categories"),
        0);
    EXPECT_EQ(KeyAfterSave(*s, "SelectedItems"), "\"expense categories\"");
}

// With MapColumns present, even as 0, the column positions are kept. With the key absent they are
// dropped, meaning all columns.
TEST_F(OptionKeys, NToNWithoutMapColumnsConvertsAllColumns) {
    auto with = Open("a.ula", {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                               "SelectedItems=A", "Columns=2", "MapColumns=0"});
    EXPECT_EQ(Source(*with).SelectedColumns, std::vector<int>{1});
    auto without = Open("b.ula", {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet",
                                  "DestType=TableSet", "SelectedItems=A", "Columns=2"});
    EXPECT_TRUE(Source(*without).SelectedColumns.empty());
}

TEST_F(OptionKeys, FieldsMapsAndTheirTranslation) {
    // "#" entries are stored with ";". A quoted second map, for U, follows a comma. Saving writes
    // both with ";" and without the quotes.
    auto s = Open("a.ula", {"[Load]", "ConvertType=TableSetToTableSet", "SourceType=TableSet", "DestType=TableSet",
                            "TableMaps=-1;T;T", "FieldsMaps=T=0#A###0|-1#B#B_NEW#yyyy-mm-dd#-1,\"U=-1#X#Y##0\""});
    auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMapOptions);
    EXPECT_EQ(map.DestColumnOptions->FieldsMaps.Value("T"), "0;A;;;0|-1;B;B_NEW;yyyy-mm-dd;-1");
    EXPECT_EQ(map.DestColumnOptions->FieldsMaps.Value("U"), "-1;X;Y;;0");
    EXPECT_EQ(KeyAfterSave(*s, "FieldsMaps"), "T=0;A;;;0|-1;B;B_NEW;yyyy-mm-dd;-1,U=-1;X;Y;;0");

    TQuerySourceOptions source;
    TTableDestOptions dest;
    source.ColumnNames = {"A", "B"};
    // Flag 0 skips column A. Flag -1 selects B, index 1, under the destination name B_NEW. The
    // final -1 sets the field's flag.
    TFieldsMapStringTranslator::TextToFieldMap(source, dest, "0;A;;;0|-1;B;B_NEW;yyyy-mm-dd;-1");
    EXPECT_EQ(source.SelectedColumns, std::vector<int>{1});
    EXPECT_EQ(dest.FieldNames, std::vector<std::string>{"B_NEW"});
    // B_NEW is no date column of the (empty) destination structure: no format.
    EXPECT_EQ(dest.FieldFormat(0), "");
    EXPECT_TRUE(dest.IsFlagged(0));
    dest.TableStruct->FieldTypes["B_NEW"] = TFieldType::ftDate;
    // Once B_NEW has a date type in the destination structure, its stored format is kept.
    TFieldsMapStringTranslator::TextToFieldMap(source, dest, "0;A;;;0|-1;B;B_NEW;yyyy-mm-dd;0");
    EXPECT_EQ(dest.FieldFormat(0), "yyyy-mm-dd");
    EXPECT_FALSE(dest.IsFlagged(0));

    // A new table: all columns in, all fields reset; pairs by position.
    dest.TableStruct->FieldNames = {"A", "B_NEW"};
    source.SelectAllColumns();
    dest.ResetFieldsAutoDetect();
    // Every selected column is paired with the destination field at the same position. B_NEW, a
    // date field, is given "auto detect" after the reset.
    EXPECT_EQ(TFieldsMapStringTranslator::FieldMapToText(source, dest), "-1;A;A;;0|-1;B;B_NEW;auto detect;0");
    source.SelectedColumns = {0};
    // An unselected column is written with flag 0 and empty destination and format.
    EXPECT_EQ(TFieldsMapStringTranslator::FieldMapToText(source, dest), "-1;A;A;;0|0;B;;;0");
}

TEST_F(OptionKeys, NTo1SharesTheWriterAcrossItems) {
    auto s = Open("a.uls", {"[Load]", "ConvertType=TableSetToTable", "SourceType=TableSet", "DestType=Table",
                            "SelectedItems=A,B,C", "DestTable=ALL"});
    TDestOptions& d = *s->DestSetOptions->DestOptions;
    // Every item of an N-to-1 run shares one writer. First and last are set only for item 0 and
    // item 2, and the source name follows the item.
    for (int i = 0; i < 3; ++i) {
        s->ItemMapOptions->ConfigItem(i);
        EXPECT_TRUE(d.SharedWriter);
        EXPECT_EQ(d.IsFirstItem, i == 0);
        EXPECT_EQ(d.IsLastItem, i == 2);
        EXPECT_EQ(Source(*s).GetItemName(), std::string(1, char('A' + i)));
    }
}

TEST(TableStruct, LearnsDateFormatsFromTheSample) {
    TTableStruct t;
    t.FieldNames = {"ID", "D", "E"};
    t.FieldTypes["ID"] = TFieldType::ftInteger;
    // The type stored under "d" is found for "D", so field lookup ignores case. E has no type and
    // is named ftUnknown.
    t.FieldTypes["d"] = TFieldType::ftDate;
    EXPECT_TRUE(t.IsDateField("D"));
    EXPECT_FALSE(t.IsDateField("ID"));
    EXPECT_EQ(t.GetFieldTypeNames(), (std::vector<std::string>{"ID=ftInteger", "D=ftDate", "E=ftUnknown"}));
    EXPECT_FALSE(t.NeedsSample());
    // A sample is needed only while some format asks for detection.
    t.DateFormats.Add("D", "Auto Detect");
    EXPECT_TRUE(t.NeedsSample());

    // An empty sample leaves the format waiting for detection.
    t.ReadSourceSample({});
    EXPECT_EQ(t.DateFormats.Value("D"), "Auto Detect");
    // Column 1 holds "2024-02-29" in the first row; the empty value in the second row does not
    // stop the match.
    t.ReadSourceSample({{"1", "2024-02-29", ""}, {"2", "", ""}});
    EXPECT_EQ(t.DateFormats.Value("D"), "yyyy-mm-dd");
    EXPECT_FALSE(t.NeedsSample());

    // The lower-case "auto detect" also asks for detection. The one-row sample has two columns
    // while E sits at index 2, so reading it fails.
    t.DateFormats.Add("E", "auto detect");
    EXPECT_EQ(sessiontest::ErrorOf([&] {
                  t.ReadSourceSample({{"1", "x"}});
              }),
              "TTableStruct.ReadSourceSample, FieldName: E FieldIndex: 2 >  Source Column Count: 2 - 1");
    // Clear sets LoadType back to Replace and empties the field list.
    t.Clear();
    EXPECT_EQ(t.LoadType, "Replace");
    EXPECT_TRUE(t.FieldNames.empty());
}

TEST(TableStruct, SqlFileOutputDetectsDatesAndNumbers) {
    TTableStruct t;
    t.FieldNames = {"D", "N", "S", "E"};
    // D gets a format from its date values. N counts as a number field although one value is
    // "N/A". S, holding "abc", does not, and E, all empty, gets nothing.
    t.ReadSourceSampleForToFile({{"2024-02-29", "1", "1", ""}, {"", "2.5", "abc", ""}, {"1999-12-31", "N/A", "", ""}});
    EXPECT_EQ(t.DateFormats.Value("D"), "yyyy-mm-dd");
    EXPECT_EQ(t.DateFormats.Count(), 1u);
    EXPECT_EQ(t.NumberFields, std::vector<std::string>{"N"});
    // The one-column row cannot reach N at index 1.
    EXPECT_EQ(sessiontest::ErrorOf([&] { t.ReadSourceSampleForToFile({{"1"}}); }),
              "TTableStruct.ReadSourceSampleForToFile, FieldName: N FieldIndex: 1 >  Source Column Count: 1 - 1");
}

TEST(TableStruct, MatcherOnlyForDateColumnsOfTheTable) {
    TDBTableStruct t;
    t.FieldNames = {"D", "S"};
    t.FieldTypes["D"] = TFieldType::ftDateTime;
    // The base matcher finds no format and lists none.
    TDateFormatMatcher none;
    EXPECT_EQ(none.MatchFormat("D", 0, {{"2024-02-29"}}), "");
    EXPECT_TRUE(none.GetFormatList().empty());
    TTableDateFormatMatcher m(&t);
    // The table matcher matches only fields that have a date or datetime type in its table. S
    // gives "" even for date text.
    EXPECT_EQ(m.MatchFormat("D", 0, {{"2024-02-29", "x"}}), "yyyy-mm-dd");
    EXPECT_EQ(m.MatchFormat("S", 1, {{"2024-02-29", "2024-02-29"}}), "");
    EXPECT_FALSE(m.GetFormatList().empty());
}
