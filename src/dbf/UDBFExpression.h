// The tree of an index key expression of the dBase family (field names,
// constants, + - * /, comparisons, parentheses and functions) and the walk
// over it. A node owns its operands and arguments; freeing the root frees
// the tree. Parent links always name the node that owns a node.
// TDBFVariant is the value of a node: null, integer, float, currency
// (amount x 10 000), Boolean, text (UTF-8) or date (days since 1899-12-30,
// a fraction for the time of day).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TDBFVariantKind { dvNull, dvInteger, dvFloat, dvCurrency, dvBoolean, dvString, dvDate };

struct TDBFVariant {
    TDBFVariantKind Kind = dvNull;
    int64_t Int = 0;   // integer, Boolean (0/1), currency x 10 000
    double Float = 0;  // float, date
    std::string Text;  // string

    static TDBFVariant Null() { return {}; }
    static TDBFVariant Integer(int64_t v) { return {dvInteger, v, 0, {}}; }
    static TDBFVariant Float_(double v) { return {dvFloat, 0, v, {}}; }
    static TDBFVariant Currency(int64_t scaled) { return {dvCurrency, scaled, 0, {}}; }
    static TDBFVariant Boolean(bool v) { return {dvBoolean, v ? 1 : 0, 0, {}}; }
    static TDBFVariant String(std::string v) { return {dvString, 0, 0, std::move(v)}; }
    static TDBFVariant Date(double days) { return {dvDate, 0, days, {}}; }

    bool IsNull() const { return Kind == dvNull; }
    // Integer, float, currency or Boolean (a date is not a number).
    bool IsNumber() const { return Kind == dvInteger || Kind == dvFloat || Kind == dvCurrency || Kind == dvBoolean; }
    bool IsIntegral() const { return Kind == dvInteger || Kind == dvBoolean; }
    double AsDouble() const;
};

enum TDBFExpressionType { etNone, etRoot, etGroup, etGroupEnd, etField, etConstant, etOperation, etFunction, etComma };
enum TParseStage { psNone, psLeft, psRight, psFunction, psComplete };

// Operator codes of etOperation nodes.
enum : int32_t {
    opMultiply = 10,
    opAdd = 11,
    opSubtract = 13,
    opDivide = 15,
    opLess = 18,
    opEqual = 19,
    opGreater = 20,
    opNotEqual = 1037,
    opGreaterEqual = 1038,
    opLessEqual = 1039
};

// Function codes of etFunction nodes.
enum : int32_t {
    fnABS = 1000,
    fnALLTRIM,
    fnCHR,
    fnINT,
    fnFLOOR,
    fnLEFT,
    fnLOWER,
    fnLTRIM,
    fnRIGHT,
    fnROUND,
    fnSTR,
    fnSUBSTR,
    fnTRIM,
    fnUPPER,
    fnVAL,
    fnAT,
    fnLEN,
    fnIIF,
    fnMIN,
    fnMAX,
    fnMOD,
    fnRECNO,
    fnREPLICATE,
    fnSPACE,
    fnCEIL,
    fnSQRT,
    fnLOG,
    fnLOG10,
    fnASC,
    fnPROPER,
    fnISUPPER,
    fnISLOWER,
    fnISDIGIT,
    fnISALPHA,
    fnPADL,
    fnPADR,
    fnPADC,
    fnDTOC
};

// The function code of a name (A-Z compared without case); 0 when none.
int32_t DBFExpressionFunctionCode(const std::string& name);
const char* DBFExpressionFunctionName(int32_t code);

class TDBFExpression {
public:
    explicit TDBFExpression(TDBFExpressionType type = etNone, int32_t subType = 0)
        : ExpressionType(type), ExpressionSubType(subType) {}

    TDBFExpression* Parent = nullptr;
    TDBFExpressionType ExpressionType;
    int32_t ExpressionSubType;
    char ResultType = 0;  // 'C' text, 'N' number/Boolean/date, 0 null
    TDBFVariant Value;    // constants: the constant; fields: Text = the name as written
    TDBFVariant Result;
    std::unique_ptr<TDBFExpression> Left, Right;
    std::vector<std::string> Fields;  // root: upper-case names of the fields named, sorted, each once
    std::vector<std::unique_ptr<TDBFExpression>> Arguments;
    TParseStage Stage = psNone;
    int32_t FieldNo = -1;

    void SetLeft(std::unique_ptr<TDBFExpression> n) {
        Left = std::move(n);
        if (Left) Left->Parent = this;
    }
    void SetRight(std::unique_ptr<TDBFExpression> n) {
        Right = std::move(n);
        if (Right) Right->Parent = this;
    }
};

// Walks a tree; each visit returns the node that takes the visited node's
// place (the caller owns it and stores it back).
class TDBFExpressionVisitor {
public:
    virtual ~TDBFExpressionVisitor() = default;
    virtual std::unique_ptr<TDBFExpression> VisitGroup(std::unique_ptr<TDBFExpression> node);
    virtual std::unique_ptr<TDBFExpression> VisitField(std::unique_ptr<TDBFExpression> node) { return node; }
    virtual std::unique_ptr<TDBFExpression> VisitConstant(std::unique_ptr<TDBFExpression> node) { return node; }
    virtual std::unique_ptr<TDBFExpression> VisitOperation(std::unique_ptr<TDBFExpression> node);
    virtual std::unique_ptr<TDBFExpression> VisitFunction(std::unique_ptr<TDBFExpression> node);
    // Dispatches on the node's kind; any kind that cannot be evaluated raises
    // "Invalid expression".
    virtual std::unique_ptr<TDBFExpression> VisitExpression(std::unique_ptr<TDBFExpression> node);
};
