// Text files of a conversion: names with date tokens, ".bak" of the previous
// file, byte-order marks and encodings, delimited lines.
#include "db/UFlatFileWriter.h"

#include "db/UParseText.h"
#include "platform/UCodePages.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

enum class TTextBytes { Utf8, Utf16LE, Utf16BE, Ansi };

TTextBytes BytesOf(const std::string& encoding) {
    if (encoding == "UTF-8 + BOM" || encoding.find("UTF-8") != std::string::npos) return TTextBytes::Utf8;
    if (encoding == "Unicode Big Endian") return TTextBytes::Utf16BE;
    if (encoding == "ANSI") return TTextBytes::Ansi;
    return TTextBytes::Utf16LE;
}

}  // namespace

std::string TFileWriter::ExpandDateTokens(const std::string& nameTemplate, std::time_t now) {
    if (nameTemplate.find('#') == std::string::npos) return nameTemplate;
    std::tm t{};
    localtime_r(&now, &t);
    std::string s = nameTemplate;
    s = parsetext::ReplaceAllNoCase(s, "#yyyy#", std::to_string(t.tm_year + 1900));
    s = parsetext::ReplaceAllNoCase(s, "#mm#", TwoDigits(t.tm_mon + 1));
    s = parsetext::ReplaceAllNoCase(s, "#dd#", TwoDigits(t.tm_mday));
    s = parsetext::ReplaceAllNoCase(s, "#hh#", TwoDigits(t.tm_hour));
    s = parsetext::ReplaceAllNoCase(s, "#mi#", TwoDigits(t.tm_min));
    s = parsetext::ReplaceAllNoCase(s, "#ss#", TwoDigits(t.tm_sec));
    return s;
}

void TFileWriter::SetFileName(const std::string& nameTemplate) {
    FileNameTemplate = nameTemplate;
    FileName = ExpandDateTokens(nameTemplate, std::time(nullptr));
}

void TFileWriter::InitBySourceTableStruct(TTableStruct* source) {
    if (!source) return;
    SourceTableName = source->TableName;
    FieldNames = source->FieldNames;
    FieldTypes = source->FieldTypes;
}

TFlatFileWriter::TFlatFileWriter() = default;

TFlatFileWriter::~TFlatFileWriter() = default;

std::string TFlatFileWriter::ByteOrderMark(const std::string& encoding) {
    if (encoding == "UTF-8 + BOM") return "\xEF\xBB\xBF";
    if (encoding.find("UTF-8") != std::string::npos) return "";
    if (encoding == "Unicode") return "\xFF\xFE";
    if (encoding == "Unicode Big Endian") return "\xFE\xFF";
    return "";
}

std::string TFlatFileWriter::EncodeText(const std::string& text) {
    if (BytesOf(Encoding) == TTextBytes::Utf8) return text;
    return Encoded(text);
}

const std::string& TFlatFileWriter::Encoded(const std::string& text) {
    const TTextBytes bytes = BytesOf(Encoding);
    FEncoded.clear();
    if (!FConverter || FConverterEncoding != Encoding) {
        if (bytes == TTextBytes::Ansi) FConverter = std::make_unique<TCodePageConverter>(SystemAnsiCodePage());
        else
            FConverter = std::make_unique<TCodePageConverter>(
                std::string(bytes == TTextBytes::Utf16BE ? "UTF-16BE" : "UTF-16LE"));
        FConverterEncoding = Encoding;
    }
    FConverter->FromUtf8(text, FEncoded);
    return FEncoded;
}

void TFlatFileWriter::OpenFile() {
    FFile.reset();
    const fs::path path(FileName);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    if (fs::exists(path)) {
        const fs::path bak(FileName + ".bak");
        if (fs::exists(bak)) fs::remove(bak);
        fs::rename(path, bak);
    }
    FFile.reset(std::fopen(FileName.c_str(), "w+b"));
    if (!FFile) throw std::runtime_error("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    constexpr size_t bufferSize = 1 << 16;
    if (!FBuffer) FBuffer = std::make_unique<char[]>(bufferSize);
    std::setvbuf(FFile.get(), FBuffer.get(), _IOFBF, bufferSize);
    // A file to which nothing is written keeps this one empty line.
    if (std::fputs("\r\n", FFile.get()) < 0 || std::fflush(FFile.get()) != 0)
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
    std::rewind(FFile.get());
    WriteText("");
    const std::string bom = ByteOrderMark(Encoding);
    if (!bom.empty() && std::fwrite(bom.data(), 1, bom.size(), FFile.get()) != bom.size())
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
}

void TFlatFileWriter::WriteText(const std::string& text) {
    if (!FFile) throw std::runtime_error("The file \"" + FileName + "\" is not open");
    if (BytesOf(Encoding) == TTextBytes::Utf8) {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), FFile.get()) != text.size())
            throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
        return;
    }
    const std::string& bytes = Encoded(text);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), FFile.get()) != bytes.size())
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
}

void TFlatFileWriter::AfterWork() {
    if (!FFile) return;
    if (std::fclose(FFile.release()) != 0)
        throw std::runtime_error("Cannot close file \"" + FileName + "\". " + std::strerror(errno));
}

void TTxtWriter::BeforeWork() {
    OpenFile();
    if (!WriteHeader) return;
    std::string header;
    for (size_t i = 0; i < FieldNames.size(); ++i) {
        header += Quote + FieldNames[i] + Quote;
        if (i + 1 < FieldNames.size() || TrailingDelimiter) header += Delimiter;
    }
    WriteText(header + "\r\n");
}

void TTxtWriter::SetValue(int index, const std::string& value) {
    const size_t i = static_cast<size_t>(index);
    bool number = false;
    if (!QuoteAll && i < FieldNames.size()) {
        const auto it = FieldTypes.find(FieldNames[i]);
        number = it != FieldTypes.end() && IsNumberClassType(it->second);
    }
    if (number) {
        Line += value;
    } else {
        std::string v = Quote == "\"" ? parsetext::ReplaceAll(value, "\"", "\"\"") : value;
        if (RemoveLineBreaks) v = parsetext::ReplaceAll(parsetext::ReplaceAll(v, "\r", " "), "\n", "");
        Line += Quote + v + Quote;
    }
    if (i + 1 < FieldNames.size() || TrailingDelimiter) Line += Delimiter;
}
