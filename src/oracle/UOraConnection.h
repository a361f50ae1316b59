// One session with an Oracle server over its own network protocol (thin
// mode): listener handshake, protocol and data type negotiation, O5LOGON
// (12c and 11g verifiers), statements with typed binds and array DML with
// per-row counts and batch errors, fetches with row de-duplication, whole-LOB
// reads, commit, rollback, ping and logoff. Invariants: one call is in flight
// at a time; a response is always read up to its end-of-call block (or the
// connection is marked broken); cursor ids come only from end-of-call
// blocks; closed cursors are reported to the server ahead of the next call.
#pragma once

#include "dal/UDAValue.h"
#include "oracle/UOraPacket.h"
#include "oracle/UOraTnsNames.h"
#include "oracle/UOraTransport.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ora {

// Oracle data type numbers used on the wire.
enum TOraType : uint8_t {
    otVarchar = 1, otNumber = 2, otBinaryInteger = 3, otLong = 8, otRowid = 11, otDate = 12, otRaw = 23,
    otLongRaw = 24, otChar = 96, otBinaryFloat = 100, otBinaryDouble = 101, otCursor = 102, otClob = 112,
    otBlob = 113, otBfile = 114, otJson = 119, otTimestamp = 180, otTimestampTz = 181, otIntervalYM = 182,
    otIntervalDS = 183, otUrowid = 208, otTimestampLtz = 231, otBoolean = 252
};

enum class TConnectMode { Normal, SysDba, SysOper };

struct TConnectOptions {
    std::string ConnectString;  // host:port:SID, host:port/service, descriptor or alias
    std::string User;
    std::string Password;
    TConnectMode Mode = TConnectMode::Normal;
    int ConnectTimeoutMs = 20000;
    int CallTimeoutMs = 0;  // 0 = no limit
    std::string TnsNamesFile;
    TTlsOptions Tls;
    std::string Program = "brindlemoor";
    std::string DriverName = "brindlemoor-thin";
};

struct TColumnInfo {
    std::string Name;
    uint8_t OraType = 0;
    uint8_t CsForm = 0;
    int Precision = 0;
    int Scale = 0;
    uint32_t BufferSize = 0;  // bytes
    uint32_t CharSize = 0;    // characters
    bool Nullable = true;
    // The type as a dictionary would name it ("VARCHAR2", "NUMBER", ...).
    std::string TypeName() const;
};

// One bind position as sent: the Oracle type and an encoded value per row.
// CLOB/BLOB columns carry the LOB contents (UTF-8 text or bytes); Execute
// moves them into temporary LOBs and binds their locators.
struct TBindColumn {
    uint8_t OraType = otVarchar;
    uint8_t CsForm = 1;       // 0 for non-character types
    uint32_t BufferSize = 1;  // largest value in bytes (above 32767 for LONG binds)
    bool IsLong = false;      // sent after the other values of the row
    std::vector<std::optional<std::string>> Values;  // encoded, one per row; nullopt = NULL
};

struct TBatchError {
    uint32_t Row = 0;  // 0-based
    int Code = 0;
    std::string Message;
};

struct TExecuteResult {
    uint64_t RowCount = 0;
    std::vector<uint64_t> RowCounts;
    std::vector<TBatchError> BatchErrors;
};

struct TErrorInfo {
    uint32_t CallStatus = 0;
    uint32_t CursorId = 0;
    int ErrorPos = -1;
    uint64_t RowCount = 0;
    uint32_t Number = 0;
    std::string Message;
    std::vector<TBatchError> BatchErrors;
};

class TOraConnection;
struct TStatementHandler;

enum class TStatementKind { Query, Dml, Ddl, PlSql };
TStatementKind ClassifySql(const std::string& sql);
// ":name" markers in order of appearance (repeats included), outside quotes
// and comments.
std::vector<std::string> BindMarkerNames(const std::string& sql);

class TOraStatement {
public:
    TOraStatement(TOraConnection& connection, std::string sql);
    ~TOraStatement();
    TOraStatement(const TOraStatement&) = delete;
    TOraStatement& operator=(const TOraStatement&) = delete;

    TStatementKind Kind() const { return FKind; }
    const std::string& Sql() const { return FSql; }

    // Runs the statement for binds[..].Values.size() rows (1 when there are
    // no binds). Queries leave their first rows buffered for Fetch.
    TExecuteResult Execute(const std::vector<TBindColumn>& binds, uint32_t fetchSize, bool autoCommit,
                           bool batchErrors = false, bool rowCounts = false);
    const std::vector<TColumnInfo>& Columns() const { return FColumns; }
    // After an Execute of a DML statement that raised the server's error: the
    // rows of the array processed before the failing one; -1 when the last
    // Execute raised no server error of a DML row (none, or a transport one).
    int64_t RowsBeforeError() const { return FRowsBeforeError; }
    // How LOB columns are fetched when the server asks for defines: inline as
    // LONG / LONG RAW (default, one round trip per batch) or as locators read
    // with LOB calls (one round trip per value).
    void SetLobsAsLocators(bool on) { FLobsAsLocators = on; }
    // Next row as DAL values; false at the end.
    bool Fetch(std::vector<TDAValue>& row);
    void CloseCursor();

private:
    friend class TOraConnection;
    friend struct TStatementHandler;
    void FetchMore();
    // Sends the defines for a cursor with LOB columns (see SetLobsAsLocators).
    void DefineLobs();

    TOraConnection& FConn;
    std::string FSql;
    TStatementKind FKind;
    uint32_t FCursorId = 0;
    std::vector<TColumnInfo> FColumns;
    std::vector<TColumnInfo> FFetchColumns;  // as the rows arrive (after defines)
    std::deque<std::vector<TDAValue>> FRows;
    std::vector<TDAValue> FLastRow;
    std::vector<std::optional<std::string>> FPendingLobs;  // per buffered row x column: locators
    bool FMoreRows = false;
    uint32_t FFetchSize = 100;
    bool FExecuted = false;
    bool FLobsAsLocators = false;
    bool FLobsDefined = false;
    // Bind metadata the server holds for the cursor: a later execution with
    // the same metadata (and no more rows) is a short re-execute.
    struct TBoundShape {
        uint8_t OraType, CsForm;
        uint32_t BufferSize;
        bool IsLong;
        bool operator==(const TBoundShape&) const = default;
    };
    std::vector<TBoundShape> FBound;
    size_t FBoundRows = 0;
    bool FCanReexecute = false;
    int64_t FRowsBeforeError = -1;
};

class TOraConnection {
public:
    TOraConnection();
    ~TOraConnection();
    TOraConnection(const TOraConnection&) = delete;
    TOraConnection& operator=(const TOraConnection&) = delete;

    void Connect(const TConnectOptions& options);
    void Close();
    bool Connected() const { return FLoggedOn && FTransport.IsOpen(); }

    const std::string& ServerVersion() const { return FServerVersion; }
    const std::string& ServerBanner() const { return FBanner; }
    uint16_t ProtocolVersion() const { return FProtocolVersion; }
    int TtcFieldVersion() const { return FFieldVersion; }
    uint32_t MaxStringSize() const { return FMaxStringSize; }
    const std::map<std::string, std::string>& SessionData() const { return FSessionData; }
    bool InTransaction() const { return (FCallStatus & 0x02) != 0; }

    void Commit();
    void Rollback();
    // A round trip that proves the session is alive; false (and the
    // connection closed) when it is not.
    bool Ping();

    void SetCallTimeout(int ms);
    // Packet observer (tests and traces).
    void SetTrace(std::function<void(bool outgoing, const TPacket&)> trace) { FChannel.Trace = std::move(trace); }

    struct TResponseHandler;

private:
    friend class TOraStatement;
    friend struct TStatementHandler;

    void ConnectAddress(const TOraConnectTarget& target, const TOraAddress& address, const TConnectOptions& options);
    void NegotiateNetServices();
    void NegotiateProtocol();
    void NegotiateDataTypes();
    void Authenticate(const TConnectOptions& options);

    void WriteFunctionHeader(TWriter& w, uint8_t functionCode, bool withPiggybacks = true);
    void SendRequest(const TWriter& w);
    // Reads messages until the end of the call; unknown messages are given to
    // the handler. Raises the server's error unless allowError.
    TErrorInfo ReadResponse(TResponseHandler* handler, bool raiseError = true);
    void ReadErrorBlock(TReader& r, TErrorInfo& info);
    void ReadServerPiggyback(TReader& r);
    void ReadWarning(TReader& r);
    void Refill(std::string& buffer);
    void HandleMarker();
    void SimpleCall(uint8_t functionCode);
    void QueueCursorClose(uint32_t cursorId);
    void Broken();

    std::string ReadLob(const std::string& locator, uint8_t oraType, uint8_t csForm, uint64_t length);
    // A temporary LOB holding data; returns its locator.
    std::string CreateTemporaryLob(uint8_t oraType, const std::string& data);
    void FreeTemporaryLob(const std::string& locator);
    // The request of one LOB call.
    std::string LobCall(uint32_t operation, const std::string& locator, uint64_t sourceOffset, uint64_t destOffset,
                        uint32_t destLength, const std::string* data, std::optional<uint64_t> amount);

    TTransport FTransport;
    TPacketChannel FChannel;
    TReader FReader;
    uint8_t FSeq = 0;
    uint16_t FProtocolVersion = 0;
    int FFieldVersion = 12;
    uint32_t FMaxStringSize = 4000;
    uint16_t FNCharset = 2000;  // national character set (AL16UTF16)
    uint32_t FCallStatus = 0;
    bool FLoggedOn = false;
    bool FResetPending = false;
    std::string FBanner;
    std::string FServerVersion;
    std::map<std::string, std::string> FSessionData;
    std::vector<uint32_t> FCursorsToClose;
};

// The ORA- text of a REFUSE reason such as "(ERR=12514)".
std::string RefuseMessage(const std::string& refuseText);

}  // namespace ora
