// Expression nodes, the function table and the default tree walk.
#include "dbf/UDBFExpression.h"

#include <stdexcept>

namespace {

// Name i has function code fnABS + i, so this order must match the fn enum from fnABS on; a new
// function needs its name here at the same position as its enum member.
const char* const kFunctionNames[] = {"ABS",     "ALLTRIM", "CHR",  "INT",    "FLOOR", "LEFT",   "LOWER",     "LTRIM",
                                      "RIGHT",   "ROUND",   "STR",  "SUBSTR", "TRIM",  "UPPER",  "VAL",       "AT",
                                      "LEN",     "IIF",     "MIN",  "MAX",    "MOD",   "RECNO",  "REPLICATE", "SPACE",
                                      "CEIL",    "SQRT",    "LOG",  "LOG10",  "ASC",   "PROPER", "ISUPPER",   "ISLOWER",
                                      "ISDIGIT", "ISALPHA", "PADL", "PADR",   "PADC",  "DTOC"};
constexpr int kFunctionCount = int(sizeof(kFunctionNames) / sizeof(kFunctionNames[0]));

}  // namespace

// Currency holds the amount times 10 000, so Int 12345 reads as 1.2345; null and text read as 0.
double TDBFVariant::AsDouble() const {
    switch (Kind) {
        case dvInteger:
        case dvBoolean: return double(Int);
        case dvCurrency: return double(Int) / 10000.0;
        case dvFloat:
        case dvDate: return Float;
        default: return 0;
    }
}

// Linear search that folds only a-z in the name to upper case and compares it with each upper-case
// table name; a match needs both to end together, so "trim" gives fnTRIM but "tri" or "trimx" give
// 0, and an empty name gives 0.
int32_t DBFExpressionFunctionCode(const std::string& name) {
    for (int i = 0; i < kFunctionCount; ++i) {
        const char* f = kFunctionNames[i];
        size_t k = 0;
        for (; k < name.size() && f[k]; ++k) {
            char c = name[k];
            if (c >= 'a' && c <= 'z') c = char(c - 32);
            if (c != f[k]) break;
        }
        if (k == name.size() && !f[k]) return fnABS + i;
    }
    return 0;
}

// Codes outside the table, including 0, give an empty string.
const char* DBFExpressionFunctionName(int32_t code) {
    return code >= fnABS && code < fnABS + kFunctionCount ? kFunctionNames[code - fnABS] : "";
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitGroup(std::unique_ptr<TDBFExpression> node) {
    // SetLeft sets the Parent of whatever node the visit returned, which may differ from the one
    // passed in.
    if (node->Left) node->SetLeft(VisitExpression(std::move(node->Left)));
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitOperation(std::unique_ptr<TDBFExpression> node) {
    if (node->Left) node->SetLeft(VisitExpression(std::move(node->Left)));
    if (node->Right) node->SetRight(VisitExpression(std::move(node->Right)));
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitFunction(std::unique_ptr<TDBFExpression> node) {
    for (auto& a : node->Arguments) {
        // The visit may return a different node whose Parent nothing has set, so the owner is
        // captured first and written back after the move.
        TDBFExpression* parent = node.get();
        a = VisitExpression(std::move(a));
        a->Parent = parent;
    }
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionVisitor::VisitExpression(std::unique_ptr<TDBFExpression> node) {
    // etNone, etGroupEnd and etComma reach the default branch and raise the same error as a null
    // node.
    if (!node) throw std::runtime_error("Invalid expression");
    switch (node->ExpressionType) {
        case etRoot:
        case etGroup: return VisitGroup(std::move(node));
        case etField: return VisitField(std::move(node));
        case etConstant: return VisitConstant(std::move(node));
        case etOperation: return VisitOperation(std::move(node));
        case etFunction: return VisitFunction(std::move(node));
        default: throw std::runtime_error("Invalid expression");
    }
}
