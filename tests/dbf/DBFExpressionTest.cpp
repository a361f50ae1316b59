// Key expressions: the tree the parser builds, the precedence the normaliser
// gives it, and the value of every function and operator, each against a
// hand-worked result.
#include "dbf/UDBFExpressionCalculator.h"
#include "dbf/UDBFExpressionParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Fields of the record the expressions are evaluated against.
TDBFVariant FieldOf(const std::string& name) {
    // The table is built once, on the first call, and keyed by upper-case names only, so every
    // lookup must arrive upper-cased, as it does from Eval's callback. NAME and CITY keep their
    // trailing blanks, which is why LEN(NAME) is 10 and NAME+CITY keeps both pads. U is 5 UTF-8
    // bytes for 3 characters, so LEN(U) gives 3. X is the null that the null-propagation cases
    // rely on.
    static const std::map<std::string, TDBFVariant> fields = {
        {"A", TDBFVariant::Integer(2)},
        {"B", TDBFVariant::Integer(3)},
        {"C", TDBFVariant::Integer(4)},
        {"D", TDBFVariant::Integer(5)},
        {"F", TDBFVariant::Float_(2.5)},
        {"NAME", TDBFVariant::String("Smith     ")},
        {"CITY", TDBFVariant::String("Oslo  ")},
        {"U", TDBFVariant::String("\xC3\xA9t\xC3\xA9")},  // "été"
        {"X", TDBFVariant::Null()},
        {"T", TDBFVariant::Boolean(true)},
        {"DT", TDBFVariant::Date(36526)},  // 2000-01-01
        {"CUR", TDBFVariant::Currency(12345)},
    };
    auto it = fields.find(name);
    // A name missing from the table throws runtime_error, so an expression that uses it fails
    // inside Eval instead of evaluating to null.
    if (it == fields.end()) throw std::runtime_error("no field " + name);
    return it->second;
}

// The parser alone builds the tree left to right; the normaliser then rotates it for precedence.
// Without the rotation the multiplication in A+B*C sits at the top of the tree, as
// TreeShapeAndFields checks. Every evaluated case goes through both steps.
std::unique_ptr<TDBFExpression> Parse(const std::string& text) {
    TDBFExpressionParser p;
    TDBFExpressionNormalizer n;
    return n.VisitExpression(p.ParseExpression(text));
}

// The calculator writes its answer into the root node's Result rather than returning it, so the
// tree must stay alive until the last line reads the value. The callback upper-cases each name
// before the lookup, so lower-case text such as abs(0-4) or name still finds its field.
TDBFVariant Eval(const std::string& text) {
    auto root = Parse(text);
    TDBFExpressionCalculator calc;
    calc.CalculateExpression(nullptr, root, TVirtualValue::Null(), -1,
                             [](const TVirtualValue&, int, const std::string& name) {
                                 std::string up = name;
                                 // The cast to unsigned char keeps std::toupper defined for bytes
                                 // above 0x7F, such as the UTF-8 bytes of U.
                                 for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
                                 return FieldOf(up);
                             });
    return root->Result;
}

// The kind prefix lets one string comparison check type and value together: the integer 14 shows
// as "i:14", while 2.75 shows as "f:2.75". %.10g keeps ten significant digits and drops trailing
// zeros, so 3e9 prints "f:3000000000" and 4.0 prints "f:4". Dates print their day number.
std::string Show(const TDBFVariant& v) {
    char buf[64];
    switch (v.Kind) {
        case dvNull: return "null";
        case dvInteger: return "i:" + std::to_string(v.Int);
        // Booleans are read from Int, so any nonzero value shows as true.
        case dvBoolean: return v.Int ? "true" : "false";
        case dvCurrency: return "cur:" + std::to_string(v.Int);
        case dvFloat: std::snprintf(buf, sizeof buf, "f:%.10g", v.Float); return buf;
        case dvDate: std::snprintf(buf, sizeof buf, "d:%.10g", v.Float); return buf;
        case dvString: return "'" + v.Text + "'";
    }
    // Reached only for a kind outside the switch, and no expected string is "?".
    return "?";
}

// One row of the table holds the expression text and its Show rendering; the Expected marker
// "__error" makes the main test skip the row.
struct TCase {
    const char* Text;
    const char* Expected;
};

// Every function and operator against hand-worked values.
const TCase kCases[] = {
    // precedence and signs
    {"A+B*C", "i:14"},
    {"A*B+C*D", "i:26"},
    {"(A+B)*C", "i:20"},
    {"A-B*C", "i:-10"},
    {"A+B/C", "f:2.75"},
    {"A=B+C", "__error"},  // (A=B)+C: a Boolean plus a number is a sum, see below
    {"-A", "i:-2"},
    {"A*-B", "i:-6"},
    {"ABS((-A))", "f:2"},
    {"10/4", "f:2.5"},
    {"F*2", "f:5"},
    {"CUR+1", "cur:22345"},
    // comparisons
    {"A<B", "true"},
    {"A>B", "false"},
    {"A<=2", "true"},
    {"A>=3", "false"},
    {"A<>B", "true"},
    {"A=2", "true"},
    {"'abc'<'abd'", "true"},
    {"A<>X", "null"},
    {"X+1", "null"},
    // text
    {"NAME+CITY", "'Smith     Oslo  '"},
    {"'2.5'", "'2.5'"},
    {"\"2.5\"", "'2.5'"},
    {"2.5", "f:2.5"},
    {"3000000000", "f:3000000000"},
    {"2147483647", "i:2147483647"},
    // functions
    {"ABS(0-3+1)", "f:2"},
    {"ALLTRIM('  ab  ')", "'ab'"},
    {"TRIM(' ab ')", "'ab'"},
    {"LTRIM('  ab  ')", "'ab  '"},
    {"CHR(65)", "'A'"},
    {"ASC('Abc')", "i:65"},
    {"ASC('')", "i:0"},
    {"INT(2.7)", "i:2"},
    {"INT(0-2.7)", "i:-2"},
    {"FLOOR(0-2.5)", "i:-3"},
    {"CEIL(2.1)", "i:3"},
    {"ROUND(2.5)", "i:2"},
    {"ROUND(3.5)", "i:4"},
    {"ROUND(2.6)", "i:3"},
    {"SQRT(16)", "f:4"},
    {"LOG(1)", "f:0"},
    {"LOG10(1000)", "f:3"},
    {"LEFT(NAME, 3)", "'Smi'"},
    {"LEFT(NAME 3)", "'Smi'"},
    {"RIGHT('abcdef', 2)", "'ef'"},
    {"RIGHT('ab', 5)", "'ab'"},
    {"SUBSTR('abcdef', 2, 3)", "'bcd'"},
    {"SUBSTR(U, 2, 1)", "'t'"},
    {"UPPER('aBc1')", "'ABC1'"},
    {"UPPER(U)", "'\xC3\xA9T\xC3\xA9'"},
    {"LOWER('AbC')", "'abc'"},
    {"PROPER('jOHN smith')", "'John Smith'"},
    {"LEN(NAME)", "i:10"},
    {"LEN(U)", "i:3"},
    {"VAL('12')", "i:12"},
    {"VAL('1.5')", "f:1.5"},
    {"VAL('x')", "null"},
    {"STR(A)", "'2'"},
    {"STR(2.5)", "'2.5'"},
    {"STR(A, -1)", "'1'"},
    {"STR(A, 10, 2)", "'2'"},
    {"AT('b', 'abcb', 3)", "i:4"},
    {"AT('x', 'abc', 2)", "i:0"},
    {"AT('a', 'abc', 1)", "i:1"},
    {"IIF(A<B, 'yes', 'no')", "'yes'"},
    {"IIF(A>B, 'yes', 'no')", "'no'"},
    {"MIN(A, B)", "f:2"},
    {"MAX(A, B)", "f:3"},
    {"MOD(7, 3)", "i:1"},
    {"MOD(0-7, 3)", "i:-1"},
    {"RECNO()", "null"},
    {"REPLICATE('*', 3)", "'***'"},
    {"SPACE(3)", "'   '"},
    {"ISUPPER('A')", "true"},
    {"ISUPPER('a')", "false"},
    {"ISUPPER('1')", "true"},
    {"ISLOWER('a')", "true"},
    {"ISLOWER('A')", "false"},
    {"ISDIGIT('5x')", "true"},
    {"ISDIGIT('x5')", "false"},
    {"ISALPHA('')", "false"},
    {"ISALPHA('z')", "true"},
    {"PADL('ab', 5, '0')", "'000ab'"},
    {"PADR('ab', 4)", "'ab  '"},
    {"PADC('ab', 5)", "' ab  '"},
    {"PADC('ab', 6, '-')", "'--ab--'"},
    {"PADL('abcdef', 3)", "'abcdef'"},
    {"DTOC(DT)", "'2000-01-01'"},
    {"DTOC(36527)", "'2000-01-02'"},
    {"abs(0-4)", "f:4"},
    {"UPPER(X)", "null"},
    {"LEFT(NAME, X)", "null"},
    {"IIF(T, A, B)", "i:2"},
};

}  // namespace

// SCOPED_TRACE tags each failure with the expression text. The loop carries on past a failing row,
// so one run reports every wrong case.
TEST(DBFExpression, EveryFunctionAndOperatorGivesTheHandWorkedValue) {
    for (const TCase& c : kCases) {
        // Rows marked "__error" are left to the other tests, which assert their own outcome.
        if (std::string(c.Expected) == "__error") continue;
        SCOPED_TRACE(c.Text);
        TDBFVariant v;
        // If Eval throws, the failure is recorded and v keeps its default value, so the comparison
        // below fails for that row too.
        EXPECT_NO_THROW(v = Eval(c.Text));
        EXPECT_EQ(Show(v), c.Expected);
    }
}

TEST(DBFExpression, ComparisonsAreNotReordered) {
    // (A=B)+C: a Boolean is a number, so false (0) + 4 is 4.
    EXPECT_EQ(Show(Eval("A=B+C")), "i:4");
    // Here the comparison is true: (2=2) counts as 1, and 1 plus C=4 gives 5.
    EXPECT_EQ(Show(Eval("A=A+C")), "i:5");
}

TEST(DBFExpression, ErrorsCarryTheirMessages) {
    // Each message is compared character for character with what(), so a reworded message in the
    // engine fails here. Parse errors and evaluation errors share this path because Eval does both
    // steps.
    const std::pair<const char*, const char*> cases[] = {
        {"ABS(-A)", "No arguments for the operation"},
        {"1<'x'", "Invalid arguments for comparison"},
        {"'a'*2", "Invalid arguments for multiplication"},
        {"'a'/2", "Invalid arguments for division"},
        {"'a'+2", "Invalid arguments for addition"},
        {"'a'-2", "Invalid arguments for substraction"},
        {"DT+1", "Invalid arguments for addition"},
        {"REPLICATE('ab', 3)", "Invalid argument for REPLICATE"},
        {"PADL('a', 3, 'xy')", "Invalid argument for PADL"},
        {"PADR('a', 3, '')", "Invalid argument for PADR"},
        {"PADC('a', 3, 'xy')", "Invalid argument for PADC"},
        {"LEFT('a')", "Invalid number of arguments for function"},
        {"UPPER(1)", "Invalid argument type for function"},
        {"IIF(1, 2, 3)", "Invalid argument type for function"},
        {"A > > B", "Invalid expression"},
        {"UPPER NAME", "Invalid expression"},
        {"A B", "Invalid expression"},
        {"", "Invalid expression"},
        {"+A", "Invalid expression"},
        {"(*A)", "Invalid expression"},
        {"A+", "Invalid expression"},
        {"(A+)", "Invalid expression"},
        {"A(B)", "Invalid expression"},
        {"(A", "Invalid expression"},
        {"A)", "Invalid expression"},
        {"UPPER(A", "Invalid expression"},
        {"A;B", "Invalid expression"},
        {"LEN", "Invalid expression"},
        {"MOD(1, 0)", "Division by zero"},
        {"A\x01", "Parser: The unknown symbol $0001  '\x01'"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            Eval(text);
            // Reached only if Eval returned normally, that is, if the text parsed and evaluated
            // without throwing.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// These checks look at the parser's raw tree. Its root is a wrapper whose Left holds the top node,
// and the wrapper also collects the field names.
TEST(DBFExpression, TreeShapeAndFields) {
    TDBFExpressionParser p;
    auto single = p.ParseExpression("name");
    ASSERT_EQ(single->Left->ExpressionType, etField);
    EXPECT_EQ(single->Fields, std::vector<std::string>{"NAME"});

    auto upper = p.ParseExpression("UPPER(Name)+city+NAME");
    // Names come out upper-cased and listed once each. NAME appears twice in the text but once
    // here, and the list is not in order of appearance, since CITY comes first.
    EXPECT_EQ(upper->Fields, (std::vector<std::string>{"CITY", "NAME"}));
    // FieldNo stays -1 here, where three field references name two fields.
    EXPECT_EQ(upper->FieldNo, -1);

    // A+B*C is built left to right and rotated by the normaliser.
    auto chained = p.ParseExpression("A+B*C");
    EXPECT_EQ(chained->Left->ExpressionSubType, opMultiply);
    TDBFExpressionNormalizer n;
    auto rotated = n.VisitExpression(std::move(chained));
    // After the rotation the parent links are rebuilt too. Each node's Parent must point at the
    // node that now holds it, and the lines below check this one level at a time.
    const TDBFExpression* top = rotated->Left.get();
    EXPECT_EQ(top->ExpressionSubType, opAdd);
    EXPECT_EQ(top->Right->ExpressionSubType, opMultiply);
    EXPECT_EQ(top->Parent, rotated.get());
    EXPECT_EQ(top->Right->Parent, top);
    EXPECT_EQ(top->Right->Left->Parent, top->Right.get());

    // (A+B)*C keeps the group under the multiplication.
    auto grouped = n.VisitExpression(p.ParseExpression("(A+B)*C"));
    EXPECT_EQ(grouped->Left->ExpressionSubType, opMultiply);
    // The group node survives normalisation. That keeps the addition inside it from being rotated
    // above the multiplication.
    EXPECT_EQ(grouped->Left->Left->ExpressionType, etGroup);

    // Function names are words of their own; ">=" and "<>" are single operators.
    auto cmp = p.ParseExpression("A >= B");
    EXPECT_EQ(cmp->Left->ExpressionSubType, opGreaterEqual);
    auto ne = p.ParseExpression("A <> B");
    EXPECT_EQ(ne->Left->ExpressionSubType, opNotEqual);
    // The function lookup ignores case, so "len" gives fnLEN, but it matches whole names only, so
    // "LENGTH" gives 0.
    EXPECT_EQ(DBFExpressionFunctionCode("len"), fnLEN);
    EXPECT_EQ(DBFExpressionFunctionCode("LENGTH"), 0);
    EXPECT_EQ(DBFExpressionFunctionCode("dtoc"), 1037);
}
