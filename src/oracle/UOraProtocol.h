// The numbers of Oracle's network protocol by name: TNS packet types, header
// and data flags, versions and service options; TTC message types, function
// codes, execute options and flags, LOB operations, server piggyback
// operations, authentication modes and the error numbers the client acts on.
// Every number the message units write or test comes from here.
#pragma once

#include <cstdint>

namespace ora {

// ---- TNS (network) layer --------------------------------------------------

enum TPacketType : uint8_t {
    ptConnect = 1,
    ptAccept = 2,
    ptAck = 3,
    ptRefuse = 4,
    ptRedirect = 5,
    ptData = 6,
    ptNull = 7,
    ptAbort = 9,
    ptResend = 11,
    ptMarker = 12,
    ptAttention = 13,
    ptControl = 14
};

constexpr uint32_t TnsHeaderSize = 8;
// Header flags.
constexpr uint8_t PacketFlagRedirectedConnect = 0x04;  // on a CONNECT sent after a REDIRECT
constexpr uint8_t PacketFlagTlsRenegotiate = 0x08;     // on a RESEND: renegotiate TLS first
constexpr uint8_t PacketFlagRedirectData = 0x02;       // on a REDIRECT: the text follows in a DATA packet
// DATA packet flags (u16 before the payload).
constexpr uint16_t DataFlagEof = 0x0040;
constexpr uint32_t DataFlagsSize = 2;
// MARKER packet: kind, zero, value.
constexpr uint8_t MarkerKindData = 1;
constexpr uint8_t MarkerBreak = 1, MarkerReset = 2, MarkerInterrupt = 3;

constexpr uint16_t TnsVersionDesired = 319;
constexpr uint16_t TnsVersionMinimum = 300;
constexpr uint16_t TnsVersionLargeSdu = 315;  // 4-byte packet lengths from here on
constexpr uint16_t TnsVersionAcceptFlags2 = 318;
constexpr uint32_t ClientSdu = 8192;
constexpr uint32_t ClientTdu = 65535;       // 16-bit field
constexpr uint32_t ClientTdu32 = 0x200000;  // 32-bit field
constexpr uint32_t MinimumSdu = 512;
// Largest packet accepted before the SDU is negotiated (CONNECT replies).
constexpr uint32_t MaxHandshakePacket = 65535;
constexpr uint16_t ServiceOptionsDontCare = 0x0001;
constexpr uint16_t NtProtocolCharacteristics = 0x130E;
constexpr uint16_t ValueOfOne = 0x0001;
constexpr uint16_t ConnectDataOffset = 74;
constexpr uint32_t MaxConnectDataInPacket = 230;
constexpr uint8_t NaFlagsNoServicesWanted = 0x08;
constexpr uint8_t NaFlags0Disabled = 0x04;    // ACCEPT NA flags 0: network services off
constexpr uint8_t NaFlags1NoServices = 0x08;  // ACCEPT NA flags 1: none linked
// REFUSE body: user reason, system reason, u16 length, text.
constexpr uint32_t RefuseTextOffset = 4;

// Advanced network option (network services) negotiation.
constexpr uint32_t AnoMagic = 0xDEADBEEF;
constexpr uint32_t AnoVersion = 0x13000000;
constexpr uint16_t AnoHeaderSize = 13;
enum TAnoService : uint16_t { asAuthentication = 1, asEncryption = 2, asDataIntegrity = 3, asSupervisor = 4 };
enum TAnoType : uint16_t { atString = 0, atRaw = 1, atUb1 = 2, atUb2 = 3, atUb4 = 4, atVersion = 5, atStatus = 6 };
constexpr uint16_t AnoAuthClientType = 0xE0E1;
constexpr uint16_t AnoAuthStatusNotRequired = 0xFCFF;
constexpr uint32_t AnoSupervisorArrayMagic = 0xDEADBEEF;
constexpr uint16_t AnoSupervisorArrayType = 3;

// CONTROL packet commands.
constexpr uint16_t ControlResetOob = 9;
constexpr uint16_t ControlInbandNotification = 8;

// ---- TTC (two-task) layer -------------------------------------------------

enum TMessageType : uint8_t {
    mtProtocol = 1,
    mtDataTypes = 2,
    mtFunction = 3,
    mtError = 4,
    mtRowHeader = 6,
    mtRowData = 7,
    mtParameter = 8,
    mtStatus = 9,
    mtIoVector = 11,
    mtLobData = 14,
    mtWarning = 15,
    mtDescribeInfo = 16,
    mtPiggyback = 17,
    mtFlushOutBinds = 19,
    mtBitVector = 21,
    mtServerPiggyback = 23,
    mtImplicitResultset = 27,
    mtEndOfRequest = 29
};

enum TFunctionCode : uint8_t {
    fnReexecute = 4,
    fnFetch = 5,
    fnLogoff = 9,
    fnCommit = 14,
    fnRollback = 15,
    fnReexecuteAndFetch = 78,
    fnExecute = 94,
    fnLobOp = 96,
    fnCloseCursors = 105,
    fnAuthPhaseTwo = 115,
    fnAuthPhaseOne = 118,
    fnPing = 147
};

// Protocol negotiation.
constexpr uint8_t ProtocolVersion = 6;
constexpr uint8_t ProtocolArrayTerminator = 0;
// Data type negotiation.
constexpr uint16_t CharsetUtf8 = 873;     // AL32UTF8
constexpr uint16_t NCharsetUtf16 = 2000;  // AL16UTF16
constexpr uint8_t EncodingMultiByte = 0x01;
constexpr uint8_t EncodingLengthsWithStrings = 0x02;
constexpr int FieldVersion12_2 = 8;
constexpr int FieldVersion12_2Ext1 = 9;
constexpr int FieldVersion18_1Ext1 = 11;
constexpr int FieldVersion19c = 12;
constexpr int FieldVersion20_1 = 14;
constexpr uint32_t CompileCapFieldVersion = 7;  // index in the compile-time capabilities
constexpr uint32_t RuntimeCapFlags = 6;         // index in the runtime capabilities
constexpr uint8_t RuntimeCapMaxString32K = 0x04;
constexpr uint32_t MaxStringSizeStandard = 4000;
constexpr uint32_t MaxStringSizeExtended = 32767;

// Execute options (al8i4 options word).
constexpr uint32_t ExParse = 0x01, ExBind = 0x08, ExDefine = 0x10, ExExecute = 0x20, ExFetch = 0x40, ExCommit = 0x100,
                   ExPlSqlBind = 0x400, ExNotPlSql = 0x8000, ExBatchErrors = 0x80000;
// Execute flags.
constexpr uint32_t ExFlagDmlRowCounts = 0x4000, ExFlagImplicitResults = 0x8000;
// Re-execute flags.
constexpr uint32_t ReexecuteCommit = 0x01;
constexpr uint32_t ExecuteArrayLength = 13;  // al8i4 entries
constexpr uint32_t MaxLongLength = 0x7FFFFFFF;
// Bind / define description.
constexpr uint8_t BindFlagUseIndicators = 0x01;
constexpr uint32_t BindContFlagLobPrefetch = 0x2000000;
constexpr uint32_t LobLocatorBufferSize = 112;
constexpr uint32_t LongBindMinimumBuffer = 32768;

// LOB operations.
constexpr uint32_t LobOpRead = 0x0002, LobOpWrite = 0x0040, LobOpCreateTemp = 0x0110, LobOpFreeTemp = 0x0111;
constexpr uint32_t LobDurationSession = 10;
constexpr uint32_t LobLocatorSize = 40;
constexpr uint32_t LobLocatorFlagsByte = 6;
constexpr uint8_t LobLocatorFlagUtf16 = 0x80;

// Server piggyback operations.
enum TServerPiggyback : uint8_t {
    spQueryCacheInvalidation = 1,
    spOsPid = 2,
    spTraceEvent = 3,
    spSessionReturn = 4,
    spSync = 5,
    spLtxid = 7,
    spAcReplayContext = 8,
    spExtSync = 9,
    spSessionSignature = 10
};

// Authentication modes.
constexpr uint32_t AuthModeLogon = 0x1, AuthModeSysDba = 0x20, AuthModeSysOper = 0x40, AuthModeWithPassword = 0x100;
constexpr uint32_t AuthValueFlagSessionKey = 1, AuthValueFlagAlterSession = 1;

// Call status bits (end-of-call block).
constexpr uint32_t CallStatusInTransaction = 0x02;

// Large byte strings.
constexpr uint8_t BytesNull = 0, BytesNullAlt = 0xFF, BytesLongForm = 0xFE, BytesShortMax = 252;
constexpr uint8_t ArrayLongForm = 0xFE;

// ---- Error numbers ---------------------------------------------------------

enum TOraErrorNumber : int {
    oeNone = 0,
    oeNoDataFound = 1403,
    oeUserRequestedCancel = 1013,
    oeEndOfFile = 3113,
    oeNotConnected = 3114,
    oeBatchErrors = 24381,
    oeCouldNotResolve = 12154,
    oeConnectTimeout = 12170,
    oeListenerRefused = 12500,  // first of the listener's refusal numbers
    oeUnknownSid = 12505,
    oeUnknownService = 12514,
    oeNoHandlerProtocol = 12516,
    oeNoHandler = 12519,
    oeNoProtocolAdapter = 12538,
    oeNoListener = 12541,
    oeHostUnknown = 12545,
    oeProtocolError = 12566,
    oeListenerLast = 12599,
    oeConnectionRefused = 12564,
    oeBadPacket = 12592,
    oeReceiveTimeout = 12609,
    oeNetworkEncryptionRequired = 12660,
    oeNativeServiceError = 12699,
    oeTlsHandshake = 29024,
};

}  // namespace ora
