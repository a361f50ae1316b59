// The demo's session templates (samples/sessions) run against the demo's DBF
// folder (samples/dbf) into the Oracle test server, the way the session
// executor runs them: placeholders filled in, logon from the "SourceDB" and
// "TargetDB" sections, target tables from create-targets.sql, then every
// item through ConfigOne, the row loop and AfterConvertOne. The rows read
// back from the server must be the values python3-dbfread (python3-dbf for
// the nullable Visual FoxPro table) reads from the DBF files.
#include "core/UDBImportSettings.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dal/UUniScript.h"
#include "db/UCryptUtil.h"
#include "dbf/JsonLite.h"
#include "engine/UConvertItem.h"
#include "engine/UGridDataConverter.h"
#include "session/UConvertSession.h"
#include "session/UItemMapOptions.h"
#include "support/DbfToOracleTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Root of the sample templates and DBF files in the source tree.
std::string Samples() { return bmtest::SourceDir() + "/samples"; }

// The search resumes after the inserted text, so a replacement that contains from is not scanned
// again: "a" to "aa" turns "aa" into "aaaa" and stops.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

// Removes only trailing spaces, so blank-padded text from the server can match the reference.
std::string RStrip(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Each non-empty output line of the script is parsed as one record. stderr is merged into the
// captured output.
std::vector<TJson> Records(const std::string& mode, const std::string& file, const std::string& encoding) {
    const std::string cmd = "/usr/bin/python3 " + bmtest::SourceDir() + "/tests/dbf/pydbf_fixture.py " + mode + " '" +
                            file + "' " + encoding + " 2>&1";
    std::istringstream in(bmtest::CommandOutput(cmd));
    std::vector<TJson> recs;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) recs.push_back(TJsonParser::Parse(line));
    return recs;
}

// How a target column is read back and compared: I an integer compared as
// exact text, N a number compared as a double, S a text (trailing blanks
// aside), D a date, T a date and time, L a logical stored as 1/0.
struct TColumn {
    std::string Name;
    char Kind;
};

// Integers and dates are turned into text on the server, so the client's own formatting plays no
// part; other kinds are selected as they are.
std::string Expression(const TColumn& c) {
    switch (c.Kind) {
        case 'I': return "TO_CHAR(" + c.Name + ")";
        case 'D': return "TO_CHAR(" + c.Name + ", 'YYYY-MM-DD')";
        case 'T': return "TO_CHAR(" + c.Name + ", 'YYYY-MM-DD HH24:MI:SS')";
        default: return c.Name;
    }
}

// "" when the value read back is the reference value, else what differs.
std::string Compare(const TJson& ref, char kind, const std::optional<std::string>& got) {
    const std::string shown = "got " + (got ? "\"" + *got + "\"" : std::string("null"));
    // A null or empty reference matches a null or empty value; any other value read back fails.
    const bool refEmpty = ref.kind == TJson::Null || (ref.kind == TJson::String && ref.text.empty());
    if (refEmpty) return !got || got->empty() ? "" : shown + ", reference null";
    // From here on a null value read back fails against any non-empty reference.
    if (!got) return shown + ", reference " + (ref.kind == TJson::Bool ? (ref.b ? "true" : "false") : ref.text);
    switch (kind) {
        case 'L': return *got == (ref.b ? "1" : "0") ? "" : shown + ", reference " + (ref.b ? "true" : "false");
        case 'N':
            // Both sides are parsed as doubles, so "12.50" and "12.5" match.
            return std::strtod(got->c_str(), nullptr) == std::strtod(ref.text.c_str(), nullptr)
                       ? ""
                       : shown + ", reference " + ref.text;
        case 'T': {
            std::string want = ref.text;
            // The reference writes date and time with a 'T' at index 10; a space there matches the
            // server's 'YYYY-MM-DD HH24:MI:SS' text.
            if (want.size() > 10 && want[10] == 'T') want[10] = ' ';
            return *got == want ? "" : shown + ", reference " + want;
        }
        // Only the value read back is stripped, so the reference text must carry no trailing
        // blanks.
        case 'S': return RStrip(*got) == ref.text ? "" : shown + ", reference \"" + ref.text + "\"";
        default: return *got == ref.text ? "" : shown + ", reference " + ref.text;
    }
}

// Counts for one item taken from its converter status; all zero when the item had no data to
// convert.
struct TItemResult {
    int64_t Total = 0;
    int64_t Converted = 0;
    int64_t Errors = 0;
    std::string LastError;
};

class SampleSessions : public bmtest::DbfToOracleTest {
protected:
    // A run must not touch the committed files: it reads a copy. The sides
    // log on from each session's own sections.
    void FillFolder() override {
        // Copies every sample file into the test folder, which the templates point at through
        // @DBF_FOLDER@.
        for (const auto& e : fs::directory_iterator(Samples() + "/dbf"))
            fs::copy_file(e.path(), Folder.path() / e.path().filename());
    }
    // The sides log on later, in Logon, from the prepared session file.
    bool LogOnAtSetUp() const override { return false; }

    // The template with its placeholders filled in, as the demo does it.
    std::string Prepare(const std::string& name) {
        std::string text = bmtest::ReadFile(Samples() + "/sessions/" + name);
        text = ReplaceAll(text, "@DBF_FOLDER@", Folder.path().string());
        text = ReplaceAll(text, "@ORACLE_HOST@", Server->host());
        text = ReplaceAll(text, "@ORACLE_PORT@", std::to_string(Server->port()));
        text = ReplaceAll(text, "@ORACLE_SID@", Server->sid());
        // Any '@' left over counts as an unfilled placeholder, so templates must not use '@'
        // anywhere else.
        EXPECT_EQ(text.find('@'), std::string::npos) << name << " keeps a placeholder";
        const std::string file = Dir.file(name);
        bmtest::WriteFile(file, text);
        return file;
    }

    // Logs on from the session's sections and makes the target tables.
    void Logon(const std::string& session) {
        // A failed ASSERT here returns from Logon only; the calling test goes on without a
        // connection.
        ASSERT_TRUE(Source.GetLogon()->LogonFromIniFile(session, "SourceDB"));
        ASSERT_TRUE(Dest.GetLogon()->LogonFromIniFile(session, "TargetDB"));
        SetGlobalDBObjects(&Source, &Dest);
        // The target tables script is run on every call, so each test that calls Logon starts from
        // the tables it defines.
        TUniScript script(Dest.GetConnection());
        script.SQL = bmtest::ReadFile(Samples() + "/sessions/create-targets.sql");
        script.Execute();
    }

    // Every item as the executor runs it.
    std::vector<TItemResult> RunItems(TConvertSession& s, int count) {
        std::vector<TItemResult> results;
        for (int i = 0; i < count; ++i) {
            // Order per item: ConfigOne, then a conversion only when there is data, then
            // AfterConvertOne, which runs even for an item without data.
            s.ConfigOne(i);
            TItemResult r;
            if (s.HasDataToConvert()) {
                auto& item = dynamic_cast<TConvertItem&>(s.ConvertItem());
                TGridDataConverter conv(&item);
                std::string errors;
                // Every error is appended, so the LastError of the result holds all messages, one
                // per line.
                conv.Status->OnError = [&](TConvertStatus& st) { errors += st.LastError + "\n"; };
                conv.Execute();
                r = {conv.Status->TotalRows, conv.Status->ConvertedRows, conv.Status->ErrorCount, errors};
            }
            s.AfterConvertOne(i);
            results.push_back(r);
        }
        return results;
    }

    std::vector<std::vector<std::optional<std::string>>> Select(const std::string& sql) {
        TUniQuery q(Dest.GetConnection());
        q.SetSQL(sql);
        q.Open();
        std::vector<std::vector<std::optional<std::string>>> rows;
        for (; !q.Eof(); q.Next()) {
            auto& row = rows.emplace_back();
            // Null fields become nullopt, so Compare can tell null from empty text.
            for (size_t c = 0; c < q.FieldCount(); ++c)
                row.push_back(q.Field(c).IsNull() ? std::nullopt : std::optional<std::string>(q.Field(c).AsString()));
        }
        return rows;
    }

    // The target table holds exactly the reference records, in key order.
    void ExpectRows(const std::string& table, const std::vector<TColumn>& columns, const std::string& orderBy,
                    const std::vector<TJson>& refs) {
        std::string sql = "select ";
        // Columns are selected in the order given, and that order indexes each row.
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + Expression(columns[i]);
        const auto rows = Select(sql + " from " + table + " order by " + orderBy);
        // The row count must match before any cell is compared; the ASSERT keeps refs[r] in range.
        ASSERT_EQ(rows.size(), refs.size()) << table;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < columns.size(); ++c) {
                // The reference record is looked up by the target column name, so the DBF field
                // names must equal the column names.
                const TJson* ref = refs[r].Find(columns[c].Name);
                ASSERT_NE(ref, nullptr) << columns[c].Name;
                EXPECT_EQ(Compare(*ref, columns[c].Kind, rows[r][c]), "")
                    << table << " row " << r << " column " << columns[c].Name;
            }
    }

    std::vector<TJson> Dbfread(const std::string& table, const std::string& encoding) {
        return Records("dbfread", (Folder.path() / (table + ".dbf")).string(), encoding);
    }
};

// catalog.ula and sales.uls hold two items each, the others one.
const char* const kTemplates[] = {"customers.uld", "orders.ulq", "sales.uls", "catalog.ula"};

}  // namespace

TEST(SampleSessionTemplates, StoreTheTestServersPasswordScrambled) {
    // The scrambled password must decrypt with the default pass phrase. Each template must hold
    // these exact TargetDB lines with CRLF endings, and the plain password must never appear.
    EXPECT_EQ(DecryptPassword("1d9f848c2b454c2a", TDBImportSettings::DefaultPassPhrase), "tiger");
    for (const char* name : kTemplates) {
        const std::string text = bmtest::ReadFile(Samples() + "/sessions/" + name);
        EXPECT_NE(text.find("[TargetDB]\r\nSavePassword=1\r\nPasswordEncrypted=1\r\nPassword=1d9f848c2b454c2a\r\n"),
                  std::string::npos)
            << name;
        EXPECT_EQ(text.find("tiger"), std::string::npos) << name;
    }
}

TEST_F(SampleSessions, TemplatesAreWhatTheProgramWrites) {
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        const std::string file = Prepare(name);
        // Logs on only for the first template; later ones reuse that connection and the tables
        // made then.
        if (!Dest.GetLogon()->IsConnected()) Logon(file);
        const std::string text = bmtest::ReadFile(file);
        auto s = Factory.OpenSessionFile(file);
        // Two items for catalog.ula and sales.uls, one for the rest.
        ASSERT_EQ(s->ItemCount(), std::string(name) == "catalog.ula" || std::string(name) == "sales.uls" ? 2 : 1);
        // Written over itself it stays byte for byte, logon sections included.
        s->SaveToFile(file);
        EXPECT_EQ(bmtest::ReadFile(file), text);
        // Into a new file it writes the session section alone.
        const std::string fresh = Dir.file(std::string("fresh.") + s->DefaultExt);
        fs::remove(fresh);
        s->SaveToFile(fresh);
        // The new file ends just before the blank line that precedes [SourceDB], hence the added
        // CRLF.
        EXPECT_EQ(bmtest::ReadFile(fresh) + "\r\n", text.substr(0, text.find("[SourceDB]")));
        // Reading the new file back must give a session equal to the one that wrote it.
        EXPECT_TRUE(Factory.OpenSessionFile(fresh)->Equals(*s));
    }
}

TEST_F(SampleSessions, TableToTable) {
    const std::string file = Prepare("customers.uld");
    Logon(file);
    auto s = Factory.OpenSessionFile(file);
    const auto results = RunItems(*s, s->ItemCount());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Errors, 0) << results[0].LastError;
    // All 300 source records are read and converted with no errors.
    EXPECT_EQ(results[0].Total, 300);
    EXPECT_EQ(results[0].Converted, 300);
    ExpectRows("CUSTOMERS",
               {{"CUST_ID", 'I'},
                {"NAME", 'S'},
                {"CITY", 'S'},
                {"BALANCE", 'N'},
                {"BIGVALUE", 'I'},
                {"JOINED", 'D'},
                {"ACTIVE", 'L'},
                {"NOTES", 'S'}},
               "CUST_ID", Dbfread("customers", "cp1252"));
    // Replace: a second run leaves the same rows, not twice as many.
    auto again = Factory.OpenSessionFile(file);
    RunItems(*again, 1);
    EXPECT_EQ(Select("select count(*) from CUSTOMERS")[0][0], "300");
}

TEST_F(SampleSessions, QueryToTable) {
    const std::string file = Prepare("orders.ulq");
    Logon(file);
    auto s = Factory.OpenSessionFile(file);
    const auto results = RunItems(*s, s->ItemCount());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Errors, 0) << results[0].LastError;
    // The reference keeps only records with a positive AMOUNT, and the converted count must equal
    // that number.
    std::vector<TJson> positive;
    for (const TJson& r : Dbfread("orders", "cp850"))
        if (std::strtod(r.Find("AMOUNT")->text.c_str(), nullptr) > 0) positive.push_back(r);
    // Fewer than 40 records may pass the filter.
    ASSERT_LT(positive.size(), 40u);
    EXPECT_EQ(results[0].Converted, int64_t(positive.size()));
    ExpectRows("ORDER_LINES",
               {{"ORDER_NO", 'I'},
                {"CUST_ID", 'I'},
                {"ORDERED", 'D'},
                {"AMOUNT", 'N'},
                {"PAID", 'L'},
                {"ORD_NOTE", 'S'},
                {"REMARK", 'S'}},
               "ORDER_NO", positive);
}

TEST_F(SampleSessions, SimilarTablesIntoOne) {
    const std::string file = Prepare("sales.uls");
    Logon(file);
    auto s = Factory.OpenSessionFile(file);
    ASSERT_EQ(s->ItemCount(), 2);
    const auto results = RunItems(*s, 2);
    EXPECT_EQ(results[0].Errors + results[1].Errors, 0) << results[0].LastError << results[1].LastError;
    // 40 rows come from the first table and 25 from the second.
    EXPECT_EQ(results[0].Converted, 40);
    EXPECT_EQ(results[1].Converted, 25);
    // References are joined in file order and compared ordered by SALE_ID, so every SALE_ID of the
    // first table must sort before those of the second.
    std::vector<TJson> refs = Dbfread("sales_2023", "cp437");
    for (TJson& r : Dbfread("sales_2024", "cp437")) refs.push_back(r);
    ExpectRows("SALES",
               {{"SALE_ID", 'S'}, {"REGION", 'S'}, {"PRODUCT", 'S'}, {"QTY", 'I'}, {"AMOUNT", 'N'}, {"SOLD", 'D'}},
               "SALE_ID", refs);
}

TEST_F(SampleSessions, TablesToTables) {
    const std::string file = Prepare("catalog.ula");
    Logon(file);
    auto s = Factory.OpenSessionFile(file);
    ASSERT_EQ(s->ItemCount(), 2);
    // Item 0 goes into an existing table.
    const auto first = RunItems(*s, 1);
    EXPECT_EQ(first[0].Errors, 0) << first[0].LastError;
    EXPECT_EQ(first[0].Converted, 5);
    ExpectRows("PRODUCTS",
               {{"ID", 'I'},
                {"CODE", 'S'},
                {"TITLE", 'S'},
                {"PRICE", 'N'},
                {"STOCK", 'I'},
                {"ADDED", 'D'},
                {"UPDATED", 'T'},
                {"COST", 'N'},
                {"RATIO", 'N'},
                {"DISCONT", 'L'},
                {"DESCR", 'S'}},
               "ID", Records("pydbf", (Folder.path() / "products.dbf").string(), ""));

    // Item 1 is "To Be Created": the table is made during the run.
    s->ConfigOne(1);
    // Run by hand with no OnError handler, so only the status's LastError is shown on failure.
    auto& item = dynamic_cast<TConvertItem&>(s->ConvertItem());
    TGridDataConverter conv(&item);
    conv.Execute();
    s->AfterConvertOne(1);
    EXPECT_EQ(conv.Status->ErrorCount, 0) << conv.Status->LastError;
    EXPECT_EQ(conv.Status->ConvertedRows, 6);
    // The name is matched in upper case because the case of the created table's name is not fixed.
    // It is then quoted to address it exactly.
    const auto names = Select("select TABLE_NAME from USER_TABLES where UPPER(TABLE_NAME) = 'KONTAKTY'");
    ASSERT_EQ(names.size(), 1u) << "no table kontakty was created";
    ExpectRows(
        "\"" + *names[0][0] + "\"",
        {{"ID", 'I'}, {"FIO", 'S'}, {"GOROD", 'S'}, {"SUMMA", 'N'}, {"DATA", 'D'}, {"AKTIV", 'L'}, {"PRIM", 'S'}}, "ID",
        Dbfread("kontakty", "cp1251"));
}
