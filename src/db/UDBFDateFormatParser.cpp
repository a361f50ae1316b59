// DBF masks and special layouts.
#include "db/UDBFDateFormatParser.h"

#include "db/UParseText.h"

// Layouts written in the generic mask words (hh24 for the hour, f for fraction digits);
// ConvertFormat turns such a mask into the DBF form.
void TDBFDateFormatParser::InitSpecialFormats() {
    FSpecialFormats = {"yyyy.mm.dd",
                       "dd.mm.yyyy",
                       "yyyymmdd",
                       "yyyymm",
                       "yymmdd",
                       "dd/mm/yy",
                       "dd.mm.yy",
                       "dd-mm-yy",
                       "yy.mm.dd",
                       "yy/mm/dd",
                       "dd mon yy",
                       "mon dd, yy",
                       "yyyy-mm-ddThh24:mi:ss.fff",
                       "mm.dd.yyyy hh24.mi.ss",
                       "dd.mm.yyyy hh24:mi:ss",
                       "yyyy_mm_dd_hh24:mi:ss",
                       "yyyymmdd hh24:mi:ss",
                       "yyyy-mm-dd-hh24.mi.ss.ffffff",
                       "yyyy-mm-dd hh24.mi.ss.ff",
                       "yyyy.mm.dd hh24:mi:ss.fff",
                       "yyyymmddhh24miss",
                       "dd.mm.yyyy.",
                       "dd.mm.yyyy. hh24:mi:ss",
                       "yyyy:mm:dd",
                       "yyyy:mm:dd hh24:mi:ss",
                       "yyyy:mm:dd hh24:mi:ssTZR",
                       "dy mon dd hh24:mi:ss TZR yyyy"};
}

std::string TDBFDateFormatParser::ConvertFormat(const std::string& format) {
    // Every hh24 becomes hh and every f becomes n, e.g. "yyyy-mm-dd hh24.mi.ss.ff" gives
    // "yyyy-mm-dd hh.mi.ss.nn".
    return parsetext::ReplaceAll(parsetext::ReplaceAll(format, "hh24", "hh"), "f", "n");
}
