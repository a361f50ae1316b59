// The base of every options object of a session: each persists its values as
// keys of one section of an INI file, and compares equal to another object of
// its class when every persisted value is equal. Reads go through the
// long-value INI reader; writes update single keys in place and refuse values
// that would break the one-line-per-key form of the file.
#pragma once

#include "core/UObject.h"

#include <string>
#include <vector>

class TDataConvertModel : public TObject {
public:
    BM_CLASS_NAME(TDataConvertModel)

    virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
    // Missing keys give the object's defaults.
    virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
    // `other` is of the same class; texts compare case-sensitively.
    virtual bool Equals(const TDataConvertModel& other) const = 0;
    virtual void AfterLoad() {}
    virtual std::string Describe() const { return "DataConvertModel class " + ClassName(); }

protected:
    static std::string ReadString(const std::string& fileName, const std::string& section, const std::string& key,
                                  const std::string& def);
    // A comma-separated list whose items may be quoted ("a b","c"); the
    // quotes of a one-item list are not taken for the value's own.
    static std::vector<std::string> ReadList(const std::string& fileName, const std::string& section,
                                             const std::string& key);
    // Decimal or "0x" hexadecimal within the range of int; anything else gives the default.
    static int ReadInteger(const std::string& fileName, const std::string& section, const std::string& key, int def);
    // Read as an integer: not zero is true.
    static bool ReadBool(const std::string& fileName, const std::string& section, const std::string& key, bool def);

    // A value holding a line break raises "Unable to write to " + file name and
    // the reason, and the file stays as it was.
    static void WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                            const std::string& value);
    static void WriteInteger(const std::string& fileName, const std::string& section, const std::string& key,
                             long long value);
    static void WriteBool(const std::string& fileName, const std::string& section, const std::string& key, bool value);
};
