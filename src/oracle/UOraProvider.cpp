// DAL provider "Oracle" (see UOraProvider.h).
#include "oracle/UOraProvider.h"

#include "core/ULogger.h"
#include "oracle/UOraEncoding.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace ora {

namespace {

// Returns a lowercase copy, byte by byte through std::tolower with an unsigned cast so bytes above
// 127 don't reach tolower as negative values; multi-byte UTF-8 text passes through unchanged.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Case-insensitive: "true", "1", "yes" and "-1" count as true, and anything else, including an
// empty string, as false. For example "YES" is true and "on" is false.
bool IsTrue(const std::string& s) {
    const std::string l = Lower(s);
    return l == "true" || l == "1" || l == "yes" || l == "-1";
}

// Only these three types are bound as national-charset text, and only when UseUnicode is on.
bool IsWideType(TFieldType t) {
    using enum TFieldType;
    return t == ftWideString || t == ftFixedWideChar || t == ftWideMemo;
}

// Binary types bind as RAW. ftBlob, ftGraphic and ftOraBlob also count as LOB parameters in
// IsLobParam.
bool IsBinaryType(TFieldType t) {
    using enum TFieldType;
    return t == ftBytes || t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

// Every numeric field type, and ftBoolean through its own test, is bound as an Oracle NUMBER.
bool IsNumberType(TFieldType t) {
    using enum TFieldType;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD ||
           t == ftAutoInc || t == ftLargeint || t == ftFMTBcd || t == ftLongWord || t == ftShortint || t == ftByte ||
           t == ftExtended || t == ftSingle;
}

// Parameter types whose values go as LONG binds in an INSERT ... VALUES or an UPDATE, whatever
// their length.
bool IsLobParam(TFieldType t) {
    using enum TFieldType;
    return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

// LONG binds are accepted in the VALUES of an INSERT and in an UPDATE.
bool LongBindAllowed(const std::string& sql, TStatementKind kind) {
    // Uppercases the whole text so the keyword tests below ignore case.
    if (kind != TStatementKind::Dml) return false;
    std::string up;
    for (char c : sql) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Skips leading blanks and opening brackets, so "(insert into t values (:a))" is still seen as
    // an INSERT.
    size_t i = up.find_first_not_of(" \t\r\n(");
    if (i == std::string::npos) return false;
    // Any SELECT anywhere in the text, a subquery included, rules out the INSERT case. For example
    // "INSERT INTO t SELECT * FROM s" gives false.
    if (up.compare(i, 6, "UPDATE") == 0) return true;
    return up.compare(i, 6, "INSERT") == 0 && up.find("VALUES") != std::string::npos &&
           up.find("SELECT") == std::string::npos;
}

// A number of seconds (0 .. one day); anything else is refused with the
// setting's name.
int Seconds(const char* name, const std::string& text) {
    // v starts at -1 so that text std::stol can't parse, or a value out of its range, falls
    // through to the range check and is refused. Trailing whitespace is skipped and accepted, but
    // any other trailing character is refused: "30 " gives 30 and "30s" throws.
    size_t end = 0;
    long v = -1;
    try {
        v = std::stol(text, &end);
    } catch (...) {
    }
    while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (v < 0 || v > 86400 || end != text.size())
        throw std::runtime_error(std::string("Invalid ") + name + " \"" + text +
                                 "\": a number of seconds from 0 to 86400 is expected");
    return static_cast<int>(v);
}

}  // namespace

// Maps a described column to a DAL field. Required is the opposite of Nullable, and NativeType
// keeps the server's type name.
TDAFieldDef OracleFieldDef(const TColumnInfo& c) {
    using enum TFieldType;
    TDAFieldDef d;
    d.Name = c.Name;
    d.Required = !c.Nullable;
    d.NativeType = c.TypeName();
    switch (c.OraType) {
        case otVarchar:
        case otChar:
            // CsForm 2 marks national-charset text. Size prefers the length in characters and
            // falls back to the byte buffer size when CharSize is 0.
            d.DataType = c.CsForm == 2 ? ftWideString : ftString;
            d.Size = static_cast<int>(c.CharSize ? c.CharSize : c.BufferSize);
            break;
        case otNumber:
        case otBinaryInteger:
            d.Precision = c.Precision;
            d.Scale = c.Scale;
            // Scale -127 with a non-zero precision is read as a floating NUMBER and becomes
            // ftFloat. Otherwise scale 0 picks ftInteger up to precision 9 and ftLargeint up to
            // 18, a positive scale up to precision 18 picks ftBCD, and the rest, including an
            // unconstrained NUMBER (precision 0), become ftFMTBcd. For example NUMBER(9) gives
            // ftInteger, NUMBER(12) gives ftLargeint, NUMBER(10,2) gives ftBCD and NUMBER(30,5)
            // gives ftFMTBcd.
            if (c.Scale == -127 && c.Precision > 0) {
                d.DataType = ftFloat;
                d.Scale = 0;
            } else if (c.Scale == 0 && c.Precision > 0 && c.Precision <= 9) {
                d.DataType = ftInteger;
            } else if (c.Scale == 0 && c.Precision > 0 && c.Precision <= 18) {
                d.DataType = ftLargeint;
            } else if (c.Precision > 0 && c.Precision <= 18 && c.Scale > 0) {
                d.DataType = ftBCD;
            } else {
                d.DataType = ftFMTBcd;
                if (c.Scale == -127) d.Scale = 0;
            }
            break;
        case otBinaryFloat:
        case otBinaryDouble: d.DataType = ftFloat; break;
        case otDate: d.DataType = ftDateTime; break;
        case otTimestamp:
        case otTimestampLtz:
            d.DataType = ftTimeStamp;
            d.Scale = c.Scale;
            break;
        case otTimestampTz:
            d.DataType = ftTimeStampOffset;
            d.Scale = c.Scale;
            break;
        case otClob: d.DataType = c.CsForm == 2 ? ftWideMemo : ftMemo; break;
        case otLong: d.DataType = ftMemo; break;
        case otBlob:
        case otBfile:
        case otLongRaw: d.DataType = ftBlob; break;
        case otRaw:
            d.DataType = ftBytes;
            d.Size = static_cast<int>(c.BufferSize);
            break;
        case otBoolean: d.DataType = ftBoolean; break;
        case otIntervalDS:
        case otIntervalYM: d.DataType = ftOraInterval; break;
        // Unlisted types are read as text sized by the server's buffer size.
        default: d.DataType = ftString; d.Size = static_cast<int>(c.BufferSize);
    }
    return d;
}

// Builds one bind column per bind marker, in marker order. Each column holds one value per row, so
// rows[r][pi] must line up with params[pi]. With refer set, text and byte columns keep pointers
// into rows rather than copies, so rows must outlive the returned columns.
std::vector<TBindColumn> BuildBindColumns(const std::string& sql, TStatementKind kind,
                                          const std::vector<TDAParam>& params,
                                          const std::vector<std::vector<TDAValue>>& rows, bool useUnicode,
                                          uint32_t maxStringSize, bool refer) {
    std::vector<std::string> markers = BindMarkerNames(sql);
    // In PL/SQL a repeated name (compared case-insensitively) binds once, at its first position.
    // In other statements each occurrence is its own column.
    if (kind == TStatementKind::PlSql) {
        std::vector<std::string> distinct;
        for (const std::string& m : markers)
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](const std::string& d) { return strcasecmp(d.c_str(), m.c_str()) == 0; }))
                distinct.push_back(m);
        markers = std::move(distinct);
    }
    const bool plainLongBind = LongBindAllowed(sql, kind);
    std::vector<TBindColumn> out;
    out.reserve(markers.size());
    for (const std::string& m : markers) {
        // Finds the parameter by case-insensitive name and takes the first match. A marker with no
        // parameter throws before any bind is sent.
        size_t pi = params.size();
        for (size_t j = 0; j < params.size(); ++j)
            if (strcasecmp(params[j].Name.c_str(), m.c_str()) == 0) {
                pi = j;
                break;
            }
        if (pi == params.size()) throw std::runtime_error("Parameter '" + m + "' not found");
        const TFieldType t = params[pi].DataType;
        TBindColumn b;
        uint32_t maxLen = 0;
        if (IsNumberType(t) || t == TFieldType::ftBoolean) {
            b.OraType = otNumber;
            b.CsForm = 0;
        } else if (t == TFieldType::ftDate || t == TFieldType::ftDateTime) {
            b.OraType = otDate;
            b.CsForm = 0;
        } else if (t == TFieldType::ftTimeStamp || t == TFieldType::ftOraTimeStamp) {
            b.OraType = otTimestamp;
            b.CsForm = 0;
        } else if (IsBinaryType(t)) {
            b.OraType = otRaw;
            b.CsForm = 0;
        } else if (IsWideType(t) && useUnicode) {
            b.OraType = otVarchar;
            b.CsForm = 2;
        } else {
            b.OraType = otVarchar;
            b.CsForm = 1;
        }
        static const TDAValue missing;
        // Only text and RAW columns that are not national-charset go by reference. Their values
        // are used as they stand, with no encoding.
        const bool byRef = refer && (b.OraType == otVarchar || b.OraType == otRaw) && b.CsForm != CsFormNChar;
        if (byRef) {
            b.Refs.reserve(rows.size());
            for (const auto& row : rows) {
                const TDAValue& v = pi < row.size() ? row[pi] : missing;
                // An empty value is bound as null, the same as a null one.
                if (v.IsNull || v.Data.empty()) {
                    b.Refs.push_back(nullptr);
                    continue;
                }
                maxLen = std::max<uint32_t>(maxLen, static_cast<uint32_t>(v.Data.size()));
                b.Refs.push_back(&v.Data);
            }
        }
        if (!byRef) b.Values.reserve(rows.size());
        // The copy path runs only when byRef is false. The loop condition carries that test.
        for (size_t r = 0; !byRef && r < rows.size(); ++r) {
            const auto& row = rows[r];
            // Both sides lvalues: the value is looked at, not copied.
            const TDAValue& v = pi < row.size() ? row[pi] : missing;
            if (v.IsNull) {
                b.Values.emplace_back(std::nullopt);
                continue;
            }
            std::string enc;
            switch (b.OraType) {
                case otNumber:
                    if (t == TFieldType::ftBoolean) enc = EncodeNumber(v.AsBoolean() ? "1" : "0");
                    else if (v.Data.find_first_not_of(" \t") == std::string::npos) break;
                    else enc = EncodeNumber(v.Data);
                    break;
                case otDate:
                    if (!v.Data.empty()) enc = EncodeDate(v.Data);
                    break;
                case otTimestamp:
                    if (!v.Data.empty()) enc = EncodeTimestamp(v.Data);
                    break;
                // National-charset text is converted to UTF-16BE here. All other text and bytes
                // are copied unchanged.
                default: enc = b.CsForm == 2 ? Utf8ToUtf16BE(v.Data) : v.Data;
            }
            maxLen = std::max<uint32_t>(maxLen, static_cast<uint32_t>(enc.size()));
            if (enc.empty()) b.Values.emplace_back(std::nullopt);
            else b.Values.emplace_back(std::move(enc));
        }
        // Fixed-size types announce their largest encoded size rather than the longest value:
        // NUMBER 22, DATE 7 and TIMESTAMP 11 bytes.
        if (b.OraType == otNumber) maxLen = 22;
        if (b.OraType == otDate) maxLen = 7;
        if (b.OraType == otTimestamp) maxLen = 11;
        // At least 1, so a column whose values are all null still gets a non-zero buffer.
        b.BufferSize = std::max<uint32_t>(maxLen, 1);
        // Texts and bytes announce a rounded size, so that the next rows of
        // a statement run row by row usually keep the bind metadata (and go
        // as short re-executes).
        if ((b.OraType == otVarchar || b.OraType == otRaw) && maxLen <= maxStringSize) {
            // Doubles from 32 up to the longest value: 100 gives 128, and 0 (all nulls) gives 32.
            // A longest value of 3000 rounds to 4096 and is then capped at 4000. A longest value
            // of 5000 with a maxStringSize of 32767 gives 8192.
            uint32_t rounded = 32;
            while (rounded < maxLen) rounded *= 2;
            b.BufferSize = std::min(rounded, maxStringSize);
            // A buffer beyond 4000 bytes makes the server treat the bind as
            // a long value, which must follow every other bind.
            if (maxLen <= MaxStringSizeStandard) b.BufferSize = std::min(b.BufferSize, MaxStringSizeStandard);
        }
        // A LOB column's values go as LONG (LONG RAW) binds whatever their
        // length, so that every row of an array binds the column alike.
        if ((b.OraType == otVarchar || b.OraType == otRaw) && b.CsForm != 2 && plainLongBind && IsLobParam(t))
            b.IsLong = true;
        // A value longer than the server's string limit can't go as VARCHAR or RAW. Where LONG
        // binds are allowed it becomes LONG. Elsewhere the column becomes a CLOB (charset form 1)
        // or a BLOB.
        if ((b.OraType == otVarchar || b.OraType == otRaw) && maxLen > maxStringSize) {
            if (plainLongBind) {
                b.IsLong = true;
            } else {
                // PL/SQL, MERGE, INSERT ... SELECT: LONG binds are not allowed there.
                if (b.OraType == otVarchar && b.CsForm == 2)
                    for (auto& v : b.Values)
                        if (v) v = Utf16BEToUtf8(*v);
                b.OraType = b.OraType == otRaw ? otBlob : otClob;
                b.CsForm = b.OraType == otClob ? 1 : 0;
            }
        }
        out.push_back(std::move(b));
    }
    // After a LONG or LOB bind a bind that may exceed 4000 bytes is refused
    // (ORA-24816): it goes as a LONG bind too.
    bool afterLong = false;
    // Runs after all columns are built, because whether a column follows a LONG or LOB one depends
    // on the columns before it. For example a LOB-typed column followed by a text column with an
    // 8192-byte buffer makes the second one a LONG bind as well.
    for (TBindColumn& b : out) {
        if (afterLong && !b.IsLong && !b.IsLob() && (b.OraType == otVarchar || b.OraType == otRaw) &&
            b.BufferSize > MaxStringSizeStandard && plainLongBind)
            b.IsLong = true;
        afterLong = afterLong || b.IsLong || b.IsLob();
    }
    return out;
}

// Builds connect options from DAL settings. An option lookup falls back to its default when the
// settings supply no Option callback.
TConnectOptions ConnectOptionsFrom(const TDAConnectSettings& s) {
    auto opt = [&](const char* name, const char* def) { return s.Option ? s.Option(name, def) : std::string(def); };
    TConnectOptions o;
    std::string server = s.Server;
    // With no Server, the Database setting is used as the whole connect string. A bare host with a
    // port and a database becomes host:port:database, for example "db1", 1521 and "ORCL" give
    // "db1:1521:ORCL". A Server that already contains ':', '/' or '(' is used as it stands.
    if (server.empty()) {
        server = s.Database;
    } else if (server.find_first_of(":/(") == std::string::npos && s.Port > 0 && !s.Database.empty()) {
        server = server + ":" + std::to_string(s.Port) + ":" + s.Database;
    }
    o.ConnectString = server;
    o.User = s.Username;
    o.Password = s.Password;
    // Accepts the cm-prefixed names and the short ones in any case. Any other value leaves the
    // default mode.
    const std::string mode = Lower(opt("ConnectMode", "cmNormal"));
    if (mode == "cmsysdba" || mode == "sysdba") o.Mode = TConnectMode::SysDba;
    else if (mode == "cmsysoper" || mode == "sysoper") o.Mode = TConnectMode::SysOper;
    // ConnectTimeout / CallTimeout, with the older names as fallbacks.
    const std::string connectTimeout = opt("ConnectTimeout", opt("ConnectionTimeout", "").c_str());
    // The newer name wins when set. A bad value is reported under the newer name even when it came
    // from the older one.
    const std::string callTimeout = opt("CallTimeout", opt("CommandTimeout", "").c_str());
    // Empty keeps the default. A given ConnectTimeout of 0 is raised to 1 second (1000 ms), while
    // a CallTimeout of 0 stays 0 ms.
    o.ConnectTimeoutMs = connectTimeout.empty() ? DefaultConnectTimeoutMs
                                                : std::max(1, Seconds("ConnectTimeout", connectTimeout)) * 1000;
    o.CallTimeoutMs = callTimeout.empty() ? 0 : Seconds("CallTimeout", callTimeout) * 1000;
    o.TnsNamesFile = opt("TnsNamesFile", "");
    o.Tls.CaFile = opt("SSLCAFile", "");
    o.Tls.CertFile = opt("SSLCertFile", "");
    o.Tls.KeyFile = opt("SSLKeyFile", "");
    o.Tls.ServerCertDn = opt("SSLServerCertDN", "");
    o.Tls.ServerDnMatch = opt("SSLServerName", "");
    // Server certificate checks are on unless SSLVerify is set to something IsTrue rejects.
    o.Tls.VerifyServer = IsTrue(opt("SSLVerify", "True"));
    return o;
}

namespace {

// Cursor over an executed query. The shared connection keeps the session alive, but the statement
// is borrowed from its TOraDAStatement, so the cursor must not outlive that statement or its next
// Prepare.
class TOraDACursor : public TDACursor {
public:
    TOraDACursor(std::shared_ptr<TOraConnection> conn, TOraStatement* statement)
        : FConn(std::move(conn)), FStatement(statement) {
        // Field definitions are taken once, from the columns the statement described when it ran.
        for (const TColumnInfo& c : statement->Columns()) FFields.push_back(OracleFieldDef(c));
    }
    const std::vector<TDAFieldDef>& Fields() const override { return FFields; }
    bool Fetch(std::vector<TDAValue>& row) override { return FStatement->Fetch(row); }

private:
    std::shared_ptr<TOraConnection> FConn;
    TOraStatement* FStatement;
    std::vector<TDAFieldDef> FFields;
};

// Shared by a connection and every statement it creates, so StartTransaction, Commit and Rollback
// change how later executes commit.
struct TSessionState {
    bool UseUnicode = false;
    bool AutoCommit = false;
    bool InTransaction = false;
};

class TOraDAStatement : public TDAStatement {
public:
    TOraDAStatement(std::shared_ptr<TOraConnection> conn, std::shared_ptr<TSessionState> state)
        : FConn(std::move(conn)), FState(std::move(state)) {}

    void Prepare(const std::string& sql, const std::vector<std::string>&) override {
        // Replaces any earlier statement. A cursor still reading the old one is left pointing at a
        // destroyed object.
        FStatement = std::make_unique<TOraStatement>(*FConn, sql);
    }

    std::unique_ptr<TDACursor> Execute(const std::vector<TDAParam>& params, int fetchSize,
                                       int64_t& rowsAffected) override {
        if (!FStatement) throw std::runtime_error("Statement is not prepared");
        std::vector<TDAValue> row;
        // Copies the values in parameter order, so the single row's index matches the parameter
        // index that BuildBindColumns looks up by name.
        for (const TDAParam& p : params) row.push_back(p.Value);
        const auto binds = BuildBindColumns(FStatement->Sql(), FStatement->Kind(), params, {row}, FState->UseUnicode,
                                            FConn->MaxStringSize());
        // A fetch size of 0 or less means 100 rows per round trip.
        const auto r = FStatement->Execute(binds, fetchSize > 0 ? static_cast<uint32_t>(fetchSize) : 100, AutoCommit());
        rowsAffected = static_cast<int64_t>(r.RowCount);
        // Only queries return a cursor. DML and PL/SQL report their effect only through
        // rowsAffected.
        if (FStatement->Kind() == TStatementKind::Query) return std::make_unique<TOraDACursor>(FConn, FStatement.get());
        return nullptr;
    }

    void ExecuteArray(const std::vector<TDAParam>& params, const std::vector<std::vector<TDAValue>>& rows,
                      TDAArrayResult& result) override {
        if (!FStatement) throw std::runtime_error("Statement is not prepared");
        result = TDAArrayResult();
        if (rows.empty()) return;
        // Queries, PL/SQL and statements without markers use the base class's row-by-row path.
        // Other DML sends all rows as one array execute, with values bound by reference.
        if (FStatement->Kind() == TStatementKind::Query || FStatement->Kind() == TStatementKind::PlSql ||
            BindMarkerNames(FStatement->Sql()).empty()) {
            TDAStatement::ExecuteArray(params, rows, result);
            return;
        }
        const auto binds = BuildBindColumns(FStatement->Sql(), FStatement->Kind(), params, rows, FState->UseUnicode,
                                            FConn->MaxStringSize(), true);
        const auto r = FStatement->Execute(binds, 1, AutoCommit(), true, true);
        result.RowsAffected = static_cast<int64_t>(r.RowCount);
        // Rows the server reports no count for stay at 0.
        result.RowCounts.assign(rows.size(), 0);
        for (size_t i = 0; i < r.RowCounts.size() && i < rows.size(); ++i)
            result.RowCounts[i] = static_cast<int64_t>(r.RowCounts[i]);
        for (const TBatchError& e : r.BatchErrors) result.Errors.push_back({e.Row, e.Code, e.Message});
    }

    void ExecuteArrayUntilError(const std::vector<TDAParam>& params, const std::vector<std::vector<TDAValue>>& rows,
                                TDAArrayResult& result) override {
        if (!FStatement) throw std::runtime_error("Statement is not prepared");
        result = TDAArrayResult();
        if (rows.empty()) return;
        // Only DML with bind markers goes to the server as one array. Everything else uses the
        // base class's implementation.
        if (FStatement->Kind() != TStatementKind::Dml || BindMarkerNames(FStatement->Sql()).empty()) {
            TDAStatement::ExecuteArrayUntilError(params, rows, result);
            return;
        }
        // The server's row count names the failing row for statements that
        // touch one row per iteration (inserts with values), which is what
        // this is used for.
        const auto binds = BuildBindColumns(FStatement->Sql(), FStatement->Kind(), params, rows, FState->UseUnicode,
                                            FConn->MaxStringSize(), true);
        try {
            const auto r = FStatement->Execute(binds, 1, AutoCommit());
            result.RowsAffected = static_cast<int64_t>(r.RowCount);
            result.RowCounts.assign(rows.size(), 1);
        } catch (const std::exception& e) {
            // The number of rows done before the failure names the failing row. For example 10
            // rows failing at the fourth give before = 3, RowCounts [1,1,1] and one error for row
            // 3. If no usable count comes back, the original exception is rethrown.
            const int64_t before = FStatement->RowsBeforeError();
            if (before < 0 || before >= static_cast<int64_t>(rows.size())) throw;
            result.RowsAffected = before;
            result.RowCounts.assign(static_cast<size_t>(before), 1);
            result.Errors.push_back({before, 0, e.what()});
        }
    }

private:
    // Commits on each execute only when the AutoCommit option is on and no transaction was started
    // explicitly.
    bool AutoCommit() const { return FState->AutoCommit && !FState->InTransaction; }
    std::shared_ptr<TOraConnection> FConn;
    std::shared_ptr<TSessionState> FState;
    std::unique_ptr<TOraStatement> FStatement;
};

class TOraDAConnection : public TDAConnectionImpl {
public:
    void Open(const TDAConnectSettings& settings) override {
        auto opt = [&](const char* name, const char* def) {
            return settings.Option ? settings.Option(name, def) : std::string(def);
        };
        // Each Open starts a fresh session state and connection, dropping the ones from any
        // earlier Open.
        FState = std::make_shared<TSessionState>();
        FState->UseUnicode = IsTrue(opt("UseUnicode", "False"));
        FState->AutoCommit = IsTrue(opt("AutoCommit", "False"));
        FConn = std::make_shared<TOraConnection>();
        // Server warnings don't fail a call. They are only logged.
        FConn->SetWarningHandler([](const TServerWarning& w) { TLog::Global().Log(llWarn, w.Message); });
        TConnectOptions o = ConnectOptionsFrom(settings);
        try {
            FConn->Connect(o);
        } catch (const EOraError& e) {
            // host:port:NAME names a SID; fall back to a service of that name.
            const std::string& cs = o.ConnectString;
            // Retries once, only after ORA-12505 and only for a string with exactly two colons, no
            // '/' and no '('. For example "db1:1521:ORCL" is retried as "db1:1521/ORCL". An error
            // from the retry propagates.
            if (e.Code == oeUnknownSid && std::count(cs.begin(), cs.end(), ':') == 2 &&
                cs.find('/') == std::string::npos && cs.find('(') == std::string::npos) {
                const size_t last = cs.rfind(':');
                o.ConnectString = cs.substr(0, last) + "/" + cs.substr(last + 1);
                FConn->Connect(o);
            } else {
                throw;
            }
        }
    }

    void Close() override {
        // Keeps FConn, so ServerVersion and Ping still go to the closed connection object.
        if (FConn) FConn->Close();
    }

    std::string ServerVersion() const override { return FConn ? FConn->ServerVersion() : ""; }
    // Makes no server call. It only stops later executes from committing, until Commit or
    // Rollback. It needs Open to have run, which creates FState.
    void StartTransaction() override { FState->InTransaction = true; }
    void Commit() override {
        Conn().Commit();
        // Cleared only after the server call succeeds, so a failed commit leaves the transaction
        // flag set.
        FState->InTransaction = false;
    }
    void Rollback() override {
        Conn().Rollback();
        FState->InTransaction = false;
    }
    bool Ping() override { return FConn && FConn->Ping(); }

    std::unique_ptr<TDAStatement> CreateStatement() override {
        // Called only for its check: it throws ORA-03114 when there is no open connection.
        Conn();
        return std::make_unique<TOraDAStatement>(FConn, FState);
    }

    std::unique_ptr<TDACursor> GetMetaData(const std::string& kind,
                                           const std::map<std::string, std::string>& restrictions) override;

private:
    TOraConnection& Conn() {
        // Refuses before any call goes to the server when there is no connection object or it is
        // not connected.
        if (!FConn || !FConn->Connected()) throw EOraError(oeNotConnected, "ORA-03114: not connected to ORACLE", true);
        return *FConn;
    }

    // Runs a dictionary query with text binds and returns all rows.
    std::vector<std::vector<TDAValue>> Query(const std::string& sql, const std::vector<std::string>& values) {
        // Binds are positional: values must be given in the order their markers appear in sql.
        TOraStatement st(Conn(), sql);
        std::vector<TBindColumn> binds;
        for (const std::string& v : values) {
            TBindColumn b;
            b.OraType = otVarchar;
            b.CsForm = 1;
            // Each value is a single-row VARCHAR bound in the database charset, with a buffer of
            // at least 1 byte. An empty value goes as null.
            b.BufferSize = static_cast<uint32_t>(std::max<size_t>(v.size(), 1));
            b.Values.emplace_back(v.empty() ? std::nullopt : std::optional<std::string>(v));
            binds.push_back(std::move(b));
        }
        // Fetches 500 rows per round trip and never commits. Every row is read into memory before
        // returning.
        st.Execute(binds, 500, false);
        std::vector<std::vector<TDAValue>> rows;
        std::vector<TDAValue> row;
        while (st.Fetch(row)) rows.push_back(row);
        return rows;
    }

    std::shared_ptr<TOraConnection> FConn;
    std::shared_ptr<TSessionState> FState;
};

std::string Restriction(const std::map<std::string, std::string>& r, const char* name) {
    // Case-insensitive key match, first hit in map order. An absent key gives an empty string,
    // which the callers read as no filter.
    for (const auto& [k, v] : r)
        if (strcasecmp(k.c_str(), name) == 0) return v;
    return {};
}

TDAFieldDef Def(const char* name, TFieldType t = TFieldType::ftString) {
    TDAFieldDef d;
    d.Name = name;
    d.DataType = t;
    return d;
}

std::unique_ptr<TDACursor> TOraDAConnection::GetMetaData(const std::string& kind,
                                                         const std::map<std::string, std::string>& restrictions) {
    using enum TFieldType;
    const std::string schema = Restriction(restrictions, "TABLE_SCHEMA");
    const std::string table = Restriction(restrictions, "TABLE_NAME");
    const std::string index = Restriction(restrictions, "INDEX_NAME");
    // Without a schema restriction the owner is the session's current schema, so no owner bind is
    // added.
    const std::string ownerCond = schema.empty() ? "SYS_CONTEXT('USERENV','CURRENT_SCHEMA')" : ":OWNER";
    std::vector<std::string> binds;
    // The owner bind is pushed before the others because :OWNER comes first in every query below.
    auto addSchema = [&] {
        if (!schema.empty()) binds.push_back(schema);
    };
    const std::string k = Lower(kind);
    std::vector<TDAFieldDef> fields;
    std::vector<std::vector<TDAValue>> out;
    if (k == "tables") {
        const std::string type = Lower(Restriction(restrictions, "TABLE_TYPE"));
        fields = {Def("TABLE_CATALOG"), Def("TABLE_SCHEMA"), Def("TABLE_NAME"), Def("TABLE_TYPE")};
        // Runs one query for tables and one for views. TABLE_TYPE, compared in lowercase, keeps
        // only one of them: "VIEW" gives views only, while an unknown type gives no rows.
        for (const char* which : {"table", "view"}) {
            if (!type.empty() && type != which) continue;
            const bool isTable = std::string(which) == "table";
            std::string sql = isTable ? "SELECT OWNER, TABLE_NAME FROM ALL_TABLES WHERE OWNER = " + ownerCond
                                      : "SELECT OWNER, VIEW_NAME FROM ALL_VIEWS WHERE OWNER = " + ownerCond;
            // Cleared on each pass so the view query doesn't inherit the table query's binds.
            binds.clear();
            addSchema();
            if (!table.empty()) {
                sql += isTable ? " AND TABLE_NAME = :NAME" : " AND VIEW_NAME = :NAME";
                binds.push_back(table);
            }
            sql += " ORDER BY 2";
            for (auto& r : Query(sql, binds))
                out.push_back({TDAValue::Null(), r[0], r[1], TDAValue::Of(isTable ? "TABLE" : "VIEW")});
        }
    } else if (k == "columns") {
        fields = {Def("TABLE_CATALOG"),
                  Def("TABLE_SCHEMA"),
                  Def("TABLE_NAME"),
                  Def("COLUMN_NAME"),
                  Def("POSITION", ftInteger),
                  Def("DATA_TYPE"),
                  Def("DATA_LENGTH", ftInteger),
                  Def("DATA_PRECISION", ftInteger),
                  Def("DATA_SCALE", ftInteger),
                  Def("NULLABLE", ftInteger),
                  Def("DEFAULT_VALUE", ftMemo)};
        std::string sql =
            "SELECT OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, CHAR_LENGTH, DATA_PRECISION, "
            "DATA_SCALE, NULLABLE, DATA_DEFAULT FROM ALL_TAB_COLUMNS WHERE OWNER = " +
            ownerCond;
        addSchema();
        if (!table.empty()) {
            sql += " AND TABLE_NAME = :NAME";
            binds.push_back(table);
        }
        const std::string column = Restriction(restrictions, "COLUMN_NAME");
        if (!column.empty()) {
            sql += " AND COLUMN_NAME = :COL";
            binds.push_back(column);
        }
        sql += " ORDER BY TABLE_NAME, COLUMN_ID";
        for (auto& r : Query(sql, binds)) {
            const std::string type = r[4].Data;
            // Character types (any name containing "char", such as VARCHAR2 or NVARCHAR2) report
            // their length in characters, and the others report DATA_LENGTH in bytes.
            const bool isChar = Lower(type).find("char") != std::string::npos;
            // NULLABLE "N" becomes 0, and any other value 1.
            out.push_back({TDAValue::Null(), r[0], r[1], r[2], r[3], r[4], isChar ? r[6] : r[5], r[7], r[8],
                           TDAValue::Of(r[9].Data == "N" ? "0" : "1"), r[10]});
        }
    } else if (k == "indexes") {
        fields = {Def("TABLE_CATALOG"), Def("TABLE_SCHEMA"), Def("TABLE_NAME"),       Def("INDEX_CATALOG"),
                  Def("INDEX_SCHEMA"),  Def("INDEX_NAME"),   Def("UNIQUE", ftInteger)};
        std::string sql = "SELECT TABLE_OWNER, TABLE_NAME, OWNER, INDEX_NAME, UNIQUENESS FROM ALL_INDEXES WHERE "
                          "TABLE_OWNER = " +
                          ownerCond;
        addSchema();
        if (!table.empty()) {
            sql += " AND TABLE_NAME = :NAME";
            binds.push_back(table);
        }
        if (!index.empty()) {
            sql += " AND INDEX_NAME = :IDX";
            binds.push_back(index);
        }
        sql += " ORDER BY TABLE_NAME, INDEX_NAME";
        // Uniqueness becomes 1 for "UNIQUE" and 0 otherwise. Index catalogs are always null.
        for (auto& r : Query(sql, binds))
            out.push_back({TDAValue::Null(), r[0], r[1], TDAValue::Null(), r[2], r[3],
                           TDAValue::Of(r[4].Data == "UNIQUE" ? "1" : "0")});
    } else if (k == "indexcolumns") {
        fields = {Def("TABLE_CATALOG"), Def("TABLE_SCHEMA"), Def("TABLE_NAME"),  Def("INDEX_CATALOG"),
                  Def("INDEX_SCHEMA"),  Def("INDEX_NAME"),   Def("COLUMN_NAME"), Def("COLUMN_POSITION", ftInteger),
                  Def("SORT_ORDER")};
        std::string sql = "SELECT TABLE_OWNER, TABLE_NAME, INDEX_OWNER, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, "
                          "DESCEND FROM ALL_IND_COLUMNS WHERE TABLE_OWNER = " +
                          ownerCond;
        addSchema();
        if (!table.empty()) {
            sql += " AND TABLE_NAME = :NAME";
            binds.push_back(table);
        }
        if (!index.empty()) {
            sql += " AND INDEX_NAME = :IDX";
            binds.push_back(index);
        }
        sql += " ORDER BY TABLE_NAME, INDEX_NAME, COLUMN_POSITION";
        // DESCEND "DESC" is kept, and every other value is reported as ASC.
        for (auto& r : Query(sql, binds))
            out.push_back({TDAValue::Null(), r[0], r[1], TDAValue::Null(), r[2], r[3], r[4], r[5],
                           TDAValue::Of(r[6].Data == "DESC" ? "DESC" : "ASC")});
    } else {
        // Only the four kinds above are known, in any case. Any other kind throws before a query
        // runs.
        throw std::runtime_error("Metadata kind \"" + kind + "\" is not supported by the Oracle provider");
    }
    // All rows are already in memory, so the cursor needs no connection.
    return std::make_unique<TDAMemoryCursor>(std::move(fields), std::move(out));
}

}  // namespace
}  // namespace ora

void RegisterOracleProvider() {
    // The factory makes an unopened connection each time it is called. Open must run before any
    // other call.
    RegisterDAProvider("Oracle", [] { return std::make_unique<ora::TOraDAConnection>(); });
}
