// INI files read and updated key by key in place. Every operation names the
// file; its parsed lines are kept per process while the file on disk stays
// the same (same inode, size and times), so reading many keys reads and
// parses the file once, and any change on disk is seen by the next call. Writing keeps every other
// section, key, comment and line ending as it was, and replaces the file
// atomically (temporary file + rename), so a failed write never leaves it
// half-written. Names match case-insensitively; values lose surrounding blanks
// and one pair of enclosing double or single quotes; reads are cut at
// MaxValueLength characters.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TIniFile {
public:
    static constexpr size_t StandardMaxValueLength = 2047;

    explicit TIniFile(std::string fileName, size_t maxValueLength = StandardMaxValueLength);
    virtual ~TIniFile() = default;

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hexadecimal after "0x"/"0X"; anything else gives the default.
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    // Read as an integer: not zero is true; "True" and "False" give the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Raise "Unable to write to " + file name when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    std::vector<std::string> ReadSections() const;
    // Key names of one section, in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    struct Line;
    struct TParsed;

private:
    std::shared_ptr<const TParsed> Parsed() const;
    std::vector<Line> Load() const;
    std::vector<Line> ReadLines() const;
    void Store(const std::vector<Line>& lines, const std::string& eol) const;
    bool FindRaw(const std::string& section, const std::string& key, std::string& value) const;

    std::string FFileName;
    size_t FMaxValueLength;
};

// While one is alive on the calling thread, writes skip flushing the file to
// disk; whoever holds it makes the result durable itself, for instance before
// renaming a finished temporary copy over the real file.
class TIniDeferredSync {
public:
    TIniDeferredSync();
    ~TIniDeferredSync();
    TIniDeferredSync(const TIniDeferredSync&) = delete;
    TIniDeferredSync& operator=(const TIniDeferredSync&) = delete;
    static bool Active();
};

// Parses an integer the INI way; false when the text is not one.
bool ParseIniInteger(const std::string& text, long long& value);
