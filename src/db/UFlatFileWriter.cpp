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

TFlatFileWriter::~TFlatFileWriter() {
    // A run that ends without AfterWork keeps what it wrote, as the file's
    // own buffer would.
    if (FFile && FDone) std::fwrite(FOut.data(), 1, FDone, FFile.get());
}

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

const TCodePageConverter& TFlatFileWriter::Converter() {
    const TTextBytes bytes = BytesOf(Encoding);
    if (!FConverter || FConverterEncoding != Encoding) {
        if (bytes == TTextBytes::Ansi) FConverter = std::make_unique<TCodePageConverter>(SystemAnsiCodePage());
        else
            FConverter = std::make_unique<TCodePageConverter>(
                std::string(bytes == TTextBytes::Utf16BE ? "UTF-16BE" : "UTF-16LE"));
        FConverterEncoding = Encoding;
    }
    return *FConverter;
}

const std::string& TFlatFileWriter::Encoded(const std::string& text) {
    FEncoded.clear();
    Converter().FromUtf8(text, FEncoded);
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
    FOut.clear();
    FDone = 0;
    FUtf8 = BytesOf(Encoding) == TTextBytes::Utf8;
    FFile.reset(std::fopen(FileName.c_str(), "w+b"));
    if (!FFile) throw std::runtime_error("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    // A file to which nothing is written keeps this one empty line.
    if (std::fputs("\r\n", FFile.get()) < 0 || std::fflush(FFile.get()) != 0)
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
    std::rewind(FFile.get());
    WriteText("");
    const std::string bom = ByteOrderMark(Encoding);
    if (!bom.empty() && std::fwrite(bom.data(), 1, bom.size(), FFile.get()) != bom.size())
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
}

void TFlatFileWriter::AppendEncoded(const std::string& text) {
    FOut.resize(FDone);
    if (FUtf8) {
        FOut += text;
    } else {
        try {
            Converter().FromUtf8(text, FOut);
        } catch (...) {
            FOut.resize(FDone);
            throw;
        }
    }
    FDone = FOut.size();
}

void TFlatFileWriter::Flush(bool all) {
    constexpr size_t chunk = 1 << 18;
    if (!FFile || FDone == 0 || (!all && FDone < chunk)) return;
    const bool ok = std::fwrite(FOut.data(), 1, FDone, FFile.get()) == FDone;
    FOut.erase(0, FDone);
    FDone = 0;
    if (!ok) throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
}

void TFlatFileWriter::WriteText(const std::string& text) {
    if (!FFile) throw std::runtime_error("The file \"" + FileName + "\" is not open");
    AppendEncoded(text);
    Flush(false);
}

std::string& TFlatFileWriter::StartRow() {
    if (!FFile) throw std::runtime_error("The file \"" + FileName + "\" is not open");
    FOut.resize(FDone);
    if (FUtf8) return FOut;
    Line.clear();
    return Line;
}

void TFlatFileWriter::EndRow() {
    if (FUtf8) FDone = FOut.size();
    else AppendEncoded(Line);
    Flush(false);
}

void TFlatFileWriter::AfterWork() {
    if (!FFile) return;
    try {
        FOut.resize(FDone);
        Flush(true);
    } catch (...) {
        std::fclose(FFile.release());
        throw;
    }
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
