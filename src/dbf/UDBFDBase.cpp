/*
 * Reads and writes dBase III style tables and is the base that the other xBase formats override.
 * Prepare loads the header into FHeader and the field descriptors into the per-field arrays. Open
 * then attaches the data stream, recounts the records and opens the memo file and the structural
 * index. A record is read whole into FCurrentRecordBuffer by its 0-based number, and each field is
 * decoded by its type letter into a TDBFValue. Writes encode values into that same buffer.
 * InsertRecord, EditRecord and SetRecordDeleted then write it back, moving index keys under a mark
 * and rolling back the index when a step fails. A shared connection reads through read-only
 * handles until the first write reopens them, and transactions log each change so that
 * RollbackTransaction can replay the log backwards.
 */
#include "dbf/UDBFDBase.h"

#include "dbf/UDBFFileSwap.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFWarnings.h"
#include "platform/UHandle.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <stdexcept>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Indexed by the integer value of TDBFFormat; DBFFormatName returns the bare number for anything
// outside these ten entries.
const char* const kFormatNames[] = {"dfAuto",    "dfdBaseIII",     "dfdBaseIV",  "dfdBaseV",   "dfdBaseVII",
                                    "dfFoxPro2", "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"};

// Pairs a code page number with the language-driver byte that the header stores for it.
struct TCodePageRow {
    int codePage;
    uint8_t langDrv;
};
// Indexed by the integer value of TDBFCodePage; CodePageNumber and LanguageDriverOf both give 0
// outside these 24 rows. Row 0 holds 0 for both values, which Prepare reads as "no code page" and
// replaces with DefaultTableCodePage().
const TCodePageRow kCodePages[] = {{0, 0x00},    {437, 0x01},  {737, 0x6A},  {850, 0x02},  {852, 0x64},  {857, 0x6B},
                                   {860, 0x24},  {861, 0x67},  {863, 0x6C},  {865, 0x66},  {866, 0x65},  {874, 0x7C},
                                   {932, 0x7B},  {936, 0x7A},  {950, 0x78},  {949, 0x79},  {1250, 0xC8}, {1251, 0xC9},
                                   {1252, 0x03}, {1253, 0xCB}, {1254, 0xCA}, {1255, 0x7D}, {1256, 0x7E}, {1257, 0xCC}};

bool FileExistsPlain(const std::string& p) {
    struct stat st;
    // True only for an existing regular file; stat follows symbolic links, and a directory or a
    // missing path gives false.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Strips spaces and NUL bytes from both ends, so a field holding only padding gives "".
std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

// Keeps printable ASCII and writes every other byte as \xHH, so a field "1" followed by a NUL
// shows as "1\x00" in error messages.
std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) out += char(c);
        else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Rounds the digit string `digits` (no sign) so that `keep` digits remain,
// half away from zero; returns true when a carry grew the number.
bool RoundDigits(std::string& digits, size_t keep) {
    // Nothing is rounded when the digits already fit; for example, "12" with keep 3 stays "12".
    if (digits.size() <= keep) return false;
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return false;
    // The carry runs from the last kept digit leftwards. "1996" with keep 3 keeps "199", and the
    // '6' rounds it to "200", so the result is false. "999" with keep 2 becomes "00", gets a
    // leading '1' to make "100", and returns true because one digit more than keep remains.
    for (size_t i = keep; i-- > 0;) {
        if (digits[i] == '9') digits[i] = '0';
        else {
            ++digits[i];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

}  // namespace

std::string DBFFormatName(TDBFFormat f) {
    const int i = int(f);
    // Outside the table's range the format is named by its integer value, so error messages still
    // show something.
    return i >= 0 && i < 10 ? kFormatNames[i] : std::to_string(i);
}

int CodePageNumber(TDBFCodePage cp) {
    const int i = int(cp);
    return i >= 0 && i < 24 ? kCodePages[i].codePage : 0;
}

uint8_t LanguageDriverOf(TDBFCodePage cp) {
    const int i = int(cp);
    return i >= 0 && i < 24 ? kCodePages[i].langDrv : 0;
}

// Several language-driver bytes map to the same code page; any byte not listed gives dpDefault,
// and DeclaredCodePage then turns that into dpDefault's own number.
TDBFCodePage CodePageOfLanguageDriver(uint8_t b) {
    switch (b) {
        case 0x01:
        case 0x09:
        case 0x0B:
        case 0x0D:
        case 0x0F:
        case 0x11:
        case 0x15:
        case 0x18:
        case 0x19:
        case 0x1B: return dpUnitedStatesOEM;
        case 0x02:
        case 0x0A:
        case 0x0E:
        case 0x10:
        case 0x12:
        case 0x14:
        case 0x16:
        case 0x1A:
        case 0x1D:
        case 0x25:
        case 0x37: return dpWesternEuropeanDOS;
        case 0x03:
        case 0x57:
        case 0x58:
        case 0x59: return dpWesternEuropeanANSI;
        case 0x08:
        case 0x17:
        case 0x66: return dpNordicDOS;
        case 0x13:
        case 0x7B: return dpJapanese;
        case 0x1C:
        case 0x6C: return dpFrenchCanadianDOS;
        case 0x1F:
        case 0x22:
        case 0x23:
        case 0x40:
        case 0x64:
        case 0x87: return dpCentralEuropeanDOS;
        case 0x24: return dpPortugueseDOS;
        case 0x26:
        case 0x65: return dpCyrillicDOS;
        case 0x4D:
        case 0x7A: return dpChineseSimplified;
        case 0x4E:
        case 0x79: return dpKorean;
        case 0x4F:
        case 0x78: return dpChineseTraditional;
        case 0x50:
        case 0x7C: return dpThai;
        case 0x67: return dpIcelandicDOS;
        case 0x6A:
        case 0x86: return dpGreekDOS;
        case 0x6B:
        case 0x88: return dpTurkishDOS;
        case 0x7D: return dpHebrewANSI;
        case 0x7E: return dpArabicANSI;
        case 0xC8: return dpCentralEuropeanANSI;
        case 0xC9: return dpCyrillicANSI;
        case 0xCA: return dpTurkishANSI;
        case 0xCB: return dpGreekANSI;
        case 0xCC: return dpBalticANSI;
        default: return dpDefault;
    }
}

// Looks up a path while ignoring the letter case of its last component only; the directory part is
// used as given.
std::string FindFileIgnoringCase(const std::string& path) {
    // An existing exact path is returned unchanged without reading the directory.
    if (FileExistsPlain(path)) return path;
    const size_t slash = path.find_last_of('/');
    // "x.dbf" is searched for in ".", and "/x.dbf" in "/", because slash 0 keeps the root.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const TDirHandle d(::opendir(dir.c_str()));
    if (!d) return path;
    std::string found;
    // The first entry that matches ignoring case wins, in readdir order; for example,
    // "data/Table.dbf" finds "data/TABLE.DBF".
    while (dirent* e = ::readdir(d.get())) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + e->d_name;
            break;
        }
    }
    // When the directory cannot be opened or has no match, the original path comes back, and the
    // later open reports the missing file.
    return found.empty() ? path : found;
}

// ---------------------------------------------------------------------------

TDBFDBase::TDBFDBase(const std::string& database, const std::string& tableName, TDBFCodePage codePage,
                     TDBFConnectMode connectMode, TDBFIndexKind indexOnReading)
    : FCodePage(codePage), FConnectMode(connectMode), FIndexOnReading(indexOnReading) {
    // The database folder gets a trailing '/' unless it is empty, so database "data" and table
    // "orders" give "data/orders.DBF".
    std::string folder = database;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    FFileName = folder + tableName;
    const size_t slash = tableName.find_last_of('/');
    const std::string base = slash == std::string::npos ? tableName : tableName.substr(slash + 1);
    // ".DBF" is added only when the last path component has no dot; a dot in a folder name does
    // not count, so "v1.2/orders" still gets the extension.
    if (base.find('.') == std::string::npos) FFileName += ".DBF";
    // Derived constructors run after this one and overwrite the format, as the Clipper and
    // Codebase constructors do.
    FDBFFormat = dfdBaseIII;
}

TDBFDBase::~TDBFDBase() { Close(); }

// Round-trips the header's language-driver byte through the code page enum to get a code page
// number.
int TDBFDBase::DeclaredCodePage() const { return CodePageNumber(CodePageOfLanguageDriver(Header().langDrv)); }

TDBFOpenMode TDBFDBase::OpenMode() const {
    // Shared tables are read through read-only handles; the first write
    // reopens them (RequireWritable).
    return FConnectMode == cmExclusive ? TDBFOpenMode::ReadWriteExclusive : TDBFOpenMode::ReadOnly;
}

std::string TDBFDBase::MemoFileName() const {
    std::string stem = FFileName, ext;
    const size_t dot = stem.find_last_of('.');
    const size_t slash = stem.find_last_of('/');
    // The dot must come after the last slash, so "dir.v2/table" has no extension and
    // "dir.v2/table" + memo extension is looked up.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        ext = stem.substr(dot);
        stem.resize(dot);
    }
    std::string memoExt = GetMemoExt();
    // Database containers and other FoxPro tables name their memo after their
    // own extension: ".DBC" -> ".DCT", ".SCX" -> ".SCT", ".VCX" -> ".VCT".
    if (memoExt == ".FPT" && ext.size() == 4 && strcasecmp(ext.c_str(), ".DBF") != 0) {
        if (strcasecmp(ext.c_str(), ".DBC") == 0) memoExt = ".DCT";
        else if (ext[3] == 'X' || ext[3] == 'x') memoExt = ext.substr(0, 3) + "T";
    }
    // The memo is then looked up ignoring case, so a table "ORDERS.DBF" finds "orders.fpt".
    return FindFileIgnoringCase(stem + memoExt);
}

std::string TDBFDBase::ToUtf8(std::string_view bytes) const {
    std::string out;
    // Before Prepare has set FEncoding, bytes pass through unchanged.
    if (FEncoding) FEncoding->AppendUtf8(bytes.data(), bytes.size(), out);
    else out.assign(bytes);
    return out;
}

std::string TDBFDBase::FromUtf8(std::string_view text) const {
    return FEncoding ? FEncoding->FromUtf8(text) : std::string(text);
}

std::string TDBFDBase::Context(int fieldNo) const {
    // Records are shown 1-based. A field name is added only for a valid field number, so
    // Context(-1) names only the table and the record.
    std::string s = " (table " + FFileName + ", record " + std::to_string(FCurrentRecNo + 1);
    if (fieldNo >= 0 && fieldNo < FFieldCount) s += ", field " + FNames[fieldNo];
    return s + ")";
}

void TDBFDBase::UnknownType(int fieldNo) const {
    throw std::runtime_error(std::string("Unknown type ") + FTypes[fieldNo]);
}

void TDBFDBase::RequireWritable() {
    // RequireWritable is the gate for every write. An exclusive stream is already writable, a
    // cmReadOnly connection is refused, and only a shared one is reopened.
    if (!FStream) throw std::runtime_error("Table " + FFileName + " is not open");
    if (FStream->Writable()) return;
    if (FConnectMode != cmShared) throw std::runtime_error("Table " + FFileName + " is open for reading only");
    // The new stream and memo are fully opened before anything is replaced, so a failure leaves
    // the old read-only handles in place.
    auto stream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::ReadWriteShared);
    std::unique_ptr<TDBFMemoFile> memo;
    if (FMemo) {
        memo = CreateMemo(FMemo->FileName(), TDBFOpenMode::ReadWriteShared);
        memo->Open();
    }
    FStream = std::move(stream);
    // The memo is reopened under the name it already had, not looked up again.
    if (memo) FMemo = std::move(memo);
}

void TDBFDBase::Warn(const std::string& text) const { DBFWarning(text); }

// Prepare refuses any field whose type this returns false for; the base format allows these five
// letters.
bool TDBFDBase::IsFieldTypeAllowed(char c) const { return c == 'C' || c == 'N' || c == 'D' || c == 'L' || c == 'M'; }

bool TDBFDBase::IsFieldTypeIndexable(char c) const { return c == 'C' || c == 'D' || c == 'N'; }

void TDBFDBase::SetMemoFlag(bool hasMemo) {
    // Bit 0x80 of the version byte is the same bit that Prepare reads into FHasDbtMemoFiles; the
    // change reaches the file only through WriteHeader.
    if (hasMemo) HeaderVersion() |= 0x80;
    else HeaderVersion() &= 0x7F;
}

void TDBFDBase::ReadFieldName(int fieldNo) {
    const uint8_t* d = GetField(fieldNo);
    // 48-byte descriptors allow names of up to 32 bytes and 32-byte descriptors up to 11; a name
    // stops at its first NUL.
    const int maxLen = FFieldSize == 48 ? 32 : 11;
    int n = 0;
    while (n < maxLen && d[n] != 0) ++n;
    FNames[fieldNo] = ToUtf8(std::string_view(reinterpret_cast<const char*>(d), size_t(n)));
}

// Appends a warning for oversized numbers and dates and throws for type P, for unknown letters and
// for a size outside the type's range; for example, an 'L' field of length 2 is refused.
void TDBFDBase::CheckFieldLength(int i) {
    const char t = FTypes[i];
    const int len = FLengths[i];
    bool ok = true;
    // Sizes beyond the usual limits that still read safely: numbers longer
    // than 32 (their text is read whole) and dates longer than 8 (blanks
    // after the eight digits); anything else in them fails its own value.
    const bool wideNumber = (t == 'N' || t == 'F') && len > 32;
    const bool wideDate = t == 'D' && len > 8;
    if (wideNumber || wideDate)
        FWarnings.push_back("field " + FNames[i] + " of type " + t + " has the unusual size " + std::to_string(len) +
                            "; it is read as it stands");
    switch (t) {
        case 'C': ok = len >= 1 && len <= 255; break;  // 255 is written by many tools; longer is the extended form
        case 'N':
        case 'F': ok = len >= 1; break;
        case 'D': ok = len >= 8; break;
        case 'L': ok = len == 1; break;
        case 'M':
        case 'G':
        case 'W':
        case '0': ok = len > 0; break;
        case 'B': ok = len >= 1; break;
        case 'O': ok = len > 0; break;
        case 'I':
        case '+': ok = len == 4; break;
        case '@':
        case 'T':
        case 'Y': ok = len == 8; break;
        case 'V':
        case 'Q': ok = len >= 1 && len <= 254; break;
        case 'P': throw std::runtime_error("Type P not implemented yet\r\n" + FFileName);
        default: throw std::runtime_error(std::string("Unknown type ") + t + "\r\n" + FFileName);
    }
    if (!ok)
        throw std::runtime_error("Field \"" + FNames[i] + "\" of type \"" + t + "\" has a wrong size " +
                                 std::to_string(len) + ".\r\n\r\n" + FFileName);
}

void TDBFDBase::Prepare() {
    // Preparing again drops every open handle first, so a table that was opened before is reread
    // from scratch.
    Close();
    FPrepared = false;
    // The case-corrected name is kept, so later opens and the memo and index lookups start from
    // the name as it is on disk.
    FFileName = FindFileIgnoringCase(FFileName);
    // A restructuring that was interrupted is finished first (its journal
    // says how). A read-only connection leaves the files alone; while a
    // journal exists the table, memo and index files may be a mixture of
    // old and new ones, so it refuses to read them.
    if (FConnectMode != cmReadOnly) DBFFinishPendingSwap(FFileName);
    else if (DBFFileExists(DBFJournalPath(FFileName)))
        throw std::runtime_error("The table " + FFileName +
                                 " was left half restructured by an interrupted operation; open it once with "
                                 "write access to finish the restructuring before reading it");
    // This read-only stream is used only to read the header and descriptors, and it is dropped
    // when Prepare returns.
    auto stream = std::make_unique<TDBFStream>(FFileName, TDBFOpenMode::ReadOnly);
    std::memset(FHeader, 0, sizeof FHeader);
    const int64_t fileSize = stream->Size();
    const size_t got = stream->ReadAt(0, FHeader, size_t(FHeaderSize));
    // A header shorter than FHeaderSize is refused before any of its fields is trusted.
    if (got < size_t(FHeaderSize))
        throw std::runtime_error("Error reading file header: " + FFileName +
                                 "\r\nFile size: " + std::to_string(fileSize) + ", readed: " + std::to_string(got));
    const TDBFHeader& h = Header();

    int cp = 0;
    // An explicit code page wins over the one the header declares; when both give 0, the program's
    // default table code page is used.
    if (FCodePage != dpDefault) cp = CodePageNumber(FCodePage);
    else cp = DeclaredCodePage();
    // The encoding must exist before the field names are read, because ReadFieldName converts them
    // to UTF-8 through it.
    FEncoding = std::make_unique<TCodePageConverter>(cp ? cp : DefaultTableCodePage());

    FHasSqlTableFiles = (h.version & 0x70) != 0;
    // A memo file is expected when bit 0x80 of the version byte is set, or, for the FoxPro 2,
    // Visual FoxPro and Codebase formats, when bit 0x02 of the flags byte is set.
    FHasDbtMemoFiles = (h.version & 0x80) != 0 ||
                       ((FDBFFormat == dfFoxPro2 || FDBFFormat == dfVisualFoxPro || FDBFFormat == dfCodebase) &&
                        (h.flags & 0x02) != 0);
    if (h.recLen == 0) throw std::runtime_error("Invalid record size (0): " + FFileName);
    if (h.numRecs < 0)
        throw std::runtime_error("Invalid record count (" + std::to_string(h.numRecs) + "): " + FFileName);
    // The record buffer is sized from the header once, and every later read and write uses all
    // recLen bytes of it.
    FCurrentRecordBuffer.assign(h.recLen, ' ');
    FRecordCount = h.numRecs;

    // Descriptors run from the header to the 0x0D terminator, or to dataOffset
    // when the terminator is missing.
    FFields.clear();
    int64_t pos = FHeaderSize;
    std::vector<uint8_t> block(static_cast<size_t>(FFieldSize));
    FDescriptorEnd = pos;
    // A descriptor is read only while a whole one fits before dataOffset. With 32-byte
    // descriptors, a 32-byte header and three fields, the terminator sits at 128, and
    // FDescriptorEnd becomes 129, just past it.
    while (pos + FFieldSize <= h.dataOffset) {
        const size_t n = stream->ReadAt(pos, block.data(), block.size());
        if (n >= 1 && block[0] == 0x0D) {
            pos += 1;
            break;
        }
        // A short read that is not the terminator means the file ends inside the descriptors.
        if (n < block.size()) throw std::runtime_error("error: readed " + std::to_string(n) + "\r\n" + FFileName);
        FFields.insert(FFields.end(), block.begin(), block.end());
        pos += FFieldSize;
    }
    FDescriptorEnd = pos;
    FFieldCount = int(FFields.size() / size_t(FFieldSize));
    // Tables without fields exist (records of a deletion flag only); longer
    // records without descriptors mean the data offset is damaged.
    if (FFieldCount == 0 && h.recLen > (FHasDeletedFlag ? 1 : 0))
        throw std::runtime_error("Table " + FFileName + " has no field descriptors before its data offset " +
                                 std::to_string(h.dataOffset) + ", yet records of " + std::to_string(h.recLen) +
                                 " bytes");
    FTypes.assign(FFieldCount, ' ');
    FNames.assign(FFieldCount, std::string());
    FLengths.assign(FFieldCount, 0);
    FDecimals.assign(FFieldCount, 0);
    FOffsets.assign(FFieldCount, 0);
    FNullMaskFieldIndex = -1;
    FWarnings.clear();
    for (int i = 0; i < FFieldCount; ++i) {
        const uint8_t* d = GetField(i);
        ReadFieldName(i);
        FTypes[i] = RawFieldType(d);
        FLengths[i] = RawFieldLength(d);
        FDecimals[i] = RawFieldDecimals(d);
    }
    // Long character fields keep the high byte of their length in the
    // decimals byte; that reading is taken when it alone makes the fields
    // fill the record exactly.
    const int start = FHasDeletedFlag ? 1 : 0;
    int sum = start, sumLong = start;
    bool anyLong = false;
    for (int i = 0; i < FFieldCount; ++i) {
        sum += FLengths[i];
        // Only 32-byte descriptors take the long reading. A 'C' field with length byte 44 and
        // decimals 1 counts as 44 + 256 = 300 bytes.
        if (FTypes[i] == 'C' && FDecimals[i] > 0 && FFieldSize == 32) {
            sumLong += FLengths[i] + 256 * FDecimals[i];
            anyLong = true;
        } else {
            sumLong += FLengths[i];
        }
    }
    // The long reading is chosen only when the plain sum misses recLen and the long sum matches it
    // exactly; when both match, the plain one is kept.
    const bool useLong = anyLong && sum != h.recLen && sumLong == h.recLen;
    int offset = start;
    for (int i = 0; i < FFieldCount; ++i) {
        const char t = FTypes[i];
        if (t == 0 || !IsFieldTypeAllowed(t))
            throw std::runtime_error(std::string("Type \"") + (t == 0 ? std::string("0") : std::string(1, t)) +
                                     "\" of the field \"" + FNames[i] + "\" is not allowed for a table of type " +
                                     DBFFormatName(FDBFFormat) + ".\r\n\r\n" + FFileName);
        // Fields read as long skip CheckFieldLength, so their lengths above 255 are not refused.
        if (useLong && t == 'C' && FDecimals[i] > 0) {
            FLengths[i] += 256 * FDecimals[i];
            FDecimals[i] = 0;
        } else {
            CheckFieldLength(i);
        }
        // The last field of type '0' becomes the null-mask field.
        if (t == '0') FNullMaskFieldIndex = i;
        // Offsets are laid out in descriptor order with no gaps; fields may end before recLen, but
        // any field that ends past it is refused.
        FOffsets[i] = offset;
        offset += FLengths[i];
        if (offset > h.recLen)
            throw std::runtime_error("Field \"" + FNames[i] + "\" ends at byte " + std::to_string(offset) +
                                     ", beyond the record length " + std::to_string(h.recLen) + ".\r\n\r\n" +
                                     FFileName);
    }
    FKeyFields.assign(FFieldCount, false);
    FFieldNoToFieldMaskIndex.assign(FFieldCount, 0);
    FFieldNoToFieldHasLenIndex.assign(FFieldCount, 0);
    // AfterPrepare runs after the arrays are filled, and FPrepared is set only when nothing has
    // thrown, so a failed Prepare is retried on the next Open.
    AfterPrepare();
    FPrepared = true;
}

bool TDBFDBase::Open() {
    // Open does nothing when the table is already open, and it prepares the table only once.
    if (FStream) return true;
    if (!FPrepared) Prepare();
    FStream = std::make_unique<TDBFStream>(FFileName, OpenMode());
    try {
        // The record count may have grown since the table was prepared
        // (another writer appended); the file's count is the current one.
        uint8_t fresh[32];
        // Only the record-count bytes 4 to 7 are refreshed from the file; all other header bytes
        // stay as Prepare read them.
        if (FStream->ReadAt(0, fresh, sizeof fresh) == sizeof fresh) std::memcpy(FHeader + 4, fresh + 4, 4);
        if (Header().numRecs < 0)
            throw std::runtime_error("Invalid record count (" + std::to_string(Header().numRecs) + "): " + FFileName);
        // CountRecords must come after the refresh, because it caps the count by both the header
        // and the file size.
        CountRecords();
        OpenMemoFile();
        OpenIndexFile();
    } catch (...) {
        // Any failure closes everything again, so a half-opened table with a stream but no memo is
        // never left behind.
        Close();
        throw;
    }
    return true;
}

void TDBFDBase::OpenMemoFile() {
    bool hasMemoFields = false;
    for (int i = 0; i < FFieldCount; ++i)
        if (GetFieldTypeIsMemo(FTypes[i])) hasMemoFields = true;
    FMemoMissing = false;
    if (!hasMemoFields) return;
    const std::string name = MemoFileName();
    const bool exists = FileExistsPlain(name);
    if (!exists) {
        // The other fields still read; memo values are null, and said so.
        FMemoMissing = true;
        const std::string w = "memo file " + name + " not found; memo values are read as null";
        // Open may run many times over one Prepare while FWarnings is kept, so the same warning is
        // added only once.
        if (std::find(FWarnings.begin(), FWarnings.end(), w) == FWarnings.end()) FWarnings.push_back(w);
        return;
    }
    // A writable stream means an exclusive connection, so the memo gets the same mode; otherwise
    // it is opened read-only until RequireWritable reopens it.
    FMemo = CreateMemo(name, FStream->Writable() ? OpenMode() : TDBFOpenMode::ReadOnly);
    try {
        FMemo->Open();
    } catch (const std::exception& e) {
        // The failed memo object is dropped, and Open's handler then closes the table.
        FMemo.reset();
        throw std::runtime_error(std::string(e.what()) + " (memo file of table " + FFileName + ")");
    }
}

void TDBFDBase::OpenIndexFile() {
    FKeyFields.assign(FFieldCount, false);
    // An index file counts as present only when the header flags it and the file exists on disk;
    // OpenProductionIndex then does whatever the format needs.
    FIndexFilePresent = HasStructuralIndexFile();
    OpenProductionIndex();
}

std::unique_ptr<TDBFMemoFile> TDBFDBase::CreateMemo(const std::string& fileName, TDBFOpenMode mode) const {
    return std::make_unique<TDBFMemoFile>(fileName, mode);
}

void TDBFDBase::Close() {
    // The index is released before the stream it was opened for. A pending transaction log is
    // discarded without being rolled back.
    FIndex.reset();
    FStream.reset();
    FMemo.reset();
    FDBFTransactionData.clear();
    FInTransaction = false;
}

// On an empty table the position is -1, and ReadRecord then returns false.
void TDBFDBase::First() { FCurrentRecNo = GetRecordCount() > 0 ? 0 : -1; }

void TDBFDBase::Next() {
    // Next stops advancing once EOF_() reports the end, so repeated calls do not run past it.
    if (!EOF_()) ++FCurrentRecNo;
}

void TDBFDBase::SetRecordCount(int count) {
    // Only the in-memory header changes; WriteHeader must follow for the file to hold the new
    // count.
    DBFPutLE32(FHeader + 4, uint32_t(count));
    FRecordCount = count;
}

// Works out how many records can actually be read. Take recLen 100, dataOffset 200 and a file of
// 550 bytes: 350 data bytes give 3 whole records and 50 bytes over. If the header counts 4 and
// those 50 bytes do not start with 0x1A, they count as a cut record, so FRecordCount becomes 4 and
// a warning is raised.
void TDBFDBase::CountRecords() {
    const TDBFHeader& h = Header();
    const int64_t size = FStream->Size();
    const int64_t data = std::max<int64_t>(0, size - int64_t(h.dataOffset));
    int64_t whole = data / h.recLen;
    int64_t rest = data % h.recLen;
    // Records made of nothing but 0x1A bytes are end-of-file padding.
    std::string rec(h.recLen, '\0');
    // Whole trailing records made only of 0x1A are dropped, but only while they lie within the
    // header's count.
    while (whole > 0 && whole <= h.numRecs) {
        const int64_t pos = int64_t(h.dataOffset) + (whole - 1) * h.recLen;
        if (FStream->ReadAt(pos, rec.data(), rec.size()) != rec.size() ||
            rec.find_first_not_of('\x1A') != std::string::npos)
            break;
        --whole;
        // After dropping padding, rest is set to 1 so that the check below looks at that padding's
        // first byte, which is 0x1A, so it is not a cut record.
        rest = 1;
    }
    // Bytes after the last whole record that begin with the end-of-file
    // byte are no record; any others are a record cut short.
    bool cut = false;
    if (rest > 0) {
        char first = 0;
        FStream->ReadAt(int64_t(h.dataOffset) + whole * h.recLen, &first, 1);
        cut = first != 0x1A;
    }
    const int64_t present = whole + (cut ? 1 : 0);
    // Records past the header's count are never read, even when the file holds them.
    FRecordCount = int(std::min<int64_t>(h.numRecs, present));
    // The warning compares whole records only, so a header that also counts a cut record still
    // warns.
    if (whole != h.numRecs) {
        std::string text = "Table " + FFileName + ": the header counts " + std::to_string(h.numRecs) +
                           " records, the file holds " + std::to_string(whole);
        if (cut) text += " and a record cut short after them";
        text += whole > h.numRecs ? "; the records beyond the header's count are not read"
                                  : "; the records the file holds are read";
        Warn(text);
    }
}

// Decodes FHeader afresh on each call and returns the result by value. A caller that binds it to a
// const reference holds a snapshot, which later SetRecordCount calls do not update.
TDBFHeader TDBFDBase::Header() const {
    TDBFHeader h{};
    h.version = FHeader[0];
    h.year = FHeader[1];
    h.month = FHeader[2];
    h.day = FHeader[3];
    // Each multi-byte field is read little-endian from its fixed offset in the 32-byte header.
    h.numRecs = int32_t(DBFGetLE32(FHeader + 4));
    h.dataOffset = DBFGetLE16(FHeader + 8);
    h.recLen = DBFGetLE16(FHeader + 10);
    h.reserved = DBFGetLE16(FHeader + 12);
    h.transaction = FHeader[14];
    h.encrypted = FHeader[15];
    std::memcpy(h.reservedMU, FHeader + 16, sizeof h.reservedMU);
    h.flags = FHeader[28];
    h.langDrv = FHeader[29];
    h.reserved2 = DBFGetLE16(FHeader + 30);
    return h;
}

bool TDBFDBase::ReadRecord() {
    // No position, or a position at or past FRecordCount, gives false rather than an error, so
    // loops end there.
    if (FCurrentRecNo < 0) return false;
    if (!FStream) throw std::runtime_error("Table " + FFileName + " is not open");
    const TDBFHeader& h = Header();
    const int64_t pos = int64_t(h.dataOffset) + int64_t(FCurrentRecNo) * h.recLen;
    // A non-positive byte position could only come from a damaged header or a negative record
    // number.
    if (pos <= 0) throw std::runtime_error("DBFData seek error" + Context(-1));
    if (FCurrentRecNo >= FRecordCount) return false;
    const size_t n = FStream->ReadAt(pos, FCurrentRecordBuffer.data(), h.recLen);
    if (n == h.recLen) {
        const char flag = FCurrentRecordBuffer[0];
        // A flag byte that is neither blank nor '*' is warned about for at most 10 records per
        // table; the 10th warning says that later ones are not listed.
        if (FHasDeletedFlag && flag != ' ' && flag != '*' && FDamagedFlagsReported < 10) {
            ++FDamagedFlagsReported;
            char hex[8];
            snprintf(hex, sizeof hex, "0x%02X", (unsigned char)flag);
            Warn("Table " + FFileName + ", record " + std::to_string(FCurrentRecNo + 1) + ": the deletion flag holds " +
                 hex + " (neither blank nor '*'); the record is read as a damaged record" +
                 (FDamagedFlagsReported == 10 ? "; further damaged records of this table are not listed" : ""));
        }
        return true;
    }
    // Only a short read throws; the message gives the 1-based record and the count.
    throw std::runtime_error("Read " + std::to_string(n) + " bytes instead of " + std::to_string(h.recLen) +
                             " (table " + FFileName + ", record " + std::to_string(FCurrentRecNo + 1) + " of " +
                             std::to_string(GetRecordCount()) + " counted in the header)");
}

// --- decoding -------------------------------------------------------------

bool TDBFDBase::GetFieldNull(int fieldNo) {
    try {
        return DecodeNull(fieldNo);
    } catch (const std::exception& e) {
        // Every decoding error gets the table, record and field appended, as the other entry
        // points below also do.
        throw std::runtime_error(e.what() + Context(fieldNo));
    }
}

void TDBFDBase::GetFieldValue(int fieldNo, TDBFValue& value) {
    try {
        DecodeValue(fieldNo, value);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what() + Context(fieldNo));
    }
}

void TDBFDBase::ReadField(int fieldNo, TDBFValue& value) {
    try {
        // The null test runs first, so a null field is never handed to a decoder that would throw
        // on it.
        if (DecodeNull(fieldNo)) {
            value.Clear();
            value.Kind = vkNull;
            return;
        }
        DecodeValue(fieldNo, value);
        // A value that decodes to vkEmpty, such as a number field holding only "-", is returned as
        // null.
        if (value.Kind == vkEmpty) value.Kind = vkNull;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what() + Context(fieldNo));
    }
}

std::string TDBFDBase::GetFieldAsString(int fieldNo) {
    TDBFValue v;
    // Reads any field as text, whatever its type: trailing blanks are dropped, and the bytes are
    // converted to UTF-8.
    DecodeText(fieldNo, v);
    return v.Bytes;
}

bool TDBFDBase::DecodeNull(int i) {
    const std::string_view b = GetFieldBytes(i);
    switch (FTypes[i]) {
        // A character field is null only when it is all spaces; NUL bytes make it non-null.
        case 'C': return std::all_of(b.begin(), b.end(), [](char c) { return c == ' '; });
        // A date made only of blanks, '0' digits and NULs, such as "00000000", is null.
        case 'D': return b.find_first_not_of(std::string_view(" 0\0", 3)) == std::string_view::npos;
        case 'L': return b[0] == ' ' || b[0] == '?' || b[0] == 0;
        // Blank, or filled with '*' (how shape-file writers store a null number).
        case 'N':
        case 'F':
            return b.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos ||
                   b.find_first_not_of(std::string_view(" *", 2)) == std::string_view::npos;
        case 'M':
        case 'G':
        // A memo, general or binary field is null when its text block number is zero or less; a
        // blank reference reads as 0.
        case 'B': return TextMemoBlock(i) <= 0;
        default: UnknownType(i);
    }
}

void TDBFDBase::DecodeValue(int i, TDBFValue& v) {
    switch (FTypes[i]) {
        case 'C': DecodeText(i, v); return;
        case 'N':
        case 'F': DecodeNumeric(i, v); return;
        case 'D': DecodeDate(i, v); return;
        case 'L': DecodeLogical(i, v); return;
        case 'M':
        case 'G':
        case 'B': DecodeMemoField(i, v); return;
        default: UnknownType(i);
    }
}

// The base format stores only a block number; a length of 0 leaves the size to the memo file.
void TDBFDBase::GetMemoRef(int i, int64_t& block, int64_t& len) const {
    block = TextMemoBlock(i);
    len = 0;
}

void TDBFDBase::DecodeMemoField(int i, TDBFValue& v) {
    int64_t block = 0, len = 0;
    GetMemoRef(i, block, len);
    // Block numbers start at 1, and anything lower gives a cleared value without touching the memo
    // file.
    if (block >= 1) DecodeMemo(i, block, len, v);
    else v.Clear();
}

void TDBFDBase::DecodeText(int i, TDBFValue& v) {
    std::string_view b = GetFieldBytes(i);
    size_t e = b.size();
    while (e > 0 && (b[e - 1] == ' ' || b[e - 1] == '\0')) --e;
    v.Kind = vkString;
    v.Bytes.clear();
    if (FEncoding) FEncoding->AppendUtf8(b.data(), e, v.Bytes);
    else v.Bytes.assign(b.data(), e);
}

void TDBFDBase::DecodeNumeric(int i, TDBFValue& v) {
    const std::string_view b = GetFieldBytes(i);
    size_t s = 0, e = b.size();
    while (s < e && (b[s] == ' ' || b[s] == '\0')) ++s;
    while (e > s && (b[e - 1] == ' ' || b[e - 1] == '\0')) --e;
    v.Bytes.assign(b.data() + s, e - s);
    // A lone sign or point, or a field of only '*', has no digits and becomes an empty value,
    // which ReadField turns into null.
    if (v.Bytes.empty() || v.Bytes == "." || v.Bytes == "-" || v.Bytes == "+" || v.Bytes == "-." ||
        v.Bytes.find_first_not_of('*') == std::string::npos) {
        v.Kind = vkEmpty;
        v.Bytes.clear();
        return;
    }
    // A decimal comma is accepted only when the text has no point, so "1,5" reads as 1.5 but
    // "1,000.5" is refused.
    if (!IsDecimalText(v.Bytes)) {
        // A decimal comma is taken as a decimal point.
        std::string t = v.Bytes;
        const size_t comma = t.find(',');
        if (comma != std::string::npos && t.find('.') == std::string::npos) t[comma] = '.';
        // The error shows the whole raw field, padding included.
        if (!IsDecimalText(t)) throw std::runtime_error("Invalid number \"" + Printable(std::string_view(b)) + "\"");
        v.Bytes = t;
    }
    // The exact text of the file is the value; only a bare leading or
    // trailing point gets its zero.
    if (v.Bytes[0] == '.') v.Bytes.insert(0, "0");
    else if ((v.Bytes[0] == '-' || v.Bytes[0] == '+') && v.Bytes.size() > 1 && v.Bytes[1] == '.')
        v.Bytes.insert(1, "0");
    if (v.Bytes[0] == '+') v.Bytes.erase(0, 1);
    if (v.Bytes.back() == '.') v.Bytes.pop_back();
    v.Kind = vkNumeric;
}

void TDBFDBase::DecodeDate(int i, TDBFValue& v) {
    const std::string_view b = GetFieldBytes(i);
    // The same pattern as DecodeNull is checked here, so a date read without a null test still
    // comes back null.
    if (b.find_first_not_of(std::string_view(" 0\0", 3)) == std::string_view::npos) {
        v.Clear();
        v.Kind = vkNull;
        return;
    }
    int y = 0, m = 0, d = 0;
    // A field wider than 8 holds the eight digits and blanks after them.
    const bool tail =
        b.size() > 8 && b.substr(8).find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
    bool digits = b.size() == 8 || tail;
    for (size_t k = 0; k < 8 && digits; ++k) digits = b[k] >= '0' && b[k] <= '9';
    if (digits) {
        // The text is read in yyyymmdd order as a year of four digits and a month and day of two
        // digits each.
        y = (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
        m = (b[4] - '0') * 10 + (b[5] - '0');
        d = (b[6] - '0') * 10 + (b[7] - '0');
    }
    // Non-digits and impossible dates, such as month 13 or day 30 in February, are refused.
    if (!digits || !ValidDate(y, m, d)) throw std::runtime_error("Invalid date \"" + Printable(b) + "\"");
    v.Clear();
    v.Kind = vkDate;
    // The date is stored as a day count from DaysFromCivil, not as text.
    v.Int = DaysFromCivil(y, unsigned(m), unsigned(d));
}

void TDBFDBase::DecodeLogical(int i, TDBFValue& v) {
    v.Clear();
    // Only these eight letters give a boolean. Any other byte leaves the cleared value, and ' ',
    // '?' and NUL have already been read as null.
    switch (GetFieldBytes(i)[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            v.Kind = vkBoolean;
            v.Int = 1;
            break;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            v.Kind = vkBoolean;
            v.Int = 0;
            break;
        default: break;
    }
}

int64_t TDBFDBase::TextMemoBlock(int i) const {
    // The reference is trimmed first, so "        12" gives block 12 and a blank field gives 0.
    const std::string t = TrimBlanks(GetFieldBytes(i));
    if (t.empty()) return 0;
    int64_t block = 0;
    // from_chars accepts a leading '-', so "-3" gives -3, which callers treat as no memo; any
    // other non-digit is refused.
    auto r = std::from_chars(t.data(), t.data() + t.size(), block);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw std::runtime_error("Invalid memo reference \"" + Printable(GetFieldBytes(i)) + "\"");
    return block;
}

// An 'M' field is text unless bit 0x04 of its descriptor flags marks it binary.
bool TDBFDBase::MemoIsText(int i) const { return FTypes[i] == 'M' && (GetFieldFlags(i) & 0x04) == 0; }

void TDBFDBase::DecodeMemo(int i, int64_t block, int64_t len, TDBFValue& v) {
    // When Open found no memo file, memo values read as cleared values instead of raising errors.
    if (!FMemo && FMemoMissing) {
        v.Clear();
        return;
    }
    if (!FMemo)
        throw std::runtime_error("Table " + FFileName + " has no memo file for memo block " + std::to_string(block));
    // FMemoBlob is one buffer reused for every memo read.
    FMemo->Read(FMemoBlob, block, len);
    v.Int = 0;
    v.Float = 0;
    // Only a text memo whose block is stored with record type 1 is converted to UTF-8; everything
    // else is returned as raw bytes.
    if (MemoIsText(i) && FMemo->LastRecordType() == 1) {
        v.Kind = vkString;
        v.Bytes.clear();
        if (FEncoding) FEncoding->AppendUtf8(FMemoBlob.data(), FMemoBlob.size(), v.Bytes);
        else v.Bytes = FMemoBlob;
    } else {
        v.Kind = vkBlob;
        v.Bytes = FMemoBlob;
    }
}

int TDBFDBase::GetFieldNo(const std::string& name) const {
    for (int i = 0; i < FFieldCount; ++i)
        if (strcasecmp(FNames[i].c_str(), name.c_str()) == 0) return i;
    return -1;
}

int TDBFDBase::GetFieldDbfType(int i) const {
    switch (FTypes[i]) {
        case 'C': return 2501;
        case 'V': return 2503;
        // A memo flagged binary by bit 0x04 gets the blob code, which DescribeField maps to
        // vdtBlob.
        case 'M': return (GetFieldFlags(i) & 0x04) ? 2523 : 2505;  // a memo marked binary holds bytes
        case '+': return 552;
        case 'L': return 2520;
        // In Visual FoxPro, an 'I' field with flag bit 0x08 gets the same code as '+', which
        // DescribeField marks as auto-increment.
        case 'I': return (FDBFFormat == dfVisualFoxPro && (GetFieldFlags(i) & 0x08)) ? 552 : 2509;
        case 'O': return 2513;
        case 'Y': return 551;
        case 'N':
        case 'F': return 2515;
        case 'D': return 2517;
        case '@':
        case 'T': return 2518;
        case '0': return 2522;
        case 'B': return FDBFFormat == dfVisualFoxPro ? 2513 : 2523;
        case 'G':
        case 'P':
        case 'Q':
        case 'W': return 2523;
        default: throw std::runtime_error(std::string("Unknown field type ") + FTypes[i]);
    }
}

void TDBFDBase::DescribeField(int i, int& nextBit, TVirtualFieldDesc& d) {
    d = TVirtualFieldDesc();
    d.Name = FNames[i];
    d.DBType = GetFieldDbfType(i);
    const char t = FTypes[i];
    // Only text and number types report a length; every other type reports 0.
    d.Length = (t == 'C' || t == 'F' || t == 'N' || t == 'Q' || t == 'V') ? FLengths[i] : 0;
    // Text fields have no decimals: a decimals byte there is either the high
    // byte of a long field's length (already folded into the length) or noise.
    d.Scale = (t == 'C' || t == 'V' || t == 'Q') ? 0 : FDecimals[i];
    switch (d.DBType) {
        case 551: d.DataType = vdtCurrency; break;
        case 552:
        case 2509: d.DataType = vdtInt32; break;
        case 2501:
        case 2503: d.DataType = vdtText; break;
        case 2505: d.DataType = vdtMemo; break;
        case 2512: d.DataType = vdtSingle; break;
        case 2513:
            d.DataType = vdtDouble;
            // A double with decimals is reported under the code that 'N' and 'F' use, but its data
            // type stays vdtDouble.
            if (d.Scale != 0) d.DBType = 2515;
            break;
        // A number field without decimals is an Int64, and one with decimals is a double.
        case 2515: d.DataType = d.Scale != 0 ? vdtDouble : vdtInt64; break;
        case 2517: d.DataType = vdtDate; break;
        case 2518: d.DataType = vdtDateTime; break;
        case 2519: d.DataType = vdtTimestamp; break;
        case 2520: d.DataType = vdtBoolean; break;
        case 2522: d.DataType = vdtVarBytes; break;
        case 2523: d.DataType = vdtBlob; break;
        default: throw std::runtime_error("Unknown dbfType " + std::to_string(d.DBType));
    }
    d.IsKey = GetFieldIsKey(i);
    d.IsAutoIncrement = d.DBType == 552;
    // A field is required unless flag bit 0x02 allows null; bit 0x01 hides it.
    d.Required = (GetFieldFlags(i) & 0x02) == 0;
    d.Hidden = (GetFieldFlags(i) & 0x01) != 0;
    d.FieldNo = i;
    if (FDBFFormat == dfVisualFoxPro) {
        if (t == 'B' && d.Length == 0 && d.Scale != 0) d.Length = FLengths[i] + d.Scale;
        // nextBit counts the Visual FoxPro null-mask bits: one for each 'Q' or 'V' field and one
        // more for each nullable field, so a nullable 'V' field takes two.
        if (t == 'Q' || t == 'V') ++nextBit;
        if (GetFieldFlags(i) & 0x02) ++nextBit;
    }
}

// --- encoding --------------------------------------------------------------

void TDBFDBase::SetFieldValue(int fieldNo, TVirtualValue& value, bool generateAutoInc) {
    try {
        EncodeValue(fieldNo, value, generateAutoInc);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what() + Context(fieldNo));
    }
}

void TDBFDBase::EncodeValue(int i, TVirtualValue& v, bool) {
    switch (FTypes[i]) {
        case 'C': EncodeText(i, v); return;
        case 'N':
        case 'F': EncodeNumeric(i, v); return;
        case 'D': EncodeDate(i, v); return;
        case 'L': EncodeLogical(i, v); return;
        case 'M':
        case 'G':
        case 'B': EncodeMemo(i, v); return;
        default: UnknownType(i);
    }
}

void TDBFDBase::EncodeText(int i, const TVirtualValue& v) {
    char* p = FieldPtr(i);
    const size_t len = size_t(FLengths[i]);
    // The field is blanked first, so an absent value is written as all spaces, which DecodeNull
    // reads as null.
    std::memset(p, ' ', len);
    if (!v.IsPresent()) return;
    // Blob bytes are stored as they are; every other value is converted from UTF-8 to the table's
    // code page.
    std::string bytes = v.ValueKind == vvBlob ? v.Text : FromUtf8(v.AsText());
    size_t n = bytes.size();
    while (n > len && bytes[n - 1] == ' ') --n;
    if (n > len)
        throw std::runtime_error("Text of " + std::to_string(n) + " bytes does not fit into a field of " +
                                 std::to_string(len) + " bytes");
    std::memcpy(p, bytes.data(), n);
}

void TDBFDBase::EncodeNumeric(int i, const TVirtualValue& v) {
    char* p = FieldPtr(i);
    const size_t len = size_t(FLengths[i]);
    std::memset(p, ' ', len);
    if (!v.IsPresent()) return;
    std::string t;
    if (v.ValueKind == vvFloat) {
        if (!std::isfinite(v.Float)) throw std::runtime_error("Value is not a finite number");
        char buf[64];
        // A double is written in fixed notation with its shortest round-trip digits, and then
        // rounded below.
        auto r = std::to_chars(buf, buf + sizeof buf, v.Float, std::chars_format::fixed);
        t.assign(buf, r.ptr);
    } else {
        t = TrimBlanks(v.AsText());
        if (t.empty()) return;
        if (!IsDecimalText(t)) {
            std::string c = t;
            const size_t comma = c.find(',');
            if (comma != std::string::npos && c.find('.') == std::string::npos) c[comma] = '.';
            if (!IsDecimalText(c)) throw std::runtime_error("Value \"" + t + "\" is not a number");
            t = c;
        }
        // Exponent notation is expanded to fixed digits. The 400-byte buffer has room for the
        // longest fixed form of a finite double.
        if (t.find_first_of("eE") != std::string::npos) {
            const double d = std::strtod(t.c_str(), nullptr);
            if (!std::isfinite(d)) throw std::runtime_error("Value \"" + t + "\" is not a finite number");
            char buf[400];
            auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            t.assign(buf, r.ptr);
        }
    }
    // Sign, integer digits and fraction digits, rounded to the field's decimals.
    bool neg = false;
    size_t k = 0;
    // From here on, t holds an unsigned digit string and neg remembers the sign.
    if (t[k] == '-' || t[k] == '+') neg = t[k++] == '-';
    const size_t dot = t.find('.', k);
    std::string ip = t.substr(k, dot == std::string::npos ? std::string::npos : dot - k);
    std::string fp = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    const size_t dec = size_t(FDecimals[i]);
    std::string all = ip + fp;
    // keep counts the integer digits plus the field's decimals. For "-12.345" with 2 decimals, all
    // is "12345" and keep is 4, so the '5' rounds it to "1235", which gives "-12.35".
    const size_t keep = ip.size() + dec;
    if (all.size() > keep) {
        if (RoundDigits(all, keep)) ip.insert(ip.begin(), '0');  // the carry widened the integer part
    }
    // Missing decimals are padded with zeros, so "5" with 2 decimals gives all "500", which
    // becomes "5.00".
    all.resize(keep + (all.size() > keep ? all.size() - keep : 0), '0');
    ip = all.substr(0, all.size() - dec);
    fp = all.substr(all.size() - dec);
    const size_t nz = ip.find_first_not_of('0');
    // Leading zeros are removed, and an all-zero integer part becomes "0".
    ip = nz == std::string::npos ? "0" : ip.substr(nz);
    // Trailing zeros of the fraction are given up before the value is
    // refused: they carry no digits (fields declared with more decimals than
    // their width leaves room for exist).
    const bool negative = neg && (ip + fp).find_first_not_of('0') != std::string::npos;
    while (!fp.empty() && fp.back() == '0' && ip.size() + 1 + fp.size() + (negative ? 1 : 0) > len) fp.pop_back();
    std::string out = ip;
    if (!fp.empty()) out += "." + fp;
    if (negative) out.insert(0, "-");
    if (out.size() > len)
        throw std::runtime_error("Value " + t + " does not fit into a numeric field of width " + std::to_string(len) +
                                 " with " + std::to_string(dec) + " decimals");
    // Numbers are right-aligned with leading blanks.
    std::memcpy(p + (len - out.size()), out.data(), out.size());
}

void TDBFDBase::EncodeDate(int i, const TVirtualValue& v) {
    char* p = FieldPtr(i);
    std::memset(p, ' ', size_t(FLengths[i]));
    if (!v.IsPresent()) return;
    std::string t = TrimBlanks(v.AsText());
    if (t.empty()) return;
    std::string digits;
    // Accepts "yyyy-mm-dd" on its own, or followed by a space or 'T' and a time, which is dropped;
    // otherwise the value must be exactly eight characters.
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && (t.size() == 10 || t[10] == ' ' || t[10] == 'T'))
        digits = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
    else if (t.size() == 8) digits = t;
    bool ok =
        digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // stoi runs only on checked digit strings, so it cannot throw here.
    if (ok)
        ok = ValidDate(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)), std::stoi(digits.substr(6, 2)));
    if (!ok) throw std::runtime_error("Value \"" + t + "\" is not a date of the form yyyy-mm-dd");
    // Only the first 8 bytes are written, so a wider field keeps the blanks after them, as
    // DecodeDate expects.
    std::memcpy(p, digits.data(), 8);
}

void TDBFDBase::EncodeLogical(int i, const TVirtualValue& v) {
    char* p = FieldPtr(i);
    p[0] = ' ';
    if (!v.IsPresent()) return;
    // Numbers map to 'T' when they are non-zero and to 'F' when they are zero.
    if (v.ValueKind == vvInteger) {
        p[0] = v.Int ? 'T' : 'F';
        return;
    }
    if (v.ValueKind == vvFloat) {
        p[0] = v.Float != 0 ? 'T' : 'F';
        return;
    }
    const std::string t = TrimBlanks(v.AsText());
    // Blank text leaves the field blank, which reads back as null.
    if (t.empty()) return;
    if (strcasecmp(t.c_str(), "T") == 0 || strcasecmp(t.c_str(), "true") == 0 || strcasecmp(t.c_str(), "Y") == 0 ||
        strcasecmp(t.c_str(), "yes") == 0 || t == "1")
        p[0] = 'T';
    else if (strcasecmp(t.c_str(), "F") == 0 || strcasecmp(t.c_str(), "false") == 0 ||
             strcasecmp(t.c_str(), "N") == 0 || strcasecmp(t.c_str(), "no") == 0 || t == "0")
        p[0] = 'F';
    else throw std::runtime_error("Value \"" + t + "\" is not a logical value");
}

std::string TDBFDBase::MemoBytes(int i, const TVirtualValue& v) const {
    if (v.ValueKind == vvBlob) return v.Text;
    // Strings meant for a text memo are converted to the code page; a binary memo stores the UTF-8
    // bytes of the string unchanged.
    if (v.ValueKind == vvString && MemoIsText(i)) return FromUtf8(v.Text);
    if (v.ValueKind == vvString || v.ValueKind == vvInteger || v.ValueKind == vvFloat) return v.AsText();
    throw std::runtime_error("Unknown ValueType " + std::to_string(v.ValueKind));
}

void TDBFDBase::EncodeMemo(int i, const TVirtualValue& v) {
    if (!v.IsPresent()) {
        // An absent value clears only the field's reference; the memo file is not touched.
        WriteMemoReference(i, 0, 0);
        return;
    }
    const std::string bytes = MemoBytes(i, v);
    // The null test reads the reference that is still in the record buffer, that is, the value
    // before this change.
    const bool currentNull = DecodeNull(i);
    // An empty value over no memo stays without a memo block.
    if (currentNull && bytes.empty()) return;
    if (FMemo && !currentNull) {
        int64_t block = 0, len = 0;
        GetMemoRef(i, block, len);
        if (block >= 1) {
            try {
                FMemo->Read(FMemoBlob, block, len);
                // An unchanged value keeps its old block, so a rewrite does not grow the memo
                // file.
                if (FMemoBlob == bytes) return;  // unchanged: keep the reference
            } catch (const std::exception&) {
                // an unreadable old value counts as changed
            }
        }
    }
    if (!FMemo) throw std::runtime_error("Table " + FFileName + " has no memo file");
    // FoxPro memos record type 1 for text and 0 for binary, which is the same value DecodeMemo
    // checks when it reads the block back.
    if (auto* fox = dynamic_cast<TDBFFoxProMemo*>(FMemo.get())) fox->SetWriteRecordType(MemoIsText(i) ? 1 : 0);
    // A changed value is always written as a new block, and its number replaces the reference.
    const int64_t block = FMemo->Write(bytes);
    WriteMemoReference(i, block, int64_t(bytes.size()));
}

void TDBFDBase::WriteMemoReference(int i, int64_t blockNo, int64_t) {
    char* p = FieldPtr(i);
    const size_t len = size_t(FLengths[i]);
    std::memset(p, ' ', len);
    // Block 0 or below leaves the field blank. Other blocks are right-aligned, so block 42 in a
    // 10-byte field is written as eight blanks and "42".
    if (blockNo <= 0) return;
    const std::string t = std::to_string(blockNo);
    if (t.size() > len) throw std::runtime_error("Memo block number " + t + " does not fit into the field");
    std::memcpy(p + len - t.size(), t.data(), t.size());
}

// --- records ---------------------------------------------------------------

void TDBFDBase::WriteRecord() {
    // The whole buffer is written at the current record number, so the caller must have the buffer
    // and the position in step.
    RequireWritable();
    const TDBFHeader& h = Header();
    const int64_t pos = int64_t(h.dataOffset) + int64_t(FCurrentRecNo) * h.recLen;
    if (pos <= 0) throw std::runtime_error("DBFData seek error" + Context(-1));
    FStream->WriteAt(pos, FCurrentRecordBuffer.data(), FCurrentRecordBuffer.size());
}

void TDBFDBase::WriteFieldDescriptor(int fieldNo) {
    RequireWritable();
    // Descriptor n starts at FHeaderSize + n * FFieldSize, the same layout Prepare read.
    FStream->WriteAt(FHeaderSize + int64_t(fieldNo) * FFieldSize, GetField(fieldNo), size_t(FFieldSize));
}

void TDBFDBase::WriteHeader() {
    RequireWritable();
    // Only the first FHeaderSize bytes are written, so the descriptors are not rewritten.
    FStream->WriteAt(0, FHeader, size_t(FHeaderSize));
}

bool TDBFDBase::HasStructuralIndexFile() const {
    // An index counts only when the format has an index extension and header flag bit 0x01 is set;
    // the file is then looked up ignoring case.
    if (GetIndexExt().empty() || (Header().flags & 0x01) == 0) return false;
    const size_t dot = FFileName.find_last_of('.');
    const size_t slash = FFileName.find_last_of('/');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? FFileName.substr(0, dot) : FFileName;
    return FileExistsPlain(FindFileIgnoringCase(stem + GetIndexExt()));
}

void TDBFDBase::RefuseIndexedWrite(int recNo) const {
    // Refuses a write only when an index file exists and none is open; .MDX and .CDX files can be
    // opened and kept up to date by MaintainedIndex.
    if (!FIndexFilePresent || FIndex) return;
    if (GetIndexExt() == ".MDX" || GetIndexExt() == ".CDX") return;
    throw std::runtime_error("Writing record " + std::to_string(recNo + 1) + " into table " + FFileName +
                             " is refused: the table has a structural index file (" + GetIndexExt() +
                             ") that this program cannot keep up to date");
}

TDBFIndexFile* TDBFDBase::MaintainedIndex(int recNo) {
    if (!FIndexFilePresent) return nullptr;
    const std::string refused =
        "Writing record " + std::to_string(recNo + 1) + " into table " + FFileName + " is refused: ";
    if (!FIndex) {
        try {
            // The index is opened writable only when a write first needs it.
            FIndex = OpenStructuralIndex(*this, true);
        } catch (const std::exception& e) {
            throw std::runtime_error(refused + "its structural index file (" + GetIndexExt() +
                                     ") cannot be opened for writing: " + e.what());
        }
        // When the opener gives no index, writes go ahead without index upkeep.
        if (!FIndex) return nullptr;
    } else if (FConnectMode == cmShared) {
        // Another program may have changed the file since the last write.
        FIndex->Open();
    }
    // Each tag must be maintainable, or the whole write is refused before anything changes.
    for (int t = 0; t < FIndex->GetIndexCount(); ++t) {
        std::string why;
        if (!FIndex->CanMaintain(t, why))
            throw std::runtime_error(refused + "index " + FIndex->GetIndexName(t) + " of " + FIndex->FileName() +
                                     " cannot be kept up to date: " + why);
    }
    // Inside a transaction, the index's undo is started here for an index opened after
    // StartTransaction.
    if (FInTransaction) FIndex->StartUndo();
    return FIndex.get();
}

void TDBFDBase::CloseMaintainedIndex() { FIndex.reset(); }

void TDBFDBase::PassUniqueKey(TDBFIndexFile& index, int tag, const std::string& key) {
    // The first other live record of that key takes it over, so that the
    // tag keeps every key the table holds (a scan: unique tags are rare).
    const int current = FCurrentRecNo;
    const std::string buffer = FCurrentRecordBuffer;
    try {
        for (int r = 0; r < GetRecordCount(); ++r) {
            if (r == current) continue;
            FCurrentRecNo = r;
            // Only live records inside the tag's filter can take over the key, and the first match
            // in record order does.
            if (!ReadRecord() || RecordDeleted() || !index.RecordInFilter(tag)) continue;
            if (index.RecordKey(tag) != key) continue;
            // The index holds 1-based record numbers, so record r goes in as r + 1.
            index.Add(tag, uint32_t(r + 1), key);
            break;
        }
    } catch (...) {
        FCurrentRecNo = current;
        FCurrentRecordBuffer = buffer;
        throw;
    }
    FCurrentRecNo = current;
    FCurrentRecordBuffer = buffer;
}

std::vector<std::optional<std::string>> TDBFDBase::IndexKeys(TDBFIndexFile& index, int recNo) {
    std::vector<std::optional<std::string>> keys(size_t(index.GetIndexCount()));
    for (int t = 0; t < index.GetIndexCount(); ++t) {
        try {
            // A record outside a tag's filter gets an empty entry, so no key is added for it.
            if (index.RecordInFilter(t)) keys[size_t(t)] = index.RecordKey(t);
        } catch (const std::exception& e) {
            // Failing to compute a key refuses the write before any byte is changed.
            throw std::runtime_error("Writing record " + std::to_string(recNo + 1) + " into table " + FFileName +
                                     " is refused: the key of index " + index.GetIndexName(t) + " (" +
                                     index.Tag(t).Expression + ") cannot be computed for it: " + e.what());
        }
    }
    return keys;
}

void TDBFDBase::CheckCandidates(TDBFIndexFile& index, const std::vector<std::optional<std::string>>& keys,
                                const std::vector<std::optional<std::string>>* old, int recNo) {
    for (int t = 0; t < index.GetIndexCount(); ++t) {
        if (!index.Tag(t).Candidate || !keys[size_t(t)]) continue;
        // When an edit leaves a candidate key unchanged, the check is skipped, because the record
        // itself already holds that key.
        if (old && (*old)[size_t(t)] == keys[size_t(t)]) continue;
        if (index.HasKey(t, *keys[size_t(t)]))
            throw std::runtime_error("Writing record " + std::to_string(recNo + 1) + " into table " + FFileName +
                                     " is refused: its key of the candidate index " + index.GetIndexName(t) + " (" +
                                     index.Tag(t).Expression + ") is already in the table");
    }
}

int TDBFDBase::InsertRecord(std::vector<TVirtualValue>& values) {
    // All refusals run before anything is written.
    RefuseIndexedWrite(GetRecordCount());
    RequireWritable();
    if (int(values.size()) != FFieldCount)
        throw std::runtime_error("Insert into " + FFileName + ": " + std::to_string(values.size()) + " values for " +
                                 std::to_string(FFieldCount) + " fields");
    // The index is opened before FCurrentRecNo and the buffer change, so a refusal here leaves
    // both as they were.
    TDBFIndexFile* index = MaintainedIndex(GetRecordCount());
    FCurrentRecNo = GetRecordCount();
    std::fill(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.end(), ' ');
    for (int i = 0; i < FFieldCount; ++i)
        if (IsNullFlagsField(i)) std::memset(FieldPtr(i), 0, size_t(FLengths[i]));
    // Fresh record: memo fields hold no reference yet.
    for (int i = 0; i < FFieldCount; ++i)
        if (GetFieldTypeIsMemo(FTypes[i])) WriteMemoReference(i, 0, 0);
    for (int i = 0; i < FFieldCount; ++i) {
        if (IsNullFlagsField(i)) continue;  // kept by the other fields' null bits
        SetFieldValue(i, values[i], true);
    }
    std::vector<std::optional<std::string>> keys;
    if (index) {
        keys = IndexKeys(*index, FCurrentRecNo);
        CheckCandidates(*index, keys, nullptr, FCurrentRecNo);
        // Keys are computed and candidates checked before the mark is set and before any byte
        // reaches the file.
        index->SetMark();
    }
    const int recNo = FCurrentRecNo;
    const uint8_t oldCount[4] = {FHeader[4], FHeader[5], FHeader[6], FHeader[7]};
    const TDBFHeader& h = Header();
    try {
        WriteRecord();
        const char eof = 0x1A;
        // The 0x1A end-of-file byte is written just past the new record, before the header count
        // grows.
        FStream->WriteAt(int64_t(h.dataOffset) + int64_t(recNo + 1) * h.recLen, &eof, 1);
        SetRecordCount(recNo + 1);
        WriteHeader();
        if (index)
            for (int t = 0; t < index->GetIndexCount(); ++t)
                if (keys[size_t(t)]) index->Add(t, uint32_t(recNo + 1), *keys[size_t(t)]);
    } catch (...) {
        // The record and its keys are taken back together.
        try {
            if (index) index->RollbackToMark();
            std::memcpy(FHeader + 4, oldCount, 4);
            FRecordCount = recNo;
            const int64_t end = int64_t(h.dataOffset) + int64_t(recNo) * h.recLen;
            FStream->Truncate(end);
            const char eof = 0x1A;
            FStream->WriteAt(end, &eof, 1);
            WriteHeader();
        } catch (...) {
        }
        throw;
    }
    if (index) index->ReleaseMark();
    if (FInTransaction) FDBFTransactionData.push_back({recNo, trActionInsert, {}});
    // The returned record number is 0-based.
    return recNo;
}

void TDBFDBase::EditRecord(std::vector<TVirtualValue>& values) {
    RefuseIndexedWrite(FCurrentRecNo);
    RequireWritable();
    if (int(values.size()) != FFieldCount)
        throw std::runtime_error("Edit of " + FFileName + ": " + std::to_string(values.size()) + " values for " +
                                 std::to_string(FFieldCount) + " fields");
    TDBFIndexFile* index = MaintainedIndex(FCurrentRecNo);
    // The record is reread from disk, so its old buffer and old keys are the stored ones rather
    // than whatever the buffer held.
    if (!ReadRecord())
        throw std::runtime_error("Record " + std::to_string(FCurrentRecNo + 1) + " of " + FFileName +
                                 " does not exist");
    const std::string old = FCurrentRecordBuffer;
    std::vector<std::optional<std::string>> oldKeys, keys;
    if (index) oldKeys = IndexKeys(*index, FCurrentRecNo);
    try {
        for (int i = 0; i < FFieldCount; ++i) {
            if (IsNullFlagsField(i)) continue;
            SetFieldValue(i, values[i], false);
        }
        if (index) {
            keys = IndexKeys(*index, FCurrentRecNo);
            CheckCandidates(*index, keys, &oldKeys, FCurrentRecNo);
        }
    } catch (...) {
        // When encoding or the candidate check fails, the old buffer is restored and nothing has
        // been written.
        FCurrentRecordBuffer = old;
        throw;
    }
    // The caller sets the mark that WriteRecordMovingKeys rolls back to.
    if (index) index->SetMark();
    std::vector<int> tags;
    if (index)
        for (int t = 0; t < index->GetIndexCount(); ++t) tags.push_back(t);
    WriteRecordMovingKeys(index, tags, oldKeys, keys, old);
    if (FInTransaction) FDBFTransactionData.push_back({FCurrentRecNo, trActionEdit, old});
}

void TDBFDBase::WriteRecordMovingKeys(TDBFIndexFile* index, const std::vector<int>& tags,
                                      const std::vector<std::optional<std::string>>& before,
                                      const std::vector<std::optional<std::string>>& after, const std::string& old) {
    try {
        // The record is written before any key moves, and a failure in either step restores both.
        WriteRecord();
        for (int t : tags) {
            // A tag whose key is unchanged is not touched.
            if (before[size_t(t)] == after[size_t(t)]) continue;
            const uint32_t recNo = uint32_t(FCurrentRecNo + 1);
            // When a unique tag loses a key that it really held, another live record with the same
            // key takes it over.
            if (before[size_t(t)] && index->Delete(t, recNo, *before[size_t(t)]) && index->Tag(t).Unique)
                PassUniqueKey(*index, t, *before[size_t(t)]);
            // Keys are moved with the 1-based record number.
            if (after[size_t(t)]) index->Add(t, recNo, *after[size_t(t)]);
        }
    } catch (...) {
        try {
            // The index returns to the caller's mark, and the old record bytes are written back;
            // errors here are swallowed so that the first error is rethrown.
            if (index) index->RollbackToMark();
            FCurrentRecordBuffer = old;
            WriteRecord();
        } catch (...) {
        }
        throw;
    }
    if (index) index->ReleaseMark();
}

void TDBFDBase::SetRecordDeleted(bool deleted) {
    RefuseIndexedWrite(FCurrentRecNo);
    RequireWritable();
    // Formats without a flag byte, such as Codebase, cannot delete records.
    if (!FHasDeletedFlag)
        throw std::runtime_error("Table " + FFileName + " has no deletion flag in its records; record " +
                                 std::to_string(FCurrentRecNo + 1) + " cannot be deleted");
    if (!ReadRecord())
        throw std::runtime_error("Record " + std::to_string(FCurrentRecNo + 1) + " of " + FFileName +
                                 " does not exist");
    // Tags whose filter is "not deleted" follow the flag; the others keep
    // the keys of deleted records, as other xBase programs do.
    TDBFIndexFile* index = nullptr;
    std::vector<int> followers;
    if (FIndexFilePresent) {
        if (!FIndex) {
            try {
                FIndex = OpenStructuralIndex(*this, true);
            } catch (const std::exception& e) {
                throw std::runtime_error("Writing record " + std::to_string(FCurrentRecNo + 1) + " into table " +
                                         FFileName + " is refused: its structural index file (" + GetIndexExt() +
                                         ") cannot be opened for writing: " + e.what());
            }
        } else if (FConnectMode == cmShared) {
            FIndex->Open();
        }
        if (FIndex) {
            for (int t = 0; t < FIndex->GetIndexCount(); ++t)
                if (FIndex->Tag(t).FilterNotDeleted) followers.push_back(t);
            // The index is taken through MaintainedIndex only when some tag follows the flag, so
            // that only those tags must be maintainable.
            if (!followers.empty()) index = MaintainedIndex(FCurrentRecNo);
        }
    }
    const std::string old = FCurrentRecordBuffer;
    std::vector<std::optional<std::string>> before, after;
    if (index) before = IndexKeys(*index, FCurrentRecNo);
    // Only the flag byte changes, so only tags whose filter tests it get different keys. For
    // example, deleting gives a key before and none after, so the key is removed.
    FCurrentRecordBuffer[0] = deleted ? '*' : ' ';
    if (index) {
        try {
            after = IndexKeys(*index, FCurrentRecNo);
        } catch (...) {
            FCurrentRecordBuffer = old;
            throw;
        }
        index->SetMark();
    }
    // With no following tags, index is null and only the record is written.
    WriteRecordMovingKeys(index, index ? followers : std::vector<int>{}, before, after, old);
    // The old flag byte is kept so that a rollback restores it exactly.
    if (FInTransaction) FDBFTransactionData.push_back({FCurrentRecNo, trActionDelete, old.substr(0, 1)});
}

void TDBFDBase::StartTransaction() {
    // A new transaction discards any old log; an index that is already open starts its undo here.
    FDBFTransactionData.clear();
    FInTransaction = true;
    if (FIndex) FIndex->StartUndo();
}

void TDBFDBase::CommitTransaction() {
    // Every change is already on disk, so committing only drops the log and the index undo.
    FDBFTransactionData.clear();
    FInTransaction = false;
    if (FIndex) FIndex->CommitUndo();
}

void TDBFDBase::RollbackTransaction() {
    if (!FInTransaction) return;
    // The index file goes back to the bytes it had when the transaction
    // began; the records follow below.
    if (FIndex) FIndex->RollbackUndo();
    // The log is replayed newest first. For example, two inserts at records 7 and 8 without a
    // deletion flag cut record 8 off first, after which record 7 is last and can be cut too.
    for (auto it = FDBFTransactionData.rbegin(); it != FDBFTransactionData.rend(); ++it) {
        FCurrentRecNo = it->RecNo;
        if (it->Action == trActionInsert && !FHasDeletedFlag) {
            // Without a deletion flag an insert can only be undone by cutting
            // the record off, which is possible while it is the last one.
            if (it->RecNo != GetRecordCount() - 1)
                throw std::runtime_error("Table " + FFileName + " has no deletion flag; inserted record " +
                                         std::to_string(it->RecNo + 1) + " cannot be rolled back");
            const TDBFHeader& h = Header();
            const int64_t end = int64_t(h.dataOffset) + int64_t(it->RecNo) * h.recLen;
            FStream->Truncate(end);
            const char eof = 0x1A;
            FStream->WriteAt(end, &eof, 1);
            SetRecordCount(it->RecNo);
            WriteHeader();
            continue;
        }
        // Records that are no longer there are skipped.
        if (!ReadRecord()) continue;
        switch (it->Action) {
            // With a deletion flag, an undone insert stays in the file, marked deleted.
            case trActionInsert: FCurrentRecordBuffer[0] = '*'; break;
            case trActionEdit: FCurrentRecordBuffer = it->Buffer; break;
            // An undone delete puts back the exact old flag byte that was logged.
            case trActionDelete: FCurrentRecordBuffer[0] = it->Buffer.empty() ? ' ' : it->Buffer[0]; break;
            default: throw std::runtime_error("Unknown action " + std::to_string(int(it->Action)));
        }
        WriteRecord();
    }
    // The log is cleared only after a full replay; when the replay throws, the transaction stays
    // open with its log intact.
    FDBFTransactionData.clear();
    FInTransaction = false;
}
