// Evaluation of key expressions: operators, the function table and the
// table's field-value event.
#include "dbf/UDBFExpressionCalculator.h"

#include "dbf/UDBFDBase.h"
#include "platform/UCodePages.h"

#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// --- UTF-8 text by code points ---
// A byte that starts no valid sequence stands for itself.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        // On success NextUtf8CodePoint advances i itself; on failure the byte is taken as a code
        // point of its own value (0xE9 becomes U+00E9) and i is advanced here so the loop always
        // moves forward.
        if (!NextUtf8CodePoint(s, i, cp)) cp = static_cast<unsigned char>(s[i++]);
        out += cp;
    }
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) AppendUtf8CodePoint(cp, out);
    return out;
}

// Only ASCII letters change case; every other code point is returned unchanged.
char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
// The space and every code point below it count as blank, so the TRIM family also strips tabs and
// line breaks.
bool IsBlankOrControl(char32_t c) { return c <= ' '; }

[[noreturn]] void Raise(const char* msg) { throw std::runtime_error(msg); }

// The general text of a number: up to 15 significant digits, the shortest form.
std::string GeneralText(double v, const std::string& sep) {
    char buf[40];
    // %.15G drops trailing zeros and switches to exponent form for very large or small values:
    // 2.50 gives "2.5", 1e20 gives "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    // Only the first '.' is replaced, which is the only one %G writes.
    if (const size_t dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, sep);
    return s;
}

TDBFVariant Arith(int32_t op, const TDBFVariant& a, const TDBFVariant& b) {
    // Only + of two texts concatenates; text mixed with anything else, and dates, fail the number
    // check below and raise.
    if (op == opAdd && a.Kind == dvString && b.Kind == dvString) return TDBFVariant::String(a.Text + b.Text);
    if (!a.IsNumber() || !b.IsNumber()) {
        switch (op) {
            case opMultiply: Raise("Invalid arguments for multiplication");
            case opDivide: Raise("Invalid arguments for division");
            case opAdd: Raise("Invalid arguments for addition");
            default: Raise("Invalid arguments for substraction");
        }
    }
    // Division always yields a float, even for integers: 7 / 2 gives 3.5.
    if (op == opDivide) {
        const double d = b.AsDouble();
        if (d == 0) Raise("Division by zero");
        return TDBFVariant::Float_(a.AsDouble() / d);
    }
    // Integer or Boolean operands stay integers while the 64-bit result does not overflow; on
    // overflow control falls through and the result becomes a float.
    if (a.IsIntegral() && b.IsIntegral()) {
        int64_t r;
        const bool overflow = op == opMultiply ? __builtin_mul_overflow(a.Int, b.Int, &r)
                              : op == opAdd    ? __builtin_add_overflow(a.Int, b.Int, &r)
                                               : __builtin_sub_overflow(a.Int, b.Int, &r);
        if (!overflow) return TDBFVariant::Integer(r);
    }
    // Currency wins unless either side is a float: currency 1.5 (Int 15000) times integer 3 gives
    // 4.5, stored as 45000 after rounding to 1/10 000.
    const bool currency = (a.Kind == dvCurrency || b.Kind == dvCurrency) && a.Kind != dvFloat && b.Kind != dvFloat;
    const double x = a.AsDouble(), y = b.AsDouble();
    const double r = op == opMultiply ? x * y : op == opAdd ? x + y : x - y;
    if (currency) return TDBFVariant::Currency(std::llround(r * 10000.0));
    return TDBFVariant::Float_(r);
}

TDBFVariant Compare(int32_t op, const TDBFVariant& a, const TDBFVariant& b) {
    int c;
    // Text compares by bytes, so it is case-sensitive and follows UTF-8 byte order.
    if (a.Kind == dvString && b.Kind == dvString) {
        c = a.Text.compare(b.Text);
    } else if ((a.IsNumber() && b.IsNumber()) || (a.Kind == dvDate && b.Kind == dvDate)) {
        // c becomes -1, 0 or 1 without subtracting, so large 64-bit values cannot overflow.
        if (a.IsIntegral() && b.IsIntegral()) c = a.Int < b.Int ? -1 : a.Int > b.Int;
        else {
            const double x = a.AsDouble(), y = b.AsDouble();
            c = x < y ? -1 : x > y;
        }
    } else {
        // Text against number, or a date against a number, raises.
        Raise("Invalid arguments for comparison");
    }
    // opLessEqual takes the default branch.
    switch (op) {
        case opLess: return TDBFVariant::Boolean(c < 0);
        case opEqual: return TDBFVariant::Boolean(c == 0);
        case opGreater: return TDBFVariant::Boolean(c > 0);
        case opNotEqual: return TDBFVariant::Boolean(c != 0);
        case opGreaterEqual: return TDBFVariant::Boolean(c >= 0);
        default: return TDBFVariant::Boolean(c <= 0);
    }
}

// Argument kinds: T text, I integer (or Boolean), N number, B Boolean,
// A any, D date or number.
struct TFunctionRule {
    // Min and Max bound the argument count; Kinds holds one letter per argument position and is at
    // least Max letters long.
    int32_t Code;
    int Min, Max;
    const char* Kinds;
};

// Looked up by code, not position; a function code with no entry here makes VisitFunction raise
// "Invalid expression".
const TFunctionRule kRules[] = {
    {fnABS, 1, 1, "N"},     {fnALLTRIM, 1, 1, "T"}, {fnCHR, 1, 1, "I"},        {fnINT, 1, 1, "N"},
    {fnFLOOR, 1, 1, "N"},   {fnLEFT, 2, 2, "TI"},   {fnLOWER, 1, 1, "T"},      {fnLTRIM, 1, 1, "T"},
    {fnRIGHT, 2, 2, "TI"},  {fnROUND, 1, 1, "N"},   {fnSTR, 1, 4, "NIII"},     {fnSUBSTR, 2, 3, "TII"},
    {fnTRIM, 1, 1, "T"},    {fnUPPER, 1, 1, "T"},   {fnVAL, 1, 1, "T"},        {fnAT, 2, 3, "TTI"},
    {fnLEN, 1, 1, "T"},     {fnIIF, 3, 3, "BAA"},   {fnMIN, 2, 2, "NN"},       {fnMAX, 2, 2, "NN"},
    {fnMOD, 2, 2, "II"},    {fnRECNO, 0, 0, ""},    {fnREPLICATE, 2, 2, "TI"}, {fnSPACE, 1, 1, "I"},
    {fnCEIL, 1, 1, "N"},    {fnSQRT, 1, 1, "N"},    {fnLOG, 1, 1, "N"},        {fnLOG10, 1, 1, "N"},
    {fnASC, 1, 1, "T"},     {fnPROPER, 1, 1, "T"},  {fnISUPPER, 1, 1, "T"},    {fnISLOWER, 1, 1, "T"},
    {fnISDIGIT, 1, 1, "T"}, {fnISALPHA, 1, 1, "T"}, {fnPADL, 2, 3, "TIT"},     {fnPADR, 2, 3, "TIT"},
    {fnPADC, 2, 3, "TIT"},  {fnDTOC, 1, 2, "DI"},
};

// 'I' also accepts Booleans; the default ('A') accepts every non-null kind, and nulls never get
// here because VisitFunction returns first.
bool KindFits(char kind, const TDBFVariant& v) {
    switch (kind) {
        case 'T': return v.Kind == dvString;
        case 'I': return v.IsIntegral();
        case 'N': return v.IsNumber();
        case 'B': return v.Kind == dvBoolean;
        case 'D': return v.IsNumber() || v.Kind == dvDate;
        default: return v.Kind == dvString || v.IsNumber() || v.Kind == dvDate;
    }
}

// The one pad character of PADL/PADR/PADC.
char32_t PadChar(const std::vector<std::unique_ptr<TDBFExpression>>& args, const char* message) {
    // Without a third argument the pad is a space; the third argument must decode to exactly one
    // code point or the function's own message is raised.
    if (args.size() < 3) return U' ';
    const std::u32string c = Decode(args[2]->Result.Text);
    if (c.size() != 1) Raise(message);
    return c[0];
}

std::string FormatShortDate(double days, const std::string& format) {
    int y;
    unsigned m, d;
    // The floor puts a time of day on its own day, also for negative day counts.
    CivilFromDays(int64_t(std::floor(days)), y, m, d);
    std::string out;
    char buf[16];
    // Each run of one letter, in either case, is one token: "yyyy" gives four year digits, any
    // shorter y run two, "m"/"d" an unpadded number and "mm"/"dd" two digits, so day 5 under "dd"
    // gives "05".
    for (size_t i = 0; i < format.size();) {
        const char c = char(Lower(char32_t(static_cast<unsigned char>(format[i]))));
        size_t n = 1;
        while (i + n < format.size() && char(Lower(char32_t(static_cast<unsigned char>(format[i + n])))) == c) ++n;
        if (c == 'y') {
            // The double modulo keeps two-digit years of negative years in 0..99.
            std::snprintf(buf, sizeof buf, n >= 4 ? "%04d" : "%02d", n >= 4 ? y : ((y % 100) + 100) % 100);
            out += buf;
        } else if (c == 'm' || c == 'd') {
            std::snprintf(buf, sizeof buf, n >= 2 ? "%02u" : "%u", c == 'm' ? m : d);
            out += buf;
        } else {
            // Any other run, separators included, is copied as written.
            out.append(format, i, n);
        }
        i += n;
    }
    return out;
}

}  // namespace

// The context goes into members read by VisitField, then the caller's root is replaced by the
// evaluated tree; the returned root holds the answer in Result and ResultType, and each call
// overwrites these members.
TDBFExpression* TDBFExpressionCalculator::CalculateExpression(TDBFDBase* sender,
                                                              std::unique_ptr<TDBFExpression>& expression,
                                                              const TVirtualValue& value, int fieldNo,
                                                              TOnGetDBFValue onGetValue) {
    FSender = sender;
    FValue = value;
    FFieldNo = fieldNo;
    FOnGetValue = std::move(onGetValue);
    expression = VisitExpression(std::move(expression));
    return expression.get();
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitExpression(std::unique_ptr<TDBFExpression> node) {
    node = TDBFExpressionVisitor::VisitExpression(std::move(node));
    // Set after every node's visit: numbers, Booleans and dates all report 'N'.
    node->ResultType = node->Result.Kind == dvNull ? 0 : node->Result.Kind == dvString ? 'C' : 'N';
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitGroup(std::unique_ptr<TDBFExpression> node) {
    node = TDBFExpressionVisitor::VisitGroup(std::move(node));
    // A group takes its inner expression's value, or null when empty.
    node->Result = node->Left ? node->Left->Result : TDBFVariant::Null();
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitField(std::unique_ptr<TDBFExpression> node) {
    // Field values come from the callback with the name as written; without a callback every field
    // reads as null.
    node->Result = FOnGetValue ? FOnGetValue(FValue, FFieldNo, node->Value.Text) : TDBFVariant::Null();
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitConstant(std::unique_ptr<TDBFExpression> node) {
    node->Result = node->Value;
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitOperation(std::unique_ptr<TDBFExpression> node) {
    node = TDBFExpressionVisitor::VisitOperation(std::move(node));
    node->Result = TDBFVariant::Null();
    const TDBFVariant& a = node->Left->Result;
    const TDBFVariant& b = node->Right->Result;
    // Both operands are already evaluated here; a null on either side makes the result null, for
    // comparisons too, instead of raising.
    if (a.IsNull() || b.IsNull()) return node;
    switch (node->ExpressionSubType) {
        case opMultiply:
        case opDivide:
        case opAdd:
        case opSubtract: node->Result = Arith(node->ExpressionSubType, a, b); break;
        // Every subtype other than the four arithmetic codes is evaluated as a comparison.
        default: node->Result = Compare(node->ExpressionSubType, a, b); break;
    }
    return node;
}

std::unique_ptr<TDBFExpression> TDBFExpressionCalculator::VisitFunction(std::unique_ptr<TDBFExpression> node) {
    node = TDBFExpressionVisitor::VisitFunction(std::move(node));
    node->Result = TDBFVariant::Null();
    const TFunctionRule* rule = nullptr;
    for (const auto& r : kRules)
        if (r.Code == node->ExpressionSubType) rule = &r;
    if (!rule) Raise("Invalid expression");
    const auto& args = node->Arguments;
    if (int(args.size()) < rule->Min || int(args.size()) > rule->Max) Raise("Invalid number of arguments for function");
    for (size_t i = 0; i < args.size(); ++i) {
        // A null argument makes the whole call null before later arguments are type-checked, so
        // IIF returns null even when only the unchosen branch is null.
        if (args[i]->Result.IsNull()) return node;
        if (!KindFits(rule->Kinds[i], args[i]->Result)) Raise("Invalid argument type for function");
    }
    node->Result = Function(node->ExpressionSubType, args);
    return node;
}

TDBFVariant TDBFExpressionCalculator::Function(int32_t code,
                                               const std::vector<std::unique_ptr<TDBFExpression>>& args) const {
    // Text is decoded to code points so lengths and positions count characters, not bytes;
    // integer() reads Int, which the 'I' kind check guarantees holds the value.
    auto text = [&](size_t i) { return Decode(args[i]->Result.Text); };
    auto num = [&](size_t i) { return args[i]->Result.AsDouble(); };
    auto integer = [&](size_t i) { return args[i]->Result.Int; };
    auto str = [](const std::u32string& s) { return TDBFVariant::String(Encode(s)); };
    switch (code) {
        // ABS always returns a float, even for an integer argument.
        case fnABS: return TDBFVariant::Float_(std::fabs(num(0)));
        case fnALLTRIM:
        case fnTRIM:
        case fnLTRIM: {
            std::u32string s = text(0);
            size_t b = 0, e = s.size();
            while (b < e && IsBlankOrControl(s[b])) ++b;
            if (code != fnLTRIM)
                while (e > b && IsBlankOrControl(s[e - 1])) --e;
            return str(s.substr(b, e - b));
        }
        // The integer is taken as a code point: 65 gives "A".
        case fnCHR: return str(std::u32string(1, char32_t(uint32_t(integer(0)))));
        case fnASC: {
            const std::u32string s = text(0);
            // An empty text gives 0; the code point is cut to 16 bits, so values above 0xFFFF
            // wrap.
            return TDBFVariant::Integer(s.empty() ? 0 : int64_t(uint16_t(s[0])));
        }
        // INT truncates toward zero (-2.7 gives -2); FLOOR and CEIL round down or up and cut to 32
        // bits; ROUND follows the current rounding mode, ties to even by default, so 2.5 gives 2.
        case fnINT: return TDBFVariant::Integer(int64_t(std::trunc(num(0))));
        case fnFLOOR: return TDBFVariant::Integer(int32_t(std::floor(num(0))));
        case fnCEIL: return TDBFVariant::Integer(int32_t(std::ceil(num(0))));
        case fnROUND: return TDBFVariant::Integer(int64_t(std::nearbyint(num(0))));
        // Negative or zero arguments give NaN or -infinity rather than an error.
        case fnSQRT: return TDBFVariant::Float_(std::sqrt(num(0)));
        case fnLOG: return TDBFVariant::Float_(std::log(num(0)));
        case fnLOG10: return TDBFVariant::Float_(std::log10(num(0)));
        case fnLEFT: {
            const std::u32string s = text(0);
            const int64_t n = integer(1);
            // substr clamps, so a count past the end returns the whole text.
            return str(n <= 0 ? std::u32string() : s.substr(0, size_t(n)));
        }
        case fnRIGHT: {
            const std::u32string s = text(0);
            const int64_t n = integer(1);
            // RIGHT("abcdef", 2) gives "ef"; a count at or past the length gives the whole text.
            if (n <= 0) return TDBFVariant::String("");
            return str(size_t(n) >= s.size() ? s : s.substr(s.size() - size_t(n)));
        }
        case fnSUBSTR: {
            const std::u32string s = text(0);
            // Positions are 1-based and a start below 1 counts as 1: SUBSTR("abcdef", 3, 2) gives
            // "cd", a start past the end gives "", and without a count the rest is returned.
            int64_t start = integer(1);
            if (start < 1) start = 1;
            if (size_t(start) > s.size()) return TDBFVariant::String("");
            const int64_t count = args.size() > 2 ? integer(2) : int64_t(s.size());
            return str(count <= 0 ? std::u32string() : s.substr(size_t(start - 1), size_t(count)));
        }
        case fnUPPER:
        case fnLOWER: {
            std::u32string s = text(0);
            for (char32_t& c : s) c = code == fnUPPER ? Upper(c) : Lower(c);
            return str(s);
        }
        case fnPROPER: {
            std::u32string s = text(0);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = (i == 0 || s[i - 1] == U' ') ? Upper(Lower(s[i])) : Lower(s[i]);
            return str(s);
        }
        case fnLEN: return TDBFVariant::Integer(int32_t(text(0).size()));
        case fnVAL: {
            std::string s = args[0]->Result.Text;
            // Only spaces are trimmed; an all-blank text gives null.
            const size_t b = s.find_first_not_of(' ');
            if (b == std::string::npos) return TDBFVariant::Null();
            s = s.substr(b, s.find_last_not_of(' ') - b + 1);
            char* end = nullptr;
            errno = 0;
            const long long i = std::strtoll(s.c_str(), &end, 10);
            // The whole text must parse as an integer within 32 bits: "42" gives integer 42, while
            // "3000000000" goes on to the decimal path and gives a float.
            if (*end == 0 && errno == 0 && i >= INT32_MIN && i <= INT32_MAX) return TDBFVariant::Integer(i);
            std::string c = s;
            // With a separator other than '.', any '.' makes the result null and the first
            // separator becomes '.': with "," "1,5" gives 1.5 and "1.5" gives null.
            if (DecimalSeparator != ".") {
                if (c.find('.') != std::string::npos) return TDBFVariant::Null();
                if (const size_t p = c.find(DecimalSeparator); p != std::string::npos)
                    c.replace(p, DecimalSeparator.size(), ".");
            }
            if (!IsDecimalText(c)) return TDBFVariant::Null();
            return TDBFVariant::Float_(std::strtod(c.c_str(), nullptr));
        }
        case fnSTR: {
            const TDBFVariant& v = args[0]->Result;
            // Integers and Booleans print as plain digits; other numbers use the general text with
            // the decimal separator.
            if (v.IsIntegral()) return TDBFVariant::String(std::to_string(v.Int));
            return TDBFVariant::String(GeneralText(v.AsDouble(), DecimalSeparator));
        }
        case fnAT: {
            const std::u32string s = text(0), t = text(1);
            // The first argument is searched for in the second, from a 1-based start: AT("c",
            // "abcabc", 4) gives 6; an empty needle, a start past the end or no match give 0.
            int64_t start = args.size() > 2 ? integer(2) : 1;
            if (start < 1) start = 1;
            if (s.empty() || size_t(start) > t.size()) return TDBFVariant::Integer(0);
            const size_t p = t.find(s, size_t(start - 1));
            return TDBFVariant::Integer(p == std::u32string::npos ? 0 : int64_t(p + 1));
        }
        // The condition is a Boolean (0/1) and both branches are already evaluated; only the
        // choice happens here.
        case fnIIF: return args[0]->Result.Int ? args[1]->Result : args[2]->Result;
        // MIN and MAX return floats even for integer arguments.
        case fnMIN: return TDBFVariant::Float_(std::min(num(0), num(1)));
        case fnMAX: return TDBFVariant::Float_(std::max(num(0), num(1)));
        case fnMOD: {
            // Both values are cut to 32 bits and the sign follows the dividend (MOD(-7, 3) gives
            // -1); a divisor of -1 answers 0 directly so INT32_MIN % -1 is never computed.
            const int32_t a = int32_t(integer(0)), b = int32_t(integer(1));
            if (b == 0) Raise("Division by zero");
            if (b == -1) return TDBFVariant::Integer(0);
            return TDBFVariant::Integer(a % b);
        }
        // RECNO always yields null in this evaluator.
        case fnRECNO: return TDBFVariant::Null();
        case fnREPLICATE: {
            const std::u32string c = text(0);
            // The first argument must be exactly one character; a negative count gives an empty
            // text.
            if (c.size() != 1) Raise("Invalid argument for REPLICATE");
            const int64_t n = integer(1);
            return str(std::u32string(size_t(std::max<int64_t>(n, 0)), c[0]));
        }
        case fnSPACE: return TDBFVariant::String(std::string(size_t(std::max<int64_t>(integer(0), 0)), ' '));
        case fnISUPPER:
        case fnISLOWER:
        case fnISDIGIT:
        case fnISALPHA: {
            const std::u32string s = text(0);
            if (s.empty()) return TDBFVariant::Boolean(false);
            const char32_t c = s[0];
            switch (code) {
                case fnISUPPER: return TDBFVariant::Boolean(c == Upper(c));
                case fnISLOWER: return TDBFVariant::Boolean(c == Lower(c));
                case fnISDIGIT: return TDBFVariant::Boolean(c >= '0' && c <= '9');
                default: return TDBFVariant::Boolean((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            }
        }
        case fnPADL:
        case fnPADR:
        case fnPADC: {
            const char32_t pad = PadChar(args, code == fnPADL   ? "Invalid argument for PADL"
                                               : code == fnPADR ? "Invalid argument for PADR"
                                                                : "Invalid argument for PADC");
            const std::u32string s = text(0);
            const int64_t n = integer(1);
            // A text already at or past the length is returned whole, not cut.
            if (int64_t(s.size()) >= n) return str(s);
            const size_t missing = size_t(n - int64_t(s.size()));
            if (code == fnPADL) return str(std::u32string(missing, pad) + s);
            if (code == fnPADR) return str(s + std::u32string(missing, pad));
            // PADC puts half of the missing count on each side and the odd one on the right:
            // PADC("ab", 5, "*") has 3 missing, gives "*ab*", then "*ab**".
            const size_t h = missing / 2;
            std::u32string r = std::u32string(h, pad) + s + std::u32string(h, pad);
            if (int64_t(r.size()) < n) r += pad;
            return str(r);
        }
        // A date or plain number is taken as a day count and formatted with ShortDateFormat.
        case fnDTOC: return TDBFVariant::String(FormatShortDate(args[0]->Result.AsDouble(), ShortDateFormat));
        default: Raise("Invalid expression");
    }
}

TDBFVariant DBFVariantOfValue(const TDBFValue& v) {
    switch (v.Kind) {
        case vkBoolean: return TDBFVariant::Boolean(v.Int != 0);
        case vkInteger: return TDBFVariant::Integer(v.Int);
        case vkFloat: return TDBFVariant::Float_(v.Float);
        case vkCurrency: return TDBFVariant::Currency(v.Int);
        // Numeric text that parses whole as an integer becomes an integer, anything else a float
        // through strtod: "12.50" gives 12.5 and empty text gives 0.0.
        case vkNumeric: {
            char* end = nullptr;
            errno = 0;
            const long long i = std::strtoll(v.Bytes.c_str(), &end, 10);
            if (*end == 0 && errno == 0 && !v.Bytes.empty()) return TDBFVariant::Integer(i);
            return TDBFVariant::Float_(std::strtod(v.Bytes.c_str(), nullptr));
        }
        case vkDate: return TDBFVariant::Date(double(v.Int));
        // Date-times hold milliseconds, 86 400 000 to a day, so 43 200 000 gives 0.5.
        case vkDateTime: return TDBFVariant::Date(double(v.Int) / 86400000.0);
        case vkString:
        case vkBlob: return TDBFVariant::String(v.Bytes);
        default: return TDBFVariant::Null();
    }
}

// Only integer, float, text and blob values carry over; every other kind becomes null.
TDBFVariant DBFVariantOfVirtual(const TVirtualValue& v) {
    switch (v.ValueKind) {
        case vvInteger: return TDBFVariant::Integer(v.Int);
        case vvFloat: return TDBFVariant::Float_(v.Float);
        case vvString:
        case vvBlob: return TDBFVariant::String(v.Text);
        default: return TDBFVariant::Null();
    }
}

TDBFVariant DBFTableFieldValue(TDBFDBase& table, const TVirtualValue& value, int fieldNo, const std::string& fieldName,
                               bool currentRecord) {
    // The name is resolved on each call; an unknown name raises with the table's file name.
    const int n = table.GetFieldNo(fieldName);
    if (n < 0) throw std::runtime_error("Field " + fieldName + " not found in " + table.FileName());
    // The field being written reads the new value, not the one stored in the record.
    if (n == fieldNo) return DBFVariantOfVirtual(value);
    // With no field being written and no current record to read, other fields read as null.
    if (fieldNo < 0 && !currentRecord) return TDBFVariant::Null();
    if (table.GetFieldType(n) == 'C' || table.GetFieldType(n) == 'V') {
        // A C or V field is null only when its null flag is set and the field is nullable.
        if (table.GetFieldNull(n) && table.GetFieldNullable(n)) return TDBFVariant::Null();
        const std::string_view raw = table.GetFieldBytes(n);
        // Only C fields in a table with a code page are converted here; V fields and code page 0
        // fall through to ReadField.
        if (table.GetFieldType(n) == 'C' && table.CodePage() != 0) {
            // Making a converter costs far more than converting one key.
            thread_local std::unique_ptr<TCodePageConverter> conv;
            // The per-thread converter is rebuilt only when the table's code page differs from the
            // cached one.
            if (!conv || conv->CodePage() != table.CodePage())
                conv = std::make_unique<TCodePageConverter>(table.CodePage());
            return TDBFVariant::String(conv->ToUtf8(raw));
        }
    }
    // Every other field type is decoded by ReadField and mapped by kind.
    TDBFValue v;
    table.ReadField(n, v);
    return DBFVariantOfValue(v);
}
