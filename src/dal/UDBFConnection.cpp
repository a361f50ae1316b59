/*
 * Reads DBF connection options and serves a folder of DBF tables as a TDAConnectionImpl.
 * TDBFConnection owns a TDBFDirectConnector, which registers each .dbf file of the folder as a
 * TDBFData source of a virtual SQL connection under schema "main" and declares a virtual table for
 * it. Each statement is parsed first as an engine statement (create, drop, pack, zap, reindex,
 * index or alter actions), which the connector runs on the files itself while the table is out of
 * the registry. Any other SQL goes to the virtual connection, or straight to the table when
 * TCRDirectSelect accepts it. Transactions and statement numbers are passed to every registered
 * table.
 */
#include "dal/UDBFConnection.h"

#include "platform/UText.h"

#include "core/ULogger.h"

#include "dal/UCRDirectSelect.h"
#include "dal/UDBFMetaData.h"
#include "dbf/UDBFSingleTagIndexes.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFTableMaintenance.h"
#include "dbf/UDBFWarnings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Matches `text` against names written with a two-letter prefix.
template <typename E, size_t N>
E ParseEnum(const std::string& option, const std::string& text, const char* const (&names)[N], const char* prefix) {
    // Text is trimmed, lowercased and compared with each name with and without its prefix, and a
    // name's position is taken as the enumerator: "dfdBaseIV", " DBASEIV " and "2" all give index
    // 2.
    const std::string t = LowerText(TrimText(text));
    for (size_t i = 0; i < N; ++i) {
        const std::string full = LowerText(names[i]);
        if (t == full || t == full.substr(std::char_traits<char>::length(prefix))) return E(i);
    }
    // A plain number is taken as the position in names, so "10" for the ten formats raises.
    if (!t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const size_t n = std::stoul(t);
        if (n < N) return E(n);
    }
    throw std::runtime_error("Invalid value \"" + text + "\" of the option " + option);
}

const char* const kFormats[] = {"dfAuto",    "dfdBaseIII",     "dfdBaseIV",  "dfdBaseV",   "dfdBaseVII",
                                "dfFoxPro2", "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"};
const char* const kCodePages[] = {"dpDefault",
                                  "dpUnitedStatesOEM",
                                  "dpGreekDOS",
                                  "dpWesternEuropeanDOS",
                                  "dpCentralEuropeanDOS",
                                  "dpTurkishDOS",
                                  "dpPortugueseDOS",
                                  "dpIcelandicDOS",
                                  "dpFrenchCanadianDOS",
                                  "dpNordicDOS",
                                  "dpCyrillicDOS",
                                  "dpThai",
                                  "dpJapanese",
                                  "dpChineseSimplified",
                                  "dpChineseTraditional",
                                  "dpKorean",
                                  "dpCentralEuropeanANSI",
                                  "dpCyrillicANSI",
                                  "dpWesternEuropeanANSI",
                                  "dpGreekANSI",
                                  "dpTurkishANSI",
                                  "dpHebrewANSI",
                                  "dpArabicANSI",
                                  "dpBalticANSI"};
const char* const kConnectModes[] = {"cmShared", "cmExclusive", "cmReadOnly"};
const char* const kIndexKinds[] = {"ikNative", "ikLocal"};

bool IsTrue(const std::string& v) {
    const std::string t = LowerText(TrimText(v));
    // Case and surrounding blanks are ignored; anything but these four, empty text included, is
    // false.
    return t == "true" || t == "1" || t == "yes" || t == "-1";
}

}  // namespace

TDBFFormat ParseDBFFormatOption(const std::string& text) {
    return ParseEnum<TDBFFormat>("DBFFormat", text, kFormats, "df");
}
TDBFCodePage ParseDBFCodePageOption(const std::string& text) {
    // A Windows code page number ("1251") names the option of that code page.
    const std::string t = TrimText(text);
    // Three or more digits are a code page number, matched against CodePageNumber of each entry
    // but dpDefault. Shorter numbers such as "12" fall through to ParseEnum as a position, here
    // dpJapanese.
    if (t.size() >= 3 && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int number = std::atoi(t.c_str());
        for (int i = 1; i < int(std::size(kCodePages)); ++i)
            if (CodePageNumber(TDBFCodePage(i)) == number) return TDBFCodePage(i);
        throw std::runtime_error("Code page " + t + " is not one of the code pages of DBF tables");
    }
    return ParseEnum<TDBFCodePage>("CodePage", text, kCodePages, "dp");
}
TDBFConnectMode ParseDBFConnectModeOption(const std::string& text) {
    return ParseEnum<TDBFConnectMode>("ConnectMode", text, kConnectModes, "cm");
}
TDBFIndexKind ParseDBFIndexKindOption(const std::string& text) {
    return ParseEnum<TDBFIndexKind>("IndexOnReading", text, kIndexKinds, "ik");
}
std::string DBFCodePageName(TDBFCodePage cp) {
    const int i = int(cp);
    // Values outside the table are written as their number.
    return i >= 0 && i < int(std::size(kCodePages)) ? kCodePages[i] : std::to_string(i);
}

TDBFConnectOptions ReadDBFConnectOptions(const TDAConnectSettings& s) {
    TDBFConnectOptions o;
    // Each option is tried by its compact name and then by its spaced form ("DBF Format"); without
    // an Option function every option reads as empty.
    auto option = [&](const char* name, const char* spaced) {
        if (!s.Option) return std::string();
        std::string v = s.Option(name, "");
        if (v.empty() && spaced) v = s.Option(spaced, "");
        return TrimText(v);
    };
    o.Database = option("Database", nullptr);
    // A "Database" option wins over the settings' own Database field.
    if (o.Database.empty()) o.Database = s.Database;
    o.Direct = IsTrue(option("Direct", nullptr));
    // An empty option keeps the default of TDBFConnectOptions; a set but unknown value raises from
    // its parser.
    if (std::string v = option("DBFFormat", "DBF Format"); !v.empty()) o.DBFFormat = ParseDBFFormatOption(v);
    if (std::string v = option("CodePage", "Code Page"); !v.empty()) o.CodePage = ParseDBFCodePageOption(v);
    if (std::string v = option("ConnectMode", "Connect Mode"); !v.empty()) o.ConnectMode = ParseDBFConnectModeOption(v);
    if (std::string v = option("IndexOnReading", "Index On Reading"); !v.empty())
        o.IndexOnReading = ParseDBFIndexKindOption(v);
    o.UseUnicode = IsTrue(option("UseUnicode", nullptr));
    o.IndexFiles = SplitDBFIndexFileList(option("IndexFiles", "Index Files"));
    return o;
}

// --- folder ----------------------------------------------------------------

std::vector<std::string> TDBFDatabase::GetTableNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overloads a folder that cannot be opened yields an empty list instead of
    // raising; ".DBF" matches as well as ".dbf".
    for (const fs::directory_entry& e : fs::directory_iterator(FPath, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const fs::path p = e.path();
        if (LowerText(p.extension().string()) == ".dbf") names.push_back(p.filename().string());
    }
    // Sorting fixes the order of registration, and with it which of two clashing files is kept, on
    // every run.
    std::sort(names.begin(), names.end());
    return names;
}

// --- connector -------------------------------------------------------------

TDBFDirectConnector::TDBFDirectConnector(TDBFConnectOptions options)
    : FOptions(std::move(options)), FDatabase(FOptions.Database) {}

// Ending the connector always unregisters its tables.
TDBFDirectConnector::~TDBFDirectConnector() { Disconnect(); }

void TDBFDirectConnector::RegisterTable(const std::string& name, const std::string& fileName, TDBFFormat format) {
    // Every table shares the connection's code page, connect mode and index settings; only the
    // file and format vary.
    auto data = std::make_shared<TDBFData>(FOptions.Database, fileName, format, FOptions.CodePage, FOptions.ConnectMode,
                                           FOptions.IndexOnReading);
    data->SetListedIndexFiles(FOptions.IndexFiles);
    FVirtual.RegisterTable("main", name, data);
}

void TDBFDirectConnector::Connect() {
    std::error_code ec;
    // A missing path, or one that is not a folder, raises before anything is registered.
    if (FOptions.Database.empty() || !fs::is_directory(FOptions.Database, ec))
        throw std::runtime_error("\"" + FOptions.Database + "\" is not a valid path");
    try {
        // One table that cannot be read never keeps its folder from
        // connecting: it is registered all the same and raises its reason
        // when it is used.
        for (const std::string& file : FDatabase.GetTableNames()) {
            const std::string name = fs::path(file).stem().string();
            // The first file to claim a stem keeps it; later files with that name are logged and
            // skipped.
            if (FVirtual.FindTable(name)) {
                TLog::GetLogger("cmdline").Info("Warning: table file " + file +
                                                " is left out: its name is taken by "
                                                "another file of the folder (names differ only in case)");
                continue;
            }
            RegisterTable(name, file, FOptions.DBFFormat);
        }
        FVirtual.Open();
        for (const TCRVirtualConnection::TEntry& e : FVirtual.Tables()) {
            try {
                FVirtual.CreateVirtualTable(e);
            } catch (const std::exception& ex) {
                // A failure of a source other than TDBFData ends the connect. A DBF table is
                // marked broken with the message and declared once more, and a failure then ends
                // the connect too.
                auto* data = dynamic_cast<TDBFData*>(e.Source.get());
                if (!data) throw;
                data->MarkBroken(ex.what());
                FVirtual.CreateVirtualTable(e);
            }
        }
    } catch (...) {
        // Any failure unregisters what was registered so far and closes the virtual connection
        // before the error passes on.
        Disconnect();
        throw;
    }
}

void TDBFDirectConnector::Disconnect() {
    FVirtual.Close();
    while (!FVirtual.Tables().empty()) {
        // Copied rather than referenced, since unregistering removes the entry from Tables().
        const TCRVirtualConnection::TEntry e = FVirtual.Tables().front();
        FVirtual.UnregisterTable(e.Schema, e.Name);
    }
}

TDBFData* TDBFDirectConnector::FindTable(const std::string& name) const {
    // Null both for an unknown name and for a source that is not a TDBFData.
    return dynamic_cast<TDBFData*>(FVirtual.FindTable(name));
}

std::vector<std::pair<std::string, TDBFData*>> TDBFDirectConnector::Tables() const {
    std::vector<std::pair<std::string, TDBFData*>> out;
    for (const TCRVirtualConnection::TEntry& e : FVirtual.Tables())
        out.emplace_back(e.Name, dynamic_cast<TDBFData*>(e.Source.get()));
    return out;
}

void TDBFDirectConnector::Declare(const std::string& name) {
    for (const TCRVirtualConnection::TEntry& e : FVirtual.Tables()) {
        if (e.Name != name) continue;
        // Before the virtual connection is open nothing is declared; Connect declares every
        // registered table once it opens.
        if (!FVirtual.Active()) return;
        try {
            FVirtual.CreateVirtualTable(e);
        } catch (const std::exception& ex) {
            auto* data = dynamic_cast<TDBFData*>(e.Source.get());
            if (!data) throw;
            data->MarkBroken(ex.what());
            FVirtual.CreateVirtualTable(e);
        }
        return;
    }
}

void TDBFDirectConnector::ExecuteEngineStatement(const TDBFStatement& st) {
    if (st.TableAction == taNone) return;
    const std::string& db = FOptions.Database;
    if (st.TableAction == taCreate) {
        // An existing table name raises before any table object is made.
        if (FindTable(st.TableName)) throw std::runtime_error("Table \"" + st.TableName + "\" already exists");
        std::unique_ptr<TDBFDBase> t = CreateDBFTable(FOptions.DBFFormat, db, st.TableName, FOptions.CodePage);
        if (FOptions.ConnectMode == cmReadOnly)
            throw std::runtime_error("Table \"" + st.TableName + "\" cannot be created: the connection is read-only");
        TDBFTableMaintenance(*t).CreateTable(st.Members);
        const std::string file = fs::path(t->FileName()).filename().string();
        t.reset();
        // Registered in the format it was made in: a Codebase table carries
        // the version byte of dBase III and would not be recognised.
        RegisterTable(st.TableName, file, FOptions.DBFFormat);
        // Declaring makes the new table visible to SQL at once.
        Declare(st.TableName);
        return;
    }
    TDBFData* data = FindTable(st.TableName);
    if (!data) throw std::runtime_error("Table \"" + st.TableName + "\" not found");
    if (FOptions.ConnectMode == cmReadOnly)
        throw std::runtime_error("Table \"" + st.TableName + "\" cannot be changed: the connection is read-only");
    // The warning is given only for pack, zap, alter and reindex, before the files change; create
    // index and drop index do not give it.
    if (st.TableAction == taPack || st.TableAction == taZap || st.TableAction == taAlter ||
        st.TableAction == taReindex) {
        // NDX and NTX files are not rebuilt: say so before the table changes.
        std::string names, path;
        try {
            names = data->SingleTagIndexFileNames();
            path = data->Table().FileName();
        } catch (const std::exception&) {
            // A table that cannot be read fails in the operation itself.
        }
        if (!names.empty())
            DBFWarningEachTime("Changing " + path + " does not keep its index files up to date: " + names +
                               "; rebuild them in the program that uses them");
    }
    std::string name = st.TableName;
    // The entry's own name is used for unregistering and registering again, in case it differs
    // from st.TableName.
    for (const TCRVirtualConnection::TEntry& e : FVirtual.Tables())
        if (e.Source.get() == data) name = e.Name;
    const std::string file = data->FileName();
    const TDBFFormat format = data->Format();
    FVirtual.UnregisterTable("main", name);
    // After unregistering, data is not touched again; the file name and format taken above are all
    // that is needed to rebuild the entry.
    data = nullptr;
    if (st.TableAction == taDrop) {
        std::unique_ptr<TDBFDBase> t = CreateDBFTable(format, db, file, FOptions.CodePage);
        // A failed drop registers and declares the table again before raising; a successful one
        // leaves it unregistered.
        try {
            TDBFTableMaintenance(*t).DropTable();
        } catch (...) {
            t.reset();
            RegisterTable(name, file, format);
            Declare(name);
            throw;
        }
        return;
    }
    // The table is registered again whatever happens: a failed operation
    // leaves its files as they were.
    try {
        std::unique_ptr<TDBFDBase> t = CreateDBFTable(format, db, file, FOptions.CodePage);
        try {
            // A table that cannot be opened raises with its file name in front of the reason.
            t->Prepare();
            t->Open();
        } catch (const std::exception& e) {
            throw std::runtime_error("Cannot open " + t->FileName() + ": " + e.what());
        }
        TDBFTableMaintenance m(*t);
        switch (st.TableAction) {
            case taPack: m.PackTable(st.PackMemo, st.PackDbf); break;
            case taZap: m.ZapTable(); break;
            case taReindex: m.ReindexTable(); break;
            case taCreateIndex: m.AlterTableCreateIndex(st.Members); break;
            case taDropIndex: {
                // Dropping an index passes the index name as the name of a constraint added to a
                // copy of the members.
                TTableMembers members = st.Members;
                TConstraintInfo c;
                c.Name = st.IndexName;
                members.Constraints.push_back(c);
                m.AlterTableDropIndex(members);
                break;
            }
            case taAlter:
                switch (st.AlterOperation) {
                    case TAlterOperation::aoAddColumn: m.AlterTableAddField(st.Members); break;
                    case TAlterOperation::aoAlterColumn: m.AlterTableAlterField(st.Members); break;
                    case TAlterOperation::aoDropColumn: {
                        // Dropping a column passes only a column bearing its name.
                        TTableMembers members;
                        TColumnInfo c;
                        c.Name = st.FieldName;
                        members.Columns.push_back(c);
                        m.AlterTableDropField(members);
                        break;
                    }
                    default: throw std::runtime_error("Unknown ALTER TABLE operation");
                }
                break;
            default: throw std::runtime_error("Unknown table action " + std::to_string(int(st.TableAction)));
        }
    } catch (...) {
        RegisterTable(name, file, format);
        Declare(name);
        throw;
    }
    // Success registers the table anew as well, through a new TDBFData, so SQL sees the changed
    // file.
    RegisterTable(name, file, format);
    Declare(name);
}

void TDBFDirectConnector::RefreshTables() {
    // Only cmShared tables are marked stale before each statement; cmExclusive and cmReadOnly keep
    // what they have read.
    if (FOptions.ConnectMode != cmShared) return;
    for (const TCRVirtualConnection::TEntry& e : FVirtual.Tables())
        if (auto* d = dynamic_cast<TDBFData*>(e.Source.get())) d->MarkStale();
}

void TDBFDirectConnector::BeginStatement(uint64_t statement) {
    // Each table is told the number of the statement about to run.
    for (auto& [name, data] : Tables()) data->SetStatement(statement);
}

void TDBFDirectConnector::StartTransaction() {
    for (auto& [name, data] : Tables()) data->StartTransaction();
}

void TDBFDirectConnector::Commit() {
    for (auto& [name, data] : Tables()) data->CommitTransaction();
}

void TDBFDirectConnector::Rollback() {
    // Every table is rolled back even after one fails; only the first message is raised, once all
    // have been tried.
    std::string firstError;
    for (auto& [name, data] : Tables()) {
        try {
            data->RollbackTransaction();
        } catch (const std::exception& e) {
            if (firstError.empty()) firstError = e.what();
        }
    }
    if (!firstError.empty()) throw std::runtime_error(firstError);
}

// --- statements ------------------------------------------------------------

namespace {

class TDBFDirectCommand : public TDAStatement {
public:
    explicit TDBFDirectCommand(TDBFDirectConnector& connector) : FConnector(connector) {}

    void Prepare(const std::string& sql, const std::vector<std::string>& paramNames) override {
        // Cleared first, so a statement prepared again as an engine statement keeps no inner
        // statement from before.
        FInner.reset();
        // The callback resolves a field name to its number in a registered table and raises when
        // the table is not registered.
        FStatement = ParseDBFStatement(sql, [this](const std::string& table, const std::string& field) {
            TDBFData* data = FConnector.FindTable(table);
            if (!data) throw std::runtime_error("Table " + table + " not found");
            return data->Table().GetFieldNo(field);
        });
        // Engine statements need nothing more; any other SQL is prepared on the virtual connection
        // and gets its own statement number.
        if (FStatement.TableAction != taNone) return;
        FInner = FConnector.Virtual().CreateStatement();
        FInner->Prepare(sql, paramNames);
        FSQL = sql;
        FNumber = FConnector.NewStatementNumber();
    }

    std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int fetchSize,
                                       int64_t& rowsAffected) override {
        rowsAffected = 0;
        // Engine statements ignore params and report no rows affected.
        if (FStatement.TableAction != taNone) {
            FConnector.ExecuteEngineStatement(FStatement);
            return nullptr;
        }
        if (!FInner) throw std::runtime_error("Statement is not prepared");
        // Tables are refreshed and told the statement number before each run, whichever path then
        // reads them.
        FConnector.RefreshTables();
        FConnector.BeginStatement(FNumber);
        // Looked up at every execution: an engine statement may have
        // replaced the table since.
        if (auto direct = TCRDirectSelect::TryPrepare(FConnector.Virtual(), FSQL)) return direct->Execute();
        return FInner->Execute(params, fetchSize, rowsAffected);
    }

private:
    TDBFDirectConnector& FConnector;
    TDBFStatement FStatement;
    std::unique_ptr<TDAStatement> FInner;
    // A plain select of columns of one table reads the table directly.
    std::string FSQL;
    uint64_t FNumber = 0;
};

}  // namespace

// --- connection ------------------------------------------------------------

void TDBFConnection::Open(const TDAConnectSettings& settings) {
    Close();
    // The connector is built and connected before it replaces FConnector, so a failed Connect
    // leaves the connection closed.
    auto connector = std::make_unique<TDBFDirectConnector>(ReadDBFConnectOptions(settings));
    connector->Connect();
    FConnector = std::move(connector);
}

// Destroying the connector disconnects it through its destructor.
void TDBFConnection::Close() { FConnector.reset(); }

TDBFDirectConnector& TDBFConnection::Require() const {
    if (!FConnector) throw std::runtime_error("Connection is not open");
    return *FConnector;
}

void TDBFConnection::StartTransaction() { Require().StartTransaction(); }
void TDBFConnection::Commit() { Require().Commit(); }
void TDBFConnection::Rollback() { Require().Rollback(); }

std::unique_ptr<TDAStatement> TDBFConnection::CreateStatement() {
    return std::make_unique<TDBFDirectCommand>(Require());
}

std::unique_ptr<TDACursor> TDBFConnection::GetMetaData(const std::string& kind,
                                                       const std::map<std::string, std::string>& restrictions) {
    // A new TDBFMetaData over the connector answers each call.
    return TDBFMetaData(Require()).GetMetaData(kind, restrictions);
}

void RegisterDBFProvider() {
    // Calling twice does no harm, and because the registry lowercases names, an earlier "dbf"
    // registration also counts.
    if (IsDAProviderRegistered("DBF")) return;
    RegisterDAProvider("DBF", [] { return std::make_unique<TDBFConnection>(); });
}
