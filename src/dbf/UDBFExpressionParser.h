// Parses an index key expression into a tree (TDBFExpression) and reorders
// the tree for operator precedence (TDBFExpressionNormalizer).
// Without parentheses the parser chains operators strictly from left to
// right; the normaliser then lets * and / bind tighter than + and -, and
// nothing else (comparisons are not reordered). A text the parser accepts
// always gives a complete tree: every operation has both operands, every
// group its content, and the root an operand; anything else raises
// "Invalid expression" (or the operator's or lexer's own message).
#pragma once

#include "dbf/UDBFExpression.h"

#include <memory>
#include <string>

class TDBFDBase;

class TDBFExpressionParser {
public:
    // The root (etRoot) of the tree of `text`; errors are raised.
    std::unique_ptr<TDBFExpression> ParseExpression(const std::string& text);
};

class TDBFExpressionNormalizer : public TDBFExpressionVisitor {
public:
    std::unique_ptr<TDBFExpression> VisitOperation(std::unique_ptr<TDBFExpression> node) override;
};

// The tree of a tag's key expression, ready for evaluation: a key that is a
// single field gets that field's number in `table` as the root's FieldNo
// (-1 when the table has no such field) and is not normalised; any other
// key is normalised.
std::unique_ptr<TDBFExpression> PrepareKeyExpression(const TDBFDBase& table, const std::string& text);
