/*
 * Turns a database folder and a table name into a table object. It finds the file in any letter
 * case and reads the version byte and the field descriptors to choose a format. It then builds the
 * class for that format. OpenDBFTable chains detection, construction and Prepare. When the option
 * forces a format, only the header length is checked and the detection is skipped.
 */
#include "dbf/UDBFTableFactory.h"

#include "dbf/UDBFClipper.h"
#include "dbf/UDBFCodebase.h"
#include "dbf/UDBFDBaseV.h"
#include "dbf/UDBFDBaseVII.h"
#include "dbf/UDBFFoxPro.h"
#include "dbf/UDBFHiPerSix.h"
#include "dbf/UDBFVisualFoxPro.h"

#include <stdexcept>
#include <sys/stat.h>

// A slash is added after the database unless it is empty or already ends in one. ".DBF" is
// appended only when the last part of the name has no dot: "sales" becomes "<db>/sales.DBF", while
// "sales.dat" stays as it is.
std::string DBFTablePath(const std::string& database, const std::string& tableName) {
    std::string path = database;
    if (!path.empty() && path.back() != '/') path += '/';
    path += tableName;
    const size_t slash = tableName.find_last_of('/');
    const std::string base = slash == std::string::npos ? tableName : tableName.substr(slash + 1);
    if (base.find('.') == std::string::npos) path += ".DBF";
    return FindFileIgnoringCase(path);
}

TDBFFormat GetDBFFormat(const std::string& database, const std::string& tableName, TDBFFormat option) {
    const std::string path = DBFTablePath(database, tableName);
    struct stat st;
    // A missing file returns the option unchanged, so a dfAuto request comes back as dfAuto for
    // OpenDBFTable to report.
    if (::stat(path.c_str(), &st) != 0) return option;
    TDBFStream stream(path, TDBFOpenMode::ReadOnly);
    uint8_t h[32];
    const size_t got = stream.ReadAt(0, h, 32);
    // Checked before the option is honoured, so even a forced format refuses a file under 32
    // bytes.
    if (got < 32) throw std::runtime_error("Invalid header size (" + std::to_string(got) + "): " + path);
    if (option != dfAuto) return option;

    const uint8_t b = h[0];
    if (b == 0x02) throw std::runtime_error("Table " + path + " is a dBase II table, which is not supported");
    // The version byte is tested in order, and the first match wins. Example: 0x8B passes none of
    // the first four tests, then 0x8B & 0x03 is 3 and bit 0x08 is set, so dfClipper. A byte that
    // matches no test leaves dfAuto.
    TDBFFormat f = dfAuto;
    // HiPer-SIx tables are 0x65, with a memo file 0xE5.
    if (b == 0xE5 || b == 0x65) f = dfHiPerSix;
    else if ((b & 0x7F) == 0x75) f = dfFoxPro2;
    else if ((b & 0xF0) == 0x30) f = dfVisualFoxPro;
    else if ((b & 0x07) == 4) f = dfdBaseVII;
    else if ((b & 0x03) == 3) f = (b & 0x08) ? dfClipper : dfdBaseIII;
    else if (b & 0x08) f = dfdBaseV;

    // The little-endian header length in bytes 8–9 bounds the scan. Descriptors start at 32 (68
    // for the 48-byte layout), and the scan stops at a 0x0D byte, at a short read, or when the
    // next descriptor would pass that length.
    const int dataOffset = h[8] | (h[9] << 8);
    const int size = f == dfdBaseVII ? 48 : 32;
    int64_t pos = f == dfdBaseVII ? 68 : 32;
    std::vector<uint8_t> block(static_cast<size_t>(size));
    while (pos + size <= dataOffset) {
        const size_t n = stream.ReadAt(pos, block.data(), block.size());
        if (n < block.size() || block[0] == 0x0D) break;
        pos += size;
        // The layout was chosen before the scan; a letter may not change it.
        const char t = char(block[size == 48 ? 32 : 11]);
        int level;
        // Each letter maps to a format level; letters not listed map to dfVisualFoxPro.
        switch (t) {
            case 'C':
            case 'D':
            case 'L':
            case 'M':
            case 'N': level = dfdBaseIII; break;
            case '+':
            case '@': level = dfdBaseVII; break;
            case 'B':
            case 'O':
                // dBase IV/V letters; a Visual FoxPro B is a double, but those
                // tables are known by their version byte already.
                level = f == dfdBaseVII ? dfdBaseVII : dfdBaseV;
                break;
            case 'F':
            case 'G':
                if (f == dfdBaseVII) level = dfdBaseVII;
                else if (f == dfFoxPro2) level = dfFoxPro2;  // FoxPro 2 writes F and G itself
                else level = dfdBaseV;
                break;
            case 'I': level = f == dfdBaseVII ? dfdBaseVII : dfVisualFoxPro; break;
            default: level = dfVisualFoxPro; break;
        }
        // A dBase 7 file keeps its 48-byte layout whatever the letters say.
        bool raise = f != dfdBaseVII && level > int(f);
        // A Clipper table is moved to dBase V or Visual FoxPro by those letters even when the
        // value comparison alone would not move it.
        if (f == dfClipper && (level == dfVisualFoxPro || level == dfdBaseV)) raise = true;
        if (raise) f = TDBFFormat(level);
    }
    return f;
}

std::unique_ptr<TDBFDBase> CreateDBFTable(TDBFFormat format, const std::string& database, const std::string& tableName,
                                          TDBFCodePage codePage, TDBFConnectMode connectMode,
                                          TDBFIndexKind indexOnReading) {
    // dfdBaseIV and dfdBaseV both build a TDBFDBaseV. Any other value, dfAuto included, reaches
    // the default and throws with the format's name.
    switch (format) {
        case dfdBaseIII: return std::make_unique<TDBFDBase>(database, tableName, codePage, connectMode, indexOnReading);
        case dfdBaseIV:
        case dfdBaseV: return std::make_unique<TDBFDBaseV>(database, tableName, codePage, connectMode, indexOnReading);
        case dfdBaseVII:
            return std::make_unique<TDBFDBaseVII>(database, tableName, codePage, connectMode, indexOnReading);
        case dfFoxPro2: return std::make_unique<TDBFFoxPro>(database, tableName, codePage, connectMode, indexOnReading);
        case dfVisualFoxPro:
            return std::make_unique<TDBFVisualFoxPro>(database, tableName, codePage, connectMode, indexOnReading);
        case dfHiPerSix:
            return std::make_unique<TDBFHiPerSix>(database, tableName, codePage, connectMode, indexOnReading);
        case dfCodebase:
            return std::make_unique<TDBFCodebase>(database, tableName, codePage, connectMode, indexOnReading);
        case dfClipper:
            return std::make_unique<TDBFClipper>(database, tableName, codePage, connectMode, indexOnReading);
        default: throw std::runtime_error("Unknown DBFFormat " + DBFFormatName(format));
    }
}

std::unique_ptr<TDBFDBase> OpenDBFTable(const std::string& database, const std::string& tableName, TDBFFormat option,
                                        TDBFCodePage codePage, TDBFConnectMode connectMode) {
    const TDBFFormat f = GetDBFFormat(database, tableName, option);
    // dfAuto here means either the file is missing or nothing in its header was recognised; a
    // second stat tells the two apart for the message.
    if (f == dfAuto) {
        const std::string path = DBFTablePath(database, tableName);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("Table file " + path + " not found");
        throw std::runtime_error("Unknown DBFFormat dfAuto: the format of " + path + " is not recognised");
    }
    auto t = CreateDBFTable(f, database, tableName, codePage, connectMode);
    // The caller receives the table only after Prepare has run; if Prepare throws, the unique_ptr
    // destroys the table.
    t->Prepare();
    return t;
}
