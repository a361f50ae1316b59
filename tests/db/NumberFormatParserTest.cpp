/*
 * Tests how TNumberFormatParser, built with a decimal separator, detects a value's number format
 * and rewrites the text. In DB mode the result uses a point; in file mode it uses the parser's
 * separator. A parameterised table drives detection and DB rewriting. The other tests cover file
 * mode, 64-bit hex overflow and the logged format names.
 */
#include "db/UNumberFormatParser.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* Text;
    const char* DecimalSeparator;
    TNumberFormat Format;
    const char* DbResult;
};

class NumberFormatCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormatCases, DetectsAndRewritesForDatabase) {
    const NumberCase& c = GetParam();
    TNumberFormatParser parser(c.DecimalSeparator);
    TNumberFormat format = parser.DetectNumberFormat(c.Text);
    EXPECT_EQ(NumberFormatName(format), NumberFormatName(c.Format)) << c.Text;
    EXPECT_EQ(parser.NormalizeNumber(c.Text, format, "DB"), c.DbResult) << c.Text;
}

// "1,234" reads as thousands with a point separator but as nfNethedland with a comma one, and a
// trailing minus moves to the front. "FF" and "1E5" count as hex (1*256+14*16+5=485), while
// lower-case "ff" stays normal. The dollar form keeps its commas, and surrounding quotes are
// stripped.
INSTANTIATE_TEST_SUITE_P(
    Examples, NumberFormatCases,
    ::testing::Values(
        NumberCase{"12,5", ".", nfNethedland, "12.5"}, NumberCase{"1.234,56", ".", nfNethedland, "1234.56"},
        NumberCase{"12,5-", ".", nfNethedland, "-12.5"}, NumberCase{"1,234", ".", nfNormal, "1234"},
        NumberCase{"1,234", ",", nfNethedland, "1.234"}, NumberCase{"0,234", ".", nfNethedland, "0.234"},
        NumberCase{"0,234", ",", nfNethedland, "0.234"}, NumberCase{"1,234,567", ".", nfNormal, "1234567"},
        NumberCase{"1,234.50", ".", nfNormal, "1234.50"}, NumberCase{"12.5-", ".", nfNethedland, "-12.5"},
        NumberCase{"1,234.50-", ".", nfNethedland, "-1234.50"}, NumberCase{"1.234-", ",", nfNethedland, "-1234"},
        NumberCase{"1.234,5-", ",", nfNethedland, "-1234.5"}, NumberCase{"Yes", ".", nfBoolean, "1"},
        NumberCase{"Y", ".", nfBoolean, "1"}, NumberCase{"是", ".", nfBoolean, "1"},
        NumberCase{" true ", ".", nfBoolean, "1"}, NumberCase{"no", ".", nfBoolean, "0"},
        NumberCase{"N", ".", nfBoolean, "0"}, NumberCase{"否", ".", nfBoolean, "0"},
        NumberCase{"FF", ".", nfHex, "255"}, NumberCase{"123", ".", nfNormal, "123"},
        NumberCase{"1E5", ".", nfHex, "485"}, NumberCase{"ff", ".", nfNormal, "ff"},
        NumberCase{"$1,234.50", ".", nfDollar, "1,234.50"}, NumberCase{"NumberLong(42)", ".", nfNumberLong, "42"},
        NumberCase{"NumberInt(7)", ".", nfNumberInt, "7"}, NumberCase{"'15'", ".", nfNormal, "15"},
        NumberCase{"\"-3.5\"", ".", nfNormal, "-3.5"}, NumberCase{"", ".", nfNormal, ""}));

TEST(NumberFormatParser, FileModeFollowsTheDecimalSeparator) {
    TNumberFormatParser comma(",");
    EXPECT_EQ(comma.NormalizeNumber("12,5", nfNethedland, "File"), "12,5");
    EXPECT_EQ(comma.NormalizeNumber("12.5", nfNormal, "File"), "12,5");
    EXPECT_EQ(comma.NormalizeNumber("1,234,567", nfNormal, "DB"), "1234567");

    TNumberFormatParser point(".");
    EXPECT_EQ(point.NormalizeNumber("12,5", nfNethedland, "File"), "12.5");
    EXPECT_EQ(point.NormalizeNumber("1,234.5", nfNormal, "File"), "1234.5");

    // In file mode a two-byte separator is written in place of the point, while DB mode still
    // writes a point.
    TNumberFormatParser other("\xC2\xB7");
    EXPECT_EQ(other.NormalizeNumber("1,234.5", nfNormal, "File"), "1234\xC2\xB7"
                                                                  "5");
    EXPECT_EQ(other.NormalizeNumber("1,234.5", nfNormal, "DB"), "1234.5");
}

// Sixteen hex digits give the largest 64-bit value, 18446744073709551615; one more digit throws.
TEST(NumberFormatParser, HexBeyondSixtyFourBitsFails) {
    TNumberFormatParser parser(".");
    EXPECT_EQ(parser.NormalizeNumber("FFFFFFFFFFFFFFFF", nfHex, "DB"), "18446744073709551615");
    EXPECT_THROW(parser.NormalizeNumber("1FFFFFFFFFFFFFFFF", nfHex, "DB"), std::runtime_error);
}

TEST(NumberFormatParser, FormatNamesAreTheLoggedOnes) {
    EXPECT_EQ(NumberFormatName(nfUndefined), "nfUndefined");
    EXPECT_EQ(NumberFormatName(nfNethedland), "nfNethedland");
    EXPECT_EQ(NumberFormatName(nfNormal), "nfNormal");
}

}  // namespace
