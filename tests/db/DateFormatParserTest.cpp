/*
 * Checks the date format pipeline against the shared case table. TDateFormatDetector names a
 * text's format by the first table row whose regex matches it, and each parser kind turns that
 * format into a mask with ConvertFormat. PrepareDateValue rewrites a value for binding and records
 * CurrentFormat and CurrentMask, and ToSqlExpression builds the SQL conversion for a column type.
 * Locale settings supply the month names, AM/PM words and decimal separator that preparation
 * translates to English. The process locale and the global override in TLocaleFormatSettings are
 * shared state, and the tests that change them set them back before returning.
 */
#include "DateFormatCases.h"

#include "core/UClassRegistry.h"
#include "db/UDBFDateFormatParser.h"
#include "db/UDateFormatDetector.h"
#include "db/UOracleDateFormatParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>

namespace {

// English texts, decimal point: what the C locale gives.
const TLocaleFormatSettings EnglishLocale{};

// Differs from the English default only in AM/PM words, short month names and a decimal comma, so
// the tests can show each one being translated: Dez reads as dec and nachm. as PM.
TLocaleFormatSettings GermanLocale() {
    TLocaleFormatSettings s;
    s.AmDesignator = "vorm.";
    s.PmDesignator = "nachm.";
    s.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.DecimalSeparator = ",";
    return s;
}

// Other tests index DateFormatCases by position against Formats(), MaskFormats() and MaskList(),
// so both tables must hold the same 88 formats in the same order.
TEST(DateFormatDetector, TableHasEightyEightFormatsInOrder) {
    const auto& formats = TDateFormatDetector::Formats();
    ASSERT_EQ(formats.size(), 88u);
    ASSERT_EQ(std::size(DateFormatCases), 88u);
    for (size_t i = 0; i < formats.size(); ++i) EXPECT_EQ(formats[i], DateFormatCases[i].Format) << "row " << i;
}

TEST(DateFormatDetector, EveryFormatHasAMatchingText) {
    TDateFormatDetector detector;
    // Each sample must come back as its own row, so no earlier row may also match it.
    for (const TDateFormatCase& c : DateFormatCases) EXPECT_EQ(detector.Detect(c.Text), c.Format) << c.Text;
}

TEST(DateFormatDetector, PatternsFollowTheElements) {
    // Each element becomes a regex group: yyyy is four digits, mm is a month up to 12 with an
    // optional leading zero, and dd is a day up to 31. In yyyymm the month must have two digits.
    EXPECT_EQ(TDateFormatDetector::PatternOf("yyyy-mm-dd"), "^(\\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$");
    EXPECT_EQ(TDateFormatDetector::PatternOf("yyyymm"), "^(\\d{4})(1[0-2]|0[0-9])$");
    // AM after whitespace accepts any run of characters that are neither digits nor spaces, which
    // lets localised words such as nachm. reach the translator.
    EXPECT_EQ(TDateFormatDetector::PatternOf("hh24:mi:ss AM"),
              "^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\\s+([^\\d\\s]*)$");
    // Only the start is anchored, and as the detection examples show, case is ignored, so
    // isodate("2019") trailing still counts as ISODate.
    EXPECT_EQ(TDateFormatDetector::PatternOf("ISODate"), "^ISODATE");
    EXPECT_EQ(TDateFormatDetector::PatternOf("Excel DateTime"), "^(\\d{1,5})\\.(\\d*)$");
    // Separators between the date parts are copied unescaped, so these dots match any character
    // and 2019/12/31 23:59:58.123 is detected under this row. The point before the fraction is
    // escaped and must be a real dot.
    EXPECT_EQ(TDateFormatDetector::PatternOf("yyyy.mm.dd hh24:mi:ss.fff"),
              "^(\\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):"
              "(0?[0-9]|[1-5][0-9])\\.(\\d{3})$");
}

struct DetectCase {
    const char* Text;
    const char* Format;
};

class DetectCases : public ::testing::TestWithParam<DetectCase> {};

// Runs Detect on each example below and expects the format of the first matching table row.
TEST_P(DetectCases, FirstMatchingRowWins) {
    TDateFormatDetector detector;
    EXPECT_EQ(detector.Detect(GetParam().Text), GetParam().Format) << GetParam().Text;
}

// 01/02/2019 is mm/dd/yyyy because that row comes before dd/mm/yyyy. Single, double or nested
// quotes and surrounding spaces are stripped before matching, and lowercase t, z and utc still
// match. Month 13 fails. 123456 fits no row; for instance yymmdd reads month 34 and yyyymm month
// 56. Invalid UTF-8 gives Cannot Detect, and a UTF-8 month name is detected as dd mon yyyy by the
// default detector.
INSTANTIATE_TEST_SUITE_P(
    Examples, DetectCases,
    ::testing::Values(
        DetectCase{"2019-12-31 23:59:58", "yyyy-mm-dd hh24:mi:ss"}, DetectCase{"12/31/2019", "mm/dd/yyyy"},
        DetectCase{"01/02/2019", "mm/dd/yyyy"}, DetectCase{"31/12/2019", "dd/mm/yyyy"},
        DetectCase{"20191231", "yyyymmdd"}, DetectCase{"201912", "yyyymm"}, DetectCase{"201201", "yymmdd"},
        DetectCase{"43830", "Excel Date"}, DetectCase{"43830.5", "Excel DateTime"}, DetectCase{"0.75", "Excel Time"},
        DetectCase{"31-12-19 23:59", "dd-mm-yy hh24:mi"}, DetectCase{"Mon, 30 Dec 2019", "dy, dd mon yyyy"},
        DetectCase{"ISODate(\"2019-12-31T23:59:58.000Z\")", "ISODate"},
        DetectCase{"isodate(\"2019\") trailing", "ISODate"}, DetectCase{"  2019-12-31  ", "yyyy-mm-dd"},
        DetectCase{"\"2019-12-31\"", "yyyy-mm-dd"}, DetectCase{"'2019-12-31'", "yyyy-mm-dd"},
        DetectCase{"\"'2019-12-31'\"", "yyyy-mm-dd"}, DetectCase{"2019-12-31t23:59:58z", "yyyy-mm-ddThh24:mi:ssZ"},
        DetectCase{"2019-12-31 23:59:58 utc", "yyyy-mm-dd hh24:mi:ss UTC"},
        DetectCase{"2019/12/31 23:59:58.123", "yyyy.mm.dd hh24:mi:ss.fff"}, DetectCase{"2019-13-01", "Cannot Detect"},
        DetectCase{"hello", "Cannot Detect"}, DetectCase{"", "Cannot Detect"}, DetectCase{"123456", "Cannot Detect"},
        DetectCase{"2019-12-31\xFF", "Cannot Detect"}, DetectCase{"\xC3", "Cannot Detect"},
        DetectCase{"31 M\xC3\xA4r 2019", "dd mon yyyy"}));

// ConvertFormat of each table format must equal the row's OracleMask.
TEST(OracleDateFormatParser, MasksOfEveryFormat) {
    TOracleDateFormatParser parser(EnglishLocale);
    for (const TDateFormatCase& c : DateFormatCases)
        EXPECT_EQ(parser.ConvertFormat(c.Format), c.OracleMask) << c.Format;
}

TEST(OracleDateFormatParser, ConvertFormatRules) {
    TOracleDateFormatParser parser(EnglishLocale);
    // fff becomes FF3, TZR becomes TZH:TZM, and a literal T between date and time is
    // double-quoted.
    EXPECT_EQ(parser.ConvertFormat("yyyy-mm-dd hh24:mi:ss.fff"), "YYYY-MM-DD HH24:MI:SS.FF3");
    EXPECT_EQ(parser.ConvertFormat("dd/mon/yyyy:hh24:mi:ss TZR"), "DD/MON/YYYY:HH24:MI:SS TZH:TZM");
    EXPECT_EQ(parser.ConvertFormat("yyyy-mm-ddThh24:mi:ss.fffTZR"), "YYYY-MM-DD\"T\"HH24:MI:SS.FF3TZH:TZM");
    EXPECT_EQ(parser.ConvertFormat("Excel Date"), "EXCEL DATE");
    // Names that are not element masks are uppercased, so Cannot Detect and its upper-case form
    // both give CANNOT DETECT.
    EXPECT_EQ(parser.ConvertFormat("Cannot Detect"), "CANNOT DETECT");
    EXPECT_EQ(parser.ConvertFormat("CANNOT DETECT"), "CANNOT DETECT");
    // The FF count is the number of f's, so twelve f's give FF12.
    EXPECT_EQ(parser.ConvertFormat("ffffffffffff"), "FF12");
    // Converting a mask again changes nothing (the spreadsheet and ISO names
    // are not masks of their own and are translated before use).
    for (const TDateFormatCase& c : DateFormatCases) {
        std::string mask = c.OracleMask;
        if (mask.find("EXCEL") == std::string::npos && mask != "ISODATE") {
            EXPECT_EQ(parser.ConvertFormat(mask), mask) << mask;
        }
    }
}

TEST(DateFormatParser, DefaultMasksAndMaskListsPerKind) {
    TDateFormatParser generic(EnglishLocale);
    TOracleDateFormatParser oracle(EnglishLocale);
    TDBFDateFormatParser dbf(EnglishLocale);
    // Default masks: the generic kind keeps the format spelling, Oracle uppercases it, and DBF
    // writes hh for hh24.
    EXPECT_EQ(generic.GetDefaultMask(), "yyyy-mm-dd hh24:mi:ss");
    EXPECT_EQ(oracle.GetDefaultMask(), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(dbf.GetDefaultMask(), "yyyy-mm-dd hh:mi:ss");
    // DBF spells fractional digits as n, one per digit, and hours as hh.
    EXPECT_EQ(dbf.ConvertFormat("yyyy-mm-dd hh24:mi:ss.ffffff"), "yyyy-mm-dd hh:mi:ss.nnnnnn");

    for (TDateFormatParser* p : {static_cast<TDateFormatParser*>(&generic), static_cast<TDateFormatParser*>(&oracle),
                                 static_cast<TDateFormatParser*>(&dbf)}) {
        const auto& list = p->MaskList();
        // MaskList is Auto Detect followed by one mask per table row, 89 entries. MaskFormats
        // pairs each mask with its table format in the same order, and FormatOfMask maps a listed
        // mask back to that format.
        ASSERT_EQ(list.size(), 89u);
        EXPECT_EQ(list[0], "Auto Detect");
        ASSERT_EQ(p->MaskFormats().size(), 88u);
        for (size_t i = 0; i < 88; ++i) {
            EXPECT_EQ(p->MaskFormats()[i].second, DateFormatCases[i].Format);
            EXPECT_EQ(list[i + 1], p->MaskFormats()[i].first);
            EXPECT_EQ(p->FormatOfMask(list[i + 1]), DateFormatCases[i].Format) << list[i + 1];
        }
    }
    // Text that is not a listed mask of this kind, whether a format name or anything else, comes
    // back unchanged.
    EXPECT_EQ(oracle.FormatOfMask("dd.mm.yyyy hh24:mi:ss"), "dd.mm.yyyy hh24:mi:ss");
    EXPECT_EQ(oracle.FormatOfMask("unlisted"), "unlisted");
    // Each kind keeps its own number of special formats; the generic kind keeps none.
    EXPECT_EQ(oracle.SpecialFormats().size(), 2u);
    EXPECT_EQ(dbf.SpecialFormats().size(), 27u);
    EXPECT_TRUE(generic.SpecialFormats().empty());
}

TEST(OracleDateFormatParser, DetectMaskFallsBackToTheDefault) {
    TOracleDateFormatParser parser(EnglishLocale);
    // DetectMask detects the format and converts it; when nothing matches it returns the kind's
    // default mask rather than CANNOT DETECT.
    EXPECT_EQ(parser.DetectMask("31.12.2019 23:59:58"), "DD.MM.YYYY HH24:MI:SS");
    EXPECT_EQ(parser.DetectMask("not a date"), "YYYY-MM-DD HH24:MI:SS");
    TDBFDateFormatParser dbf(EnglishLocale);
    EXPECT_EQ(dbf.DetectMask("not a date"), "yyyy-mm-dd hh:mi:ss");
    EXPECT_EQ(dbf.DetectMask("2019-12-31 23:59:58.123"), "yyyy-mm-dd hh:mi:ss.nnn");
}

TEST(OracleDateFormatParser, ColumnDetectionUsesTheLastSampleValue) {
    TOracleDateFormatParser parser(EnglishLocale);
    // Column detection reads column i of each row and keeps the last value that is neither empty
    // nor N/A in either case. In column 1, 2019-12-31 comes after 31.12.2019 and wins, giving
    // YYYY-MM-DD. Column 2 holds no usable value, so the mask is the default and the format is
    // CANNOT DETECT in capitals. Column 0 ends with d, which is no date, so the format is the
    // detector's Cannot Detect. Column 3 lies past every row, and like an empty row list it yields
    // the default.
    const TSampleRows rows{{"a", "31.12.2019", ""}, {"b", "", "N/A"}, {"c", "2019-12-31", "n/a"}, {"d", "N/A", ""}};
    EXPECT_EQ(parser.DetectColumnMask(rows, 1), "YYYY-MM-DD");
    EXPECT_EQ(parser.DetectColumnFormat(rows, 1), "yyyy-mm-dd");
    EXPECT_EQ(parser.DetectColumnMask(rows, 2), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.DetectColumnFormat(rows, 2), "CANNOT DETECT");
    EXPECT_EQ(parser.DetectColumnMask(rows, 0), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.DetectColumnFormat(rows, 0), "Cannot Detect");
    EXPECT_EQ(parser.DetectColumnMask(rows, 3), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.DetectColumnMask({}, 0), "YYYY-MM-DD HH24:MI:SS");
    EXPECT_EQ(parser.DetectColumnFormat({}, 0), "CANNOT DETECT");
    // A later row shorter than the first counts as empty there.
    EXPECT_EQ(parser.DetectColumnMask({{"x", "12/31/2019"}, {"y"}}, 1), "MM/DD/YYYY");
}

TEST(OracleDateFormatParser, PreparesEveryCaseOfTheTable) {
    TOracleDateFormatParser parser(EnglishLocale);
    for (const TDateFormatCase& c : DateFormatCases) {
        // With the row's mask the value prepares as the table says, and afterwards CurrentFormat
        // names the row's format and CurrentMask the mask passed. Detect Per Record detects the
        // format for each value and must give the same text.
        EXPECT_EQ(parser.PrepareDateValue(c.Text, c.OracleMask), c.Prepared) << c.Format;
        EXPECT_EQ(parser.CurrentFormat(), c.Format);
        EXPECT_EQ(parser.CurrentMask(), c.OracleMask);
        EXPECT_EQ(parser.PrepareDateValue(c.Text, "Detect Per Record"), c.Prepared) << c.Format;
    }
    // An empty value prepares to an empty text.
    EXPECT_EQ(parser.PrepareDateValue("", "YYYY-MM-DD"), "");
}

struct PrepareCase {
    const char* Value;
    const char* Mask;
    const char* Prepared;
};

class OraclePrepareCases : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(OraclePrepareCases, Prepares) {
    TOracleDateFormatParser parser(EnglishLocale);
    EXPECT_EQ(parser.PrepareDateValue(GetParam().Value, GetParam().Mask), GetParam().Prepared) << GetParam().Value;
}

// Serials count 1 as 1899-12-31 and 60 as 1900-02-28, up to 2958465 for 9999-12-31, and a fraction
// of .999999999 rounds up to the next midnight. Quotes around a value are removed. Seven
// fractional digits are cut to six, while shorter fractions or none stay as they are. An offset
// written without the space the mask has leaves the whole value untouched. Only month names in the
// locale's own spelling are lowercased, so DEC stays, and a mask outside the list passes the value
// through.
INSTANTIATE_TEST_SUITE_P(
    Examples, OraclePrepareCases,
    ::testing::Values(
        PrepareCase{"0.75", "EXCEL TIME", "18:00:00"}, PrepareCase{"43830", "EXCEL DATE", "2019-12-31"},
        PrepareCase{"43830.75", "EXCEL DATETIME", "2019-12-31 18:00:00"},
        PrepareCase{"43830.999999999", "EXCEL DATETIME", "2020-01-01 00:00:00"},
        PrepareCase{"1", "EXCEL DATE", "1899-12-31"}, PrepareCase{"60", "EXCEL DATE", "1900-02-28"},
        PrepareCase{"2958465", "EXCEL DATE", "9999-12-31"}, PrepareCase{"\"43830\"", "EXCEL DATE", "2019-12-31"},
        PrepareCase{"ISODate(\"2019-12-31T23:59:58.000Z\")", "ISODATE", "2019-12-31T23:59:58.000+00:00"},
        PrepareCase{"isodate(\"2019-12-31T23:59:58.000Z\")", "ISODATE", "2019-12-31T23:59:58.000+00:00"},
        PrepareCase{"2019-12-31 23:59:58.1234567", "YYYY-MM-DD HH24:MI:SS.FF7", "2019-12-31 23:59:58.123456"},
        PrepareCase{"2019-12-31 23:59:58.123456", "YYYY-MM-DD HH24:MI:SS.FF7", "2019-12-31 23:59:58.123456"},
        PrepareCase{"2019-12-31 23:59:58", "YYYY-MM-DD HH24:MI:SS.FF7", "2019-12-31 23:59:58"},
        PrepareCase{"2019-12-31 23:59:58.1234567 -05:30", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM",
                    "2019-12-31 23:59:58.123456 -05:30"},
        PrepareCase{"2019-12-31 23:59:58.1234567-05:30", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM",
                    "2019-12-31 23:59:58.1234567-05:30"},
        PrepareCase{"31 Dec 2019", "DD MON YYYY", "31 dec 2019"},
        PrepareCase{"31 DEC 2019", "DD MON YYYY", "31 DEC 2019"},
        PrepareCase{"2019-12-31", "not a listed mask", "2019-12-31"}));

TEST(OracleDateFormatParser, SpreadsheetValuesThatAreNoDatesFail) {
    TOracleDateFormatParser parser(EnglishLocale);
    // Text that is no number fails with runtime_error. A serial above 2958465 fails too, and the
    // message writes the number in exponent form.
    EXPECT_THROW(parser.PrepareDateValue("abc", "EXCEL DATE"), std::runtime_error);
    try {
        parser.PrepareDateValue("3000000", "EXCEL DATE");
        FAIL() << "out of range accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'3e+06' is not a valid date and time");
    }
}

TEST(OracleDateFormatParser, LocaleWordsBecomeEnglish) {
    TOracleDateFormatParser parser(GermanLocale());
    // The German Dez is detected as mon and prepared as the English dec, the third month name with
    // its umlaut becomes mar, and nachm. and vorm. become PM and AM.
    EXPECT_EQ(parser.DetectFormat("31 Dez 2019"), "dd mon yyyy");
    EXPECT_EQ(parser.PrepareDateValue("31 Dez 2019", "DD MON YYYY"), "31 dec 2019");
    EXPECT_EQ(parser.PrepareDateValue("01 M\xC3\xA4r 2019", "DD MON YYYY"), "01 mar 2019");
    EXPECT_EQ(parser.DetectFormat("11:59:58 nachm."), "hh24:mi:ss AM");
    EXPECT_EQ(parser.PrepareDateValue("11:59:58 nachm.", "HH24:MI:SS AM"), "11:59:58 PM");
    EXPECT_EQ(parser.PrepareDateValue("2019/12/31 vorm. 10:00:00", "YYYY/MM/DD AM HH:MI:SS"), "2019/12/31 AM 10:00:00");
    // Decimal comma for spreadsheet serials; a full stop is read as well.
    EXPECT_EQ(parser.PrepareDateValue("0,75", "EXCEL TIME"), "18:00:00");
    EXPECT_EQ(parser.PrepareDateValue("43830,5", "EXCEL DATETIME"), "2019-12-31 12:00:00");
    EXPECT_EQ(parser.PrepareDateValue("43830.5", "EXCEL DATETIME"), "2019-12-31 12:00:00");
}

TEST(DateLocaleTranslator, EmptyDesignatorsTranslateNothing) {
    TLocaleFormatSettings s;
    s.AmDesignator = "";
    s.PmDesignator = "";
    TDateLocaleTranslator translator(s);
    // With empty designators nothing counts as AM/PM, so the text passes unchanged. Month names
    // are still translated, but only their first occurrence: 1 Jan 2019 Jan gives 1 jan 2019 Jan.
    EXPECT_FALSE(translator.HasLocalAmPm("11:00:00"));
    EXPECT_EQ(translator.ReplaceLocalAmPm("11:00:00"), "11:00:00");
    EXPECT_TRUE(translator.HasLocalMonth("1 Jan 2019"));
    EXPECT_EQ(translator.ReplaceLocalMonths("1 Jan 2019 Jan"), "1 jan 2019 Jan");
}

TEST(OracleDateFormatParser, SysdateBecomesTheCurrentTime) {
    TOracleDateFormatParser parser(EnglishLocale);
    // sysdate, in either case, is replaced by the current time in the mask's layout; FF6 yields
    // six zeros, and the spreadsheet date mask yields a plain date.
    std::string v = parser.PrepareDateValue("sysdate", "YYYY-MM-DD HH24:MI:SS");
    EXPECT_TRUE(std::regex_match(v, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << v;
    EXPECT_TRUE(std::regex_match(parser.PrepareDateValue("SYSDATE", "YYYY-MM-DD\"T\"HH24:MI:SS.FF6"),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.000000)")));
    EXPECT_TRUE(std::regex_match(parser.PrepareDateValue("sysdate", "EXCEL DATE"), std::regex(R"(\d{4}-\d{2}-\d{2})")));

    std::tm t{};
    t.tm_year = 2019 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    // tm_isdst -1 lets mktime decide on daylight saving, so when is local 2019-12-31 23:59:58, and
    // FormatSysdate prints it back in local time.
    t.tm_isdst = -1;
    std::time_t when = std::mktime(&t);
    EXPECT_EQ(TOracleDateFormatParser::FormatSysdate("YYYY-MM-DD HH24:MI:SS", when), "2019-12-31 23:59:58");
    // An empty mask falls back to YYYY-MM-DD HH24:MI:SS. MON gives DEC in capitals, HH with AM
    // turns hour 23 into 11 PM, and FF3 prints .000 because a time_t holds no fractions.
    EXPECT_EQ(TOracleDateFormatParser::FormatSysdate("", when), "2019-12-31 23:59:58");
    EXPECT_EQ(TOracleDateFormatParser::FormatSysdate("DD-MON-YY", when), "31-DEC-19");
    EXPECT_EQ(TOracleDateFormatParser::FormatSysdate("MM/DD/YYYY HH:MI:SS AM", when), "12/31/2019 11:59:58 PM");
    EXPECT_EQ(TOracleDateFormatParser::FormatSysdate("YYYY-MM-DD HH24:MI:SS.FF3", when), "2019-12-31 23:59:58.000");
}

struct ExpressionCase {
    const char* Mask;
    TDateFieldType FieldType;
    const char* Expression;
};

class OracleExpressionCases : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(OracleExpressionCases, BuildsTheConversion) {
    TOracleDateFormatParser parser(EnglishLocale);
    EXPECT_EQ(parser.ToSqlExpression(GetParam().Mask, GetParam().FieldType), GetParam().Expression);
}

// When the mask fits the column type, the mask itself comes back. When the value carries more than
// the column holds, such as fractions into a date or an offset into a timestamp, TO_TIMESTAMP or
// TO_TIMESTAMP_TZ, to_char and the target conversion are nested around ParamName. Spreadsheet
// masks become the layout of their prepared text, ISODATE becomes an ISO mask with FF3 and offset,
// and a lower-case format name is converted to its mask first.
INSTANTIATE_TEST_SUITE_P(
    Examples, OracleExpressionCases,
    ::testing::Values(
        ExpressionCase{"DD.MM.YYYY HH24:MI:SS", dftDateTime, "DD.MM.YYYY HH24:MI:SS"},
        ExpressionCase{"YYYY-MM-DD HH24:MI:SS.FF3", dftDate,
                       "TO_DATE(to_char(TO_TIMESTAMP(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3'),'YYYY-MM-DD "
                       "HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')"},
        ExpressionCase{"YYYY-MM-DD HH24:MI:SS.FF3", dftTimeStamp, "YYYY-MM-DD HH24:MI:SS.FF3"},
        ExpressionCase{"YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM", dftTimeStampOffset, "YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM"},
        ExpressionCase{"YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM", dftTimeStamp,
                       "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(ParamName,'YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM'),'YYYY-MM-DD "
                       "HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')"},
        ExpressionCase{"DD/MON/YYYY:HH24:MI:SS TZH:TZM", dftDate,
                       "TO_DATE(to_char(TO_TIMESTAMP_TZ(ParamName,'DD/MON/YYYY:HH24:MI:SS TZH:TZM'),'YYYY-MM-DD "
                       "HH24:MI:SS'),'YYYY-MM-DD HH24:MI:SS')"},
        ExpressionCase{"EXCEL DATETIME", dftDateTime, "YYYY-MM-DD HH24:MI:SS"},
        ExpressionCase{"EXCEL DATE", dftDate, "YYYY-MM-DD"}, ExpressionCase{"Excel Time", dftTime, "HH24:MI:SS"},
        ExpressionCase{"ISODATE", dftTimeStampOffset, "YYYY-MM-DD\"T\"HH24:MI:SS.FF3TZH:TZM"},
        ExpressionCase{"yyyy-mm-ddThh24:mi:ssZ", dftDate, "YYYY-MM-DD\"T\"HH24:MI:SS\"Z\""}));

TEST(DateFormatParser, GenericAndDBFKindsLeaveMasksAndValues) {
    TDateFormatParser generic(EnglishLocale);
    TDBFDateFormatParser dbf(EnglishLocale);
    // The generic and DBF kinds return masks unchanged and neither lowercase month names nor cut
    // fractions, but they still turn spreadsheet serials into date texts.
    EXPECT_EQ(generic.ToSqlExpression("yyyy-mm-dd hh24:mi:ss.fff", dftDate), "yyyy-mm-dd hh24:mi:ss.fff");
    EXPECT_EQ(dbf.ToSqlExpression("yyyy-mm-dd hh:mi:ss.nnn", dftDate), "yyyy-mm-dd hh:mi:ss.nnn");
    EXPECT_EQ(dbf.PrepareDateValue("31 Dec 2019", "dd mon yyyy"), "31 Dec 2019");
    EXPECT_EQ(dbf.PrepareDateValue("2019-12-31 23:59:58.1234567", "yyyy-mm-dd hh:mi:ss.nnnnnnn"),
              "2019-12-31 23:59:58.1234567");
    EXPECT_EQ(generic.PrepareDateValue("43830.5", "Excel DateTime"), "2019-12-31 12:00:00");
    EXPECT_EQ(dbf.PrepareDateValue("43830", "Excel Date"), "2019-12-31");
}

TEST(OracleDateFormatParser, WorkedExampleBindsThroughToDate) {
    TOracleDateFormatParser parser(EnglishLocale);
    // A one-row column holding 31.12.2019 23:59:58 gives the mask DD.MM.YYYY HH24:MI:SS, which
    // BindExpression wraps in to_date for a datetime column.
    std::string mask = parser.DetectColumnMask({{"31.12.2019 23:59:58"}}, 0);
    EXPECT_EQ(parser.DetectColumnFormat({{"31.12.2019 23:59:58"}}, 0), "dd.mm.yyyy hh24:mi:ss");
    EXPECT_EQ(BindExpression(parser, mask, dftDateTime, "p_ORDER_DATE_0"),
              "to_date(:p_ORDER_DATE_0,'DD.MM.YYYY HH24:MI:SS')");
    // A timestamp column fed an offset mask gets the nested expression with :p in place of
    // ParamName, while Auto Detect binds :p alone.
    EXPECT_EQ(BindExpression(parser, "YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM", dftTimeStamp, "p"),
              "TO_TIMESTAMP(to_char(TO_TIMESTAMP_TZ(:p,'YYYY-MM-DD HH24:MI:SS.FF3TZH:TZM'),'YYYY-MM-DD "
              "HH24:MI:SS.FF6'),'YYYY-MM-DD HH24:MI:SS.FF6')");
    EXPECT_EQ(BindExpression(parser, "Auto Detect", dftDate, "p"), ":p");
}

TEST(DateFormatParser, KindsAreCreatedByClassName) {
    // Registration makes both classes creatable by name; CreateKindObject then yields the Oracle
    // class for the kind Oracle and the DBF class for dbf.
    RegisterClassType<TOracleDateFormatParser>("UOracleDateFormatParser");
    RegisterClassType<TDBFDateFormatParser>("UDBFDateFormatParser");
    auto oracle = CreateKindObject<TDateFormatParser>("Oracle", "DateFormatParser", "TDateFormatParser");
    EXPECT_EQ(oracle->ClassName(), "TOracleDateFormatParser");
    EXPECT_NE(dynamic_cast<TOracleDateFormatParser*>(oracle.get()), nullptr);
    auto dbf = CreateKindObject<TDateFormatParser>("dbf", "DateFormatParser", "TDateFormatParser");
    EXPECT_EQ(dbf->ClassName(), "TDBFDateFormatParser");
    EXPECT_EQ(dbf->GetDefaultMask(), "yyyy-mm-dd hh:mi:ss");
}

TEST(LocaleFormatSettings, ProcessLocaleAndOverride) {
    // The process locale is global to the whole test program, so it is saved here and restored
    // below; C.UTF-8 must give English words and a decimal point.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    TLocaleFormatSettings s = TLocaleFormatSettings::FromProcessLocale();
    EXPECT_EQ(s.AmDesignator, "AM");
    EXPECT_EQ(s.PmDesignator, "PM");
    EXPECT_EQ(s.ShortMonthNames[0], "Jan");
    EXPECT_EQ(s.ShortMonthNames[11], "Dec");
    EXPECT_EQ(s.DecimalSeparator, ".");
    std::setlocale(LC_ALL, saved.c_str());

    // While the override is set, Current() returns the German settings, and a parser built without
    // explicit settings uses them; nullopt brings back the process locale.
    TLocaleFormatSettings::SetOverride(GermanLocale());
    EXPECT_EQ(TLocaleFormatSettings::Current().DecimalSeparator, ",");
    TOracleDateFormatParser parser;
    EXPECT_EQ(parser.PrepareDateValue("31 Dez 2019", "DD MON YYYY"), "31 dec 2019");
    TLocaleFormatSettings::SetOverride(std::nullopt);
    EXPECT_EQ(TLocaleFormatSettings::Current().ShortMonthNames[11],
              TLocaleFormatSettings::FromProcessLocale().ShortMonthNames[11]);
}

// With BM_DATE_CASES_OUT set, writes the case table with the bind
// expressions per column type as tab-separated lines (for running the masks
// against a database).
TEST(DateFormatCasesDump, WritesTheTableWhenAsked) {
    const char* out = std::getenv("BM_DATE_CASES_OUT");
    // Skipped unless the variable names an output file.
    if (!out) GTEST_SKIP() << "BM_DATE_CASES_OUT not set";
    TOracleDateFormatParser parser(EnglishLocale);
    std::ofstream f(out);
    // A header, then one tab-separated line per row: the row's four fields, followed by bind
    // expressions on parameter p for date, timestamp and timestamp-with-offset columns.
    f << "format\ttext\tmask\tprepared\tdate\ttimestamp\ttimestamp_tz\n";
    for (const TDateFormatCase& c : DateFormatCases)
        f << c.Format << '\t' << c.Text << '\t' << c.OracleMask << '\t' << c.Prepared << '\t'
          << BindExpression(parser, c.OracleMask, dftDate, "p") << '\t'
          << BindExpression(parser, c.OracleMask, dftTimeStamp, "p") << '\t'
          << BindExpression(parser, c.OracleMask, dftTimeStampOffset, "p") << '\n';
    // The stream must still be good after all rows are written.
    EXPECT_TRUE(f.good());
}

}  // namespace

// One parser for many values, with masks changing from one value to the
// next and coming back (as the date columns of a row do), prepares each
// value as a parser that sees only that value.
TEST(OracleDateFormatParser, ValuesUnderChangingMasksPrepareAsAlone) {
    struct Case {
        std::string Value, Mask;
        // German selects GermanLocale for the case's parser; the default false means English.
        bool German = false;
    };
    // Every table row goes in twice, once with its mask and once with Detect Per Record, plus nine
    // extra value and mask pairs in both locales: 88 × 2 + 9 × 2 = 194 cases.
    std::vector<Case> cases;
    for (const TDateFormatCase& c : DateFormatCases) {
        cases.push_back({c.Text, c.OracleMask});
        cases.push_back({c.Text, "Detect Per Record"});
    }
    for (const auto& [value, mask] : std::vector<std::pair<std::string, std::string>>{
             {"0.75", "EXCEL TIME"},
             {"43830.75", "EXCEL DATETIME"},
             {"2019-12-31 23:59:58.1234567", "YYYY-MM-DD HH24:MI:SS.FF7"},
             {"2019-12-31 23:59:58.1234567 -05:30", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM"},
             {"ISODate(\"2019-12-31T23:59:58.000Z\")", "ISODATE"},
             {"31 Dez 2019", "DD MON YYYY"},
             {"11:59:58 nachm.", "HH24:MI:SS AM"},
             {"2019-12-31", "not a listed mask"},
             {"2019-12-31", "yyyy-mm-dd"}})
        for (bool german : {false, true}) cases.push_back({value, mask, german});
    // The expected answer comes from a fresh parser that sees the case alone: the prepared text
    // and CurrentFormat, joined by a bar.
    auto alone = [](const Case& c) {
        TOracleDateFormatParser parser(c.German ? GermanLocale() : EnglishLocale);
        return parser.PrepareDateValue(c.Value, c.Mask) + "|" + parser.CurrentFormat();
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(alone(c));
    // Each case after every other one, on one parser per locale.
    TOracleDateFormatParser english(EnglishLocale);
    TOracleDateFormatParser german(GermanLocale());
    // Each pass visits index k × step modulo 194 for k from 0 to 193, so every step gives another
    // order. Odd steps reach every case once, while steps 2, 4 and 6 run twice through the 97
    // even-numbered cases. Whatever a parser keeps from one value must not change its answer for
    // the next.
    for (size_t step = 1; step < 8; ++step) {
        for (size_t k = 0, i = 0; k < cases.size(); ++k, i = (i + step) % cases.size()) {
            TOracleDateFormatParser& parser = cases[i].German ? german : english;
            EXPECT_EQ(parser.PrepareDateValue(cases[i].Value, cases[i].Mask) + "|" + parser.CurrentFormat(),
                      expected[i])
                << cases[i].Value << " " << cases[i].Mask << " step " << step;
            // CurrentMask reports the mask just passed, even when that is Detect Per Record or an
            // unlisted mask.
            EXPECT_EQ(parser.CurrentMask(), cases[i].Mask);
        }
    }
}
