// Creating, removing and restructuring the files of one DBF table: CREATE,
// DROP (table, memo file, index file), PACK, ZAP, REINDEX and ALTER TABLE
// ADD/DROP/ALTER COLUMN, for every format the engine writes.
//
// Every change is written into new files beside the old ones and put in
// place with one journalled swap (TDBFFileSwap): table, memo and index files
// change together or not at all. Records stream from the old file into the
// new one one at a time, so memory does not grow with the table. A failure
// before the swap removes the new files and leaves the old ones byte for
// byte as they were; the error names the operation and, for a value that
// cannot be converted, the record and the value.
//
// Structural index files (".MDX", ".CDX") change with the table: PACK, ZAP,
// REINDEX and ALTER write the index file anew (its tags built again from
// the new records, one key per record that is not deleted) and swap it in
// with the table; key constraints of CREATE and ALTER add tags; CREATE INDEX
// adds tags to a copy of the file and DROP INDEX removes them, the file
// going with its last tag. A tag whose expression or filter cannot be
// computed refuses the operation before anything is written.
//
// In Visual FoxPro tables the hidden field _NullFlags is kept last and sized
// for the table's nullable and variable-length fields after every change;
// each field keeps its null and length bits.
#pragma once

#include "dbf/UDBFDBase.h"
#include "dbf/UTableMembers.h"

#include <string>

class TDBFTableMaintenance {
public:
    // `table` is a table object of the format to work in; for CREATE it names
    // the file to create, for the other operations it is the existing table
    // (prepared and opened here when it is not yet).
    explicit TDBFTableMaintenance(TDBFDBase& table) : FTable(table) {}

    // Creates the table file (and its memo file when a column is a memo),
    // replacing a file of that name.
    void CreateTable(const TTableMembers& members);
    // Removes the table file, its memo file and its index file.
    void DropTable();
    // Clear the header's marker and remove that file.
    void DropMemoFile();
    void DropIndexFile();
    // Both false means both true. PackDbf drops deleted records; PackMemo
    // rewrites the memo file with the values the records still use.
    void PackTable(bool packMemo, bool packDbf);
    void ZapTable();
    // Builds every tag of the structural index again from the records.
    void ReindexTable();
    void AlterTableAddField(const TTableMembers& members);
    void AlterTableDropField(const TTableMembers& members);
    void AlterTableAlterField(const TTableMembers& members);
    // Index tags: "CREAETE INDEX is not supported" for formats without an
    // index file. CREATE INDEX makes the index file when the table has none.
    void AlterTableCreateIndex(const TTableMembers& members);
    void AlterTableDropIndex(const TTableMembers& members);

    // True when the header says the table has a structural index file of
    // its format (".MDX" or ".CDX") and that file exists.
    static bool HasStructuralIndex(const TDBFDBase& table);
    // Raises the refusal for `operation` when the table has a structural
    // index file of a kind this engine does not keep.
    static void RefuseStructuralIndex(const TDBFDBase& table, const std::string& operation);

private:
    TDBFDBase& FTable;
};
