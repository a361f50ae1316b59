// Fuzz target: a table file of any format read whole through the DBF engine,
// field descriptions and every value of every record. Every outcome must be
// values or an exception with a message; a crash, hang or sanitizer report
// is a finding.
#include "FuzzSupport.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFWarnings.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (SetDBFWarningHandler([](const std::string&) {}), true);
    (void)quiet;
    fuzzsupport::WriteScratch("t.dbf", data, size);
    try {
        auto t = OpenDBFTable(fuzzsupport::ScratchDir(), "t.dbf", dfAuto, dpDefault, cmReadOnly);
        t->Open();
        int bit = 1;
        for (int f = 0; f < t->FieldCount(); ++f) {
            TVirtualFieldDesc d;
            try {
                t->DescribeField(f, bit, d);
            } catch (const std::exception&) {
            }
        }
        TDBFValue v;
        int records = 0;
        for (t->First(); !t->EOF_() && records < 10000; t->Next(), ++records) {
            if (!t->ReadRecord()) break;
            for (int f = 0; f < t->FieldCount(); ++f) {
                try {
                    t->ReadField(f, v);
                    (void)v.AsText();
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
