// The statements one destination table needs: a parameter name and a value
// placeholder per column, the insert, update or insert-or-update statement
// chosen by the load type, the delete of "Replace", and the same statements
// with one row's values written in as literals for SQL files. Number formats
// are learned per column from the first value and kept until PrepareColumns.
// Invariants: identifiers reach statement text only through the dialect's
// QuoteName; parameter names hold only ASCII letters, digits and "_", are at
// most 30 characters and unique without regard to case; a literal written by
// BindLiteral is a quoted and escaped text, a plain number or null, and
// placeholders are only replaced outside quoted text and names, so no value
// or name can change what a statement does.
// A statement split by SplitStatement gives the same text, row by row, as
// BindLiteral applied to it column after column; statements it cannot split
// that way are marked not Valid and go through BindLiteral.
#pragma once

#include "core/UObject.h"
#include "dal/UDAFieldTypes.h"
#include "db/UNumberFormatParser.h"
#include "db/UDBHelper.h"
#include "db/UTableStruct.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One place of a column's placeholder in a split statement.
struct TLiteralSlot {
    int Column = 0;
    std::string Text;    // the placeholder as it stands in the statement
    size_t ParamAt = 0;  // where ":" + parameter name stands in Text
    size_t ParamSize = 0;
    bool DateExpression = false;  // Text is the column's whole date placeholder
};

// A statement split once into fixed texts and the places of the placeholders.
struct TLiteralTemplate {
    std::vector<std::string> Fixed;  // one more than Slots: the texts around them
    std::vector<TLiteralSlot> Slots;
    bool Valid = false;
};

// How a dialect writes text literals, worked out once: the character
// function call of every code that cannot stand inside quotes, the longest
// literal and the function that joins longer texts.
struct TTextLiteralForm {
    std::string CharCall[128];  // "chr(13)"; empty for codes written as they are
    // "||" + CharCall[c] in sixteen bytes, and its length; Joined is set only
    // when every call fits.
    char JoinedCall[128][16] = {};
    uint8_t JoinedSize[128] = {};
    bool Joined = false;
    size_t Limit = 0;
    std::string LongFunction;
    explicit TTextLiteralForm(const TDBHelper& helper);
};

class TSqlCreator : public TObject {
public:
    BM_CLASS_NAME(TSqlCreator)

    TSqlCreator();
    ~TSqlCreator() override;

    std::vector<std::string> ParamNames;
    std::vector<std::string> DateColumns;
    std::vector<std::string> NumberColumns;
    std::vector<std::string> LobColumns;
    std::vector<std::string> Placeholders;
    std::unique_ptr<TNumberFormatParser> NumberParser;
    std::vector<TNumberFormat> NumberFormats;
    std::vector<std::string> TypedNumberColumns;
    TDBTableStruct* TableStruct = nullptr;
    std::unique_ptr<TDBHelper> DBHelper;

    void SetTableStruct(TDBTableStruct* tableStruct);
    void SetTypedNumberColumns(const std::map<std::string, TFieldType, TNoCaseLess>& fieldTypes);
    void ReadSourceSampleForToFile(const std::vector<std::vector<std::string>>& rows);
    void PrepareColumns();
    std::string BuildWriteSQL();
    std::string BuildInsertSQL() const;
    std::string BuildUpdateSQL() const;
    std::string BuildDeleteSQL() const;
    std::string QualifiedTableName() const;
    std::string QuoteColumn(const std::string& name) const;
    std::string ParamName(int index) const;
    TFieldType FieldTypeAt(int index) const;
    bool IsDateColumn(const std::string& name) const;
    bool IsNumberColumn(const std::string& name) const;
    bool IsLobColumn(const std::string& name) const;
    bool HasLobColumns() const { return !LobColumns.empty(); }
    bool HasDBType(const std::string& typeName) const;
    bool IsNullMarker(const std::string& column, const std::string& value) const;
    static bool IsNullDateText(const std::string& text);
    std::string ConvertDateText(const std::string& column, const std::string& value) const;
    // context is "DB" for parameter values and "SQL" for literals.
    std::string ParseNumber(int index, const std::string& value, const std::string& context);
    // Whether ParseNumber(index, value, "DB") is value itself without a look
    // at the value's format: a plain "[-]digits[.digits]" in a column whose
    // numbers were found plain.
    bool IsPlainNumberAt(int index, std::string_view value) const;
    // "1" or "0" when that is what ParseNumber(index, value, ...) gives
    // without a look at the value's format: "True" or "False" (as readers
    // write logical values) in a column whose numbers were found to be
    // yes/no words; nullptr otherwise.
    const char* BooleanNumberAt(int index, std::string_view value) const;
    virtual std::string BindLiteral(const std::string& statement, int index, const std::string& value);
    // The same date conversion as ConvertDateText for column i, with the
    // column's mask worked out once for its format.
    std::string ConvertDateTextAt(int index, std::string_view value);

    // The statement split into fixed texts and placeholder places; the
    // columns' literal rules are taken once, for the rows that follow.
    TLiteralTemplate SplitStatement(const std::string& statement);
    // The literal BindLiteral writes for column i and the value, appended to
    // `out`; `whole` tells that it replaces the column's whole date
    // placeholder rather than its parameter. Valid after SplitStatement.
    void AppendLiteral(int index, const std::string& value, std::string& out, bool& whole);
    // One row of a split statement: literals[i] and whole[i] as AppendLiteral
    // gave them for column i, set[i] false for columns without a value.
    static void Render(const TLiteralTemplate& t, const std::vector<std::string>& literals,
                       const std::vector<char>& set, const std::vector<char>& whole, std::string& out);

    // The parameter name a column gets before it is made unique.
    static std::string BaseParamName(const std::string& column);
    // name made unique (limit 30, room 4 for the suffix): "_1", then "_2", ...
    static std::string NextUniqueName(const std::string& name);
    // The placeholder of column i: date expression, LOB or plain parameter.
    std::string PlaceholderOf(int index) const;
    std::string DatePlaceholder(int index) const;
    // The parameter alone, in the dialect's form for the column's native type.
    std::string PlainPlaceholder(int index) const;
    // Whether the placeholder of column i turns a date text into a date on
    // the server (a date column with a format); valid after PrepareColumns.
    bool ConvertsDateOnServer(int index) const;

private:
    // How BindLiteral treats one column.
    struct TLiteralColumn {
        bool Date = false;
        bool Boolean = false;
        bool Number = false;
        bool HasNullText = false;
        std::string NullText;
    };
    struct TDateMask {
        std::string Format;
        std::string Mask;
        const void* Parser = nullptr;
        bool Known = false;
    };
    TLiteralColumn LiteralColumnOf(int index) const;
    void LiteralOf(const TLiteralColumn& c, int index, const std::string& value, std::string& out, bool& whole,
                   bool cachedDates);
    std::vector<TLiteralColumn> FLiteralColumns;
    std::unique_ptr<TTextLiteralForm> FTextForm;  // of DBHelper, made when first needed
    const TTextLiteralForm& TextForm();
    std::vector<TDateMask> FDateMasks;
    std::string FRewritten;

    void MakeParamNames();
    void ClassifyColumns();
    const TDBTableStruct& Struct() const;
    const std::string& FieldNameAt(int index) const;
};
