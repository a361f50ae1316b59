// Base of the table creators, one class per database kind: builds the CREATE
// TABLE and CREATE INDEX statements of a table description (TTableInfo) and
// runs them through the side's statement executor; cleans and checks table,
// column and index names; knows the kind's column types, its default column
// type and which column properties it supports.
// Names: BuildSql settles the table name and every column name of the
// description before writing statements, and writes the settled names back
// into it (table name, column names, every keyed list and the index column
// lists), so callers read the created names from the description. A plain
// name goes through the kind's cleaning (CleanTableName/CleanFieldName); a
// name wrapped in double quotes is taken as it stands inside them. Column
// names stay distinct ignoring letter case, and a column name that cleans to
// nothing is named after its position. Settling a settled description again
// changes nothing.
// Invariants: every column and table name reaches statement text through
// QuoteName; index and constraint names are written bare only when they are
// plain identifiers (letters, digits, "_"), otherwise quoted; a default value
// is written either as a literal with its quotes doubled or, for numbers, only
// when it is a plain number. So no name or value can end its quoting or add a
// statement. A descendant's constructor calls Construct once.
#pragma once

#include "core/UObject.h"
#include "db/UTableInfo.h"

#include <functional>
#include <string>
#include <vector>

class TSqlExecutor;

class TTableCreator : public TObject {
public:
    BM_CLASS_NAME(TTableCreator)

    std::string TableSql;
    std::vector<std::string> IndexSqls;
    std::vector<std::string> QuoteChars;
    std::vector<std::string> IllegalChars;
    std::vector<std::string> SeparatorChars;
    std::vector<std::string> WideSeparatorChars;
    TTableInfo* TableInfo = nullptr;
    TFieldInfo FieldInfo;
    TSqlExecutor* Executor = nullptr;
    std::string DefaultFieldType;
    std::vector<std::string> DataTypes;
    std::vector<std::string> LobTypes;
    // The suffix source of repeated index names: a number from 0 to 99.
    std::function<int()> RandomIndexSuffix;

    void SetExecutor(TSqlExecutor* executor) { Executor = executor; }
    // The description is not owned; BuildSql settles its names and rewrites
    // its not-null flags.
    void SetTableInfo(TTableInfo* info) { TableInfo = info; }

    void BuildSql();
    // BuildSql, BeforeExecute, the table statement, then the index statements;
    // AfterExecute runs in every case and a failure is passed on.
    bool CreateTable();
    // The table statement alone (BuildSql first) and, later, the index
    // statements; both between BeforeExecute and AfterExecute.
    bool CreateTableOnly();
    void CreateIndexes();
    std::string GetSqlText() const;

    std::string CleanTableName(const std::string& name) const;
    std::string CleanFieldName(const std::string& name) const;
    // The name a table or column is created under: the text inside the
    // double quotes of a quoted name, otherwise the cleaned name.
    std::string CreatedTableName(const std::string& name) const;
    std::string CreatedFieldName(const std::string& name) const;
    // True for a (trimmed) name wrapped in double quotes; inner receives the
    // text between them.
    static bool IsQuotedName(const std::string& name, std::string* inner = nullptr);
    // "" when acceptable, otherwise the message.
    std::string CheckTableName(const std::string& name) const;
    std::string CheckFieldName(const std::string& name) const;
    std::string CheckIndexName(const std::string& name) const;

    // A name for a repeated column name that fits maxLength (characters).
    static std::string MakeUniqueName(const std::string& name, int maxLength);

    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
    virtual std::string GetTableName() const;
    virtual std::string GetFieldType(const std::string& type) const { return type; }
    virtual std::string GetDefaultClause() const = 0;
    virtual std::string GetAutoIncrementClause() const = 0;
    virtual std::string GetTableSuffix() const { return ""; }
    virtual bool IndexNamesPerTable() const { return true; }
    virtual void FillDataTypes() = 0;
    virtual void FillLobTypes() = 0;
    virtual int GetMaxTableNameLength() const { return 255; }
    virtual int GetMaxFieldNameLength() const { return 255; }
    virtual std::string AdjustNameCase(const std::string& name) const { return name; }
    virtual bool SupportsAutoIncrement() const { return false; }
    virtual bool SupportsDefault() const { return true; }
    virtual bool SupportsNotNull() const { return true; }
    virtual bool SupportsIndexes() const { return true; }

    // The kind's quoted identifier.
    virtual std::string QuoteName(const std::string& name) const = 0;
    // The kind's qualified table name: quoted table after quoted schema and ".".
    std::string QualifyName(const std::string& schema, const std::string& table) const;
    // A generated object name (index, constraint) as written into a statement:
    // bare when it is a plain identifier, otherwise QuoteName.
    std::string ObjectName(const std::string& name) const;
    // The text with every "'" doubled, for use between single quotes.
    static std::string QuoteString(const std::string& text);

protected:
    // Fills the lists in construction order; called by the leaf constructor.
    void Construct();

private:
    void SettleNames();
    void BuildNotNulls();
    void BuildTableSql();
    void BuildIndexSqls();
    bool Run(const std::string& sql, const char* operation);
    std::string CleanName(const std::string& name, int maxLength) const;
    std::string CheckName(const std::string& name, const std::string& what, int maxLength) const;
};

// Length in characters of UTF-8 text, and its first count characters.
size_t Utf8Length(const std::string& text);
std::string Utf8Left(const std::string& text, size_t count);
