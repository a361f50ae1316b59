// The ".MDX" index file of dBase IV, V and 7 tables: header, tag table, tag
// headers and B-tree blocks, read and written. Blocks are allocated at the
// end of the file (the header's page count) and never reused; a node holds
// at most MaxNumKeys keys, so the pointer after the last key always fits. Keys: C text (blank-filled), N the
// 12-byte packed decimal number, D the Julian day as a little-endian double,
// and for dBase 7 I/+ (top bit inverted, big-endian; 0 is four zero bytes),
// O (sortable double) and @ (milliseconds as a big-endian double).
#pragma once

#include "dbf/UDBFIndexFile.h"

class TMDXFile : public TDBFIndexFile {
public:
    using TDBFIndexFile::TDBFIndexFile;

    void Open() override;
    int CompareKeys(int idx, const std::string& a, const std::string& b) const override;
    std::string BuildKey(int idx, const TDBFVariant& value) const override;
    int Version() const { return FVersion; }

    void Create(const std::vector<TIndexFieldValue>& tags) override;
    void AddIndex(const TIndexFieldValue& tag) override;
    void DeleteIndex(const std::string& name) override;
    void ZapIndex() override;

protected:
    TDBFIndexNode ReadNode(int idx, int64_t address) override;
    bool EncodeNode(int idx, const TDBFIndexNode& node, bool isRoot, std::string& bytes) const override;
    int64_t AllocateNode(int idx, TDBFIndexNode& node) override;
    bool InteriorHasRecNo() const override { return false; }
    bool LastPointerKeyless() const override { return true; }
    int64_t NodeOffset(int64_t address) const override { return address * 512; }
    void BeforeFirstKey(int idx) override;

private:
    int TagEntrySize() const { return FVersion == 3 ? 43 : 32; }
    int NameLength() const { return FVersion == 3 ? 33 : 11; }
    int PagesPerBlock() const { return FBlockBytes / 512; }
    void WriteFileHeader();
    void WriteTagHeader(int idx);
    void WriteTagEntry(int slot, uint32_t headerPage, const std::string& name, char keyType, uint8_t keyFormat);

    int FVersion = 2;
    int FBlockBytes = 1024;
    std::vector<int> FKeyRecLens;
    std::string FHeader;                   // the first 48 bytes of the file
    std::vector<std::string> FTagHeaders;  // each tag's 260-byte header
    std::vector<uint32_t> FHeaderPages;    // where each tag's header is
};

// The 12-byte packed decimal key of a number written as decimal text
// ("-123.45"); raises when the text is not a plain decimal number.
std::string MDXDecimalKey(const std::string& decimalText);
// -1, 0, 1 between two packed decimal keys by their numeric values.
int MDXCompareDecimalKeys(const std::string& a, const std::string& b);
