// Finding and opening the NDX and NTX files of a table.
#include "dbf/UDBFSingleTagIndexes.h"

#include "dbf/UDBFDBase.h"
#include "dbf/UDBFWarnings.h"
#include "dbf/UNDXFile.h"
#include "dbf/UNTXFile.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Lower-cases byte by byte through unsigned char, since std::tolower needs non-negative values for
// bytes above 0x7F; used to compare extensions in any case.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An all-blank or empty string gives ""; otherwise spaces, tabs and line ends are stripped from
// both ends only.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

// Cuts the text at each ';' or ',', the last piece running to the end. Example: "a.ndx; ,b.ntx"
// gives "a.ndx" and "b.ntx", the blank middle piece dropped; an empty text gives nothing.
std::vector<std::string> SplitDBFIndexFileList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // After a trailing separator, start equals the size, so one empty piece is taken and the loop
    // stops.
    while (start <= text.size()) {
        const size_t end = text.find_first_of(";,", start);
        const std::string item = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!item.empty()) out.push_back(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Decided by dynamic type, so a class derived from TNDXFile or TNTXFile also counts.
bool IsSingleTagIndexFile(const TDBFIndexFile& index) {
    return dynamic_cast<const TNDXFile*>(&index) != nullptr || dynamic_cast<const TNTXFile*>(&index) != nullptr;
}

// Candidates come first from the files named after the table, then from the listed names. Each
// path is kept once, and the candidates are opened and filtered in that order.
std::vector<std::unique_ptr<TDBFIndexFile>> OpenSingleTagIndexFiles(TDBFDBase& table,
                                                                    const std::vector<std::string>& listed) {
    const fs::path tablePath(table.FileName());
    const fs::path folder = tablePath.parent_path();
    struct TCandidate {
        std::string Path;
        bool Own;
    };
    std::vector<TCandidate> candidates;
    // A file both named after the table and listed stays one candidate, marked own, so its key
    // problems are still reported.
    auto add = [&](const std::string& path, bool own) {
        for (TCandidate& c : candidates)
            if (c.Path == path) {
                c.Own = c.Own || own;
                return;
            }
        candidates.push_back({path, own});
    };
    const std::string stem = tablePath.stem().string();
    for (const char* ext : {".ndx", ".ntx"}) {
        // FindFileIgnoringCase gives the path in the letter case found on disk. The error_code
        // form of is_regular_file turns a missing file or a failed check into false instead of
        // throwing.
        const std::string found = FindFileIgnoringCase((folder / (stem + ext)).string());
        std::error_code ec;
        if (fs::is_regular_file(found, ec)) add(found, true);
    }
    for (const std::string& name : listed) {
        const std::string ext = Lower(fs::path(name).extension().string());
        if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
            DBFWarning("The index file " + name +
                       " of the connection's list is not used: give a file name of the "
                       "folder, without a folder part");
            continue;
        }
        if (ext != ".ndx" && ext != ".ntx") {
            DBFWarning("The index file " + name +
                       " of the connection's list is not used: only NDX and NTX files "
                       "are listed");
            continue;
        }
        const std::string found = FindFileIgnoringCase((folder / name).string());
        std::error_code ec;
        if (!fs::is_regular_file(found, ec)) {
            DBFWarning("The index file " + name + " of the connection's list is not in the folder " + folder.string());
            continue;
        }
        add(found, false);
    }
    std::vector<std::unique_ptr<TDBFIndexFile>> out;
    for (const TCandidate& c : candidates) {
        std::unique_ptr<TDBFIndexFile> file;
        // The extension alone picks the reader class; anything but ".ndx" here can only be ".ntx",
        // because both loops admit only those.
        if (Lower(fs::path(c.Path).extension().string()) == ".ndx") file = std::make_unique<TNDXFile>(table, c.Path);
        else file = std::make_unique<TNTXFile>(table, c.Path);
        try {
            // A file that fails to open is warned about and skipped, whether it is named after the
            // table or listed.
            file->Open();
        } catch (const std::exception& e) {
            DBFWarning("The index file " + c.Path + " is not used: " + e.what());
            continue;
        }
        const TDBFIndexTag& tag = file->Tag(0);
        // A tag with no Prepared key counts as naming other fields; otherwise any key field the
        // table lacks, where GetFieldNo is below 0, does.
        bool namesOtherFields = !tag.Prepared;
        if (tag.Prepared)
            for (const auto& field : tag.Prepared->Fields)
                namesOtherFields = namesOtherFields || table.GetFieldNo(field) < 0;
        if (namesOtherFields) {
            // The warning gives the reason: missing fields, or the PrepareError when the key could
            // not be read.
            if (c.Own)
                DBFWarning(
                    "The index file " + c.Path + " is not used for " + table.FileName() + ": its key (" +
                    tag.Expression + ") " +
                    (tag.Prepared ? "names fields the table does not have" : "cannot be read: " + tag.PrepareError));
            continue;
        }
        // The result keeps the candidate order: the table's own NDX, then its own NTX, then the
        // listed files in list order.
        out.push_back(std::move(file));
    }
    return out;
}
