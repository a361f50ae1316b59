// One DBF table file of the dBase family, and the dBase III rules that every
// other format refines. A table object is created for one file (nothing on
// disk is touched), prepared (header and field descriptors read and checked;
// the file is closed again), opened (table, memo and index files kept open),
// used record by record, and closed.
//
// Reading is a forward walk: First/Next/EOF select a record, ReadRecord loads
// its bytes into the current record buffer, and field values are decoded
// straight from that buffer on request (memo values are read from the memo
// file only then). Memory does not grow with the table size.
//
// Reading never writes: in shared mode the files are opened for reading
// only, and the first write (insert, edit, delete) reopens them for writing.
//
// A structural index file (".MDX", ".CDX") is opened for writing with the
// first insert or edit and kept up to date: each tag holds exactly one key
// per record that passes its filter, computed from the whole record once
// all its fields are set (an edit deletes the old key and adds the new one,
// and leaves a tag whose key and filter result did not change alone).
// Keys are computed before anything is written, so a key or filter that
// cannot be evaluated, or a duplicate of a candidate key, refuses the write
// with the record and the reason. Index changes are journalled with the
// record's: a write that fails takes back both, and RollbackTransaction
// restores the index file as it was when the transaction began. Deleting a
// record keeps its keys, as other xBase programs do. A unique tag keeps the
// first record of each key; when an edit takes the key from that record,
// the next live record of the key gets it.
//
// Damaged files: the records read are those the header counts that the file
// holds whole; a count that disagrees with the file either way is reported
// as a warning naming both numbers, never corrected on disk. A counted
// record is read whatever its flag byte holds (a flag other than blank or
// '*' is reported as a damaged record); records beyond the header's count
// are not read; a last record cut short is an error of that record. Nothing
// is dropped silently. What still reads safely is read and reported in
// Warnings(): a missing memo file (memo values are null), numbers longer than
// 32 and dates longer than 8 bytes.
//
// Invariants: FOffsets/FLengths describe every field inside recLen;
// FRecordCount never exceeds the header's count nor the records the file
// holds (a cut-short last one included); every error raised while
// decoding a value names the file, the record and the field; N and F values
// leave as the exact decimal text of the file; text (C, V and memo text) is
// converted with the table's code page in both directions.
#pragma once

#include "dbf/UDBFMemoFile.h"
#include "dbf/UDBFStream.h"
#include "dbf/UDBFValue.h"
#include "platform/UCodePages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDBFIndexFile;

enum TDBFFormat {
    dfAuto,
    dfdBaseIII,
    dfdBaseIV,
    dfdBaseV,
    dfdBaseVII,
    dfFoxPro2,
    dfVisualFoxPro,
    dfHiPerSix,
    dfCodebase,
    dfClipper
};
std::string DBFFormatName(TDBFFormat f);

enum TDBFCodePage {
    dpDefault,
    dpUnitedStatesOEM,
    dpGreekDOS,
    dpWesternEuropeanDOS,
    dpCentralEuropeanDOS,
    dpTurkishDOS,
    dpPortugueseDOS,
    dpIcelandicDOS,
    dpFrenchCanadianDOS,
    dpNordicDOS,
    dpCyrillicDOS,
    dpThai,
    dpJapanese,
    dpChineseSimplified,
    dpChineseTraditional,
    dpKorean,
    dpCentralEuropeanANSI,
    dpCyrillicANSI,
    dpWesternEuropeanANSI,
    dpGreekANSI,
    dpTurkishANSI,
    dpHebrewANSI,
    dpArabicANSI,
    dpBalticANSI
};
// The Windows code page of an option (0 for dpDefault) and the language
// driver byte written for it.
int CodePageNumber(TDBFCodePage cp);
uint8_t LanguageDriverOf(TDBFCodePage cp);
// The option a language driver byte stands for (dpDefault when unknown).
TDBFCodePage CodePageOfLanguageDriver(uint8_t langDrv);

// cmReadOnly opens every file for reading only: nothing is ever written,
// not even a corrected record count.
enum TDBFConnectMode { cmShared, cmExclusive, cmReadOnly };
enum TDBFIndexKind { ikNative, ikLocal };
enum TIndexFileType { itNDX, itMDX, itCDX, itNTX, itNSX };

enum TDBFTransactionAction { trActionInsert, trActionEdit, trActionDelete };
struct TDBFTransactionBuffer {
    int RecNo = 0;
    TDBFTransactionAction Action = trActionInsert;
    std::string Buffer;
};

// The table header, decoded from the first 32 bytes of the file, whose
// numbers are little-endian (Header() decodes, the setters encode).
struct TDBFHeader {
    uint8_t version;
    uint8_t year, month, day;
    int32_t numRecs;
    uint16_t dataOffset;
    uint16_t recLen;
    uint16_t reserved;
    uint8_t transaction;
    uint8_t encrypted;
    uint8_t reservedMU[12];
    uint8_t flags;
    uint8_t langDrv;
    uint16_t reserved2;
};

class TDBFDBase {
public:
    // Database: the folder; TableName: the file name with or without extension.
    TDBFDBase(const std::string& database, const std::string& tableName, TDBFCodePage codePage = dpDefault,
              TDBFConnectMode connectMode = cmShared, TDBFIndexKind indexOnReading = ikNative);
    virtual ~TDBFDBase();
    TDBFDBase(const TDBFDBase&) = delete;
    TDBFDBase& operator=(const TDBFDBase&) = delete;

    // --- format rules (overridden per format) ---
    virtual void WriteMemoReference(int fieldNo, int64_t blockNo, int64_t size);
    virtual bool IsNullFlagsField(int fieldNo) const { return false; }
    virtual bool IsFieldTypeAllowed(char letter) const;
    virtual bool IsFieldTypeIndexable(char letter) const;
    virtual void SetMemoFlag(bool hasMemo);
    virtual void OpenProductionIndex() {}
    virtual void Prepare();
    virtual bool Open();
    virtual std::string GetMemoExt() const { return ".DBT"; }
    virtual std::string GetIndexExt() const { return ""; }
    virtual bool GetFieldTypeIsMemo(char letter) const { return letter == 'G' || letter == 'M'; }
    virtual int GetFieldFlags(int fieldNo) const { return 0; }
    virtual bool GetFieldNullable(int fieldNo) const { return false; }
    virtual int GetNullableFieldCount() const { return 0; }
    virtual int GetNullFlagsLength(int nullableFieldCount) const { return 0; }
    // The code page the file itself declares (its language driver byte); 0
    // when it declares none.
    virtual int DeclaredCodePage() const;
    // The column description of a field for the SQL layer. `nextBit` is the
    // running bit number of Visual FoxPro's _NullFlags (start at 1, pass it
    // from field to field); the bits themselves are assigned while preparing.
    virtual void DescribeField(int fieldNo, int& nextBit, TVirtualFieldDesc& desc);

    // --- structure ---
    TDBFFormat DBFFormat() const { return FDBFFormat; }
    const std::string& FileName() const { return FFileName; }
    std::string MemoFileName() const;
    int FieldCount() const { return FFieldCount; }
    int GetFieldCount() const { return FFieldCount; }
    char GetFieldType(int fieldNo) const { return FTypes[fieldNo]; }
    int GetFieldDbfType(int fieldNo) const;
    int GetFieldLength(int fieldNo) const { return FLengths[fieldNo]; }
    int GetFieldOffset(int fieldNo) const { return FOffsets[fieldNo]; }
    int GetFieldNumDecimal(int fieldNo) const { return FDecimals[fieldNo]; }
    const std::string& GetFieldName(int fieldNo) const { return FNames[fieldNo]; }
    // First field whose name equals the argument ignoring case; -1 if none.
    int GetFieldNo(const std::string& name) const;
    const uint8_t* GetField(int fieldNo) const { return FFields.data() + size_t(fieldNo) * FFieldSize; }
    bool GetFieldIsKey(int fieldNo) const { return fieldNo < int(FKeyFields.size()) && FKeyFields[fieldNo]; }
    TDBFHeader Header() const;
    int RecordLength() const { return Header().recLen; }
    bool HasMemoFile() const { return FHasDbtMemoFiles; }
    // What was read in spite of departing from the format (a field size
    // beyond the usual limits, a missing memo file), one text per finding;
    // refreshed by Prepare and Open.
    const std::vector<std::string>& Warnings() const { return FWarnings; }
    // The code page that text is converted with.
    int CodePage() const { return FEncoding ? FEncoding->CodePage() : 0; }
    TIndexFileType IndexFileType() const { return FIndexFileType; }
    // The header says the table has a structural index (".MDX", ".CDX") and
    // that file exists.
    bool HasStructuralIndexFile() const;
    int NullMaskFieldIndex() const { return FNullMaskFieldIndex; }
    TDBFConnectMode ConnectMode() const { return FConnectMode; }

    // --- navigation ---
    bool Active() const { return FStream != nullptr; }
    void Close();
    void First();
    void Next();
    bool EOF_() const { return FCurrentRecNo >= GetRecordCount(); }
    int RecNo() const { return FCurrentRecNo; }
    void SetRecno(int recNo) { FCurrentRecNo = recNo; }
    // Loads the current record; false before the first record or when the
    // file ends (with 0x1A) where the header said a record would be.
    bool ReadRecord();
    // The records that are read: those the header counts that the file holds.
    int GetRecordCount() const { return FRecordCount; }
    int RecordCount() const { return FRecordCount; }
    void SetRecordCount(int count);
    // Always false for a format without a deletion flag.
    bool RecordDeleted() const {
        return FHasDeletedFlag && !FCurrentRecordBuffer.empty() && FCurrentRecordBuffer[0] == '*';
    }
    bool HasDeletedFlag() const { return FHasDeletedFlag; }
    void SetRecordDeleted(bool deleted);
    // The raw bytes of a field in the current record.
    std::string_view GetFieldBytes(int fieldNo) const {
        return std::string_view(FCurrentRecordBuffer.data() + FOffsets[fieldNo], size_t(FLengths[fieldNo]));
    }
    const std::string& RecordBuffer() const { return FCurrentRecordBuffer; }

    // --- values of the current record ---
    bool GetFieldNull(int fieldNo);
    // The decoded value (see TDBFValue); a null field may decode to empty.
    void GetFieldValue(int fieldNo, TDBFValue& value);
    TDBFValue GetFieldValue(int fieldNo) {
        TDBFValue v;
        GetFieldValue(fieldNo, v);
        return v;
    }
    // Null-aware read: vkNull when the field is null, else the decoded value.
    void ReadField(int fieldNo, TDBFValue& value);
    std::string GetFieldAsString(int fieldNo);

    // --- writing ---
    // Writes a value into the current record buffer.
    void SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc);
    // Appends a record (values in field order); returns its record number.
    int InsertRecord(std::vector<TVirtualValue>& values);
    // Rewrites the current record with new values (null-flag field excluded).
    void EditRecord(std::vector<TVirtualValue>& values);
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    void ClearTransactionData() { FDBFTransactionData.clear(); }
    bool InTransaction() const { return FInTransaction; }
    // The structural index file kept up to date by the writes, opened for
    // writing (null when the table has none); raises the refusal when a tag
    // cannot be kept.
    TDBFIndexFile* MaintainedIndex(int recNo);
    // Closes the index file the writes keep (before a file swap replaces it).
    void CloseMaintainedIndex();

protected:
    friend class TDBFTableMaintenanceAccess;  // whole-file rewrites (UDBFTableMaintenance)
    // Refuses writing records into a table whose structural index file
    // would then be wrong (an index the header names but that does not exist
    // cannot become wrong).
    void RefuseIndexedWrite(int recNo) const;
    // The key of every tag for the current record buffer (empty where the
    // record fails the tag's filter); raises the refusal naming the record.
    std::vector<std::optional<std::string>> IndexKeys(TDBFIndexFile& index, int recNo);
    // After a unique tag lost `key` with an edit: gives it to the first other
    // live record of that key, if any.
    void PassUniqueKey(TDBFIndexFile& index, int tag, const std::string& key);
    // Writes the current record and moves each listed tag's key from
    // `before` to `after` inside the index's statement mark; on any failure
    // the index goes back to the mark and the record to `old`.
    void WriteRecordMovingKeys(TDBFIndexFile* index, const std::vector<int>& tags,
                               const std::vector<std::optional<std::string>>& before,
                               const std::vector<std::optional<std::string>>& after, const std::string& old);
    // Refuses a key that a candidate tag holds for another record already.
    void CheckCandidates(TDBFIndexFile& index, const std::vector<std::optional<std::string>>& keys,
                         const std::vector<std::optional<std::string>>* old, int recNo);
    virtual bool DecodeNull(int fieldNo);
    virtual void DecodeValue(int fieldNo, TDBFValue& value);
    virtual void EncodeValue(int fieldNo, TVirtualValue& value, bool generateAutoInc);
    // Checks one descriptor while preparing; raises with the spelled-out messages.
    virtual void CheckFieldLength(int fieldNo);
    virtual std::unique_ptr<TDBFMemoFile> CreateMemo(const std::string& fileName, TDBFOpenMode mode) const;
    // Reads the descriptor area; dBase 7 reads 48-byte descriptors.
    virtual void ReadFieldName(int fieldNo);
    virtual char RawFieldType(const uint8_t* d) const { return char(d[11]); }
    virtual int RawFieldLength(const uint8_t* d) const { return d[16]; }
    virtual int RawFieldDecimals(const uint8_t* d) const { return d[17]; }
    virtual void AfterPrepare() {}

    // Shared decoders.
    void DecodeText(int fieldNo, TDBFValue& value);
    void DecodeNumeric(int fieldNo, TDBFValue& value);
    void DecodeDate(int fieldNo, TDBFValue& value);
    void DecodeLogical(int fieldNo, TDBFValue& value);
    // Reads memo block `block` (length when known) into value as text (M) or blob.
    void DecodeMemo(int fieldNo, int64_t block, int64_t len, TDBFValue& value);
    // The memo block (and the length, when the reference holds it) of a memo
    // field of the current record; a block below 1 means no memo.
    virtual void GetMemoRef(int fieldNo, int64_t& block, int64_t& len) const;
    void DecodeMemoField(int fieldNo, TDBFValue& value);
    // The block number of a decimal-text memo reference; 0 when there is none.
    int64_t TextMemoBlock(int fieldNo) const;
    bool MemoIsText(int fieldNo) const;
    void EncodeText(int fieldNo, const TVirtualValue& value);
    void EncodeNumeric(int fieldNo, const TVirtualValue& value);
    void EncodeDate(int fieldNo, const TVirtualValue& value);
    void EncodeLogical(int fieldNo, const TVirtualValue& value);
    void EncodeMemo(int fieldNo, const TVirtualValue& value);
    // The bytes a memo value is stored as (texts converted for M fields).
    std::string MemoBytes(int fieldNo, const TVirtualValue& value) const;

    std::string ToUtf8(std::string_view bytes) const;
    std::string FromUtf8(std::string_view text) const;
    std::string Context(int fieldNo) const;
    [[noreturn]] void UnknownType(int fieldNo) const;
    char* FieldPtr(int fieldNo) { return FCurrentRecordBuffer.data() + FOffsets[fieldNo]; }
    const char* FieldPtr(int fieldNo) const { return FCurrentRecordBuffer.data() + FOffsets[fieldNo]; }
    uint8_t& HeaderVersion() { return FHeader[0]; }
    uint8_t& HeaderFlags() { return FHeader[28]; }
    TDBFOpenMode OpenMode() const;
    void SeekRecord() const {}
    void WriteRecord();
    void WriteFieldDescriptor(int fieldNo);
    void WriteHeader();
    void OpenMemoFile();
    void OpenIndexFile();
    // Reopens the files for writing when the table was opened for reading
    // only in shared mode; raises when the mode allows no writing.
    void RequireWritable();
    // Compares the header's record count with the file and sets FRecordCount.
    void CountRecords();
    // Reports a condition of the file that is read around (see UDBFWarnings).
    void Warn(const std::string& text) const;

    TDBFFormat FDBFFormat = dfdBaseIII;
    std::string FFileName;
    std::unique_ptr<TDBFStream> FStream;
    std::unique_ptr<TDBFMemoFile> FMemo;
    std::vector<uint8_t> FFields;
    int FFieldCount = 0;
    int FFieldSize = 32;
    std::vector<int> FOffsets, FLengths, FDecimals;
    std::vector<char> FTypes;
    std::vector<std::string> FNames;
    std::vector<bool> FKeyFields;
    uint8_t FHeader[68] = {};
    int FHeaderSize = 32;
    int FCurrentRecNo = -1;
    int FRecordCount = 0;
    int FDamagedFlagsReported = 0;
    std::string FCurrentRecordBuffer;
    bool FHasSqlTableFiles = false;
    bool FHasDbtMemoFiles = false;
    TIndexFileType FIndexFileType = itNDX;
    int64_t FPropDataOffs = 0;
    int64_t FDescriptorEnd = 0;  // file position just after the descriptor terminator
    std::vector<int> FFieldNoToFieldMaskIndex, FFieldNoToFieldHasLenIndex;
    int FNullMaskFieldIndex = -1;
    bool FInTransaction = false;
    std::vector<TDBFTransactionBuffer> FDBFTransactionData;
    TDBFCodePage FCodePage = dpDefault;
    std::unique_ptr<TCodePageConverter> FEncoding;
    TDBFConnectMode FConnectMode = cmShared;
    TDBFIndexKind FIndexOnReading = ikNative;
    bool FHasDeletedFlag = true;
    bool FPrepared = false;
    std::string FMemoBlob;  // reused buffer for memo reads
    std::vector<std::string> FWarnings;
    bool FMemoMissing = false;              // memo fields without their memo file: values read as null
    bool FIndexFilePresent = false;         // HasStructuralIndexFile() when the table was opened
    std::unique_ptr<TDBFIndexFile> FIndex;  // the index file the writes keep, once opened
};

// Little- and big-endian helpers over raw bytes.
inline uint32_t DBFGetLE32(const void* p) {
    const unsigned char* u = static_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}
inline uint16_t DBFGetLE16(const void* p) {
    const unsigned char* u = static_cast<const unsigned char*>(p);
    return uint16_t(u[0] | (u[1] << 8));
}
inline uint64_t DBFGetLE64(const void* p) {
    return DBFGetLE32(p) | (uint64_t(DBFGetLE32(static_cast<const char*>(p) + 4)) << 32);
}
inline uint32_t DBFGetBE32(const void* p) {
    const unsigned char* u = static_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}
inline uint64_t DBFGetBE64(const void* p) {
    return (uint64_t(DBFGetBE32(p)) << 32) | DBFGetBE32(static_cast<const char*>(p) + 4);
}
inline void DBFPutLE32(void* p, uint32_t v) {
    unsigned char* u = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i) u[i] = uint8_t(v >> (8 * i));
}
inline void DBFPutLE64(void* p, uint64_t v) {
    DBFPutLE32(p, uint32_t(v));
    DBFPutLE32(static_cast<char*>(p) + 4, uint32_t(v >> 32));
}
inline void DBFPutBE32(void* p, uint32_t v) {
    unsigned char* u = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i) u[i] = uint8_t(v >> (8 * (3 - i)));
}
inline void DBFPutBE64(void* p, uint64_t v) {
    DBFPutBE32(p, uint32_t(v >> 32));
    DBFPutBE32(static_cast<char*>(p) + 4, uint32_t(v));
}
// Finds a file beside `path` whose name matches ignoring case; `path` itself
// when it exists or nothing matches.
std::string FindFileIgnoringCase(const std::string& path);
