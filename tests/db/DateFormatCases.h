// The date format cases shared by the parser tests: one text per layout of the
// detector table, in table order, with the Oracle mask the layout gives and
// the value prepared for binding (English C locale texts). BindExpression
// places a parser's conversion expression around a parameter the way
// statements use it, so the table can be run against a database as it stands.
#pragma once

#include "db/UDateFormatParser.h"
#include "db/UParseText.h"

#include <string>

// One row of the shared table. Format is the detector's format name and Text a sample the detector
// must assign to this row. OracleMask is what TOracleDateFormatParser::ConvertFormat gives for
// Format, and Prepared is what PrepareDateValue returns for Text under that mask with English
// locale settings.
struct TDateFormatCase {
    // Format names are built from lower-case elements such as yyyy, mm, mon, dy, hh24, mi, ss, fff
    // and TZR, except for the spreadsheet names and ISODate.
    const char* Format;
    const char* Text;
    // The mask is derived element by element: fff becomes FF3, one F count per digit, and TZR
    // becomes TZH:TZM. Literal text such as T, Z, GMT, UTC and the underscore is double-quoted,
    // and the spreadsheet and ISODate names are only uppercased.
    const char* OracleMask;
    // Preparation lowercases English month names (Dec to dec) and adds a colon to offsets (+0100
    // to +01:00). It cuts seven fractional digits to six and turns the ISODate wrapper into an ISO
    // text ending in +00:00. Spreadsheet serials become date texts: 43830 is 2019-12-31, and 0.75
    // of a day is 18:00:00.
    const char* Prepared;
};

// Rows follow the detector table index for index, 88 in all, and the tests pair them by position.
// Detection takes the first matching row, so some samples are picked to miss earlier rows.
// 31.12.99 stands for dd.mm.yy, since 31.12.19 would already fit yy.mm.dd above it. 99/12/31
// stands for yy/mm/dd, since day 99 fails dd/mm/yy. 201201 is yymmdd because that row precedes
// yyyymm, whose own sample 201912 fails yymmdd on month 19.
inline const TDateFormatCase DateFormatCases[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "31/Dec/2019:23:59:58 +0100", "DD/MON/YYYY:HH24:MI:SS TZH:TZM",
     "31/dec/2019:23:59:58 +01:00"},
    {"mon dd yyyy hh:miAM", "Dec 31 2019 11:59PM", "MON DD YYYY HH:MIAM", "dec 31 2019 11:59PM"},
    {"mm/dd/yyyy", "12/31/2019", "MM/DD/YYYY", "12/31/2019"},
    {"yyyy.mm.dd", "2019.12.31", "YYYY.MM.DD", "2019.12.31"},
    {"dd/mm/yyyy", "31/12/2019", "DD/MM/YYYY", "31/12/2019"},
    {"dd.mm.yyyy", "31.12.2019", "DD.MM.YYYY", "31.12.2019"},
    {"dd-mm-yyyy", "31-12-2019", "DD-MM-YYYY", "31-12-2019"},
    {"dd mon yyyy", "31 Dec 2019", "DD MON YYYY", "31 dec 2019"},
    {"mon dd, yyyy", "Dec 31, 2019", "MON DD, YYYY", "dec 31, 2019"},
    {"hh24:mi:ss", "23:59:58", "HH24:MI:SS", "23:59:58"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Dec 31 2019 11:59:58:123PM", "MON DD YYYY HH:MI:SS:FF3AM",
     "dec 31 2019 11:59:58:123PM"},
    {"mm-dd-yyyy", "12-31-2019", "MM-DD-YYYY", "12-31-2019"},
    {"yyyy/mm/dd", "2019/12/31", "YYYY/MM/DD", "2019/12/31"},
    {"yyyymmdd", "20191231", "YYYYMMDD", "20191231"},
    {"yyyymmddhh24miss", "20191231235958", "YYYYMMDDHH24MISS", "20191231235958"},
    {"dd mon yyyy hh24:mi:ss:fff", "31 Dec 2019 23:59:58:123", "DD MON YYYY HH24:MI:SS:FF3",
     "31 dec 2019 23:59:58:123"},
    {"hh24:mi:ss:fff", "23:59:58:123", "HH24:MI:SS:FF3", "23:59:58:123"},
    {"hh24:mi:ss AM", "11:59:58 PM", "HH24:MI:SS AM", "11:59:58 PM"},
    {"yyyy-mm-dd hh24:mi:ss", "2019-12-31 23:59:58", "YYYY-MM-DD HH24:MI:SS", "2019-12-31 23:59:58"},
    {"yyyy-mm-dd hh24:mi", "2019-12-31 23:59", "YYYY-MM-DD HH24:MI", "2019-12-31 23:59"},
    {"yyyymmdd hh24:mi:ss", "20191231 23:59:58", "YYYYMMDD HH24:MI:SS", "20191231 23:59:58"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2019-12-31 23:59:58.1", "YYYY-MM-DD HH24:MI:SS.FF1", "2019-12-31 23:59:58.1"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2019-12-31 23:59:58.12", "YYYY-MM-DD HH24:MI:SS.FF2", "2019-12-31 23:59:58.12"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2019-12-31 23:59:58.123", "YYYY-MM-DD HH24:MI:SS.FF3", "2019-12-31 23:59:58.123"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2019-12-31T23:59:58.123", "YYYY-MM-DD\"T\"HH24:MI:SS.FF3",
     "2019-12-31T23:59:58.123"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2019.12.31 23:59:58.123", "YYYY.MM.DD HH24:MI:SS.FF3", "2019.12.31 23:59:58.123"},
    {"yyyy mm dd hh24:mi:ss", "2019 12 31 23:59:58", "YYYY MM DD HH24:MI:SS", "2019 12 31 23:59:58"},
    {"mm/dd/yy", "12/31/19", "MM/DD/YY", "12/31/19"},
    {"yy.mm.dd", "19.12.31", "YY.MM.DD", "19.12.31"},
    {"dd/mm/yy", "31/12/19", "DD/MM/YY", "31/12/19"},
    {"dd.mm.yy", "31.12.99", "DD.MM.YY", "31.12.99"},
    {"dd-mm-yy", "31-12-19", "DD-MM-YY", "31-12-19"},
    {"dd mon yy", "31 Dec 19", "DD MON YY", "31 dec 19"},
    {"mon dd, yy", "Dec 31, 19", "MON DD, YY", "dec 31, 19"},
    {"mm-dd-yy", "12-31-19", "MM-DD-YY", "12-31-19"},
    {"yy/mm/dd", "99/12/31", "YY/MM/DD", "99/12/31"},
    {"yymmdd", "201201", "YYMMDD", "201201"},
    {"yyyymm", "201912", "YYYYMM", "201912"},
    {"yyyy-mm", "2019-12", "YYYY-MM", "2019-12"},
    {"mm/dd/yy hh:mi:ss AM", "12/31/19 11:59:58 PM", "MM/DD/YY HH:MI:SS AM", "12/31/19 11:59:58 PM"},
    {"yyyy-mm-dd", "2019-12-31", "YYYY-MM-DD", "2019-12-31"},
    {"dd/mm/yyyy hh24:mi:ss", "31/12/2019 23:59:58", "DD/MM/YYYY HH24:MI:SS", "31/12/2019 23:59:58"},
    {"mm.dd.yyyy hh24.mi.ss", "12.31.2019 23.59.58", "MM.DD.YYYY HH24.MI.SS", "12.31.2019 23.59.58"},
    {"yyyy/mm/dd hh24:mi", "2019/12/31 23:59", "YYYY/MM/DD HH24:MI", "2019/12/31 23:59"},
    {"dd/mm/yyyy hh24:mi", "31/12/2019 23:59", "DD/MM/YYYY HH24:MI", "31/12/2019 23:59"},
    {"dd-mon-yy", "31-Dec-19", "DD-MON-YY", "31-dec-19"},
    {"yyyy/mm/dd AM hh:mi:ss", "2019/12/31 PM 11:59:58", "YYYY/MM/DD AM HH:MI:SS", "2019/12/31 PM 11:59:58"},
    {"yyyy-mm-dd AM hh:mi:ss", "2019-12-31 PM 11:59:58", "YYYY-MM-DD AM HH:MI:SS", "2019-12-31 PM 11:59:58"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2019-12-31-23.59.58.123456", "YYYY-MM-DD-HH24.MI.SS.FF6",
     "2019-12-31-23.59.58.123456"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2019-12-31 23:59:58.123456", "YYYY-MM-DD HH24:MI:SS.FF6",
     "2019-12-31 23:59:58.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2019-12-31 23:59:58.1234567", "YYYY-MM-DD HH24:MI:SS.FF7",
     "2019-12-31 23:59:58.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2019-12-31 23:59:58.123456789", "YYYY-MM-DD HH24:MI:SS.FF9",
     "2019-12-31 23:59:58.123456789"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2019-12-31 23:59:58.1234567 +01:00", "YYYY-MM-DD HH24:MI:SS.FF7 TZH:TZM",
     "2019-12-31 23:59:58.123456 +01:00"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2019-12-31 23:59:58.123456+01:00", "YYYY-MM-DD HH24:MI:SS.FF6TZH:TZM",
     "2019-12-31 23:59:58.123456+01:00"},
    {"dy, dd mon yyyy", "Mon, 30 Dec 2019", "DY, DD MON YYYY", "Mon, 30 dec 2019"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Mon, 30 Dec 2019 23:59:58 +0100", "DY, DD MON YYYY HH24:MI:SS TZH:TZM",
     "Mon, 30 dec 2019 23:59:58 +01:00"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Mon Dec 30 2019 23:59:58 GMT+0100",
     "DY MON DD YYYY HH24:MI:SS \"GMT\"TZH:TZM", "Mon dec 30 2019 23:59:58 GMT+01:00"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Mon Dec 30 23:59:58 +0100 2019", "DY MON DD HH24:MI:SS TZH:TZM YYYY",
     "Mon dec 30 23:59:58 +01:00 2019"},
    {"ISODate", "ISODate(\"2019-12-31T23:59:58.000Z\")", "ISODATE", "2019-12-31T23:59:58.000+00:00"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2019-12-31 23:59:58+01:00", "YYYY-MM-DD HH24:MI:SSTZH:TZM",
     "2019-12-31 23:59:58+01:00"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2019-12-31 23:59:58Z", "YYYY-MM-DD HH24:MI:SS\"Z\"", "2019-12-31 23:59:58Z"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2019-12-31T23:59:58Z", "YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"", "2019-12-31T23:59:58Z"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2019-12-31T23:59:58.123Z", "YYYY-MM-DD\"T\"HH24:MI:SS.FF3\"Z\"",
     "2019-12-31T23:59:58.123Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2019-12-31T23:59:58.123456Z", "YYYY-MM-DD\"T\"HH24:MI:SS.FF6\"Z\"",
     "2019-12-31T23:59:58.123456Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2019-12-31T23:59:58.123456", "YYYY-MM-DD\"T\"HH24:MI:SS.FF6",
     "2019-12-31T23:59:58.123456"},
    {"yyyy-mm-ddThh24:mi:ss", "2019-12-31T23:59:58", "YYYY-MM-DD\"T\"HH24:MI:SS", "2019-12-31T23:59:58"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2019-12-31T23:59:58+01:00", "YYYY-MM-DD\"T\"HH24:MI:SSTZH:TZM",
     "2019-12-31T23:59:58+01:00"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2019-12-31T23:59:58.123+01:00", "YYYY-MM-DD\"T\"HH24:MI:SS.FF3TZH:TZM",
     "2019-12-31T23:59:58.123+01:00"},
    {"dd.mm.yyyy.", "31.12.2019.", "DD.MM.YYYY.", "31.12.2019."},
    {"dd.mm.yyyy. hh24:mi:ss", "31.12.2019. 23:59:58", "DD.MM.YYYY. HH24:MI:SS", "31.12.2019. 23:59:58"},
    {"dd.mm.yyyy hh24:mi:ss", "31.12.2019 23:59:58", "DD.MM.YYYY HH24:MI:SS", "31.12.2019 23:59:58"},
    {"yyyy/mm/dd hh24:mi:ss", "2019/12/31 23:59:58", "YYYY/MM/DD HH24:MI:SS", "2019/12/31 23:59:58"},
    {"mm/dd/yy hh24:mi:ss", "12/31/19 23:59:58", "MM/DD/YY HH24:MI:SS", "12/31/19 23:59:58"},
    {"dd-mm-yy hh24:mi", "31-12-19 23:59", "DD-MM-YY HH24:MI", "31-12-19 23:59"},
    {"mm/dd/yyyy hh:mi:ss AM", "12/31/2019 11:59:58 PM", "MM/DD/YYYY HH:MI:SS AM", "12/31/2019 11:59:58 PM"},
    {"dd/mm/yyyy hh:mi:ss AM", "31/12/2019 11:59:58 PM", "DD/MM/YYYY HH:MI:SS AM", "31/12/2019 11:59:58 PM"},
    {"mm/dd/yy hh:mi AM", "12/31/19 11:59 PM", "MM/DD/YY HH:MI AM", "12/31/19 11:59 PM"},
    {"dd/mm/yyyy hh24.mi", "31/12/2019 23.59", "DD/MM/YYYY HH24.MI", "31/12/2019 23.59"},
    {"yyyy_mm_dd_hh24:mi:ss", "2019_12_31_23:59:58", "YYYY\"_\"MM\"_\"DD\"_\"HH24:MI:SS", "2019_12_31_23:59:58"},
    {"yyyy_mm_dd hh24:mi:ss", "2019_12_31 23:59:58", "YYYY\"_\"MM\"_\"DD HH24:MI:SS", "2019_12_31 23:59:58"},
    {"yyyy_mm_dd hh24_mi_ss", "2019_12_31 23_59_58", "YYYY\"_\"MM\"_\"DD HH24\"_\"MI\"_\"SS", "2019_12_31 23_59_58"},
    {"yyyy:mm:dd", "2019:12:31", "YYYY:MM:DD", "2019:12:31"},
    {"yyyy:mm:dd hh24:mi:ss", "2019:12:31 23:59:58", "YYYY:MM:DD HH24:MI:SS", "2019:12:31 23:59:58"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2019:12:31 23:59:58+01:00", "YYYY:MM:DD HH24:MI:SSTZH:TZM",
     "2019:12:31 23:59:58+01:00"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2019-12-31 23:59:58 UTC", "YYYY-MM-DD HH24:MI:SS \"UTC\"",
     "2019-12-31 23:59:58 UTC"},
    {"Excel Time", "0.75", "EXCEL TIME", "18:00:00"},
    {"Excel Date", "43830", "EXCEL DATE", "2019-12-31"},
    {"Excel DateTime", "43830.5", "EXCEL DATETIME", "2019-12-31 12:00:00"},
};

// The SQL text that reads parameter paramName with the mask into a column of
// the field type.
inline std::string BindExpression(TDateFormatParser& parser, const std::string& mask, TDateFieldType fieldType,
                                  const std::string& paramName) {
    // Auto Detect, compared ignoring case, binds the parameter bare with no conversion around it.
    if (parsetext::EqualsNoCase(mask, "auto detect")) return ":" + paramName;
    // ToSqlExpression returns either a bare mask or a full expression holding the placeholder
    // ParamName, depending on the mask and the field type.
    std::string e = parser.ToSqlExpression(mask, fieldType);
    // For a full expression, the first ParamName becomes the bind name, so
    // TO_TIMESTAMP_TZ(ParamName,...) turns into TO_TIMESTAMP_TZ(:p,...).
    if (parsetext::Contains(e, "ParamName")) return parsetext::ReplaceFirst(e, "ParamName", ":" + paramName);
    // For a bare mask, the function follows the column type; every type other than the two
    // timestamp kinds, time and datetime included, falls to to_date.
    const char* function = fieldType == dftTimeStamp         ? "to_timestamp"
                           : fieldType == dftTimeStampOffset ? "to_timestamp_tz"
                                                             : "to_date";
    // With mask DD.MM.YYYY HH24:MI:SS, dftDateTime and parameter p_ORDER_DATE_0 this gives
    // to_date(:p_ORDER_DATE_0,'DD.MM.YYYY HH24:MI:SS').
    return std::string(function) + "(:" + paramName + ",'" + e + "')";
}
