// Oracle's value formats on the wire and their DAL texts: NUMBER (base-100
// digits, exact decimal text both ways), DATE and TIMESTAMP bytes, IEEE
// BINARY_DOUBLE/BINARY_FLOAT in sortable form, and the UTF-16BE form of
// national character data. Every decoder accepts exactly what the encoder of
// the same kind produces, and numbers never pass through binary floating point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ora {

// "123.45", "-0.5", "1e10", "  42 " -> NUMBER bytes. Raises "Invalid number
// text: ..." or "Number out of range: ..." (more than 40 significant digits or
// an exponent outside Oracle's range).
std::string EncodeNumber(std::string_view text);
// NUMBER bytes -> canonical decimal text ("0.5", "-123.45", "100").
std::string DecodeNumber(std::string_view bytes);

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss[.fraction]", "yyyy-mm-ddThh:nn:ss" -> 7
// DATE bytes (fraction dropped). Raises "Invalid date text: ...".
std::string EncodeDate(std::string_view text);
// Same texts -> 11 TIMESTAMP bytes (7 when the fraction is zero and
// keepZeroFraction is false).
std::string EncodeTimestamp(std::string_view text, bool keepZeroFraction = true);
// DATE (7), TIMESTAMP (7 or 11) bytes -> "yyyy-mm-dd hh:nn:ss[.fraction]";
// the fraction is written only when not zero, without trailing zeros.
// TIMESTAMP WITH TIME ZONE (13 bytes) gets the local time and " +hh:mm".
std::string DecodeDateTime(std::string_view bytes);

std::string EncodeBinaryDouble(double v);
double DecodeBinaryDouble(std::string_view bytes);
float DecodeBinaryFloat(std::string_view bytes);
// Shortest text that reads back as the same double.
std::string DoubleText(double v);

std::string Utf8ToUtf16BE(std::string_view utf8);
std::string Utf16BEToUtf8(std::string_view utf16);

std::string HexUpper(std::string_view bytes);
// Raises "Invalid hexadecimal text" on odd length or a non-hex digit.
std::string FromHex(std::string_view hex);

}  // namespace ora
