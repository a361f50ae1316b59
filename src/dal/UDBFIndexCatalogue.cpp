// Catalogue indexes from the tags of a DBF table's index files.
#include "dal/UDBFIndexCatalogue.h"

#include "dal/UDBFData.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFSingleTagIndexes.h"
#include "dbf/UDBFWarnings.h"

// The data object is asked for its fields and table first, so a table that cannot be read raises
// before any index file is opened. The index files are opened here for this listing alone,
// separately from the data object's IndexFiles(): the structural file goes first, then the listed
// single-tag files in the order OpenSingleTagIndexFiles returns them.
std::vector<TDBFCatalogueIndex> DBFCatalogueIndexes(TDBFData& data) {
    std::vector<TDBFCatalogueIndex> out;
    const std::vector<TVirtualFieldDesc>& fields = data.Fields();
    TDBFDBase& table = data.Table();
    std::vector<std::unique_ptr<TDBFIndexFile>> files;
    if (std::unique_ptr<TDBFIndexFile> structural = OpenStructuralIndex(table)) files.push_back(std::move(structural));
    for (auto& file : OpenSingleTagIndexFiles(table, data.ListedIndexFiles())) files.push_back(std::move(file));
    for (const std::unique_ptr<TDBFIndexFile>& index : files) {
        for (int t = 0; t < index->GetIndexCount(); ++t) {
            const TDBFIndexTag& tag = index->Tag(t);
            const std::string what = "Index tag " + tag.Name + " (" + tag.Expression + ") of " + index->FileName();
            // Each rejected tag is logged and skipped on its own, so one bad tag never hides the
            // other tags of the same file.
            if (!index->GetIndexIsValid(t)) {
                DBFWarning(what + " is not listed: " + tag.PrepareError);
                continue;
            }
            const std::string field = index->GetIndexExpressionFieldName(t);
            if (field.empty()) {
                DBFWarning(what + " is not listed: its key is not a single column");
                continue;
            }
            if (!tag.Filter.empty()) {
                DBFWarning(what + " is not listed: it holds only the records of its filter (" + tag.Filter + ")");
                continue;
            }
            const int fieldNo = table.GetFieldNo(field);
            const TVirtualFieldDesc* desc = nullptr;
            // The loop keeps the last visible description with this field number; a hidden column
            // or a number that no description carries leaves desc null.
            for (const auto& f : fields)
                if (f.FieldNo == fieldNo && !f.Hidden) desc = &f;
            if (!desc) {
                DBFWarning(what + " is not listed: its column is not shown");
                continue;
            }
            // Unique comes only from the tag's Candidate flag, so a tag that merely keeps the
            // first record of each key is listed as a plain index.
            out.push_back({tag.Name, desc->Name, tag.Candidate, tag.Descending});
        }
    }
    return out;
}
