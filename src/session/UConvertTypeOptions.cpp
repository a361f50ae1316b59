/*
 * Implements the convert-type options: four text fields kept as keys of one INI section, plus
 * equality and a description built from them. It also provides the set and item-type tests that
 * sort a session into 1-to-1, N-to-1 or N-to-N. FromConvertType fills an object by splitting a
 * name such as "TableSetToTable" at its first "To". FromSessionFile first scans the file for a
 * known section header, then loads that section and rejects a result lacking either item type.
 * Clone copies the fields and fills any empty item type by the same split.
 */
#include "session/UConvertTypeOptions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Both outputs are cleared when there is no "To", so no text left over from an earlier call
// survives in them.
void SplitAtTo(const std::string& convertType, std::string& source, std::string& dest) {
    const size_t pos = convertType.find("To");
    if (pos == std::string::npos) {
        source.clear();
        dest.clear();
        return;
    }
    source = convertType.substr(0, pos);
    // The +2 skips the two letters of "To": for "QueryToTable" pos is 5, giving source "Query" and
    // destination "Table".
    dest = convertType.substr(pos + 2);
}

}  // namespace

// Each key is written separately, so if a later WriteString throws on a line break, the keys
// already written stay in the file.
void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteString(fileName, section, "ConvertType", ConvertType);
    WriteString(fileName, section, "SourceType", SourceType);
    WriteString(fileName, section, "DestType", DestType);
    WriteString(fileName, section, "SourceStoreType", SourceStoreType);
}

// Missing keys load as empty strings; FromSessionFile relies on this to detect a section without
// item types.
void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    ConvertType = ReadString(fileName, section, "ConvertType", "");
    SourceType = ReadString(fileName, section, "SourceType", "");
    DestType = ReadString(fileName, section, "DestType", "");
    SourceStoreType = ReadString(fileName, section, "SourceStoreType", "");
}

bool TConvertTypeOptions::Equals(const TDataConvertModel& other) const {
    // A pointer cast makes an object of another class compare unequal instead of throwing.
    const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
    return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
           SourceStoreType == o->SourceStoreType;
}

std::string TConvertTypeOptions::Describe() const {
    return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
           ", SourceStoreType: " + SourceStoreType;
}

// Case-sensitive search for "Set" anywhere in the name: "TableSet" is a set, while "Table" and
// "tableset" are not.
bool TConvertTypeOptions::IsSetType(const std::string& itemType) { return itemType.find("Set") != std::string::npos; }

std::string TConvertTypeOptions::ItemTypeOf(const std::string& setType) {
    const size_t pos = setType.find("Set");
    // Any text after the first "Set" is dropped as well.
    return pos == std::string::npos ? setType : setType.substr(0, pos);
}

// A single source with a set destination satisfies none of the three predicates.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromConvertType(const std::string& convertType) {
    auto result = std::make_unique<TConvertTypeOptions>();
    // ConvertType keeps the whole text even when it has no "To" and both item types come out
    // empty; SourceStoreType stays empty.
    result->ConvertType = convertType;
    SplitAtTo(convertType, result->SourceType, result->DestType);
    return result;
}

std::string TConvertTypeOptions::FindSessionSection(const std::string& fileName) {
    static const std::pair<std::string, const char*> sections[] = {{"[load]", "Load"},
                                                                   {"[unload]", "Unload"},
                                                                   {"[import]", "Import"},
                                                                   {"[export]", "Export"},
                                                                   {"[convert]", "Convert"}};
    // Keeping this many trailing characters between blocks means a header of up to nine characters
    // that straddles a block boundary is still wholly in the window once the next block is
    // appended.
    constexpr size_t longest = 9;  // "[convert]"
    // Binary mode stops newline translation from altering the bytes being searched.
    std::ifstream in(fileName, std::ios::binary);
    // A file that cannot be opened gives the same empty result as a file with no known header.
    if (!in) return "";
    // Read in blocks, keeping the tail of the previous block so that a
    // header split between two blocks is still found; memory stays bounded
    // whatever the size of the file.
    bool found[std::size(sections)] = {};
    std::string window;
    std::vector<char> block(1 << 16);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        std::string text(block.data(), static_cast<size_t>(got));
        // Lower-casing lets "[Load]" or "[LOAD]" match; the lambda takes unsigned char so bytes
        // above 127 never reach tolower as negative values.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        window += text;
        for (size_t i = 0; i < std::size(sections); ++i)
            if (!found[i] && window.find(sections[i].first) != std::string::npos) found[i] = true;
        // "[load]" has top priority, so once it is seen no later block can change the answer; any
        // other find must keep scanning because "[load]" might still follow.
        if (found[0]) break;
        if (window.size() > longest) window.erase(0, window.size() - longest);
    }
    // A read error gives "" even if headers were already found; reaching end of file only sets eof
    // and fail, not bad.
    if (in.bad()) return "";
    // Priority follows the table, not the position in the file: a file holding "[export]" before
    // "[load]" still gives "Load".
    for (size_t i = 0; i < std::size(sections); ++i)
        if (found[i]) return sections[i].second;
    return "";
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::FromSessionFile(const std::string& fileName) {
    const std::string section = FindSessionSection(fileName);
    if (section.empty()) return nullptr;
    auto result = std::make_unique<TConvertTypeOptions>();
    result->LoadFromFile(fileName, section);
    // Only the two item types are required; an empty ConvertType or SourceStoreType is accepted.
    if (result->SourceType.empty() || result->DestType.empty()) return nullptr;
    return result;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const {
    auto result = std::make_unique<TConvertTypeOptions>();
    result->ConvertType = ConvertType;
    result->SourceType = SourceType;
    result->DestType = DestType;
    result->SourceStoreType = SourceStoreType;
    // Only empty item types are filled: with ConvertType "TableToTable", SourceType "TableSet" and
    // DestType "", the copy keeps "TableSet" and gets "Table" as its destination. Without a "To"
    // the empty ones stay empty.
    if (result->SourceType.empty() || result->DestType.empty()) {
        std::string source, dest;
        SplitAtTo(ConvertType, source, dest);
        if (result->SourceType.empty()) result->SourceType = source;
        if (result->DestType.empty()) result->DestType = dest;
    }
    return result;
}
