// The SQL dialect of one database kind: identifier quoting, literal escaping,
// parameter placeholders, date functions, row limiting and the insert-or-update
// statement. Kinds derive from TDBHelper and are created through the class
// registry as "U" + kind + "DBHelper.T" + kind + "DBHelper"; a helper has no
// state.
// Invariants: every identifier that reaches statement text goes through
// QuoteName, and every value or format written between single quotes goes
// through QuoteString, so no name or value can end its quoting early.
#pragma once

#include "core/UObject.h"
#include "dal/UDAFieldTypes.h"

#include <string>
#include <string_view>
#include <vector>

class TUniConnection;

// The message of a call to an operation the kind does not provide.
inline constexpr const char* AbstractErrorMessage = "Abstract Error";

class TDBHelper : public TObject {
public:
    BM_CLASS_NAME(TDBHelper)

    virtual std::string QuoteName(const std::string& name) const;
    // The text with every "'" doubled; the caller adds the enclosing quotes.
    virtual std::string QuoteString(const std::string& text) const;
    // A complete text literal that a script file can carry: QuoteString in
    // single quotes, with control characters other than tab, CR and LF
    // (a NUL above all) written as CharFunction(code) joined by "||".
    std::string TextLiteral(const std::string& text) const;
    // TextLiteral appended to `out`, in one pass over the text.
    void AppendTextLiteral(std::string& out, std::string_view text) const;
    virtual std::string CharFunction() const { return "chr"; }
    // The most bytes one text literal may hold in a statement (0: no limit);
    // a longer text is written as pieces joined by "||", the first inside
    // LongTextFunction so that the joined text has no limit either.
    virtual size_t TextLiteralLimit() const { return 0; }
    virtual std::string LongTextFunction() const { return ""; }
    virtual bool UseTransaction() const { return true; }
    virtual int CommitInterval() const { return 1000; }
    // Raises AbstractErrorMessage in kinds without an insert-or-update statement.
    virtual std::string BuildUpsertSQL(const std::string& schema, const std::string& table,
                                       const std::vector<std::string>& placeholders,
                                       const std::vector<std::string>& columns, const std::string& keyColumn) const;
    virtual std::string ParamPlaceholder(const std::string& paramName, const std::string& typeName) const;
    virtual std::string LobParamPlaceholder(const std::string& paramName, const std::string& typeName) const;
    virtual std::string CurrentDateFunction() const { return ""; }
    virtual bool HasStringToDateFunction() const;
    virtual std::string GetStringToDateFunction(TFieldType fieldType) const;
    virtual std::string CurrentDateSQL() const { return ""; }
    virtual std::string LimitRows(const std::string& sql, int rows) const { return sql; }
    virtual std::string DateColumnExpr(const std::string& column, const std::string& format) const;
    virtual std::string NumberColumnExpr(const std::string& column, const std::string& format) const;
    virtual std::string BlobTypeName() const { return "BLOB"; }
    virtual std::string ClobTypeName() const { return "CLOB"; }
    virtual bool CanUseBulkLoader(const TUniConnection& connection) const { return false; }
    virtual bool CanUseRecordCount(const TUniConnection& connection, const std::string& sql) const { return true; }

    // QuoteName of the trimmed table, with QuoteName of the trimmed schema and
    // "." in front when the schema is not empty.
    std::string QualifyName(const std::string& schema, const std::string& table) const;
    // The quoted names joined by "," without blanks.
    std::string QuoteNameList(const std::vector<std::string>& names) const;
};

// name between double quotes with every embedded double quote doubled (the
// standard SQL quoted identifier).
std::string DoubleQuotedName(const std::string& name);
