// Recognises the statements the DBF engine runs itself (CREATE/DROP TABLE,
// CREATE/DROP INDEX, PACK, ZAP, REINDEX, ALTER TABLE) and parses them into a
// table action with its table name and definition. Every other statement is
// left to the SQL engine (action taNone). Keywords match case-insensitively;
// blanks and comments are skipped; "." separates a schema from a name.
#pragma once

#include "dbf/UTableMembers.h"

#include <functional>
#include <string>

enum TTableAction { taNone = 0, taCreate, taDrop, taPack, taZap, taReindex, taAlter, taCreateIndex, taDropIndex };
enum class TAlterOperation { aoNone, aoAddColumn, aoAlterColumn, aoDropColumn };

struct TDBFStatement {
    TTableAction TableAction = taNone;
    TAlterOperation AlterOperation = TAlterOperation::aoNone;
    std::string SchemaName;
    std::string TableName;
    std::string IndexName;
    std::string FieldName;  // CREATE INDEX's field, ALTER's column
    TTableMembers Members;
    bool PackMemo = false;
    bool PackDbf = false;
};

// Looks up the 0-based field number of a column of a registered table, for
// CREATE INDEX; raises "Table %s not found" for unknown tables.
using TFieldLookup = std::function<int(const std::string& table, const std::string& field)>;

// Raises the parser's messages ("Unexpected token %s", "IndexName expected",
// "TableName expected", "FieldName expected", "\"NULL\" expected after \"NOT\"
// instead of \"%s\"").
TDBFStatement ParseDBFStatement(const std::string& sql, const TFieldLookup& lookup = nullptr);

// Column definitions of a CREATE TABLE body (the text inside the outer
// parentheses), with generated constraint names for the table.
TTableMembers ParseColumnDefinitions(const std::string& body, const std::string& tableName);
