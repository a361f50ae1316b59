// Memo files: the values of memo-type fields, stored in fixed-size blocks of
// a file beside the table. A value occupies consecutive blocks from the block
// that the table's reference names; new values are always appended at the
// next free block, which the file header records; nothing is reused.
// Five kinds differ in header layout, block size and how a value's end is
// found: dBase III (".DBT", the value ends at its first 0x1A; binary content,
// which that rule would cut, is refused), Clipper and dBase IV
// (".DBT", 8-byte block header with the length), FoxPro (".FPT", big-endian
// block header with record type and length) and HiPer-SIx (".SMT", length
// kept in the table's reference).
// Reads never run past the end of the file: a value that would raises an
// error naming the file and the block. No code-page conversion happens here.
#pragma once

#include "dbf/UDBFStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TDBFMemoFile {
public:
    // Nothing touches the disk until CreateNew (creates the file, replacing an
    // existing one) or Open (opens the existing file).
    TDBFMemoFile(const std::string& fileName, TDBFOpenMode mode);
    virtual ~TDBFMemoFile();

    virtual void CreateNew();
    virtual void Open();
    virtual void ZapMemo();
    // Replaces blob with the value starting at block startIndex; len is the
    // value's length when the table knows it (HiPer-SIx), else 0.
    virtual void Read(std::string& blob, int64_t startIndex, int64_t len);
    // Appends a value and returns its first block.
    virtual int64_t Write(std::string_view bytes);

    // While deferred, header updates are kept and written by FlushHeader:
    // one header write for a whole run of appends to a new file.
    void SetDeferredHeader(bool deferred) { FDeferHeader = deferred; }
    void FlushHeader();
    const std::string& FileName() const { return FFileName; }
    uint32_t BlockSize() const { return FBlockSize; }
    int64_t NextBlock() const { return FNextBlock; }
    // The record type of the last value read (FoxPro: 0 picture, 1 text, 2
    // object; other kinds: 1).
    int LastRecordType() const { return FLastRecordType; }
    void Close();

protected:
    // Raises when the block lies beyond the file; returns the file size.
    int64_t CheckStart(int64_t startIndex, int64_t minBytes);
    void ReadExactly(int64_t pos, char* buf, size_t n, int64_t block);
    void WriteHeaderBytes(const char* p, size_t n);
    int64_t AppendWithHeader(std::string_view header, std::string_view bytes, std::string_view trailer);
    [[noreturn]] void PastEnd(int64_t block, int64_t stored, int64_t found);

    std::string FFileName;
    TDBFOpenMode FMode;
    std::unique_ptr<TDBFStream> FFileStream;
    uint32_t FBlockSize = 512;
    int64_t FNextBlock = 1;
    int FLastRecordType = 1;
    bool FDeferHeader = false;
    std::string FPendingHeader;
};

// Clipper tables share the version byte of dBase IV tables with memos, so a
// ".DBT" opened here may have been written by dBase IV: its header carries
// the dBase IV marker and block size, which are then honoured (block size
// for reads, the dBase IV block header for writes, the 22-byte header).
class TDBFClipperMemo : public TDBFMemoFile {
public:
    using TDBFMemoFile::TDBFMemoFile;
    void Open() override;
    void Read(std::string& blob, int64_t startIndex, int64_t len) override;
    int64_t Write(std::string_view bytes) override;
    bool DBaseIVLayout() const { return FDBaseIV; }

private:
    bool FDBaseIV = false;
};

class TDBFIVMemo : public TDBFMemoFile {
public:
    using TDBFMemoFile::TDBFMemoFile;
    void CreateNew() override;
    void Open() override;
    void Read(std::string& blob, int64_t startIndex, int64_t len) override;
    int64_t Write(std::string_view bytes) override;

private:
    void StoreHeader();
    char FHeader[22] = {};
};

class TDBFFoxProMemo : public TDBFMemoFile {
public:
    using TDBFMemoFile::TDBFMemoFile;
    void CreateNew() override;
    void Open() override;
    void ZapMemo() override;
    void Read(std::string& blob, int64_t startIndex, int64_t len) override;
    int64_t Write(std::string_view bytes) override;
    // FoxPro record type of values written from now on (1 text, 0 binary).
    void SetWriteRecordType(int type) { FWriteType = type; }

private:
    void StoreHeader();
    int FWriteType = 1;
};

class TDBFHiPerSixMemo : public TDBFMemoFile {
public:
    using TDBFMemoFile::TDBFMemoFile;
    void CreateNew() override;
    void Open() override;
    void ZapMemo() override;
    void Read(std::string& blob, int64_t startIndex, int64_t len) override;
    int64_t Write(std::string_view bytes) override;

private:
    void StoreHeader();
};
