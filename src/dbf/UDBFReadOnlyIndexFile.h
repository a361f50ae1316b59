// The base of index files that are only read (single-tag files of other
// xBase programs): every writing operation refuses, naming the file, so no
// path can change such a file.
#pragma once

#include "dbf/UDBFIndexFile.h"

class TDBFReadOnlyIndexFile : public TDBFIndexFile {
public:
    using TDBFIndexFile::TDBFIndexFile;

    void Create(const std::vector<TIndexFieldValue>& tags) override;
    void AddIndex(const TIndexFieldValue& tag) override;
    void DeleteIndex(const std::string& name) override;
    void ZapIndex() override;

protected:
    bool EncodeNode(int idx, const TDBFIndexNode& node, bool isRoot, std::string& bytes) const override;
    int64_t AllocateNode(int idx, TDBFIndexNode& node) override;
    // Both only steer writing.
    bool InteriorHasRecNo() const override { return false; }
    bool LastPointerKeyless() const override { return false; }

private:
    [[noreturn]] void RefuseWrite() const;
};
