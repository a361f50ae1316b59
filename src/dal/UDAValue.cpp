/*
 * Converts a value's text to an integer, floating point or boolean on request, with null giving 0
 * or false.
 */
#include "dal/UDAValue.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

int64_t TDAValue::AsInteger() const {
    if (IsNull) return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(Data.c_str(), &end, 10);
    while (end && *end == ' ') ++end;
    // Trailing blanks are allowed; an overflow sets errno and falls to the floating-point path.
    if (errno == 0 && end != Data.c_str() && *end == '\0') return v;
    const double d = AsFloat();
    // Text such as "12.7" or "1e3" becomes 12 or 1000, cut toward zero; beyond about ±9.2e18 it
    // raises.
    if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    throw std::runtime_error("'" + Data + "' is not a valid integer value");
}

double TDAValue::AsFloat() const {
    if (IsNull) return 0;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(Data.c_str(), &end);
    while (end && *end == ' ') ++end;
    if (end == Data.c_str() || *end != '\0')
        throw std::runtime_error("'" + Data + "' is not a valid floating point value");
    return v;
}

bool TDAValue::AsBoolean() const {
    if (IsNull) return false;
    if (strcasecmp(Data.c_str(), "true") == 0 || strcasecmp(Data.c_str(), "t") == 0 ||
        strcasecmp(Data.c_str(), "y") == 0)
        return true;
    if (strcasecmp(Data.c_str(), "false") == 0 || strcasecmp(Data.c_str(), "f") == 0 ||
        strcasecmp(Data.c_str(), "n") == 0 || Data.empty())
        return false;
    // Other text must be a number: "2" is true, "0.0" false, and "yes" raises.
    return AsFloat() != 0;
}
