// Lexer and tree builder of key expressions, and the precedence rotation.
// The builder keeps a current node C and attaches each token to it by C's
// stage; the checks that the stages alone would let through (an operator
// where an operand is due, an unclosed or unopened parenthesis, an operand
// dropped after a complete one) raise before any tree is returned.
#include "dbf/UDBFExpressionParser.h"

#include "dbf/UDBFDBase.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Raised for every structural error the builder and CheckComplete find; the lexer and the
// operator-in-function check raise their own messages.
[[noreturn]] void Invalid() { throw std::runtime_error("Invalid expression"); }

// Bytes above 127 count as letters, so the bytes of a UTF-8 character stay inside one word; digits
// and '$' may follow the first character but never start a word.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c > 127; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class TLexer {
public:
    // Keeps only a reference to the text, so the lexer must not outlive the string it reads.
    explicit TLexer(const std::string& text) : FText(text) {}

    // The next token as a node, or nothing when the text is exhausted.
    std::unique_ptr<TDBFExpression> Next() {
        SkipBlanks();
        if (FPos >= FText.size()) return nullptr;
        const unsigned char c = FText[FPos];
        if (IsLetter(c)) {
            const size_t start = FPos++;
            while (FPos < FText.size() && (IsLetter(FText[FPos]) || IsDigit(FText[FPos]) || FText[FPos] == '$')) ++FPos;
            const std::string word = FText.substr(start, FPos - start);
            // A word with a nonzero function code becomes a function node; any other word is a
            // field, its name kept in the case it was written.
            if (const int32_t code = DBFExpressionFunctionCode(word))
                return std::make_unique<TDBFExpression>(etFunction, code);
            auto n = std::make_unique<TDBFExpression>(etField);
            n->Value = TDBFVariant::String(word);
            return n;
        }
        if (IsDigit(c)) {
            const size_t start = FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            bool fraction = false;
            // A point counts only with a digit after it: "12." yields 12 and then the point as a
            // separate etNone token.
            if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
                fraction = true;
                ++FPos;
                while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            }
            const std::string num = FText.substr(start, FPos - start);
            auto n = std::make_unique<TDBFExpression>(etConstant);
            // Integers that fit int32 stay Integer: "2147483647" does, while "2147483648" or any
            // 11-digit run becomes Float_; the length test comes first, so stoll never sees more
            // than 10 digits.
            if (!fraction && num.size() <= 10 && std::stoll(num) <= INT32_MAX)
                n->Value = TDBFVariant::Integer(std::stoll(num));
            else n->Value = TDBFVariant::Float_(std::strtod(num.c_str(), nullptr));
            return n;
        }
        // A string runs to the next quote of the same kind, without escapes, so 'a"b' holds a
        // double quote.
        if (c == '\'' || c == '"') {
            const size_t end = FText.find(char(c), FPos + 1);
            if (end == std::string::npos) throw std::runtime_error("Unterminated string");
            auto n = std::make_unique<TDBFExpression>(etConstant);
            n->Value = TDBFVariant::String(FText.substr(FPos + 1, end - FPos - 1));
            FPos = end + 1;
            return n;
        }
        ++FPos;
        switch (c) {
            case '(': return std::make_unique<TDBFExpression>(etGroup);
            case ')': return std::make_unique<TDBFExpression>(etGroupEnd);
            case ',': return std::make_unique<TDBFExpression>(etComma);
            case '*': return std::make_unique<TDBFExpression>(etOperation, opMultiply);
            case '+': return std::make_unique<TDBFExpression>(etOperation, opAdd);
            case '-': return std::make_unique<TDBFExpression>(etOperation, opSubtract);
            case '/': return std::make_unique<TDBFExpression>(etOperation, opDivide);
            case '<': return std::make_unique<TDBFExpression>(etOperation, opLess);
            case '=': return std::make_unique<TDBFExpression>(etOperation, opEqual);
            case '>': return std::make_unique<TDBFExpression>(etOperation, opGreater);
            default: break;
        }
        // Other printable ASCII, such as '.' or '#', becomes an etNone token that CheckComplete
        // accepts as an operand; only control bytes and 127 raise.
        if (c >= 33 && c <= 126) return std::make_unique<TDBFExpression>(etNone);
        char msg[64];
        std::snprintf(msg, sizeof msg, "Parser: The unknown symbol $%04X  '%c'", unsigned(c), char(c));
        throw std::runtime_error(msg);
    }

private:
    void SkipBlanks() {
        for (;;) {
            while (FPos < FText.size() && (unsigned char)FText[FPos] <= ' ' &&
                   (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r' || FText[FPos] == '\n'))
                ++FPos;
            if (FText.compare(FPos, 2, "/*") == 0) {
                const size_t end = FText.find("*/", FPos + 2);
                FPos = end == std::string::npos ? FText.size() : end + 2;
                continue;
            }
            return;
        }
    }

    const std::string& FText;
    size_t FPos = 0;
};

bool IsOp(const TDBFExpression* n, int32_t code) {
    return n->ExpressionType == etOperation && n->ExpressionSubType == code;
}

// Turns a sign "-" into (-1 * ...), waiting for its right operand.
void MakeSign(TDBFExpression* t) {
    t->ExpressionSubType = opMultiply;
    auto minusOne = std::make_unique<TDBFExpression>(etConstant);
    minusOne->Value = TDBFVariant::Integer(-1);
    t->SetLeft(std::move(minusOne));
    // psRight lets the next operand fill Right: "-A" gives (-1 * A), and "--A" nests a second sign
    // as that Right.
    t->Stage = psRight;
}

// Every operation has two operands, every group and the root one, and no
// token without meaning in a value position remains.
void CheckComplete(const TDBFExpression* n) {
    // A missing child marks an unfinished text: "" leaves the root without Left, "A+" the '+'
    // without Right.
    if (!n) Invalid();
    switch (n->ExpressionType) {
        case etRoot:
        case etGroup: CheckComplete(n->Left.get()); break;
        case etOperation:
            CheckComplete(n->Left.get());
            CheckComplete(n->Right.get());
            break;
        case etFunction:
            for (const auto& a : n->Arguments) CheckComplete(a.get());
            break;
        case etField:
        case etConstant:
        case etNone: break;
        default: Invalid();
    }
}

}  // namespace

// One pass over the tokens with C as the insertion point; operators chain left to right, so
// "A+B*C" first becomes ((A+B)*C), left for the normaliser to reorder.
std::unique_ptr<TDBFExpression> TDBFExpressionParser::ParseExpression(const std::string& text) {
    TLexer lexer(text);
    auto root = std::make_unique<TDBFExpression>(etRoot);
    TDBFExpression* c = root.get();
    int depth = 0;  // parentheses open (groups and argument lists)
    while (auto owned = lexer.Next()) {
        TDBFExpression* t = owned.get();
        t->Parent = c;
        bool placed = false;  // ownership of T moved into the tree
        switch (c->Stage) {
            // Where an operand is due, an operator other than a sign, a ')' or a ',' raises, as in
            // "*A".
            case psNone:
            case psLeft:
                if (t->ExpressionType == etOperation && !IsOp(t, opSubtract)) Invalid();
                if (t->ExpressionType == etGroupEnd || t->ExpressionType == etComma) Invalid();
                c->SetLeft(std::move(owned));
                c->Stage = psRight;
                // A sign becomes C at once and skips the second switch, since it is already
                // attached and wired.
                if (IsOp(t, opSubtract)) {
                    MakeSign(t);
                    c = t;
                    continue;
                }
                placed = true;
                break;
            case psRight:
                // After the operand of the root or a group only ')' or an operator may follow, so
                // "A B" raises.
                if (c->ExpressionType == etRoot || c->ExpressionType == etGroup) {
                    if (t->ExpressionType != etGroupEnd && t->ExpressionType != etOperation) Invalid();
                } else if (c->ExpressionType == etOperation) {
                    // '<' or '>' followed by '=' or '>' fuses: "<=", ">=" and "<>" become one
                    // operator, ">>" raises, and the second token is dropped; "< =" fuses too, as
                    // blanks are skipped.
                    if ((IsOp(c, opLess) || IsOp(c, opGreater)) && (IsOp(t, opEqual) || IsOp(t, opGreater))) {
                        if (IsOp(c, opGreater) && IsOp(t, opGreater)) Invalid();
                        c->ExpressionSubType =
                            IsOp(t, opEqual) ? (IsOp(c, opGreater) ? opGreaterEqual : opLessEqual) : opNotEqual;
                        continue;
                    }
                    if (t->ExpressionType == etGroupEnd || t->ExpressionType == etComma ||
                        (t->ExpressionType == etOperation && !IsOp(t, opSubtract)))
                        Invalid();
                    c->SetRight(std::move(owned));
                    c->Stage = psComplete;
                    if (IsOp(t, opSubtract)) {
                        MakeSign(t);
                        c = t;
                        continue;
                    }
                    placed = true;
                    // After a plain operand C climbs to the operation's parent so a later operator
                    // can take the whole operation as its Left; after a group C stays, because the
                    // second switch descends into the group.
                    if (t->ExpressionType != etGroup) {
                        c = c->Parent;
                        if (c->Stage != psFunction && c->Stage != psComplete) c->Stage = psRight;
                    }
                } else {
                    Invalid();
                }
                break;
            // Inside a function's parentheses each value token is appended as an argument; commas
            // are only passed over, so "F(A B)" also has two arguments.
            case psFunction:
                if (t->ExpressionType != etGroupEnd && t->ExpressionType != etOperation &&
                    t->ExpressionType != etComma) {
                    c->Arguments.push_back(std::move(owned));
                    placed = true;
                }
                break;
            // Climb past every complete ancestor: in "A*(B)+C" the '+' after ')' finds the
            // complete '*', reaches the root and then takes the '*' as its Left.
            case psComplete:
                c = c->Parent;
                while (c->Stage == psComplete) c = c->Parent;
                t->Parent = c;
                if (c->ExpressionType == etRoot || c->ExpressionType == etGroup) {
                    if (t->ExpressionType != etGroupEnd && t->ExpressionType != etOperation) Invalid();
                } else if (c->ExpressionType == etFunction) {
                    if (t->ExpressionType != etGroupEnd && t->ExpressionType != etOperation &&
                        t->ExpressionType != etComma) {
                        c->Arguments.push_back(std::move(owned));
                        placed = true;
                    }
                }
                break;
        }
        switch (t->ExpressionType) {
            case etGroup:
                ++depth;
                c = t;
                c->Stage = psLeft;
                break;
            case etGroupEnd:
                // More ')' than '(' or a ')' while C is the root raises; otherwise C returns to
                // the node above the closed group or function.
                if (--depth < 0 || !c->Parent) Invalid();
                c = c->Parent;
                break;
            case etField: {
                // Names are recorded once, ASCII letters upper-cased, so "name" and "NAME" count
                // as one field.
                std::string name = t->Value.Text;
                for (char& ch : name)
                    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
                if (std::find(root->Fields.begin(), root->Fields.end(), name) == root->Fields.end())
                    root->Fields.push_back(name);
                break;
            }
            case etOperation: {
                if (placed) Invalid();
                // Inside a function the operator wraps the last argument: in "F(A+B)" the '+'
                // takes A's place with A as its Left, then collects B.
                if (c->ExpressionType == etFunction) {
                    if (c->Arguments.empty()) throw std::runtime_error("No arguments for the operation");
                    t->SetLeft(std::move(c->Arguments.back()));
                    owned->Parent = c;
                    c->Arguments.back() = std::move(owned);
                } else {
                    // Elsewhere the operator takes C's operand as its Left and stands in its
                    // place, which is what chains operators left to right.
                    if (!c->Left) Invalid();
                    t->SetLeft(std::move(c->Left));
                    c->SetLeft(std::move(owned));
                }
                c = t;
                c->Stage = psRight;
                break;
            }
            case etFunction: {
                // A function name must be followed directly by '('; that token is only checked and
                // counted, never kept, and the function becomes C to collect its arguments.
                t->Stage = psFunction;
                auto open = lexer.Next();
                if (!open || open->ExpressionType != etGroup) Invalid();
                ++depth;
                c = t;
                break;
            }
            default: break;
        }
    }
    // Unclosed parentheses are caught only here, at the end of the text.
    if (depth != 0) Invalid();
    CheckComplete(root.get());
    std::sort(root->Fields.begin(), root->Fields.end());
    return root;
}

// After the base visit, a '*' or '/' whose Left is a bare '+' or '-' rotates: ((A+B)*C) becomes
// (A+(B*C)) and the '+' is returned with the old parent. A group node in between, as for
// "(A+B)*C", blocks the rotation and keeps the parentheses.
std::unique_ptr<TDBFExpression> TDBFExpressionNormalizer::VisitOperation(std::unique_ptr<TDBFExpression> node) {
    node = TDBFExpressionVisitor::VisitOperation(std::move(node));
    if ((IsOp(node.get(), opMultiply) || IsOp(node.get(), opDivide)) && node->Left &&
        (IsOp(node->Left.get(), opAdd) || IsOp(node->Left.get(), opSubtract))) {
        TDBFExpression* parent = node->Parent;
        std::unique_ptr<TDBFExpression> l = std::move(node->Left);
        node->SetLeft(std::move(l->Right));
        l->SetRight(std::move(node));
        l->Parent = parent;
        return l;
    }
    return node;
}

std::unique_ptr<TDBFExpression> PrepareKeyExpression(const TDBFDBase& table, const std::string& text) {
    TDBFExpressionParser parser;
    auto root = parser.ParseExpression(text);
    if (root->Left && root->Left->ExpressionType == etField) {
        // The root's only operand is a field, so Fields holds just its upper-cased name.
        root->FieldNo = table.GetFieldNo(root->Fields.front());
        return root;
    }
    TDBFExpressionNormalizer normalizer;
    return normalizer.VisitExpression(std::move(root));
}
