/*
 * Reads and appends memo values in several memo file layouts. TDBFMemoFile is the dBase III form,
 * and the Clipper, dBase IV, FoxPro and HiPer-Six classes override Open, CreateNew, Read, Write
 * and sometimes ZapMemo. Open or CreateNew must run first, because they create FFileStream and set
 * FBlockSize and FNextBlock. Write appends a new value in whole blocks and returns its first
 * block. It then stores the next free block in the header through WriteHeaderBytes, which keeps
 * only the latest header in FPendingHeader until FlushHeader while FDeferHeader is set. Read first
 * checks the start block against the file size with CheckStart, then reads either a stated length
 * or, for dBase III, up to the first 0x1A.
 */
#include "dbf/UDBFMemoFile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Little-endian: the bytes 01 02 00 00 give 513. The top byte is widened to uint32_t first, so
// that shifting it by 24 cannot overflow a signed int.
uint32_t GetLE32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}
// Big-endian, the byte order of the FoxPro header and block headers.
uint32_t GetBE32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}
void PutLE32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * i));
}
void PutBE32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * (3 - i)));
}
// An exclusive open mode creates the file exclusively; every other mode creates it shared.
TDBFOpenMode CreateModeOf(TDBFOpenMode m) {
    return m == TDBFOpenMode::ReadWriteExclusive ? TDBFOpenMode::CreateExclusive : TDBFOpenMode::CreateShared;
}
std::string ReadError(size_t got, size_t want) {
    return "DBT read error, " + std::to_string(got) + " bytes instead of " + std::to_string(want);
}
}  // namespace

TDBFMemoFile::TDBFMemoFile(const std::string& fileName, TDBFOpenMode mode) : FFileName(fileName), FMode(mode) {}

TDBFMemoFile::~TDBFMemoFile() { Close(); }

void TDBFMemoFile::Close() { FFileStream.reset(); }

// One zeroed 512-byte header block whose first four bytes give next free block 1, so the first
// value is written at offset 512.
void TDBFMemoFile::CreateNew() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, CreateModeOf(FMode));
    FBlockSize = 512;
    FNextBlock = 1;
    std::vector<char> block(512, 0);
    PutLE32(block.data(), 1);
    FFileStream->WriteAt(0, block.data(), block.size());
}

// This layout's header holds no block size, so it is always 512. A header shorter than four bytes
// raises.
void TDBFMemoFile::Open() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, FMode);
    char h[4];
    if (FFileStream->ReadAt(0, h, 4) < 4) throw std::runtime_error("Error opening memo file\r\n" + FFileName);
    FBlockSize = 512;
    FNextBlock = GetLE32(h);
}

// Writes the header first, then cuts the file to the header block, leaving no values.
void TDBFMemoFile::ZapMemo() {
    FNextBlock = 1;
    char h[4];
    PutLE32(h, 1);
    WriteHeaderBytes(h, 4);
    FFileStream->Truncate(FBlockSize);
}

// Always throws, so callers continue only when the value fits.
void TDBFMemoFile::PastEnd(int64_t block, int64_t stored, int64_t found) {
    throw std::runtime_error("Memo at block " + std::to_string(block) + " of " + FFileName +
                             " runs past the end of the file (" + std::to_string(stored) + " bytes stored, " +
                             std::to_string(found) + " present)");
}

// Returns the file size seen, which is at least one block past the header. SizeAtLeast is asked
// only when startIndex × block + minBytes fits in int64_t; otherwise the plain size is used and
// the check below fails. Example: block 3 of 512 with minBytes 8 needs a size of at least 1544.
int64_t TDBFMemoFile::CheckStart(int64_t startIndex, int64_t minBytes) {
    const int64_t block = int64_t(FBlockSize);
    const int64_t size = startIndex >= 1 && startIndex <= (INT64_MAX - minBytes) / block
                             ? FFileStream->SizeAtLeast(startIndex * block + minBytes)
                             : FFileStream->Size();
    // Compared by division first: block × block size must not overflow.
    if (startIndex < 1 || startIndex > size / int64_t(FBlockSize) || startIndex * int64_t(FBlockSize) + minBytes > size)
        throw std::runtime_error("Memo block " + std::to_string(startIndex) + " lies beyond the end of memo file " +
                                 FFileName + " (" + std::to_string(size) + " bytes)");
    return size;
}

// A short read raises and names the file and the block.
void TDBFMemoFile::ReadExactly(int64_t pos, char* buf, size_t n, int64_t block) {
    const size_t got = FFileStream->ReadAt(pos, buf, n);
    if (got != n)
        throw std::runtime_error(ReadError(got, n) + " in " + FFileName + " at block " + std::to_string(block));
}

// While deferred, a later header replaces an earlier one, so only the newest is flushed.
void TDBFMemoFile::WriteHeaderBytes(const char* p, size_t n) {
    if (FDeferHeader) {
        FPendingHeader.assign(p, n);
        return;
    }
    FFileStream->WriteAt(0, p, n);
}

// Does nothing when no header is pending.
void TDBFMemoFile::FlushHeader() {
    if (FPendingHeader.empty()) return;
    FFileStream->WriteAt(0, FPendingHeader.data(), FPendingHeader.size());
    FPendingHeader.clear();
}

namespace {

// Whether the bytes hold a control character that text does not: 0x01-0x08
// or 0x0E-0x1F other than 0x1B (NUL, tab, line ends, form feed and escape
// occur in text).
bool IsBinaryControl(unsigned char c) { return (c >= 0x01 && c <= 0x08) || (c >= 0x0E && c < 0x20 && c != 0x1B); }

// Scalar fallback for any bytes the vector loop leaves, and for builds without SSE2.
bool HasBinaryControl(const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: b - lo <= hi - lo (unsigned) marks a byte
    // within lo..hi.
    auto within = [](__m128i b, char lo, char hi) {
        // Subtracting lo wraps bytes below lo to large values. min(d, hi - lo) then equals d only
        // for bytes in lo..hi. Example with lo 0x0E and hi 0x1F: 0x10 gives d 0x02 ≤ 0x11 and is
        // within; 0x05 gives d 0xF7 and is not.
        const __m128i d = _mm_sub_epi8(b, _mm_set1_epi8(lo));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    const __m128i escape = _mm_set1_epi8(0x1B);
    __m128i found = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Escape (0x1B) is dropped from the 0x0E–0x1F range, because text may hold it.
        const __m128i upper = _mm_andnot_si128(_mm_cmpeq_epi8(b, escape), within(b, 0x0E, 0x1F));
        found = _mm_or_si128(found, _mm_or_si128(within(b, 0x01, 0x08), upper));
        // Hits are gathered in `found` and tested once every 1024 bytes, when i ≡ 1008 mod 1024. A
        // long binary value then stops early without a movemask on each step.
        if ((i & 0x3F0) == 0x3F0 && _mm_movemask_epi8(found)) return true;
    }
    // Hits from the final stretch since the last periodic test; bytes past the last full 16 go to
    // the loop below.
    if (_mm_movemask_epi8(found)) return true;
#endif
    for (; i < n; ++i)
        if (IsBinaryControl(static_cast<unsigned char>(p[i]))) return true;
    return false;
}

}  // namespace

// Every layout read here reports record type 1.
void TDBFMemoFile::Read(std::string& blob, int64_t startIndex, int64_t) {
    // A value ends at its first 0x1A, as dBase III, Clipper and Harbour read
    // them: writers put one or two, and the bytes after a single one may be
    // the next value or left-overs. A block that starts like a dBase IV block
    // header holds a value with a stated length. Binary content cannot be
    // told apart from its own 0x1A bytes, so a value that is plainly not text
    // is refused rather than cut short.
    FLastRecordType = 1;
    // At least one byte of the start block must exist.
    int64_t size = CheckStart(startIndex, 1);
    blob.clear();
    const int64_t start = startIndex * int64_t(FBlockSize);
    char head[8];
    // The dBase IV block header is FF FF 08 00 followed by a length that counts those 8 bytes. A
    // length of 20 gives a 12-byte value.
    if (FFileStream->ReadAt(start, head, 8) == 8 && (unsigned char)head[0] == 0xFF && (unsigned char)head[1] == 0xFF &&
        head[2] == 0x08 && head[3] == 0) {
        const uint32_t len = GetLE32(head + 4);
        if (len < 8) throw std::runtime_error("Wrong DBT BlockHeader Size " + std::to_string(len));
        size = FFileStream->SizeAtLeast(start + int64_t(len));
        if (start + int64_t(len) > size) PastEnd(startIndex, len - 8, size - start - 8);
        blob.resize(len - 8);
        ReadExactly(start + 8, blob.data(), len - 8, startIndex);
        return;
    }
    int64_t pos = start;
    bool ended = false;
    while (!ended) {
        // The size may be one seen before the file grew: looked at again at its end.
        if (pos >= size && pos >= (size = FFileStream->Size())) break;
        const size_t used = blob.size();
        blob.resize(used + FBlockSize);
        const size_t n = FFileStream->ReadAt(pos, blob.data() + used, FBlockSize);
        // Only the bytes just read are searched. The terminator's offset from the start of blob
        // becomes the value's length, so the bytes before the 0x1A in that block are kept.
        const char* eof = static_cast<const char*>(std::memchr(blob.data() + used, 0x1A, n));
        ended = eof != nullptr;
        blob.resize(ended ? size_t(eof - blob.data()) : used + n);
        // A zero-byte read ends the loop, so it cannot spin at the end of the file.
        if (n == 0) break;
        pos += int64_t(n);
    }
    // No terminator before the end of the file: the value is what the file
    // holds, without the zero padding of its last block. The block is
    // checked again against the size the file has now (it may have shrunk
    // since the size was last seen).
    if (!ended) {
        const int64_t now = FFileStream->Size();
        if (start + 1 > now)
            throw std::runtime_error("Memo block " + std::to_string(startIndex) + " lies beyond the end of memo file " +
                                     FFileName + " (" + std::to_string(now) + " bytes)");
        while (!blob.empty() && blob.back() == 0) blob.pop_back();
    }
    // A value that starts with the PNG signature is refused even when it has no control bytes.
    static const char png[] = "\x89PNG\r\n";
    const bool binary =
        (blob.size() >= 6 && blob.compare(0, 6, png, 6) == 0) || HasBinaryControl(blob.data(), blob.size());
    if (binary)
        throw std::runtime_error("Memo at block " + std::to_string(startIndex) + " of " + FFileName +
                                 " holds binary data, which a dBase III memo cannot delimit (its end is the first "
                                 "0x1A byte)");
}

// Places header, bytes and trailer at FNextBlock, zero-padded to whole blocks, and moves
// FNextBlock past them. It does not write the file header. Example with 512-byte blocks: 1000
// bytes plus a 2-byte trailer take 2 blocks, so 1024 bytes are written. When all three parts are
// empty, one zero block is written and the value still uses one block.
int64_t TDBFMemoFile::AppendWithHeader(std::string_view header, std::string_view bytes, std::string_view trailer) {
    const int64_t start = FNextBlock;
    int64_t pos = start * int64_t(FBlockSize);
    std::string out;
    out.reserve(header.size() + bytes.size() + trailer.size() + FBlockSize);
    out.append(header).append(bytes).append(trailer);
    const size_t used = out.size();
    const size_t blocks = (used + FBlockSize - 1) / FBlockSize;
    out.resize(blocks * FBlockSize, '\0');
    FFileStream->WriteAt(pos, out.data(), out.size());
    FNextBlock += int64_t(blocks == 0 ? 1 : blocks);
    if (blocks == 0) {
        std::string pad(FBlockSize, '\0');
        FFileStream->WriteAt(pos, pad.data(), pad.size());
    }
    return start;
}

// A dBase III value is followed by two 0x1A bytes; Read stops at the first.
int64_t TDBFMemoFile::Write(std::string_view bytes) {
    const int64_t start = AppendWithHeader({}, bytes, std::string_view("\x1A\x1A", 2));
    char h[4];
    PutLE32(h, uint32_t(FNextBlock));
    WriteHeaderBytes(h, 4);
    return start;
}

// Bytes 16–19 of 0, 0, 2, 1 mark a dBase IV style header, and bytes 20–21 then give the block
// size. It is taken only when it is a nonzero multiple of 64; otherwise the base Open's 512 stays.
void TDBFClipperMemo::Open() {
    TDBFMemoFile::Open();
    char h[22];
    FDBaseIV = false;
    if (FFileStream->ReadAt(0, h, sizeof h) == sizeof h && h[16] == 0 && h[17] == 0 && h[18] == 2 && h[19] == 1) {
        const uint32_t bs = (unsigned char)h[20] | ((unsigned char)h[21] << 8);
        if (bs >= 64 && bs % 64 == 0) {
            FDBaseIV = true;
            FBlockSize = bs;
        }
    }
}

// The length in the block header counts its own 8 bytes, so a total of 8 or less gives an empty
// value.
void TDBFClipperMemo::Read(std::string& blob, int64_t startIndex, int64_t) {
    FLastRecordType = 1;
    CheckStart(startIndex, 8);
    const int64_t start = startIndex * int64_t(FBlockSize);
    char head[8];
    ReadExactly(start, head, 8, startIndex);
    if ((unsigned char)head[0] != 0xFF && (unsigned char)head[1] != 0xFF)
        throw std::runtime_error("Invalid DBT format");
    const uint32_t total = GetLE32(head + 4);
    blob.clear();
    if (total <= 8) return;
    const int64_t len = int64_t(total) - 8;
    const int64_t size = FFileStream->Size();
    if (start + 8 + len > size) PastEnd(startIndex, len, size - start - 8);
    blob.resize(size_t(len));
    ReadExactly(start + 8, blob.data(), size_t(len), startIndex);
}

int64_t TDBFClipperMemo::Write(std::string_view bytes) {
    // The third header byte is 0x08 for a file opened as dBase IV style and 0x80 otherwise. The
    // length counts the 8 header bytes.
    char head[8] = {char(0xFF), char(0xFF), char(FDBaseIV ? 0x08 : 0x80), 0};
    PutLE32(head + 4, uint32_t(bytes.size() + 8));
    const int64_t start = AppendWithHeader(std::string_view(head, 8), bytes, {});
    char h[4];
    PutLE32(h, uint32_t(FNextBlock));
    WriteHeaderBytes(h, 4);
    return start;
}

// FHeader, read at Open or built at CreateNew, is written back whole, with only its next-block
// field changed.
void TDBFIVMemo::StoreHeader() {
    PutLE32(FHeader, uint32_t(FNextBlock));
    WriteHeaderBytes(FHeader, sizeof FHeader);
}

// Bytes 8–15 take the file's base name without the directory and its last four characters, cut to
// 8. "/data/CUST.DBT" stores "CUST". Bytes 16–21 hold the marker and block size that
// TDBFClipperMemo::Open looks for.
void TDBFIVMemo::CreateNew() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, CreateModeOf(FMode));
    FBlockSize = 1024;
    FNextBlock = 1;
    std::memset(FHeader, 0, sizeof FHeader);
    std::string base = FFileName;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    if (base.size() >= 4) base.resize(base.size() - 4);
    std::memcpy(FHeader + 8, base.data(), std::min<size_t>(base.size(), 8));
    FHeader[16] = 0;
    FHeader[17] = 0;
    FHeader[18] = 2;
    FHeader[19] = 1;
    FHeader[20] = char(FBlockSize & 0xFF);
    FHeader[21] = char(FBlockSize >> 8);
    PutLE32(FHeader, 1);
    std::vector<char> block(FBlockSize, 0);
    std::memcpy(block.data(), FHeader, sizeof FHeader);
    FFileStream->WriteAt(0, block.data(), block.size());
}

void TDBFIVMemo::Open() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, FMode);
    if (FFileStream->ReadAt(0, FHeader, sizeof FHeader) < sizeof FHeader)
        throw std::runtime_error("Error opening memo file\r\n" + FFileName);
    FNextBlock = GetLE32(FHeader);
    FBlockSize = (unsigned char)FHeader[20] | ((unsigned char)FHeader[21] << 8);
    if (FBlockSize == 0) FBlockSize = 512;  // older writers leave it unset
}

// The first four bytes read little-endian must be 0x0008FFFF, which is the bytes FF FF 08 00. The
// second four are the total length including the header.
void TDBFIVMemo::Read(std::string& blob, int64_t startIndex, int64_t) {
    FLastRecordType = 1;
    CheckStart(startIndex, 8);
    const int64_t start = startIndex * int64_t(FBlockSize);
    char head[8];
    ReadExactly(start, head, 8, startIndex);
    const uint32_t sign = GetLE32(head), total = GetLE32(head + 4);
    char hex[16];
    if (sign != 0x0008FFFF) {
        // %.8X prints the value as eight hex digits, which fit in `hex` with the terminator.
        snprintf(hex, sizeof hex, "%.8X", sign);
        throw std::runtime_error(std::string("Wrong DBT BlockHeader Sign ") + hex);
    }
    if (total < 8) {
        snprintf(hex, sizeof hex, "%.8X", total);
        throw std::runtime_error(std::string("Wrong DBT BlockHeader Size ") + hex);
    }
    blob.clear();
    const int64_t len = int64_t(total) - 8;
    const int64_t size = FFileStream->Size();
    if (start + 8 + len > size) PastEnd(startIndex, len, size - start - 8);
    blob.resize(size_t(len));
    // A zero-length value skips the read.
    if (len) ReadExactly(start + 8, blob.data(), size_t(len), startIndex);
}

int64_t TDBFIVMemo::Write(std::string_view bytes) {
    char head[8] = {char(0xFF), char(0xFF), 0x08, 0};
    PutLE32(head + 4, uint32_t(bytes.size() + 8));
    const int64_t start = AppendWithHeader(std::string_view(head, 8), bytes, {});
    StoreHeader();
    return start;
}

// Rewrites all 512 header bytes: the next block big-endian at 0, the block size big-endian at
// bytes 6–7, and zeros elsewhere.
void TDBFFoxProMemo::StoreHeader() {
    char h[512] = {};
    PutBE32(h, uint32_t(FNextBlock));
    h[6] = char(FBlockSize >> 8);
    h[7] = char(FBlockSize & 0xFF);
    WriteHeaderBytes(h, sizeof h);
}

// With 64-byte blocks, next block 8 puts the first value just past the 512-byte header.
void TDBFFoxProMemo::CreateNew() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, CreateModeOf(FMode));
    FBlockSize = 64;
    FNextBlock = 8;
    StoreHeader();
}

void TDBFFoxProMemo::Open() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, FMode);
    char h[512];
    const size_t got = FFileStream->ReadAt(0, h, sizeof h);
    if (got < 8) throw std::runtime_error("Error opening memo file\r\n" + FFileName);
    FNextBlock = GetBE32(h);
    FBlockSize = ((unsigned char)h[6] << 8) | (unsigned char)h[7];
    // Block offsets are computed as block × size, so a zero size is refused.
    if (FBlockSize == 0) throw std::runtime_error("Invalid memo block size 0 in " + FFileName);
}

void TDBFFoxProMemo::ZapMemo() {
    FNextBlock = 8;
    StoreHeader();
    // Keeps eight blocks but never less than the 512-byte header: block size 64 keeps 512 bytes,
    // and block size 16 also keeps 512.
    FFileStream->Truncate(int64_t(FBlockSize) * 8 < 512 ? 512 : int64_t(FBlockSize) * 8);
}

void TDBFFoxProMemo::Read(std::string& blob, int64_t startIndex, int64_t) {
    CheckStart(startIndex, 8);
    const int64_t start = startIndex * int64_t(FBlockSize);
    char head[8];
    ReadExactly(start, head, 8, startIndex);
    // The block header holds a big-endian type, kept in FLastRecordType, and a length that
    // excludes the 8 header bytes.
    FLastRecordType = int(GetBE32(head));
    const int64_t len = GetBE32(head + 4);
    const int64_t size = FFileStream->SizeAtLeast(start + 8 + len);
    if (start + 8 + len > size) PastEnd(startIndex, len, size - start - 8);
    blob.resize(size_t(len));
    if (len) ReadExactly(start + 8, blob.data(), size_t(len), startIndex);
}

int64_t TDBFFoxProMemo::Write(std::string_view bytes) {
    char head[8];
    // The block is tagged with FWriteType, which Read reports back as FLastRecordType.
    PutBE32(head, uint32_t(FWriteType));
    PutBE32(head + 4, uint32_t(bytes.size()));
    const int64_t start = AppendWithHeader(std::string_view(head, 8), bytes, {});
    StoreHeader();
    return start;
}

// A 16-byte header: next block and block size little-endian, then a signature text at byte 8.
void TDBFHiPerSixMemo::StoreHeader() {
    char h[16] = {};
    PutLE32(h, uint32_t(FNextBlock));
    PutLE32(h + 4, FBlockSize);
    std::memcpy(h + 8, "SIxMemo", 7);
    WriteHeaderBytes(h, sizeof h);
}

// The 512 zero bytes reserve eight 64-byte blocks for the header, which is why the next block is
// 8.
void TDBFHiPerSixMemo::CreateNew() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, CreateModeOf(FMode));
    FBlockSize = 64;
    FNextBlock = 8;
    std::vector<char> blocks(512, 0);
    FFileStream->WriteAt(0, blocks.data(), blocks.size());
    StoreHeader();
}

void TDBFHiPerSixMemo::Open() {
    FFileStream = std::make_unique<TDBFStream>(FFileName, FMode);
    char h[16];
    if (FFileStream->ReadAt(0, h, 16) < 16) throw std::runtime_error("Error opening memo file\r\n" + FFileName);
    FNextBlock = GetLE32(h);
    FBlockSize = (unsigned char)h[4] | ((unsigned char)h[5] << 8);
    if (FBlockSize == 0) throw std::runtime_error("Invalid memo block size 0 in " + FFileName);
}

void TDBFHiPerSixMemo::ZapMemo() {
    FNextBlock = 8;
    StoreHeader();
    FFileStream->Truncate(int64_t(FBlockSize) * 8);
}

// Blocks carry no header here, so the length comes from the caller's third argument, unlike the
// other layouts. A negative length reads nothing.
void TDBFHiPerSixMemo::Read(std::string& blob, int64_t startIndex, int64_t len) {
    FLastRecordType = 1;
    CheckStart(startIndex, 0);
    const int64_t start = startIndex * int64_t(FBlockSize);
    const int64_t size = FFileStream->Size();
    if (len < 0) len = 0;
    if (start + len > size) PastEnd(startIndex, len, size - start);
    blob.resize(size_t(len));
    if (len) ReadExactly(start, blob.data(), size_t(len), startIndex);
}

// Appends at the end of the file rounded up to a block, not at FNextBlock. Example with 64-byte
// blocks: size 1000 gives start 16 and 24 pad bytes. 100 bytes then end at 1124, so FNextBlock
// becomes 18.
int64_t TDBFHiPerSixMemo::Write(std::string_view bytes) {
    int64_t size = FFileStream->Size();
    const int64_t start = (size + FBlockSize - 1) / FBlockSize;
    const int64_t pad = start * FBlockSize - size;
    if (pad > 0) {
        std::string zeros(size_t(pad), '\0');
        FFileStream->WriteAt(size, zeros.data(), zeros.size());
    }
    if (!bytes.empty()) FFileStream->WriteAt(start * FBlockSize, bytes.data(), bytes.size());
    size = start * FBlockSize + int64_t(bytes.size());
    FNextBlock = (size + FBlockSize - 1) / FBlockSize;
    StoreHeader();
    return start;
}
