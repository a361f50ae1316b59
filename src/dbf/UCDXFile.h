// The ".CDX" compound index file of FoxPro 2, Visual FoxPro and Codebase
// tables. The file is a directory (a compact index whose keys are
// tag names and whose record numbers are the tags' header offsets); each tag
// is a B-tree of 512-byte nodes: interior nodes hold whole records (key,
// record number and child, both big-endian), leaves hold bit-packed entries
// (record number, duplicate count, trailing count) with the keys' remaining
// bytes stored from the node's end downwards.
// Keys compare as unsigned bytes (C, Q, V as text up to a common zero);
// numbers and dates are doubles in sortable form; a nullable tag's key
// starts with 0x80 when the value is present and is all fill when null.
#pragma once

#include "dbf/UDBFIndexFile.h"

class TCDXFile : public TDBFIndexFile {
public:
    using TDBFIndexFile::TDBFIndexFile;

    void Open() override;
    int CompareKeys(int idx, const std::string& a, const std::string& b) const override;
    std::string BuildKey(int idx, const TDBFVariant& value) const override;

    void Create(const std::vector<TIndexFieldValue>& tags) override;
    void AddIndex(const TIndexFieldValue& tag) override;
    void DeleteIndex(const std::string& name) override;
    void ZapIndex() override;

protected:
    TDBFIndexNode ReadNode(int idx, int64_t address) override;
    bool EncodeNode(int idx, const TDBFIndexNode& node, bool isRoot, std::string& bytes) const override;
    int64_t AllocateNode(int idx, TDBFIndexNode& node) override;
    bool InteriorHasRecNo() const override { return true; }
    bool LastPointerKeyless() const override { return false; }

private:
    TDBFIndexNode DecodeNode(const std::string& buf, int keyLength, char fill) const;
    void ReadDirectory(int64_t address, std::vector<TDBFIndexEntry>& out, int depth);
    // The directory's single node (a leaf root); larger directories are refused.
    TDBFIndexNode DirectoryRoot();
    int FDirectoryKeyLength = 10;
    int64_t FDirectoryAddress = 1024;
    int64_t FNextFree = 0;  // where the next node goes (a multiple of 512)
};

// The 512 bytes of a CDX node (leaves compressed); false when the entries do
// not fit. `fill` is the byte trailing counts stand for.
bool EncodeCDXNode(const TDBFIndexNode& node, bool isRoot, int keyLength, char fill, std::string& bytes);
