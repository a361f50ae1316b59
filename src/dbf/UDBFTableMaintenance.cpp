/*
 * Carries out the whole-file maintenance operations on DBF tables: creating and dropping tables,
 * PACK, ZAP, REINDEX, adding, dropping or altering one field, and creating or dropping index tags.
 * Each operation that rewrites a file writes the new bytes into temporary files registered with a
 * TDBFFileSwap, closes the live table, moves the temporaries over the real names and calls Commit;
 * on any exception it calls DiscardAfterFailure and rethrows. Rebuild is the shared engine:
 * LayoutBytes and BuildFieldDescriptor produce the header area, TAppender streams the records, a
 * TMemoPlan decides what happens to the memo file, and WriteIndexFile with BuildTags rebuilds the
 * structural index from the finished table file. TDBFTableMaintenanceAccess is the one route to
 * the table object's private header, buffer, stream and memo state.
 */
#include "dbf/UDBFTableMaintenance.h"

#include "dbf/UDBFExpressionParser.h"
#include "dbf/UDBFFileSwap.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "dbf/UDBFVisualFoxPro.h"
#include "platform/UCodePages.h"
#include "platform/UText.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace {

// One entry of the lookup from SQL type words to descriptor type letters; several words share a
// letter, such as INT and INTEGER both giving 'I'.
struct TTypeName {
    const char* Word;
    char Letter;
};
const TTypeName kTypeNames[] = {{"CHAR", 'C'},
                                {"CURRENCY", 'Y'},
                                {"NUMBER", 'N'},
                                {"NUMERIC", 'N'},
                                {"FLOAT", 'F'},
                                {"DATE", 'D'},
                                {"TIME", 'T'},
                                {"DATETIME", 'T'},
                                {"TIMESTAMP", '@'},
                                {"BINARY", 'B'},
                                {"INT", 'I'},
                                {"INTEGER", 'I'},
                                {"LOGICAL", 'L'},
                                {"MEMO", 'M'},
                                {"GENERAL", 'G'},
                                {"PICTURE", 'P'},
                                {"AUTOINC", '+'},
                                {"DOUBLE", 'O'},
                                {"BLOB", 'W'},
                                {"VARBINARY", 'Q'},
                                {"VARCHAR", 'V'},
                                {"NULLFLAGS", '0'},
                                // The words the SQL layer declares DBF columns with, so that a table
                                // described by the catalogue can be made again.
                                {"BOOLEAN", 'L'},
                                {"TEXT", 'M'},
                                {"BIGINT", 'N'},
                                {"MONEY", 'Y'},
                                {"VARBYTES", 'Q'}};

// Linear, case-insensitive scan of kTypeNames; "varchar" gives 'V'. A word not in the list gives
// 0, which BuildFieldDescriptor reports as an unknown field type.
char LetterOfType(const std::string& word) {
    for (const TTypeName& t : kTypeNames)
        if (strcasecmp(t.Word, word.c_str()) == 0) return t.Letter;
    return 0;
}

// The formats whose key constraints become tags of a structural index file. For any other format
// CreateTable makes no tags, and AlterTableCreateIndex refuses outright.
bool NeedsIndexFile(TDBFFormat f) {
    return f == dfdBaseIV || f == dfdBaseV || f == dfdBaseVII || f == dfFoxPro2 || f == dfVisualFoxPro;
}

// Constraint type 0 counts as a key constraint throughout this file. Type 1 (unique) is handled
// only by AlterTableCreateIndex.
bool HasKeyConstraint(const TTableMembers& m) {
    for (const TConstraintInfo& c : m.Constraints)
        if (c.ConstraintType == 0) return true;
    return false;
}

// Strips the extension only when the last dot comes after the last slash: "/data/T.DBF" gives
// "/data/T", while "/data.v1/T" is returned whole.
std::string StemOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot);
    return path;
}

// "T.DBF" gives ".", "/T.DBF" gives "/" (a slash at position 0 keeps one character), and
// "/a/T.DBF" gives "/a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Everything after the last slash, or the whole path when it has none.
std::string BaseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short, printable form of a value for error messages.
std::string Shown(const std::string& text) {
    // Cuts the text to 60 bytes plus "..." and turns bytes below 0x20 into '?', so that a value
    // holding line breaks keeps the message on one line.
    std::string s = text.size() > 60 ? text.substr(0, 60) + "..." : text;
    for (char& c : s)
        if ((unsigned char)c < 0x20) c = '?';
    return s;
}

}  // namespace

// Access to the table objects' innards for the operations that write whole
// files: descriptors, header bytes, record buffers and the memo objects.
class TDBFTableMaintenanceAccess {
public:
    static uint8_t* Header(TDBFDBase& t) { return t.FHeader; }
    static int HeaderSize(const TDBFDBase& t) { return t.FHeaderSize; }
    static int FieldSize(const TDBFDBase& t) { return t.FFieldSize; }
    static std::string& Buffer(TDBFDBase& t) { return t.FCurrentRecordBuffer; }
    static TDBFMemoFile* Memo(TDBFDBase& t) { return t.FMemo.get(); }
    static TDBFStream* Stream(TDBFDBase& t) { return t.FStream.get(); }
    static bool HasDeletedFlag(const TDBFDBase& t) { return t.FHasDeletedFlag; }
    static void GetMemoRef(const TDBFDBase& t, int i, int64_t& block, int64_t& len) { t.GetMemoRef(i, block, len); }
    static void WriteMemoRef(TDBFDBase& t, int i, int64_t block, int64_t len) { t.WriteMemoReference(i, block, len); }
    static std::unique_ptr<TDBFMemoFile> CreateMemo(const TDBFDBase& t, const std::string& name, TDBFOpenMode m) {
        return t.CreateMemo(name, m);
    }
    // Runs the table's own SetMemoFlag rule on a header that belongs to a different file. The
    // table's header is saved, `header` is copied in, the flag is set, the result is copied back
    // out, and the saved header is restored, so the table object ends unchanged. `header` must
    // hold at least FHeaderSize bytes.
    static void SetMemoFlag(TDBFDBase& t, uint8_t* header, bool on) {
        uint8_t saved[sizeof t.FHeader];
        std::memcpy(saved, t.FHeader, sizeof saved);
        std::memcpy(t.FHeader, header, size_t(t.FHeaderSize));
        t.SetMemoFlag(on);
        std::memcpy(header, t.FHeader, size_t(t.FHeaderSize));
        std::memcpy(t.FHeader, saved, sizeof saved);
    }
    // Rebuild sets this to the number of records written so far before it fills each new record.
    static void SetRecNo(TDBFDBase& t, int n) { t.FCurrentRecNo = n; }
    static int NullMaskField(const TDBFDBase& t) { return t.FNullMaskFieldIndex; }
    static int64_t DescriptorEnd(const TDBFDBase& t) { return t.FDescriptorEnd; }
    static int NullBitIndex(const TDBFDBase& t, int i) { return t.FFieldNoToFieldMaskIndex[i]; }
    static int LengthBitIndex(const TDBFDBase& t, int i) { return t.FFieldNoToFieldHasLenIndex[i]; }
    // Null-mask and length bits are numbered from 1, and a number of 0 or less means the field has
    // no bit. Bit 10 reads byte (10-1)/8 = 1 of the _NullFlags field, bit (10-1)%8 = 1. A table
    // without a mask field gives false.
    static bool Bit(const TDBFDBase& t, int bit) {
        if (bit <= 0 || t.FNullMaskFieldIndex < 0) return false;
        const unsigned char b = t.FCurrentRecordBuffer[size_t(t.FOffsets[t.FNullMaskFieldIndex] + (bit - 1) / 8)];
        return (b >> ((bit - 1) % 8)) & 1;
    }
    // Addresses bits the same way as Bit; it does nothing when the field has no bit or the table
    // has no mask field.
    static void SetBit(TDBFDBase& t, int bit, bool on) {
        if (bit <= 0 || t.FNullMaskFieldIndex < 0) return;
        char& b = t.FCurrentRecordBuffer[size_t(t.FOffsets[t.FNullMaskFieldIndex] + (bit - 1) / 8)];
        const char mask = char(1 << ((bit - 1) % 8));
        b = on ? char(b | mask) : char(b & ~mask);
    }
    static TDBFCodePage CodePageOption(const TDBFDBase& t) { return t.FCodePage; }
};

namespace {

using A = TDBFTableMaintenanceAccess;

// Buffered appending to a stream: one write per megabyte, not per record.
class TAppender {
public:
    // Writing starts at `pos` and moves forward. Bytes still in the buffer reach the file only
    // through Flush, so the caller must call it after the last Append.
    TAppender(TDBFStream& s, int64_t pos) : FStream(s), FPos(pos) { FBuf.reserve(kSize); }
    // The buffer may grow past kSize by the length of one append before it is written out.
    void Append(const char* p, size_t n) {
        FBuf.append(p, n);
        if (FBuf.size() >= kSize) Flush();
    }
    void Flush() {
        if (FBuf.empty()) return;
        FStream.WriteAt(FPos, FBuf.data(), FBuf.size());
        FPos += int64_t(FBuf.size());
        FBuf.clear();
    }

private:
    // One mebibyte, the threshold at which Append writes the buffer out.
    static constexpr size_t kSize = 1 << 20;
    TDBFStream& FStream;
    int64_t FPos;
    std::string FBuf;
};

// One field of a new layout: its descriptor bytes and where its value of
// each record comes from.
struct TNewField {
    // Exactly FieldSize bytes: 32 per field, or 48 when the table uses 48-byte descriptors
    // (checked as such by DescLetter and DescLength).
    std::vector<uint8_t> Desc;
    enum { Copy, Convert, Default } How = Default;
    int Source = -1;  // field of the old table (Copy, Convert)
    // 0 means the length is read from the descriptor (see LayoutBytes). CopyLayout sets the old
    // field's length; AlterTableAlterField resets it to 0 because the descriptor is rebuilt.
    int Length = 0;   // bytes in the record
};

// The descriptor of a column (format rules of the table object `t`).
// `offset` is the field's displacement in the record.
std::vector<uint8_t> BuildFieldDescriptor(TDBFDBase& t, const TColumnInfo& c, int offset,
                                          const TCodePageConverter& enc) {
    // Turns the column's type word into a letter, maps it to the format's own letters, fixes or
    // defaults the length, checks the limits, and then writes the 48-byte layout for dBase 7 or
    // the 32-byte layout for the others. `offset` is written only for Visual FoxPro, and
    // LayoutBytes overwrites it there.
    const TDBFFormat f = t.DBFFormat();
    const bool vfp = f == dfVisualFoxPro, db7 = f == dfdBaseVII;
    const std::string path = t.FileName();
    std::vector<uint8_t> d(size_t(A::FieldSize(t)), 0);
    char letter = LetterOfType(c.DataType);
    // The '0' letter (NULLFLAGS) is accepted only for Visual FoxPro tables.
    if (!letter || (letter == '0' && !vfp))
        throw std::runtime_error("Unknown field type " + c.DataType + (vfp || db7 ? "" : "\r\n" + path));
    bool autoInc = c.IsAutoIncrement;
    uint8_t flags = 0;
    bool notNull = c.NotNull;
    // In Visual FoxPro, AUTOINC becomes an 'I' field with flag 0x08 that is forced NOT NULL, and
    // DOUBLE is stored as 'B'. An INT column marked as auto-increment gets the same flag and NOT
    // NULL.
    if (vfp) {
        if (letter == '+') {
            letter = 'I';
            flags |= 0x08;
            notNull = true;
            autoInc = true;
        } else if (letter == 'O') {
            letter = 'B';
        }
        if (letter == 'I' && autoInc) {
            flags |= 0x08;
            notNull = true;
        }
    }
    // The name is stored in the table's code page, then cut to 11 bytes (32 for dBase 7).
    std::string name = enc.FromUtf8(c.Name);
    if (name.empty()) throw std::runtime_error("A field name is empty\r\n" + path);
    const size_t maxName = db7 ? 32 : 11;
    if (name.size() > maxName) name.resize(maxName);
    // Checked after the Visual FoxPro remapping, so it is the stored letter that must be allowed.
    if (!t.IsFieldTypeAllowed(letter)) {
        if (vfp || db7)
            throw std::runtime_error(std::string("Field type ") + letter + " not allowed for table type " +
                                     DBFFormatName(f));
        throw std::runtime_error(std::string("Type \"") + letter + "\" of the field \"" + name +
                                 "\" is not allowed for a table of type " + DBFFormatName(f) + ".\r\n\r\n" + path);
    }
    // Types of one size have it whatever the column says; memo references
    // take the size the format reads them with.
    int length = c.Length;
    // A DATE column declared with length 20 still gets 8. Memo-like fields get 4 bytes in Visual
    // FoxPro and 10 for an 'M' field in HiPerSix; in other formats they keep the column's length,
    // or get the default below.
    int fixed = 0;
    switch (letter) {
        case 'D': fixed = 8; break;
        case 'L': fixed = 1; break;
        case 'I':
        case '+': fixed = 4; break;
        case 'T':
        case 'Y':
        case '@':
        case 'O': fixed = 8; break;
        case 'B': fixed = vfp ? 8 : 0; break;
        case 'M':
        case 'G':
        case 'W': fixed = vfp ? 4 : (f == dfHiPerSix && letter == 'M' ? 10 : 0); break;
        default: break;
    }
    if (fixed) length = fixed;
    // Fallbacks when no length is given: 20 for N and F, 10 for M, G and B. Any other letter, such
    // as CHAR, must carry a length or the call throws.
    if (length <= 0) {
        switch (letter) {
            case 'N':
            case 'F': length = 20; break;
            case 'M':
            case 'G':
            case 'B': length = 10; break;
            default:
                if (vfp || db7)
                    throw std::runtime_error("Unknown field length for field " + c.Name + " type " + c.DataType);
                throw std::runtime_error("Unknown field length for field " + c.Name + " of type " + c.DataType +
                                         "\r\n" + path);
        }
    }
    // Limits: 32 for N and F, 254 for V and Q, 255 for all other letters, which also fits the
    // single length byte.
    const int maxLength = (letter == 'N' || letter == 'F') ? 32 : (letter == 'V' || letter == 'Q') ? 254 : 255;
    if (length > maxLength)
        throw std::runtime_error("Field " + c.Name + " of type " + c.DataType + " cannot be " + std::to_string(length) +
                                 " bytes long (at most " + std::to_string(maxLength) + ")");
    // A negative scale counts as 0. For N or F, decimals must stay below the width: N(5,5) is
    // refused, N(6,5) is accepted.
    const int decimals = std::max(c.Scale, 0);
    if ((letter == 'N' || letter == 'F') && decimals > 0 && decimals >= length)
        throw std::runtime_error("Field " + c.Name + " cannot have " + std::to_string(decimals) +
                                 " decimals in a width of " + std::to_string(length));
    // The rest of the descriptor is already zero, so a short name is followed by zero bytes.
    std::memcpy(d.data(), name.data(), name.size());
    // The 48-byte descriptor puts letter, length and decimals at 32, 33 and 34, and writes a
    // little-endian 1 at 42 for auto-increment fields. It returns before any Visual FoxPro flag
    // handling.
    if (db7) {
        d[32] = uint8_t(letter);
        d[33] = uint8_t(length);
        d[34] = uint8_t(decimals);
        if (autoInc || letter == '+') DBFPutLE32(d.data() + 42, 1);
        return d;
    }
    // The 32-byte descriptor puts letter, length and decimals at 11, 16 and 17.
    d[11] = uint8_t(letter);
    d[16] = uint8_t(length);
    d[17] = uint8_t(decimals);
    if (vfp) {
        DBFPutLE32(d.data() + 12, uint32_t(offset));
        // _NullFlags gets 0x01|0x04. A nullable field gets 0x02, the bit LayoutBytes counts when
        // it sizes the null mask. B, I, T and Y add 0x04.
        if (letter == '0') flags |= 0x01 | 0x04;
        else if (!notNull) flags |= 0x02;
        if (letter == 'B' || letter == 'I' || letter == 'T' || letter == 'Y') flags |= 0x04;
        d[18] = flags;
        // For fields with flag 0x08 (auto-increment), bytes 19 to 22 get a little-endian 1 and
        // byte 23 gets 1.
        if (flags & 0x08) {
            DBFPutLE32(d.data() + 19, 1);
            d[23] = 1;
        }
    }
    return d;
}

// A field size of 48 marks the 48-byte descriptor layout, where the letter sits at 32 instead of
// 11.
char DescLetter(const TDBFDBase& t, const std::vector<uint8_t>& d) {
    return char(A::FieldSize(t) == 48 ? d[32] : d[11]);
}

int DescLength(const TDBFDBase& t, const std::vector<uint8_t>& d) { return A::FieldSize(t) == 48 ? d[33] : d[16]; }

// A verbatim copy of field i's descriptor, flags and offsets included.
std::vector<uint8_t> RawDescriptor(const TDBFDBase& t, int i) {
    const uint8_t* p = t.GetField(i);
    return std::vector<uint8_t>(p, p + A::FieldSize(t));
}

// Header and descriptor area of a layout; VFP offsets and _NullFlags are
// settled here. `tail` is what follows the terminator (an existing table's
// own bytes there, such as a Visual FoxPro database back-link, are kept);
// when null, FoxPro tables get the padding of a new table. Returns the bytes
// up to dataOffset.
std::string LayoutBytes(TDBFDBase& t, const uint8_t* oldHeader, std::vector<TNewField>& fields, bool hasDeletedFlag,
                        bool hasMemo, const std::string* tail) {
    const TDBFFormat f = t.DBFFormat();
    const int hs = A::HeaderSize(t), fs = A::FieldSize(t);
    // With a deletion flag, the first byte of each record holds that flag, so the fields start at
    // 1.
    int recLen = hasDeletedFlag ? 1 : 0;
    int nullable = 0;
    // Visual FoxPro offsets are rewritten as the running record length. Each V or Q field counts
    // one mask bit, and each field with flag 0x02 counts one more: a nullable C field plus a
    // nullable V field make 3 bits.
    for (TNewField& nf : fields) {
        if (f == dfVisualFoxPro) {
            DBFPutLE32(nf.Desc.data() + 12, uint32_t(recLen));
            const char l = char(nf.Desc[11]);
            if (l == 'V' || l == 'Q') ++nullable;
            if (nf.Desc[18] & 0x02) ++nullable;
        }
        // Copied fields keep their old length; new or converted fields take the length from their
        // descriptor.
        recLen += nf.Length > 0 ? nf.Length : DescLength(t, nf.Desc);
    }
    // _NullFlags is appended as the last field with ceil(bits/8) bytes: 9 bits give 2 bytes.
    // Rebuild relies on it being last when it matches new fields to positions.
    if (f == dfVisualFoxPro && nullable > 0) {
        TNewField nf;
        nf.Desc.assign(size_t(fs), 0);
        std::memcpy(nf.Desc.data(), "_NullFlags", 10);
        nf.Desc[11] = '0';
        DBFPutLE32(nf.Desc.data() + 12, uint32_t(recLen));
        nf.Desc[16] = uint8_t((nullable + 7) / 8);
        nf.Desc[18] = 0x01 | 0x04;
        recLen += nf.Desc[16];
        fields.push_back(nf);
    }
    // The record length must fit the two bytes at header offsets 10 and 11.
    if (recLen > 65535) throw std::runtime_error("Records of " + std::to_string(recLen) + " bytes are too long");
    std::string area;
    for (const TNewField& nf : fields) area.append(reinterpret_cast<const char*>(nf.Desc.data()), nf.Desc.size());
    area += '\x0D';
    // Without a tail, FoxPro layouts get 256 padding bytes, and the size is then rounded: 3
    // descriptors plus the terminator are 97 bytes, 97+256 = 353, and since 353 % 8 = 1 it becomes
    // (44+1)*8+1 = 361.
    if (tail) {
        area += *tail;
    } else if (f == dfFoxPro2 || f == dfVisualFoxPro) {
        size_t l = area.size() + 256;
        if (l % 8 != 0) l = (l / 8 + 1) * 8 + 1;
        area.resize(l, '\0');
    }
    // The copied header has its record count set to 0; Rebuild writes the real count after the
    // records. Bytes 8 and 9 get the data offset and bytes 10 and 11 the record length, both
    // little-endian, and the memo flag follows the table's own rule.
    std::string header(reinterpret_cast<const char*>(oldHeader), size_t(hs));
    uint8_t* h = reinterpret_cast<uint8_t*>(header.data());
    DBFPutLE32(h + 4, 0);
    const size_t dataOffset = size_t(hs) + area.size();
    // The data offset is stored in two bytes, so the header area must end by 65535.
    if (dataOffset > 65535) throw std::runtime_error("Too many fields: the header would pass 65535 bytes");
    h[8] = uint8_t(dataOffset & 0xFF);
    h[9] = uint8_t(dataOffset >> 8);
    h[10] = uint8_t(recLen & 0xFF);
    h[11] = uint8_t(recLen >> 8);
    A::SetMemoFlag(t, h, hasMemo);
    return header + area;
}

// Writes today's local date into header bytes 1 to 3: the year minus 1900 (minus 2000 for Visual
// FoxPro), then the month and day of the month.
void StampToday(TDBFDBase& t, uint8_t* h) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int year = tm.tm_year + 1900 - (t.DBFFormat() == dfVisualFoxPro ? 2000 : 1900);
    h[1] = uint8_t(year);
    h[2] = uint8_t(tm.tm_mon + 1);
    h[3] = uint8_t(tm.tm_mday);
}

// True when any field of the layout has a letter the table treats as a memo type.
bool AnyMemo(const TDBFDBase& t, const std::vector<TNewField>& fields) {
    for (const TNewField& nf : fields)
        if (t.GetFieldTypeIsMemo(DescLetter(t, nf.Desc))) return true;
    return false;
}

void WriteIndexFile(TDBFDBase& like, const std::string& tablePath, const std::string& indexPath,
                    const std::vector<TIndexFieldValue>& defs);

// How the memo file of a rebuilt table is made.
enum class TMemoPlan {
    Keep,     // the old memo file stays; references are copied as they are
    Rebuild,  // a new memo file holding the values the kept records use
    Extend,   // a copy of the old memo file, to which converted values are added
    Create,   // a new empty memo file (the old one, if any, is replaced)
    Drop      // no memo fields remain: the old memo file is removed
};

// Writes the new layout and the records into temporary files and swaps them
// in. `keepDeleted` false drops records marked deleted.
// `indexDefs`: null leaves the index file alone (the table has none); empty
// removes it and clears the header's index flag; otherwise the index file
// is written anew with those tags for the new records and swapped in with
// the table.
void Rebuild(TDBFDBase& old, std::vector<TNewField> fields, bool keepDeleted, TMemoPlan memoPlan,
             const std::string& operation, bool sameLayout, const std::vector<TIndexFieldValue>* indexDefs = nullptr) {
    // Opens the table when it is not open; everything below reads it through its open state.
    if (!old.Active()) old.Open();
    const std::string path = old.FileName();
    const bool hasDeleted = A::HasDeletedFlag(old);
    const bool newHasMemo = AnyMemo(old, fields);
    TDBFMemoFile* oldMemo = A::Memo(old);
    // The loop stops at once when a memo object exists. Without one, any memo field in the old
    // table makes the operation refuse, because its references could not be carried over.
    for (int i = 0; i < old.FieldCount() && !oldMemo; ++i)
        if (old.GetFieldTypeIsMemo(old.GetFieldType(i)))
            throw std::runtime_error(operation + " of " + path + " is refused: the memo file " + old.MemoFileName() +
                                     " is missing, and the memo references of the records would be lost");
    if (memoPlan == TMemoPlan::Keep && newHasMemo && !oldMemo) memoPlan = TMemoPlan::Create;
    if (memoPlan == TMemoPlan::Rebuild && !oldMemo) memoPlan = newHasMemo ? TMemoPlan::Create : TMemoPlan::Keep;
    if (memoPlan == TMemoPlan::Extend && !oldMemo) memoPlan = TMemoPlan::Create;
    bool oldHasMemoFields = false;
    for (int i = 0; i < old.FieldCount(); ++i)
        oldHasMemoFields = oldHasMemoFields || old.GetFieldTypeIsMemo(old.GetFieldType(i));
    // A memo file is removed only when its table's last memo field goes.
    if (!newHasMemo) memoPlan = oldHasMemoFields && oldMemo ? TMemoPlan::Drop : TMemoPlan::Keep;

    std::string layout;
    const TDBFHeader oh = old.Header();
    {
        // The header area is read from the file rather than from memory, so that the bytes after
        // the descriptors (the tail) come along.
        TDBFStream in(path, TDBFOpenMode::ReadOnly);
        layout.assign(oh.dataOffset, '\0');
        if (in.ReadAt(0, layout.data(), layout.size()) != layout.size())
            throw std::runtime_error("error: read " + std::to_string(layout.size()));
    }
    if (sameLayout) {
        // The header area stays byte for byte (field properties, back-links).
        DBFPutLE32(layout.data() + 4, 0);
    } else {
        // The descriptors end with 0x0D (the reader may stop before it when
        // the data follow at once); what comes after it is the table's own.
        size_t end = size_t(A::DescriptorEnd(old));
        // DescriptorEnd may point at the 0x0D terminator or just before the data; a terminator
        // found there is stepped over so it is not counted in the tail.
        if (end < layout.size() && layout[end] == '\x0D') ++end;
        // A dBase 7 table with bytes after its descriptors is refused, since a new layout would
        // leave those bytes unmatched to its fields.
        if (old.DBFFormat() == dfdBaseVII && layout.size() > end)
            throw std::runtime_error(operation + " of " + path +
                                     " is refused: the dBase 7 table has field properties (defaults, constraints) "
                                     "that this program does not rewrite; the table is left unchanged");
        const std::string tail = layout.size() > end ? layout.substr(end) : std::string();
        layout = LayoutBytes(old, A::Header(old), fields, hasDeleted, newHasMemo, &tail);
    }
    // Bit 0x01 of header byte 28 is the index flag: it is cleared when the new table has no tags
    // and set when it has some. A null indexDefs leaves it as it is.
    if (indexDefs) {
        if (indexDefs->empty()) layout[28] = char(layout[28] & ~0x01);
        else layout[28] = char(layout[28] | 0x01);
    }
    const std::string indexPath = StructuralIndexPath(old);
    const std::string tempIndex = DBFTempPath(indexPath);
    // The temporary table file is registered before anything is written, so DiscardAfterFailure
    // can remove it whatever step fails.
    TDBFFileSwap swap(path);
    const std::string tempPath = DBFTempPath(path);
    swap.AddTemp(tempPath);
    // `neu` reads the temporary file; its memo file name is derived from the temporary path, which
    // is why tempMemo comes from it.
    std::unique_ptr<TDBFDBase> neu =
        CreateDBFTable(old.DBFFormat(), FolderOf(tempPath), BaseOf(tempPath), A::CodePageOption(old), cmExclusive);
    const std::string tempMemo = neu->MemoFileName();
    // Without an old memo file, the new one is named after the table's stem with the format's memo
    // extension.
    const std::string finalMemo = oldMemo ? oldMemo->FileName() : StemOf(path) + old.GetMemoExt();
    try {
        {
            // The layout and a 0x1A end marker go on disk first, because neu->Prepare below reads
            // the table's structure from this file.
            TDBFStream s(tempPath, TDBFOpenMode::CreateExclusive);
            s.WriteAt(0, layout.data(), layout.size());
            s.WriteAt(int64_t(layout.size()), "\x1A", 1);
        }
        // The temporary memo file must exist before neu->Open, so that the new table opens with
        // its memo object.
        if (memoPlan == TMemoPlan::Rebuild || memoPlan == TMemoPlan::Create || memoPlan == TMemoPlan::Extend) {
            swap.AddTemp(tempMemo);
            if (memoPlan == TMemoPlan::Extend) {
                DBFCopyFile(oldMemo->FileName(), tempMemo);
            } else if (memoPlan == TMemoPlan::Rebuild) {
                // An empty memo file with the old one's header and block size.
                DBFCopyFile(oldMemo->FileName(), tempMemo, 65536);
                std::unique_ptr<TDBFMemoFile> m = A::CreateMemo(old, tempMemo, TDBFOpenMode::ReadWriteExclusive);
                m->Open();
                m->ZapMemo();
            } else {
                // Create makes a fresh memo file of the new table's own memo type.
                std::unique_ptr<TDBFMemoFile> m = A::CreateMemo(*neu, tempMemo, TDBFOpenMode::ReadWriteExclusive);
                m->CreateNew();
            }
        }
        neu->Prepare();
        neu->Open();
        const TDBFHeader nh = neu->Header();
        TDBFStream& out = *A::Stream(*neu);
        // Records go straight to the new table's stream from its data offset, one buffered write
        // per mebibyte, rather than through the table's own write path. `nb` is the new table's
        // record buffer, which the field setters below fill.
        TAppender app(out, nh.dataOffset);
        std::string& nb = A::Buffer(*neu);
        const std::string& ob = A::Buffer(old);
        TDBFMemoFile* newMemo = A::Memo(*neu);
        auto* foxMemo = dynamic_cast<TDBFFoxProMemo*>(newMemo);
        // While deferred, the memo file's header is not written; FlushHeader writes it once after
        // all values are stored.
        if (newMemo) newMemo->SetDeferredHeader(true);
        // Position of _NullFlags in the new table, or -1 when it has none.
        const int nullField = A::NullMaskField(*neu);
        std::string blob;
        TDBFValue value;
        int written = 0;
        // Copies the memo value of old field j into the new memo file and
        // points new field i at it.
        auto CopyMemo = [&](int i, int j) {
            int64_t block = 0, len = 0;
            A::GetMemoRef(old, j, block, len);
            if (block < 1) return;
            oldMemo->Read(blob, block, len);
            if (foxMemo) foxMemo->SetWriteRecordType(oldMemo->LastRecordType());
            const int64_t nbk = newMemo->Write(blob);
            A::WriteMemoRef(*neu, i, nbk, int64_t(blob.size()));
        };
        // Walks every old record; a failed ReadRecord ends the copy early with the records read so
        // far.
        for (old.First(); !old.EOF_(); old.Next()) {
            if (!old.ReadRecord()) break;
            if (!keepDeleted && old.RecordDeleted()) continue;
            // New record numbers are dense: a record kept after three dropped ones is written at
            // position `written`, not at its old number.
            A::SetRecNo(*neu, written);
            // In the same layout the record is copied byte for byte. Under Rebuild its memo
            // references are then repointed at the new memo file; under Keep they still point into
            // the old memo file, which stays.
            if (sameLayout) {
                nb = ob;
                if (memoPlan == TMemoPlan::Rebuild)
                    for (int i = 0; i < neu->FieldCount(); ++i)
                        if (neu->GetFieldTypeIsMemo(neu->GetFieldType(i))) CopyMemo(i, i);
                app.Append(nb.data(), nb.size());
                ++written;
                continue;
            }
            // Other layouts start from a blank record, keep the deletion flag byte, and clear the
            // whole null mask before the fields set their bits.
            std::fill(nb.begin(), nb.end(), ' ');
            if (hasDeleted) nb[0] = ob[0];
            if (nullField >= 0)
                std::memset(&nb[size_t(neu->GetFieldOffset(nullField))], 0, size_t(neu->GetFieldLength(nullField)));
            // Position i in `fields` matches field i of the new table, and the _NullFlags entry
            // appended by LayoutBytes is skipped.
            for (int i = 0; i < int(fields.size()); ++i) {
                if (i == nullField) continue;
                const TNewField& nf = fields[size_t(i)];
                // A copied field keeps its descriptor, so the old bytes fit exactly. Its null and
                // length bits are copied bit by bit, because their positions in the mask may have
                // moved.
                if (nf.How == TNewField::Copy) {
                    const int j = nf.Source;
                    std::memcpy(&nb[size_t(neu->GetFieldOffset(i))], &ob[size_t(old.GetFieldOffset(j))],
                                size_t(old.GetFieldLength(j)));
                    A::SetBit(*neu, A::NullBitIndex(*neu, i), A::Bit(old, A::NullBitIndex(old, j)));
                    A::SetBit(*neu, A::LengthBitIndex(*neu, i), A::Bit(old, A::LengthBitIndex(old, j)));
                    if (memoPlan == TMemoPlan::Rebuild && neu->GetFieldTypeIsMemo(neu->GetFieldType(i))) CopyMemo(i, j);
                } else if (nf.How == TNewField::Convert) {
                    const int j = nf.Source;
                    old.ReadField(j, value);
                    TVirtualValue v = VirtualValueOf(value);
                    try {
                        neu->SetFieldValue(i, v, true);
                    } catch (const std::exception& e) {
                        throw std::runtime_error(operation + " of " + path + " stopped at record " +
                                                 std::to_string(old.RecNo() + 1) + ": the value \"" +
                                                 Shown(value.AsText()) + "\" of field " + old.GetFieldName(j) +
                                                 " cannot be converted: " + e.what() + "; the table is left unchanged");
                    }
                } else {
                    // A new field gets an empty memo reference when it is a memo field, and
                    // otherwise whatever the setter writes for an empty value.
                    TVirtualValue v;
                    if (neu->GetFieldTypeIsMemo(neu->GetFieldType(i))) A::WriteMemoRef(*neu, i, 0, 0);
                    else neu->SetFieldValue(i, v, true);
                }
            }
            app.Append(nb.data(), nb.size());
            ++written;
        }
        // The end marker follows the last record, and the final Flush writes whatever is still
        // buffered.
        app.Append("\x1A", 1);
        app.Flush();
        // The header is written last, with the true record count and today's date, once all
        // records are on disk.
        std::string head(reinterpret_cast<const char*>(A::Header(*neu)), size_t(A::HeaderSize(*neu)));
        DBFPutLE32(head.data() + 4, uint32_t(written));
        StampToday(*neu, reinterpret_cast<uint8_t*>(head.data()));
        out.WriteAt(0, head.data(), head.size());
        out.Sync();
        if (newMemo) {
            newMemo->FlushHeader();
            newMemo->SetDeferredHeader(false);
        }
        // The new table is closed before WriteIndexFile, which opens the temporary table file
        // again by itself.
        neu->Close();
        if (indexDefs && !indexDefs->empty()) {
            swap.AddTemp(tempIndex);
            WriteIndexFile(old, tempPath, tempIndex, *indexDefs);
            swap.Replace(tempIndex, indexPath);
        } else if (indexDefs && DBFFileExists(indexPath)) {
            swap.Remove(indexPath);
        }
        // The old table is closed before its files are replaced. Commit comes after every Replace
        // and Remove, and a failure before it resets `neu` so the temporary files are closed
        // before DiscardAfterFailure.
        old.Close();
        swap.Replace(tempPath, path);
        if (memoPlan == TMemoPlan::Rebuild || memoPlan == TMemoPlan::Create || memoPlan == TMemoPlan::Extend)
            swap.Replace(tempMemo, finalMemo);
        else if (memoPlan == TMemoPlan::Drop) swap.Remove(finalMemo);
        swap.Commit();
    } catch (...) {
        neu.reset();
        swap.DiscardAfterFailure();
        throw;
    }
}

// A Copy entry for every field except _NullFlags; LayoutBytes adds _NullFlags back when the layout
// still needs it.
std::vector<TNewField> CopyLayout(const TDBFDBase& t) {
    std::vector<TNewField> out;
    for (int i = 0; i < t.FieldCount(); ++i) {
        if (t.IsNullFlagsField(i)) continue;
        TNewField nf;
        nf.Desc = RawDescriptor(t, i);
        nf.How = TNewField::Copy;
        nf.Source = i;
        nf.Length = t.GetFieldLength(i);
        out.push_back(nf);
    }
    return out;
}

// The ALTER TABLE field operations work on exactly one column.
void RequireOneColumn(const TTableMembers& m) {
    if (m.Columns.size() != 1)
        throw std::runtime_error("Error: Members.Columns length " + std::to_string(m.Columns.size()) + " isntead of 1");
}

// The table's code page option comes first, then the code page the table itself reports, then the
// default; 0 means unset at each step.
std::unique_ptr<TCodePageConverter> EncoderOf(const TDBFDBase& t) {
    int cp = CodePageNumber(A::CodePageOption(t));
    if (!cp) cp = t.CodePage();
    return std::make_unique<TCodePageConverter>(cp ? cp : DefaultTableCodePage());
}

// The tags a key constraint asks for: one per (column, name) pair; an empty
// name takes the field's name.
std::vector<TIndexFieldValue> ConstraintTags(const TTableMembers& m, const std::vector<std::string>& fieldNames,
                                             int onlyField = -1) {
    // A non-negative onlyField replaces every column's FieldNo, which lets TagsAfterAlter pass a
    // one-name list with index 0. An unnamed key constraint on the field "ID" gives a tag named
    // "ID" on the expression "ID".
    std::vector<TIndexFieldValue> tags;
    for (const TConstraintInfo& c : m.Constraints) {
        if (c.ConstraintType != 0) continue;
        for (const TIndexColumnInfo& col : c.Columns) {
            const int f = onlyField >= 0 ? onlyField : col.FieldNo;
            if (f < 0 || f >= int(fieldNames.size()))
                throw std::runtime_error("Field " + std::to_string(col.FieldNo) + " not found");
            TIndexFieldValue v;
            v.IndexName = c.Name.empty() ? fieldNames[size_t(f)] : c.Name;
            v.Expression = fieldNames[size_t(f)];
            v.Descending = col.Descending;
            tags.push_back(v);
        }
    }
    return tags;
}

// The definitions of the tags of the table's structural index file, to
// build them again; refused when one of them cannot be computed.
std::vector<TIndexFieldValue> IndexDefinitions(TDBFDBase& t, const std::string& operation) {
    // A table without a structural index file gives an empty list. A file that cannot be opened,
    // or any tag that CanMaintain rejects, refuses the operation before anything is written.
    const std::string refused = operation + " of " + t.FileName() + " is refused: ";
    std::unique_ptr<TDBFIndexFile> index;
    try {
        index = OpenStructuralIndex(t);
    } catch (const std::exception& e) {
        throw std::runtime_error(refused + "its structural index file (" + t.GetIndexExt() +
                                 ") cannot be read: " + e.what() + "; the table is left unchanged");
    }
    std::vector<TIndexFieldValue> defs;
    if (!index) return defs;
    for (int i = 0; i < index->GetIndexCount(); ++i) {
        std::string why;
        if (!index->CanMaintain(i, why))
            throw std::runtime_error(refused + "index " + index->GetIndexName(i) + " of its structural index file (" +
                                     t.GetIndexExt() + ") cannot be built again: " + why +
                                     "; the table is left unchanged");
        const TDBFIndexTag& tag = index->Tag(i);
        TIndexFieldValue v;
        v.IndexName = tag.Name;
        v.Expression = tag.Expression;
        v.Filter = tag.Filter;
        v.Descending = tag.Descending;
        v.Unique = tag.Unique;
        v.Candidate = tag.Candidate;
        defs.push_back(v);
    }
    return defs;
}

// Fills the (empty) tags of `index` from the records of `table` that are
// not deleted: one key per record and tag, filters applied.
void BuildTags(TDBFDBase& table, TDBFIndexFile& index, int onlyTag = -1) {
    // Keys are gathered in memory for every tag, with 1-based record numbers, and each tag is
    // built once at the end. A key or filter that throws for a record stops the build with that
    // record's number.
    std::vector<std::vector<TDBFIndexEntry>> keys(size_t(index.GetIndexCount()));
    for (table.First(); !table.EOF_(); table.Next()) {
        if (!table.ReadRecord()) break;
        if (table.RecordDeleted()) continue;
        for (int t = 0; t < index.GetIndexCount(); ++t) {
            // With onlyTag set, only that tag is filled and built; the other tags of the file are
            // left as they are.
            if (onlyTag >= 0 && t != onlyTag) continue;
            try {
                if (!index.RecordInFilter(t)) continue;
                TDBFIndexEntry e;
                e.Key = index.RecordKey(t);
                e.RecNo = uint32_t(table.RecNo() + 1);
                keys[size_t(t)].push_back(std::move(e));
            } catch (const std::exception& ex) {
                throw std::runtime_error("The key of index " + index.GetIndexName(t) +
                                         " cannot be computed for record " + std::to_string(table.RecNo() + 1) +
                                         " of " + table.FileName() + ": " + ex.what());
            }
        }
    }
    for (int t = 0; t < index.GetIndexCount(); ++t)
        if (onlyTag < 0 || t == onlyTag) index.BuildTag(t, keys[size_t(t)]);
}

// Writes a new index file `indexPath` with the tags `defs` for the records
// of the table file `tablePath` (of the format and code page of `like`).
void WriteIndexFile(TDBFDBase& like, const std::string& tablePath, const std::string& indexPath,
                    const std::vector<TIndexFieldValue>& defs) {
    // The table file at tablePath must already hold the final records. It is opened read-only as a
    // separate object, in the format and code page of `like`.
    std::unique_ptr<TDBFDBase> table =
        CreateDBFTable(like.DBFFormat(), FolderOf(tablePath), BaseOf(tablePath), A::CodePageOption(like), cmReadOnly);
    table->Prepare();
    table->Open();
    std::unique_ptr<TDBFIndexFile> index = NewStructuralIndex(*table, indexPath);
    index->Create(defs);
    BuildTags(*table, *index);
    index->Close();
}

// Marks a field's descriptor as part of the production index (dBase IV, V, 7).
void SetProductionIndexFlag(const TDBFDBase& t, std::vector<uint8_t>& desc) {
    switch (t.DBFFormat()) {
        case dfdBaseIV:
        case dfdBaseV: desc[31] = 1; break;
        case dfdBaseVII: desc[37] = 1; break;
        default: break;
    }
}

}  // namespace

bool TDBFTableMaintenance::HasStructuralIndex(const TDBFDBase& t) { return t.HasStructuralIndexFile(); }

void TDBFTableMaintenance::RefuseStructuralIndex(const TDBFDBase& t, const std::string& operation) {
    // The operation goes ahead when there is no structural index file, or when its extension is
    // exactly ".MDX" or ".CDX" as written.
    if (!HasStructuralIndex(t) || t.GetIndexExt() == ".MDX" || t.GetIndexExt() == ".CDX") return;
    throw std::runtime_error(operation + " of " + t.FileName() +
                             " is refused: the table has a structural index file (" + t.GetIndexExt() +
                             ") that this program cannot keep up to date; the table is left unchanged");
}

// Builds the whole header and descriptor area in the table object's own header buffer, writes it
// to a temporary file, adds the memo file and any key-constraint index, then swaps all of them in.
// The table object's header is updated only after the Commit.
void TDBFTableMaintenance::CreateTable(const TTableMembers& members) {
    TDBFDBase& t = FTable;
    const std::string path = t.FileName();
    // An interrupted swap of an earlier table of this name (a DROP TABLE)
    // is finished before the new one is made.
    DBFFinishPendingSwap(path);
    // Names are compared case-insensitively, so "Id" and "ID" are duplicates.
    for (size_t i = 0; i < members.Columns.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (strcasecmp(members.Columns[i].Name.c_str(), members.Columns[k].Name.c_str()) == 0)
                throw std::runtime_error("Field " + members.Columns[i].Name + " is defined twice");
    uint8_t* h = A::Header(t);
    std::memset(h, 0, size_t(A::HeaderSize(t)));
    // The first header byte is chosen by format, with the last case covering every other format.
    switch (t.DBFFormat()) {
        case dfdBaseIV:
        case dfdBaseV:
        case dfClipper: h[0] = 0x0B; break;
        case dfdBaseVII: h[0] = 0x04; break;
        case dfFoxPro2: h[0] = 0x75; break;
        case dfVisualFoxPro: h[0] = 0x30; break;
        case dfHiPerSix: h[0] = 0x65; break;
        default: h[0] = 0x03; break;
    }
    StampToday(t, h);
    // Header byte 29 gets the language driver for the code page option.
    h[29] = LanguageDriverOf(A::CodePageOption(t));
    if (t.DBFFormat() == dfdBaseVII) std::memcpy(h + 32, "DBWINUS0", 8);
    const auto enc = EncoderOf(t);
    std::vector<TNewField> fields;
    // Offsets start after the deletion-flag byte; LayoutBytes rewrites them for Visual FoxPro in
    // any case.
    int offset = 1;
    for (const TColumnInfo& c : members.Columns) {
        TNewField nf;
        nf.Desc = BuildFieldDescriptor(t, c, offset, *enc);
        offset += A::FieldSize(t) == 48 ? nf.Desc[33] : nf.Desc[16];
        fields.push_back(nf);
    }
    // Key constraints become tags of the structural index file.
    std::vector<TIndexFieldValue> tags;
    // ConstraintTags runs before the loop below, so a FieldNo outside the columns throws there
    // instead of indexing `fields` out of range.
    if (NeedsIndexFile(t.DBFFormat()) && HasKeyConstraint(members)) {
        std::vector<std::string> names;
        for (const TColumnInfo& c : members.Columns) names.push_back(c.Name);
        tags = ConstraintTags(members, names);
        for (const TConstraintInfo& c : members.Constraints)
            if (c.ConstraintType == 0)
                for (const TIndexColumnInfo& col : c.Columns)
                    SetProductionIndexFlag(t, fields[size_t(col.FieldNo)].Desc);
        h[28] = uint8_t(h[28] | 0x01);
    }
    const bool hasMemo = AnyMemo(t, fields);
    // Codebase records have no deletion flag: their fields start at byte 0.
    const std::string layout = LayoutBytes(t, h, fields, A::HasDeletedFlag(t), hasMemo, nullptr);
    TDBFFileSwap swap(path);
    const std::string tempPath = DBFTempPath(path);
    swap.AddTemp(tempPath);
    std::unique_ptr<TDBFDBase> neu =
        CreateDBFTable(t.DBFFormat(), FolderOf(tempPath), BaseOf(tempPath), A::CodePageOption(t), cmExclusive);
    const std::string tempMemo = neu->MemoFileName();
    try {
        {
            TDBFStream s(tempPath, TDBFOpenMode::CreateExclusive);
            // The date is stamped again on the copy written to disk, and 0x1A marks the end of an
            // empty table.
            std::string bytes = layout;
            StampToday(t, reinterpret_cast<uint8_t*>(bytes.data()));
            bytes += '\x1A';
            s.WriteAt(0, bytes.data(), bytes.size());
            s.Sync();
        }
        // The memo file exists before Prepare, so the new table can be read back together with it.
        if (hasMemo) {
            swap.AddTemp(tempMemo);
            A::CreateMemo(*neu, tempMemo, TDBFOpenMode::ReadWriteExclusive)->CreateNew();
            swap.Replace(tempMemo, StemOf(path) + t.GetMemoExt());
        }
        // The new file must read back as the table it describes.
        neu->Prepare();
        // Releasing the temporary table closes its file before the index is built from it and
        // before the swap.
        neu.reset();
        if (!tags.empty()) {
            const std::string indexPath = StemOf(path) + t.GetIndexExt();
            swap.AddTemp(DBFTempPath(indexPath));
            WriteIndexFile(t, tempPath, DBFTempPath(indexPath), tags);
            swap.Replace(DBFTempPath(indexPath), indexPath);
        }
        // The table file is replaced last, after its memo and index files, and Commit follows.
        swap.Replace(tempPath, path);
        swap.Commit();
    } catch (...) {
        neu.reset();
        swap.DiscardAfterFailure();
        throw;
    }
    // Copies the finished header (data offset, record length, memo flag) back into the table
    // object; until here it held the partial header built above.
    std::memcpy(A::Header(t), layout.data(), size_t(A::HeaderSize(t)));
}

// Closes the table, resolves the real file name whatever its case, and finishes any earlier
// pending swap. The table, its memo file and its index file are then removed in one Commit;
// missing memo or index files are skipped.
void TDBFTableMaintenance::DropTable() {
    TDBFDBase& t = FTable;
    t.Close();
    const std::string path = FindFileIgnoringCase(t.FileName());
    DBFFinishPendingSwap(path);
    TDBFFileSwap swap(path);
    swap.Remove(path);
    const std::string memo = t.MemoFileName();
    if (DBFFileExists(memo)) swap.Remove(memo);
    if (!t.GetIndexExt().empty()) {
        const std::string index = FindFileIgnoringCase(StemOf(path) + t.GetIndexExt());
        if (DBFFileExists(index)) swap.Remove(index);
    }
    swap.Commit();
}

// Only the memo flag in the header changes; the memo references inside the records stay as they
// are. The header goes to disk through a separate stream before the table is closed, and the memo
// file is removed after.
void TDBFTableMaintenance::DropMemoFile() {
    TDBFDBase& t = FTable;
    if (!t.Active()) t.Open();
    const std::string memo = t.MemoFileName();
    // The header loses its memo marker; the records stay as they are.
    uint8_t* h = A::Header(t);
    std::string header(reinterpret_cast<const char*>(h), size_t(A::HeaderSize(t)));
    A::SetMemoFlag(t, reinterpret_cast<uint8_t*>(header.data()), false);
    TDBFStream s(t.FileName(), TDBFOpenMode::ReadWriteShared);
    s.WriteAt(0, header.data(), header.size());
    s.Sync();
    t.Close();
    DBFRemoveFile(memo);
}

// A format without an index extension returns without changes. Otherwise the index flag in byte 28
// is cleared on disk first, then the table is closed and the file removed.
void TDBFTableMaintenance::DropIndexFile() {
    TDBFDBase& t = FTable;
    if (!t.Active()) t.Open();
    if (t.GetIndexExt().empty()) return;
    const std::string index = FindFileIgnoringCase(StemOf(t.FileName()) + t.GetIndexExt());
    std::string header(reinterpret_cast<const char*>(A::Header(t)), size_t(A::HeaderSize(t)));
    header[28] = char(header[28] & ~0x01);
    TDBFStream s(t.FileName(), TDBFOpenMode::ReadWriteShared);
    s.WriteAt(0, header.data(), header.size());
    s.Sync();
    t.Close();
    DBFRemoveFile(index);
}

void TDBFTableMaintenance::PackTable(bool packMemo, bool packDbf) {
    TDBFDBase& t = FTable;
    // Calling with both flags false packs both the records and the memo file.
    if (!packMemo && !packDbf) packMemo = packDbf = true;
    try {
        if (!t.Active()) t.Open();
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot open " + t.FileName() + ": " + e.what());
    }
    RefuseStructuralIndex(t, "PACK");
    // The index is built again for the records that remain (PACK MEMO alone
    // keeps the records and their numbers, and so the index file).
    std::vector<TIndexFieldValue> defs;
    // Only dropping deleted records changes record numbers, so the index is rebuilt only when
    // packDbf is set.
    const bool rebuildIndex = packDbf && HasStructuralIndex(t);
    if (rebuildIndex) defs = IndexDefinitions(t, "PACK");
    // PACK MEMO alone keeps deleted records, and with them their memo values.
    Rebuild(t, CopyLayout(t), !packDbf, packMemo ? TMemoPlan::Rebuild : TMemoPlan::Keep, "PACK", true,
            rebuildIndex && !defs.empty() ? &defs : nullptr);
}

// Copies the old header area with a record count of 0 and today's date into a temporary file, zaps
// a copy of the memo file, and rebuilds the index tags over the empty table before swapping the
// files in.
void TDBFTableMaintenance::ZapTable() {
    TDBFDBase& t = FTable;
    try {
        if (!t.Active()) t.Open();
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot open " + t.FileName() + ": " + e.what());
    }
    RefuseStructuralIndex(t, "ZAP");
    std::vector<TIndexFieldValue> defs;
    if (HasStructuralIndex(t)) defs = IndexDefinitions(t, "ZAP");
    const std::string path = t.FileName();
    const TDBFHeader h = t.Header();
    TDBFFileSwap swap(path);
    const std::string tempPath = DBFTempPath(path);
    swap.AddTemp(tempPath);
    std::unique_ptr<TDBFDBase> neu =
        CreateDBFTable(t.DBFFormat(), FolderOf(tempPath), BaseOf(tempPath), A::CodePageOption(t), cmExclusive);
    const std::string tempMemo = neu->MemoFileName();
    TDBFMemoFile* oldMemo = A::Memo(t);
    try {
        {
            TDBFStream in(path, TDBFOpenMode::ReadOnly);
            std::string bytes(h.dataOffset, '\0');
            if (in.ReadAt(0, bytes.data(), bytes.size()) != bytes.size())
                throw std::runtime_error("error: read " + std::to_string(bytes.size()));
            DBFPutLE32(bytes.data() + 4, 0);
            StampToday(t, reinterpret_cast<uint8_t*>(bytes.data()));
            // Visual FoxPro tables get no 0x1A end marker after an empty header here.
            if (t.DBFFormat() != dfVisualFoxPro) bytes += '\x1A';
            TDBFStream s(tempPath, TDBFOpenMode::CreateExclusive);
            s.WriteAt(0, bytes.data(), bytes.size());
            s.Sync();
        }
        if (oldMemo) {
            // An empty memo file with the old one's block size.
            swap.AddTemp(tempMemo);
            // The first 65536 bytes of the old memo file are copied and then zapped, giving an
            // empty memo file with its old layout.
            DBFCopyFile(oldMemo->FileName(), tempMemo, 65536);
            std::unique_ptr<TDBFMemoFile> m = A::CreateMemo(t, tempMemo, TDBFOpenMode::ReadWriteExclusive);
            m->Open();
            m->ZapMemo();
            m.reset();
            swap.Replace(tempMemo, oldMemo->FileName());
        }
        if (!defs.empty()) {
            const std::string indexPath = StructuralIndexPath(t);
            swap.AddTemp(DBFTempPath(indexPath));
            WriteIndexFile(t, tempPath, DBFTempPath(indexPath), defs);
            swap.Replace(DBFTempPath(indexPath), indexPath);
        }
        // The live table is closed only after every temporary file is ready, just before its file
        // is replaced.
        t.Close();
        swap.Replace(tempPath, path);
        swap.Commit();
    } catch (...) {
        swap.DiscardAfterFailure();
        throw;
    }
}

// Only the index file is rewritten; the table file is read, never changed. The tag definitions
// come from the present index file, and the table is closed before WriteIndexFile opens the same
// path read-only.
void TDBFTableMaintenance::ReindexTable() {
    TDBFDBase& t = FTable;
    try {
        if (!t.Active()) t.Open();
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot open " + t.FileName() + ": " + e.what());
    }
    RefuseStructuralIndex(t, "REINDEX");
    if (!HasStructuralIndex(t)) return;
    const std::vector<TIndexFieldValue> defs = IndexDefinitions(t, "REINDEX");
    const std::string path = t.FileName();
    const std::string indexPath = StructuralIndexPath(t);
    t.Close();
    TDBFFileSwap swap(path);
    try {
        swap.AddTemp(DBFTempPath(indexPath));
        WriteIndexFile(t, path, DBFTempPath(indexPath), defs);
        swap.Replace(DBFTempPath(indexPath), indexPath);
        swap.Commit();
    } catch (const std::exception& e) {
        swap.DiscardAfterFailure();
        throw std::runtime_error("REINDEX of " + path + " failed: " + e.what() + "; the index file is left unchanged");
    }
}

namespace {

// The tags of the table after an ALTER: its present tags (null when it has
// no index file and gains none) and the tags the constraints ask for on
// field `field` of the new layout.
std::unique_ptr<std::vector<TIndexFieldValue>> TagsAfterAlter(TDBFDBase& t, const TTableMembers& members,
                                                              const std::string& newField,
                                                              const std::string& droppedField,
                                                              const std::string& operation) {
    // Null when the table has no index file and gains no tag, so Rebuild leaves any index file
    // alone.
    std::unique_ptr<std::vector<TIndexFieldValue>> defs;
    if (TDBFTableMaintenance::HasStructuralIndex(t))
        defs = std::make_unique<std::vector<TIndexFieldValue>>(IndexDefinitions(t, operation));
    if (!droppedField.empty() && defs) {
        // Tags whose expression uses the dropped field go with it.
        std::vector<TIndexFieldValue> kept;
        for (const TIndexFieldValue& d : *defs) {
            const auto prepared = PrepareKeyExpression(t, d.Expression);
            const auto& used = prepared->Fields;
            // The dropped name is upper-cased before the search, so it matches only when the names
            // a prepared expression lists are upper case. A tag is dropped when its key or its
            // filter uses the field.
            std::string upper = droppedField;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            bool uses = std::find(used.begin(), used.end(), upper) != used.end();
            if (!uses && !d.Filter.empty()) {
                const auto filter = PrepareKeyExpression(t, d.Filter);
                uses = std::find(filter->Fields.begin(), filter->Fields.end(), upper) != filter->Fields.end();
            }
            if (!uses) kept.push_back(d);
        }
        *defs = kept;
    }
    // Each key constraint on the column gives a tag named after the new field, since onlyField 0
    // points at the one name passed.
    if (HasKeyConstraint(members) && NeedsIndexFile(t.DBFFormat())) {
        if (!defs) defs = std::make_unique<std::vector<TIndexFieldValue>>();
        for (const TIndexFieldValue& v : ConstraintTags(members, {newField}, 0)) defs->push_back(v);
    }
    return defs;
}

}  // namespace

void TDBFTableMaintenance::AlterTableAddField(const TTableMembers& members) {
    TDBFDBase& t = FTable;
    RequireOneColumn(members);
    if (!t.Active()) t.Open();
    RefuseStructuralIndex(t, "ALTER TABLE");
    const TColumnInfo& c = members.Columns[0];
    // A field named like the _NullFlags field is not treated as existing.
    if (t.GetFieldNo(c.Name) >= 0 && !t.IsNullFlagsField(t.GetFieldNo(c.Name)))
        throw std::runtime_error("Field " + c.Name + " already exists");
    const auto defs = TagsAfterAlter(t, members, c.Name, "", "ALTER TABLE ADD");
    std::vector<TNewField> fields = CopyLayout(t);
    TNewField nf;
    // Offset 0 suffices here because LayoutBytes places the field. A new memo field with no old
    // memo file turns the Keep plan into Create inside Rebuild.
    nf.Desc = BuildFieldDescriptor(t, c, 0, *EncoderOf(t));
    nf.How = TNewField::Default;
    if (HasKeyConstraint(members)) SetProductionIndexFlag(t, nf.Desc);
    fields.push_back(nf);
    Rebuild(t, fields, true, TMemoPlan::Keep, "ALTER TABLE ADD", false, defs.get());
}

void TDBFTableMaintenance::AlterTableDropField(const TTableMembers& members) {
    TDBFDBase& t = FTable;
    RequireOneColumn(members);
    if (!t.Active()) t.Open();
    RefuseStructuralIndex(t, "ALTER TABLE");
    const int no = t.GetFieldNo(members.Columns[0].Name);
    if (no < 0 || t.IsNullFlagsField(no)) throw std::runtime_error("Field " + members.Columns[0].Name + " not found");
    // An empty TTableMembers adds no tags; only tags that use the dropped field are removed.
    const auto defs = TagsAfterAlter(t, TTableMembers(), "", t.GetFieldName(no), "ALTER TABLE DROP");
    std::vector<TNewField> fields = CopyLayout(t);
    // Removing the table's last memo field makes Rebuild remove the memo file.
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const TNewField& f) { return f.Source == no; }),
                 fields.end());
    Rebuild(t, fields, true, TMemoPlan::Keep, "ALTER TABLE DROP", false, defs.get());
}

void TDBFTableMaintenance::AlterTableAlterField(const TTableMembers& members) {
    TDBFDBase& t = FTable;
    RequireOneColumn(members);
    if (!t.Active()) t.Open();
    RefuseStructuralIndex(t, "ALTER TABLE");
    const TColumnInfo& c = members.Columns[0];
    const int no = t.GetFieldNo(c.Name);
    if (no < 0 || t.IsNullFlagsField(no)) throw std::runtime_error("Field " + c.Name + " not found");
    const auto defs = TagsAfterAlter(t, members, c.Name, "", "ALTER TABLE ALTER");
    std::vector<TNewField> fields = CopyLayout(t);
    bool toMemo = false;
    for (TNewField& f : fields) {
        if (f.Source != no) continue;
        // The field keeps its position but gets a new descriptor and a Convert plan. Length 0
        // makes LayoutBytes use the new descriptor's length.
        f.Desc = BuildFieldDescriptor(t, c, 0, *EncoderOf(t));
        if (HasKeyConstraint(members)) SetProductionIndexFlag(t, f.Desc);
        f.How = TNewField::Convert;
        f.Length = 0;
        toMemo = t.GetFieldTypeIsMemo(DescLetter(t, f.Desc));
    }
    // Converting into a memo type copies the old memo file and appends the converted values to it
    // (Extend).
    Rebuild(t, fields, true, toMemo ? TMemoPlan::Extend : TMemoPlan::Keep, "ALTER TABLE ALTER", false, defs.get());
}

void TDBFTableMaintenance::AlterTableCreateIndex(const TTableMembers& members) {
    TDBFDBase& t = FTable;
    if (!t.Active()) t.Open();
    // Nothing to create returns before any checks.
    if (members.Columns.empty() && members.Constraints.empty()) return;
    for (const TConstraintInfo& c : members.Constraints)
        for (const TIndexColumnInfo& col : c.Columns)
            if (col.FieldNo < 0 || col.FieldNo >= t.FieldCount())
                throw std::runtime_error("Field " + std::to_string(col.FieldNo) + " not found");
    if (!members.Columns.empty() && t.GetFieldNo(members.Columns[0].Name) < 0)
        throw std::runtime_error("Field " + members.Columns[0].Name + " not found");
    // Only formats with structural index files can take an index.
    if (!NeedsIndexFile(t.DBFFormat())) throw std::runtime_error("CREAETE INDEX is not supported");
    RefuseStructuralIndex(t, "CREATE INDEX");
    std::vector<std::string> names;
    for (int i = 0; i < t.FieldCount(); ++i) names.push_back(t.GetFieldName(i));
    std::vector<TIndexFieldValue> tags = ConstraintTags(members, names);
    // A unique index refuses a repeated key: a candidate tag, which only
    // compound index files (.cdx) have. An xBase "unique" tag would instead
    // leave the repeated records out of the index and accept them.
    for (const TConstraintInfo& c : members.Constraints) {
        if (c.ConstraintType != 1) continue;
        // Here the extension is compared in upper case, so ".cdx" qualifies too.
        if (UpperText(t.GetIndexExt()) != ".CDX")
            throw std::runtime_error("The unique index " + c.Name + " cannot be created in " + t.FileName() +
                                     ": its index file (" + t.GetIndexExt() +
                                     ") has no tags that refuse a repeated key; create it as a plain index");
        for (const TIndexColumnInfo& col : c.Columns) {
            TIndexFieldValue v;
            v.IndexName = c.Name.empty() ? names[size_t(col.FieldNo)] : c.Name;
            v.Expression = names[size_t(col.FieldNo)];
            v.Candidate = true;
            tags.push_back(v);
        }
    }
    if (tags.empty()) return;
    const std::string path = t.FileName();
    // An existing index file is copied and opened writable, so its tags stay; otherwise an empty
    // file is created. Each new tag is added and then built on its own as the last tag.
    const bool had = HasStructuralIndex(t);
    const std::string indexPath = had ? StructuralIndexPath(t) : StemOf(path) + t.GetIndexExt();
    const std::string temp = DBFTempPath(indexPath);
    std::string header(reinterpret_cast<const char*>(A::Header(t)), size_t(A::HeaderSize(t)));
    // The table is closed, and a read-only object on the same path feeds the keys while the index
    // file is swapped.
    t.Close();
    {
        TDBFFileSwap swap(path);
        try {
            swap.AddTemp(temp);
            std::unique_ptr<TDBFDBase> table =
                CreateDBFTable(t.DBFFormat(), FolderOf(path), BaseOf(path), A::CodePageOption(t), cmReadOnly);
            table->Prepare();
            table->Open();
            std::unique_ptr<TDBFIndexFile> index = NewStructuralIndex(*table, temp);
            if (had) {
                // The present tags stay as they are; only the new ones are built.
                DBFCopyFile(indexPath, temp);
                index->SetWritable(true);
                index->Open();
            } else {
                index->Create({});
            }
            for (const TIndexFieldValue& v : tags) {
                index->AddIndex(v);
                BuildTags(*table, *index, index->GetIndexCount() - 1);
            }
            index->Close();
            swap.Replace(temp, indexPath);
            swap.Commit();
        } catch (...) {
            swap.DiscardAfterFailure();
            throw;
        }
    }
    // The header names the index file and the fields carry the production
    // index mark; both are written once the index file is in place.
    bool changed = (header[28] & 0x01) == 0;
    header[28] = char(header[28] | 0x01);
    TDBFStream s(path, TDBFOpenMode::ReadWriteShared);
    for (const TConstraintInfo& c : members.Constraints)
        for (const TIndexColumnInfo& col : c.Columns) {
            std::vector<uint8_t> desc = RawDescriptor(t, col.FieldNo);
            const std::vector<uint8_t> before = desc;
            SetProductionIndexFlag(t, desc);
            // A descriptor is rewritten in place, at HeaderSize + FieldNo × FieldSize, only when
            // its mark changed.
            if (desc != before)
                s.WriteAt(A::HeaderSize(t) + int64_t(col.FieldNo) * A::FieldSize(t), desc.data(), desc.size());
        }
    if (changed) s.WriteAt(0, header.data(), header.size());
    s.Sync();
}

// Works on a copy of the index file: the named tags are deleted, and the copy replaces the file,
// or the file is removed when no tag remains.
void TDBFTableMaintenance::AlterTableDropIndex(const TTableMembers& members) {
    TDBFDBase& t = FTable;
    if (!t.Active()) t.Open();
    RefuseStructuralIndex(t, "DROP INDEX");
    if (!HasStructuralIndex(t)) return;
    const std::string path = t.FileName();
    const std::string indexPath = StructuralIndexPath(t);
    const std::string temp = DBFTempPath(indexPath);
    // The header is copied before Close, so the index flag can be cleared afterwards from this
    // copy.
    std::string header(reinterpret_cast<const char*>(A::Header(t)), size_t(A::HeaderSize(t)));
    t.Close();
    bool empty = false;
    {
        TDBFFileSwap swap(path);
        try {
            swap.AddTemp(temp);
            DBFCopyFile(indexPath, temp);
            std::unique_ptr<TDBFIndexFile> index = NewStructuralIndex(t, temp);
            index->SetWritable(true);
            index->Open();
            for (const TConstraintInfo& c : members.Constraints) index->DeleteIndex(c.Name);
            empty = index->GetIndexCount() == 0;
            index->Close();
            if (empty) swap.Remove(indexPath);
            else swap.Replace(temp, indexPath);
            swap.Commit();
        } catch (...) {
            swap.DiscardAfterFailure();
            throw;
        }
    }
    if (empty) {
        // Without tags the index file is gone, and the header says so.
        header[28] = char(header[28] & ~0x01);
        TDBFStream s(path, TDBFOpenMode::ReadWriteShared);
        s.WriteAt(0, header.data(), header.size());
        s.Sync();
    }
}
