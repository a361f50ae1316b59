// Reads every shared sample table and holds the result against the
// per-record dumps made by an independent reader. A table either reads with
// the same values wherever the dump is trustworthy, or fails with an error
// that names the file; a value the engine refuses must name the file, the
// record and the field.
#include "JsonLite.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFVisualFoxPro.h"
#include "platform/UCodePages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

// Renders each byte as two lowercase hex digits, high nibble first, so a blob can be held against
// the dump's hex text; e.g. bytes 0x1A 0xFF give "1aff".
std::string Hex(const std::string& b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Parses the number after a "cp" prefix and scans the enumeration values 1 to 23 for one whose
// CodePageNumber equals it. A name without the prefix, or a number no value carries, falls back to
// dpDefault and leaves the engine to choose.
TDBFCodePage OptionOfEncoding(const std::string& enc) {
    if (enc.rfind("cp", 0) != 0) return dpDefault;
    const int n = std::atoi(enc.c_str() + 2);
    for (int k = 1; k < 24; ++k)
        if (CodePageNumber(TDBFCodePage(k)) == n) return TDBFCodePage(k);
    return dpDefault;
}

// True when any entry of the meta's "caveats" array has a "text" containing part as a substring. A
// meta without caveats, or entries without text, give false. Callers match fragments of caveat
// wording, so those phrases must stay in step with the meta files.
bool HasCaveat(const TJson& meta, const std::string& part) {
    if (const TJson* c = meta.Find("caveats"))
        for (const auto& cv : c->items)
            if (const TJson* t = cv.Find("text"); t && t->text.find(part) != std::string::npos) return true;
    return false;
}

// Milliseconds since 1899-12-30 of an ISO date-time text.
bool IsoMs(const std::string& t, double& ms) {
    // Hour, minute and second default to zero, so a bare date such as "2001-02-03" (three
    // conversions) still parses. Fewer than three numbers is a failure. Seconds are read as a
    // double, which keeps fractions of a second.
    int y, mo, d, h = 0, mi = 0;
    double s = 0;
    if (sscanf(t.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &s) < 3) return false;
    // Whole days times 86400000 plus the time of day; e.g. 12:30:15.5 adds (12*3600 + 30*60)*1000
    // + 15500 = 45015500 ms.
    ms = double(DaysFromCivil(y, mo, d)) * 86400000.0 + (h * 3600 + mi * 60) * 1000.0 + s * 1000.0;
    return true;
}

// One table's result. When error is set at opening, nothing was counted. When it is set during the
// walk, the counts cover only the values reached before it. The test reports a failed table and
// ignores its mismatches.
struct TTableOutcome {
    std::string path;
    std::string error;  // the table could not be read (empty: read)
    int compared = 0;   // values compared
    int refused = 0;    // values the engine refused with a clear error
    std::vector<std::string> mismatches;
};

// Run loads the meta and the per-record dump, opens the table in the dump's encoding, walks every
// record, and compares each field value that the caveats allow. The converters and FRecords set up
// by Run are used by Same, Bytes and SameText during that walk.
class TSampleChecker {
public:
    TSampleChecker(const std::string& root, const std::string& rel) : FRoot(root), FRel(rel) {}

    TTableOutcome Run() {
        TTableOutcome out;
        out.path = FRel;
        // Both dump files sit under expected/ at the table's relative path plus a suffix. The
        // table itself sits under files/ at the same relative path.
        const std::string metaText = bmtest::ReadFile(FRoot + "/expected/" + FRel + ".meta.json");
        FMeta = TJsonParser::Parse(metaText);
        LoadExpected();
        const fs::path p = fs::path(FRoot) / "files" / FRel;
        // A missing or non-string encoding gives empty text. That maps to dpDefault and turns off
        // byte comparison below.
        const std::string enc = FMeta.Find("encoding_used") && FMeta.Find("encoding_used")->kind == TJson::String
                                    ? FMeta.Find("encoding_used")->text
                                    : "";
        const TDBFCodePage option = OptionOfEncoding(enc);
        std::unique_ptr<TDBFDBase> table;
        try {
            // An exception from either the factory or Open is the table's only error, and nothing
            // is compared. Read-only mode leaves the sample file unchanged.
            table = OpenDBFTable(p.parent_path().string(), p.filename().string(), dfAuto, option, cmReadOnly);
            table->Open();
        } catch (const std::exception& e) {
            out.error = e.what();
            return out;
        }
        // Every table that opens describes its columns for the SQL layer.
        try {
            // A failure to describe the fields becomes a mismatch, not an error, so the table's
            // values are still read and compared.
            int bit = 1;
            TVirtualFieldDesc desc;
            for (int f = 0; f < table->FieldCount(); ++f) table->DescribeField(f, bit, desc);
        } catch (const std::exception& e) {
            out.mismatches.push_back(std::string("describing the fields failed: ") + e.what());
        }
        std::unique_ptr<TCodePageConverter> expectedConv;
        // When the dump decoded text with another code page than the engine, strings are compared
        // as bytes, each side converted back from UTF-8 with its own code page. For example, the
        // dump name "cp850" becomes "CP850", and FByteDomain is set unless the engine's iconv name
        // is exactly that.
        const std::string engineName = IconvNameOfCodePage(table->CodePage());
        std::string encName = enc;
        if (encName.rfind("cp", 0) == 0) encName = "CP" + encName.substr(2);
        FByteDomain = !enc.empty() && enc != "ascii" && encName != engineName;
        FEngineConv = std::make_unique<TCodePageConverter>(table->CodePage());
        if (FByteDomain)
            expectedConv = std::make_unique<TCodePageConverter>(enc == "latin-1" ? std::string("ISO-8859-1") : enc);
        // Without byte comparison, both pointers share the engine converter, so the blob fallback
        // in Same always has a converter.
        FExpectedConv = expectedConv ? expectedConv.get() : FEngineConv.get();
        // Untrusted values are still read field by field, so refusals are counted and checked for
        // clarity. Only the comparison itself is skipped.
        bool valuesTrusted = !HasCaveat(FMeta, "record length disagrees") && !HasCaveat(FMeta, "DATASUS");
        // The dump takes the decimals byte of every C field as the high byte
        // of its length; where the engine does not, the dump is misaligned.
        for (int f = 0; f < table->FieldCount(); ++f)
            if (table->GetFieldType(f) == 'C' && table->GetField(f)[17] != 0 && table->GetFieldLength(f) < 256)
                valuesTrusted = false;
        // Each of these flags skips one kind of value the dump is known to get wrong. Each is
        // found by a fragment of its caveat text.
        const bool blobsUnknown = HasCaveat(FMeta, "Q (varbinary) / W (blob) unsupported");
        const bool nullsWrong = HasCaveat(FMeta, "nullable VFP fields");
        const bool varcharWrong = HasCaveat(FMeta, "V (varchar) parsed as C");
        const bool db3Cut = HasCaveat(FMeta, "dBase III DBT read");
        const bool db4Cut = HasCaveat(FMeta, "dBase IV-style DBT read");
        try {
            // The walk ends when EOF_ reports the end, or when ReadRecord returns false. An
            // exception goes to the outer catch and becomes the table's error.
            table->First();
            TDBFValue v;
            while (!table->EOF_()) {
                if (!table->ReadRecord()) break;
                // RecNo is zero-based and the dump's _recno is one-based; e.g. the first record,
                // RecNo 0, looks up dump key 1.
                const int recno = table->RecNo() + 1;
                auto it = FRecords.find(recno);
                // A record the dump lacks is still read for refusals but is not compared.
                const TJson* rec = it == FRecords.end() ? nullptr : &it->second;
                if (rec && rec->Find("_deleted") && rec->Find("_deleted")->b != table->RecordDeleted())
                    out.mismatches.push_back("record " + std::to_string(recno) + ": deleted flag differs");
                // Dump members other than _recno and _deleted are kept in their stored order and
                // paired with fields by position. The count must therefore match before
                // expected[f] is indexed.
                std::vector<const TJson*> expected;
                if (rec)
                    for (const auto& m : rec->members)
                        if (m.first != "_recno" && m.first != "_deleted") expected.push_back(&m.second);
                if (rec && int(expected.size()) != table->FieldCount()) {
                    out.mismatches.push_back("record " + std::to_string(recno) + ": field count differs");
                    // Dropping rec keeps expected[f] from being indexed out of range. The fields
                    // are still read, so refusals are still caught.
                    rec = nullptr;
                }
                for (int f = 0; f < table->FieldCount(); ++f) {
                    try {
                        table->ReadField(f, v);
                    } catch (const std::exception& e) {
                        const std::string msg = e.what();
                        // A refusal counts as clear only if its message contains the file name,
                        // "record N" with the one-based number, and the field name. Any other
                        // refusal is also recorded as a mismatch.
                        const bool clear = msg.find(p.filename().string()) != std::string::npos &&
                                           msg.find("record " + std::to_string(recno)) != std::string::npos &&
                                           msg.find(table->GetFieldName(f)) != std::string::npos;
                        if (!clear) out.mismatches.push_back("unclear error: " + msg);
                        ++out.refused;
                        FRefusals.push_back(msg);
                        // A refused value is neither compared nor counted in compared.
                        continue;
                    }
                    if (!rec || !valuesTrusted) continue;
                    const TJson& e = *expected[f];
                    const char type = table->GetFieldType(f);
                    if (e.kind == TJson::Object) continue;  // the dump could not parse it either
                    if (nullsWrong && v.Kind == vkNull) continue;
                    if (varcharWrong && type == 'V') continue;
                    if (blobsUnknown && (type == 'Q' || type == 'W')) continue;
                    std::string why;
                    // compared counts every value that reached Same, whether it matched or not.
                    if (!Same(*table, f, type, v, e, db3Cut, db4Cut, why))
                        out.mismatches.push_back("record " + std::to_string(recno) + " field " +
                                                 table->GetFieldName(f) + ": " + why);
                    ++out.compared;
                }
                table->Next();
            }
        } catch (const std::exception& e) {
            // An exception mid-walk keeps the counts gathered so far but marks the whole table as
            // failed.
            out.error = e.what();
        }
        // Nothing may be lost: with a consistent header, the dump's records are all read.
        if (out.error.empty() && valuesTrusted && !FRecords.empty() && !HasCaveat(FMeta, "header record count") &&
            !HasCaveat(FMeta, "deletion flag other") && int(FRecords.size()) != table->GetRecordCount())
            out.mismatches.push_back("record count " + std::to_string(table->GetRecordCount()) + " but the dump has " +
                                     std::to_string(FRecords.size()));
        return out;
    }

    // Refusal messages in reading order. The test prints the first one when any value was refused.
    std::vector<std::string> FRefusals;

private:
    // Each non-empty line of the .jsonl file is one record object, keyed by its _recno text; a
    // later line with the same number replaces an earlier one. A missing file leaves FRecords
    // empty, so nothing is compared and the count check is skipped.
    void LoadExpected() {
        std::ifstream in(FRoot + "/expected/" + FRel + ".jsonl");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            TJson r = TJsonParser::Parse(line);
            FRecords[std::stoi(r.Find("_recno")->text)] = std::move(r);
        }
    }

    // Outside the byte domain, both texts are returned unchanged. Otherwise each is converted back
    // from UTF-8 with its own side's code page. A conversion that throws makes the pair count as
    // unequal instead of failing the table.
    bool Bytes(const std::string& engine, const std::string& expected, std::string& a, std::string& b) const {
        if (!FByteDomain) {
            a = engine;
            b = expected;
            return true;
        }
        try {
            a = FEngineConv->FromUtf8(engine);
            b = FExpectedConv->FromUtf8(expected);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Same rule as Bytes for plain equality: text that cannot be encoded in its code page counts
    // as different.
    bool SameText(const std::string& engine, const std::string& expected) const {
        if (!FByteDomain) return engine == expected;
        try {
            return FEngineConv->FromUtf8(engine) == FExpectedConv->FromUtf8(expected);
        } catch (const std::exception&) {
            return false;
        }
    }

    // Decides one value by the engine's value kind. why is filled first with both sides, each cut
    // to 80 characters, so every false result already carries its message.
    bool Same(TDBFDBase& t, int f, char type, const TDBFValue& v, const TJson& e, bool db3Cut, bool db4Cut,
              std::string& why) const {
        why = "engine " + std::to_string(int(v.Kind)) + " \"" + v.AsText().substr(0, 80) + "\" vs dump " +
              (e.kind == TJson::Null ? std::string("null") : "\"" + e.text.substr(0, 80) + "\"");
        // A dump null matches an engine null, or a C field read as an empty string.
        if (e.kind == TJson::Null) return v.Kind == vkNull || (type == 'C' && v.Bytes.empty());
        if (v.Kind == vkNull) {
            // The dump gives blank text and unset fields their filler.
            if (e.kind == TJson::String && e.text.empty()) return true;
            if (e.kind == TJson::Bool && !e.b && type == 'L') return false;
            return false;
        }
        switch (v.Kind) {
            case vkString: {
                if (e.kind != TJson::String) return false;
                std::string eng = v.Bytes;
                // When the dump cut dBase III memos, the engine's memo text is cut at its first
                // 0x1A byte before comparing, so bytes the dump never saw are ignored.
                if (GetFieldIsMemoText(t, f) && db3Cut) {
                    const size_t cut = eng.find('\x1A');
                    if (cut != std::string::npos) eng.resize(cut);
                }
                if (GetFieldIsMemoText(t, f) && db4Cut) {
                    // The dump reads 8 bytes past the stated length and cuts at 0x1F.
                    std::string a, b;
                    if (!Bytes(eng, e.text, a, b)) return false;
                    const size_t cut = a.find('\x1F');
                    const std::string ac = cut == std::string::npos ? a : a.substr(0, cut);
                    // They match when the dump equals the engine text cut at 0x1F, or when the
                    // dump starts with the whole engine text and is at most 8 bytes longer. E.g. a
                    // 10-byte engine text matches a 15-byte dump that begins with it.
                    return b == ac ||
                           (b.size() >= a.size() && b.size() <= a.size() + 8 && b.compare(0, a.size(), a) == 0);
                }
                return SameText(eng, e.text);
            }
            case vkBlob: {
                if (e.kind != TJson::String) return false;
                // A blob matches as lowercase hex of its bytes or, failing that, when the dump's
                // text converted back with the expected code page gives the same bytes.
                if (Hex(v.Bytes) == e.text) return true;
                // The dump decoded these bytes as text.
                try {
                    return FExpectedConv->FromUtf8(e.text) == v.Bytes;
                } catch (const std::exception&) {
                    return false;
                }
            }
            case vkNumeric:
                if (e.kind != TJson::Number) return false;
                // An integral dump number is compared digit for digit. The engine text loses
                // trailing fractional zeros, the point, leading zeros and the sign of zero; e.g.
                // "-0012.00" becomes "-12", and "-0.00" becomes "0".
                if (e.IsInteger()) {
                    // Exact: the digits must agree, not only the doubles.
                    std::string a = v.Bytes;
                    if (a.find('.') != std::string::npos) {
                        while (a.back() == '0') a.pop_back();
                        if (a.back() == '.') a.pop_back();
                    }
                    const bool neg = !a.empty() && a[0] == '-';
                    std::string digits = neg ? a.substr(1) : a;
                    const size_t nz = digits.find_first_not_of('0');
                    digits = nz == std::string::npos ? "0" : digits.substr(nz);
                    std::string en = e.text;
                    return (neg && digits != "0" ? "-" + digits : digits) == en;
                }
                // Non-integral numbers are parsed as doubles on both sides and must be exactly
                // equal.
                return std::strtod(v.Bytes.c_str(), nullptr) == std::strtod(e.text.c_str(), nullptr);
            // The integer must print to exactly the dump's text, so a dump written as "5.0" would
            // not match 5.
            case vkInteger: return e.kind == TJson::Number && std::to_string(v.Int) == e.text;
            case vkFloat:
                // A float matches exactly, or within 1e-12 of the engine value's magnitude; e.g.
                // 1000.0 accepts a dump value that is off by up to 1e-9.
                return e.kind == TJson::Number &&
                       (v.Float == std::strtod(e.text.c_str(), nullptr) ||
                        std::fabs(v.Float - std::strtod(e.text.c_str(), nullptr)) <= 1e-12 * std::fabs(v.Float));
            case vkBoolean: return e.kind == TJson::Bool && e.b == (v.Int != 0);
            // A date is compared as text against the engine's own text form of it.
            case vkDate: return e.kind == TJson::String && e.text == v.AsText();
            case vkDateTime: {
                double ms;
                if (e.kind != TJson::String || !IsoMs(e.text, ms)) return false;
                // Both sides are milliseconds from the same epoch and may differ by half a second
                // at most; e.g. 400 ms apart matches, and 600 ms does not.
                return std::fabs(ms - double(v.Int)) <= 500.0;
            }
            case vkCurrency: {
                if (e.kind != TJson::String) return false;
                // The dump gives currency as decimal text. Scaled by 10000 in long double and
                // rounded, it must equal the engine's stored integer; e.g. "12.3456" gives 123456.
                const long double x = std::strtold(e.text.c_str(), nullptr) * 10000.0L;
                return std::llround(x) == v.Int;
            }
            default: return false;
        }
    }

    // Only M fields count as memo text for the two memo cuts in Same.
    static bool GetFieldIsMemoText(TDBFDBase& t, int f) { return t.GetFieldType(f) == 'M'; }

    std::string FRoot, FRel;
    TJson FMeta;
    // Dump records by one-based record number.
    std::map<int, TJson> FRecords;
    // Set by Run when the dump's encoding differs from the engine's code page. It makes Bytes and
    // SameText compare encoded bytes instead of UTF-8.
    bool FByteDomain = false;
    std::unique_ptr<TCodePageConverter> FEngineConv;
    // Points at the dump-side converter held by a local of Run, or at FEngineConv. It is only used
    // while Run is executing.
    const TCodePageConverter* FExpectedConv = nullptr;
};

}  // namespace

// Every table named by a .meta.json file is checked in sorted order. Each mismatch is a separate
// failure, a table that fails must name its file, and the totals are printed at the end.
TEST(DBFSamples, EveryTableReadsCorrectlyOrFailsClearly) {
    BM_REQUIRE_SHARED();
    const std::string root = bmtest::SharedDir() + "/dbf-samples";
    if (!fs::is_directory(root + "/expected")) GTEST_SKIP() << "no dbf-samples in the shared folder";
    std::vector<std::string> tables;
    for (const auto& e : fs::recursive_directory_iterator(root + "/expected")) {
        const std::string s = e.path().string();
        // Removing the 10-character ".meta.json" suffix gives the relative table path; e.g.
        // expected/a/b.dbf.meta.json gives a/b.dbf.
        if (s.size() > 10 && s.compare(s.size() - 10, 10, ".meta.json") == 0)
            tables.push_back(fs::relative(s.substr(0, s.size() - 10), root + "/expected").string());
    }
    std::sort(tables.begin(), tables.end());
    // The sample set has a fixed size, so a missing or extra meta file fails here before anything
    // is read.
    ASSERT_EQ(tables.size(), 249u);
    int read = 0, failed = 0, values = 0, refused = 0;
    std::ostringstream report;
    for (const auto& rel : tables) {
        TSampleChecker c(root, rel);
        TTableOutcome o = c.Run();
        if (!o.error.empty()) {
            ++failed;
            report << "FAILS " << rel << "\n      " << o.error.substr(0, 300) << "\n";
            const std::string base = fs::path(rel).filename().string();
            const std::string stem = fs::path(rel).stem().string();
            // Only the file's stem must appear in the error, so a message may name the table
            // without its extension.
            EXPECT_TRUE(o.error.find(stem) != std::string::npos)
                << rel << ": error does not name the file: " << o.error;
            continue;
        }
        ++read;
        values += o.compared;
        refused += o.refused;
        for (const auto& m : o.mismatches) ADD_FAILURE() << rel << ": " << m;
        if (o.refused)
            report << "REFUSED " << o.refused << " values in " << rel << ": " << c.FRefusals[0].substr(0, 300) << "\n";
    }
    std::printf("%s\nsamples: %d read, %d failed with an error, %d values compared, %d values refused\n",
                report.str().c_str(), read, failed, values, refused);
}

// Every record of every sample table that opens (at most 3000 per table, on
// a copy) is rewritten with its own decoded values: the values read back the
// same, and memo files do not grow, since no memo changed.
TEST(DBFSamples, RewritingEveryRecordWithItsOwnValuesKeepsThem) {
    BM_REQUIRE_SHARED();
    const std::string root = bmtest::SharedDir() + "/dbf-samples/files";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no dbf-samples in the shared folder";
    std::vector<fs::path> tables;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        // The extension is lowercased, so .DBF and .dbf tables are both taken.
        for (char& c : ext) c = char(std::tolower((unsigned char)c));
        if (e.is_regular_file() && ext == ".dbf") tables.push_back(e.path());
    }
    std::sort(tables.begin(), tables.end());
    int rewritten = 0, refused = 0, tablesDone = 0;
    std::ostringstream report;
    for (const auto& src : tables) {
        bmtest::TempDir dir;
        const std::string stem = src.stem().string();
        // Every file in the folder with the same stem, compared without case, is copied along with
        // the table, which brings its memo and index files. Owner write permission is added
        // because records are edited in place.
        for (const auto& e : fs::directory_iterator(src.parent_path())) {
            const std::string s = e.path().stem().string();
            if (s.size() == stem.size() && strcasecmp(s.c_str(), stem.c_str()) == 0) {
                fs::copy_file(e.path(), dir.path() / e.path().filename());
                fs::permissions(dir.path() / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
            }
        }
        std::unique_ptr<TDBFDBase> t;
        try {
            t = OpenDBFTable(dir.path().string(), src.filename().string(), dfAuto, dpDefault, cmExclusive);
            t->Open();
        } catch (const std::exception&) {
            continue;  // the reading test covers tables that do not open
        }
        ++tablesDone;
        // The memo name is kept when the table reports a memo or the file exists. Its size before
        // any edit is the baseline for the growth check at the end.
        const std::string memo = t->HasMemoFile() || fs::exists(t->MemoFileName()) ? t->MemoFileName() : "";
        const auto memoSize = !memo.empty() && fs::exists(memo) ? fs::file_size(memo) : 0;
        const int fields = t->FieldCount();
        std::vector<TDBFValue> before(static_cast<size_t>(fields)), after(static_cast<size_t>(fields));
        // Only the first 3000 records are rewritten. SetRecno takes zero-based numbers, while
        // messages use r + 1.
        const int count = std::min(t->GetRecordCount(), 3000);
        for (int r = 0; r < count; ++r) {
            t->SetRecno(r);
            try {
                // A record that cannot be read ends this table's rewriting; later records are not
                // tried.
                if (!t->ReadRecord()) break;
            } catch (const std::exception&) {
                break;
            }
            bool readable = true;
            std::vector<TVirtualValue> values;
            // A record with any unreadable field is skipped whole and never edited.
            for (int f = 0; f < fields && readable; ++f) {
                try {
                    t->ReadField(f, before[size_t(f)]);
                    values.push_back(VirtualValueOf(before[size_t(f)]));
                } catch (const std::exception&) {
                    readable = false;
                }
            }
            if (!readable) continue;
            try {
                // The position is set again before the edit and again before the read-back, since
                // each works on the current record.
                t->SetRecno(r);
                t->EditRecord(values);
            } catch (const std::exception& e) {
                ++refused;
                const std::string msg = e.what();
                // A refused edit must name the one-based record number. It is reported, and the
                // next record is tried.
                EXPECT_NE(msg.find("record " + std::to_string(r + 1)), std::string::npos) << msg;
                report << "REFUSED " << src.filename().string() << ": " << msg.substr(0, 200) << "\n";
                continue;
            }
            ++rewritten;
            t->SetRecno(r);
            ASSERT_TRUE(t->ReadRecord());
            for (int f = 0; f < fields; ++f) {
                t->ReadField(f, after[size_t(f)]);
                const TDBFValue& a = before[size_t(f)];
                const TDBFValue& b = after[size_t(f)];
                if (t->IsNullFlagsField(f)) continue;  // its bits follow the values
                // Values agree when both kind and text form agree. The two exceptions below cover
                // number rounding and empty text.
                bool same = a.Kind == b.Kind && a.AsText() == b.AsText();
                // Numbers are written in the field's own decimals.
                if (!same && a.Kind == vkNumeric && b.Kind == vkNumeric)
                    same =
                        std::fabs(a.AsFloat() - b.AsFloat()) <= 0.5000001 * std::pow(10.0, -t->GetFieldNumDecimal(f));
                // An empty text (a character field of zero bytes) is written
                // as blanks, which read as null.
                if (!same && t->GetFieldType(f) == 'C' && a.Kind == vkString && a.Bytes.empty() && b.Kind == vkNull)
                    same = true;
                if (!same)
                    ADD_FAILURE() << src.string() << " record " << r + 1 << " field " << t->GetFieldName(f) << ": \""
                                  << a.AsText().substr(0, 60) << "\" (" << int(a.Kind) << ") became \""
                                  << b.AsText().substr(0, 60) << "\" (" << int(b.Kind) << ")";
            }
        }
        // No memo changed, so the memo file must keep exactly the size it had before the edits.
        if (!memo.empty() && fs::exists(memo)) {
            EXPECT_EQ(fs::file_size(memo), memoSize) << src.string();
        }
    }
    std::printf("%srewritten: %d records of %d tables, %d refused\n", report.str().c_str(), rewritten, tablesDone,
                refused);
}
