/*
 * Reads an INI file into Line records, one per physical line, each tagged with the section it lies
 * in. Parsed keeps these records in a small process-wide cache, held under a mutex and keyed by
 * file name and a stat stamp. It adds a map from the lowered section and key to the first matching
 * line, which FindRaw and the reads use. Writes copy the current lines, edit the copy and pass it
 * to Store. Store writes a temporary file and renames it over the file, which changes the stamp,
 * so the next Parsed reads the file again.
 */
#include "platform/UIniFile.h"
#include "platform/UHandle.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <strings.h>
#include <list>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

// Comments, blank lines and lines without "=" set neither flag. Every line gets the section it
// lies in, empty before the first header.
struct TIniFile::Line {
    std::string text;     // the line as stored, without its line ending
    std::string section;  // for a section header: its name
    std::string key;      // for a key line: its name (trimmed)
    bool isSection = false;
    bool isKey = false;
};

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string Unquote(std::string v) {
    v = Trim(v);
    // Only a matching pair is removed, and blanks inside it stay: the text ` " a " ` gives " a ".
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

TIniFile::TIniFile(std::string fileName, size_t maxValueLength)
    : FFileName(std::move(fileName)), FMaxValueLength(maxValueLength) {}

namespace {

// What identifies one state of a file on disk: a rewrite (which replaces the
// file through a rename) or any change of size or time gives another.
struct TFileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    long long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

bool StampOf(const std::string& fileName, TFileStamp& stamp) {
    struct stat st {};
    // A missing path, or one that is not a regular file, gives false. Parsed then returns empty
    // lines and caches nothing.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    // Seconds and nanoseconds combined into nanoseconds since the epoch, so they compare directly
    // with the system clock in Parsed.
    stamp.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.ctimeNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// The parsed lines of recently read files, shared by every TIniFile object of
// the process, so that reading many keys reads the file once.
struct TIniFile::TParsed {
    TFileStamp stamp;
    std::vector<Line> lines;
    std::unordered_map<std::string, size_t> firstKey;  // lower "section\nkey" -> line
};

namespace {
std::mutex gCacheMutex;
// Entries are ordered by insertion, and a cache hit does not move its entry.
std::list<std::pair<std::string, std::shared_ptr<const TIniFile::TParsed>>> gCache;  // newest first
constexpr size_t kCachedFiles = 4;
}  // namespace

std::shared_ptr<const TIniFile::TParsed> TIniFile::Parsed() const {
    TFileStamp stamp;
    // A missing file reads as having no lines, so reads return their defaults and a write starts
    // from an empty file.
    if (!StampOf(FFileName, stamp)) return std::make_shared<TParsed>();
    {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        for (auto it = gCache.begin(); it != gCache.end(); ++it) {
            if (it->first != FFileName) continue;
            if (it->second->stamp == stamp) return it->second;
            // A stale entry for this name is dropped. The file is then read again outside the
            // lock.
            gCache.erase(it);
            break;
        }
    }
    auto parsed = std::make_shared<TParsed>();
    parsed->stamp = stamp;
    parsed->lines = ReadLines();
    for (size_t i = 0; i < parsed->lines.size(); ++i) {
        const Line& l = parsed->lines[i];
        // emplace never overwrites, so when a key appears twice in a section the first line wins.
        // Lowering both parts makes lookups case-insensitive.
        if (l.isKey) parsed->firstKey.emplace(Lower(l.section) + "\n" + Lower(l.key), i);
    }
    // A file that changed while it was read is read again next time; so is
    // one changed in the last two seconds, since a second change within the
    // file system's time granularity could keep size and times alike.
    TFileStamp after;
    const long long nowNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const long long settled = 2000000000LL;
    if (StampOf(FFileName, after) && after == stamp && nowNs - stamp.mtimeNs > settled &&
        nowNs - stamp.ctimeNs > settled) {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        gCache.emplace_front(FFileName, parsed);
        // At most kCachedFiles files stay cached; the entry inserted earliest is dropped.
        if (gCache.size() > kCachedFiles) gCache.pop_back();
    }
    return parsed;
}

// Returns a copy, because callers edit the vector while the cached lines are shared and const.
std::vector<TIniFile::Line> TIniFile::Load() const { return Parsed()->lines; }

std::vector<TIniFile::Line> TIniFile::ReadLines() const {
    std::vector<Line> lines;
    // Binary mode lets a "\r" be seen here and stripped by hand, so CR LF and LF files give the
    // same texts.
    std::ifstream in(FFileName, std::ios::binary);
    if (!in) return lines;
    std::string text, section;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        Line l;
        l.text = text;
        const std::string t = Trim(text);
        // "[ Main ]" names section "Main". A bracketed line is a header even if it contains "=".
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            l.isSection = true;
            l.section = Trim(t.substr(1, t.size() - 2));
            section = l.section;
        } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
            const size_t eq = t.find('=');
            if (eq != std::string::npos) {
                l.isKey = true;
                l.key = Trim(t.substr(0, eq));
            }
        }
        l.section = l.isSection ? l.section : section;
        lines.push_back(std::move(l));
    }
    return lines;
}

void TIniFile::Store(const std::vector<Line>& lines, const std::string& eol) const {
    // The process id keeps two processes from sharing one temporary file. The temporary file lies
    // in the same folder as the target so the rename can replace it.
    const std::string tmp = FFileName + ".tmp" + std::to_string(::getpid());
    // Removes the partial temporary file before throwing, so the real file is left untouched.
    const auto fail = [&] {
        std::remove(tmp.c_str());
        throw std::runtime_error("Unable to write to " + FFileName);
    };
    TFileHandle file(std::fopen(tmp.c_str(), "wb"));
    if (!file) fail();
    std::FILE* f = file.get();
    bool ok = true;
    for (const Line& l : lines) {
        // After one failed write, the short circuit skips the rest. The line ending follows every
        // line, so the written file always ends with one.
        ok = ok && std::fwrite(l.text.data(), 1, l.text.size(), f) == l.text.size();
        ok = ok && std::fwrite(eol.data(), 1, eol.size(), f) == eol.size();
    }
    // The call stands first in the expression so that flush, sync and close run even after an
    // earlier failure.
    ok = (std::fflush(f) == 0) && ok;
    if (!TIniDeferredSync::Active()) ok = (::fsync(fileno(f)) == 0) && ok;
    // release keeps the handle from closing the file a second time, and lets the result of fclose
    // be checked.
    ok = (std::fclose(file.release()) == 0) && ok;
    if (!ok) fail();
    if (std::rename(tmp.c_str(), FFileName.c_str()) != 0) fail();
}

namespace {
// A per-thread depth, so nested guards work and writes on other threads still sync.
thread_local int deferredSyncDepth = 0;
}  // namespace

TIniDeferredSync::TIniDeferredSync() { ++deferredSyncDepth; }
TIniDeferredSync::~TIniDeferredSync() { --deferredSyncDepth; }
bool TIniDeferredSync::Active() { return deferredSyncDepth > 0; }

namespace {
// Keeps the file's line endings; new files get CR LF like the rest of the
// program's text files.
std::string DetectEol(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::string first;
    // Only the first line decides: it ends in "\r", giving CR LF, or it doesn't, giving LF. An
    // empty or missing file gives CR LF.
    if (in && std::getline(in, first)) return (!first.empty() && first.back() == '\r') ? "\r\n" : "\n";
    return "\r\n";
}
}  // namespace

bool TIniFile::FindRaw(const std::string& section, const std::string& key, std::string& value) const {
    const auto parsed = Parsed();
    const auto it = parsed->firstKey.find(Lower(section) + "\n" + Lower(key));
    if (it == parsed->firstKey.end()) return false;
    const Line& l = parsed->lines[it->second];
    // The raw text after the first "=" of the stored line, untrimmed: "a = b" gives " b".
    value = l.text.substr(l.text.find('=') + 1);
    return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::string raw;
    if (!FindRaw(section, key, raw)) return def;
    std::string v = Unquote(raw);
    // The cut applies after unquoting, so quotes do not count toward the limit.
    if (v.size() > FMaxValueLength) v.resize(FMaxValueLength);
    return v;
}

std::string TIniFile::ReadRawString(const std::string& section, const std::string& key, const std::string& def) const {
    std::string raw;
    if (!FindRaw(section, key, raw)) return def;
    // Unlike ReadString, this keeps enclosing quotes and trims only the blanks.
    std::string v = Trim(raw);
    if (v.size() > FMaxValueLength) v.resize(FMaxValueLength);
    return v;
}

bool ParseIniInteger(const std::string& text, long long& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    // "0x" alone is not hex. It is then read as decimal and fails at the "x".
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    const char* start = t.c_str() + (hex ? 2 : 0);
    if (!hex && !(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-' || *start == '+')) return false;
    if (hex && !std::isxdigit(static_cast<unsigned char>(*start))) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(start, &end, hex ? 16 : 10);
    // Overflow sets ERANGE and gives false, and trailing text such as "12abc" gives false too.
    if (errno != 0 || end == start || *end != '\0') return false;
    value = v;
    return true;
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key, long long def) const {
    long long v;
    // ReadString unquotes first, so "\"5\"" reads 5. A missing or empty value gives def.
    return ParseIniInteger(ReadString(section, key, ""), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<Line> lines = Load();
    const std::string eol = DetectEol(FFileName);
    Line kv;
    kv.isKey = true;
    kv.key = key;
    kv.section = section;
    // Only a new line is written as key=value. An existing line keeps its text up to "=", so "Key
    // = old" becomes "Key =new".
    kv.text = key + "=" + value;

    long lastInSection = -1;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& l = lines[i];
        if (l.isSection) {
            // Every header of a repeated section is entered, and the first matching key across all
            // of them is updated.
            inSection = SameName(l.section, section);
            if (inSection) lastInSection = static_cast<long>(i);
            continue;
        }
        if (!inSection) continue;
        if (l.isKey && SameName(l.key, key)) {
            l.text = l.text.substr(0, l.text.find('=') + 1) + value;
            Store(lines, eol);
            return;
        }
        // Tracks the last non-blank line of the section, so a new key goes before the blank lines
        // that end it. With a repeated section, it goes into the last occurrence.
        if (!Trim(l.text).empty()) lastInSection = static_cast<long>(i);
    }
    if (lastInSection >= 0) {
        lines.insert(lines.begin() + lastInSection + 1, kv);
    } else {
        // No header of that name exists, so the header and the key are appended at the end.
        Line header;
        header.isSection = true;
        header.section = section;
        header.text = "[" + section + "]";
        lines.push_back(header);
        lines.push_back(kv);
    }
    Store(lines, eol);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::vector<Line> lines = Load();
    const size_t before = lines.size();
    std::erase_if(lines,
                  [&](const Line& l) { return l.isKey && SameName(l.section, section) && SameName(l.key, key); });
    // Rewrites only when a line was removed, so deleting a missing key leaves the file untouched.
    if (lines.size() != before) Store(lines, DetectEol(FFileName));
}

void TIniFile::EraseSection(const std::string& section) {
    std::vector<Line> lines = Load();
    const size_t before = lines.size();
    // Drops the header and every line tagged with it, comments and blank lines included, up to the
    // next header.
    std::erase_if(lines, [&](const Line& l) { return SameName(l.section, section); });
    if (lines.size() != before) Store(lines, DetectEol(FFileName));
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    const auto parsed = Parsed();
    for (const Line& l : parsed->lines)
        if (l.isSection) names.push_back(l.section);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    const auto parsed = Parsed();
    for (const Line& l : parsed->lines)
        if (l.isKey && SameName(l.section, section)) keys.push_back(l.key);
    return keys;
}

bool TIniFile::SectionExists(const std::string& section) const {
    const auto parsed = Parsed();
    for (const Line& l : parsed->lines)
        if (l.isSection && SameName(l.section, section)) return true;
    return false;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::string raw;
    return FindRaw(section, key, raw);
}
