// Evaluates a key expression tree against one record. Fields are asked of
// the field-value event; a null operand or argument makes the node null and
// never raises; operands of the wrong kind raise the operator's or
// function's message. Text is UTF-8 and handled by characters (code
// points), so the key built from it can be converted to the table's code
// page afterwards. Every visited node gets its Result and ResultType.
#pragma once

#include "dbf/UDBFExpression.h"
#include "dbf/UDBFValue.h"

#include <functional>
#include <memory>
#include <string>

class TDBFDBase;

// The value of the field `fieldName` for an evaluation: `value` stands for
// the field numbered `fieldNo` (the one being written), other fields come
// from the current record.
using TOnGetDBFValue =
    std::function<TDBFVariant(const TVirtualValue& value, int fieldNo, const std::string& fieldName)>;

class TDBFExpressionCalculator : public TDBFExpressionVisitor {
public:
    // Evaluates `expression` (a root) and returns it; the value is its
    // Result, its kind its ResultType.
    TDBFExpression* CalculateExpression(TDBFDBase* sender, std::unique_ptr<TDBFExpression>& expression,
                                        const TVirtualValue& value, int fieldNo, TOnGetDBFValue onGetValue);

    // How VAL reads and STR writes a fraction, and how DTOC writes a date
    // (d, dd, m, mm, yy, yyyy and literal characters).
    std::string DecimalSeparator = ".";
    std::string ShortDateFormat = "yyyy-mm-dd";

    std::unique_ptr<TDBFExpression> VisitGroup(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitField(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitConstant(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitOperation(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitFunction(std::unique_ptr<TDBFExpression> node) override;
    std::unique_ptr<TDBFExpression> VisitExpression(std::unique_ptr<TDBFExpression> node) override;

private:
    TDBFVariant Function(int32_t code, const std::vector<std::unique_ptr<TDBFExpression>>& args) const;

    TDBFDBase* FSender = nullptr;
    TOnGetDBFValue FOnGetValue;
    TVirtualValue FValue;
    int FFieldNo = -1;
};

// The field-value event of a table: for the field numbered `fieldNo`, the
// value being written; for any other field, its value in the current record
// when `fieldNo` is not negative or `currentRecord` is set, else null.
// Character fields keep their trailing blanks, as keys need.
TDBFVariant DBFTableFieldValue(TDBFDBase& table, const TVirtualValue& value, int fieldNo, const std::string& fieldName,
                               bool currentRecord);
// A decoded field value as an expression value.
TDBFVariant DBFVariantOfValue(const TDBFValue& v);
TDBFVariant DBFVariantOfVirtual(const TVirtualValue& v);
