// Text files of a conversion: names with date tokens, ".bak" of the previous
// file, byte-order marks and encodings, delimited lines.
#include "db/UFlatFileWriter.h"

#include "db/UParseText.h"
#include "platform/UCodePages.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The output of an open file: the buffers handed over and not written yet,
// the thread that writes them, the first failure, and the rows written.
struct TFlatFileWriter::TOutput {
    struct TBuffer {
        std::string Text;
        int64_t Rows = 0;
    };

    std::FILE* File = nullptr;  // the writer's
    std::string FileName;
    // UTF-16 forms: the output's own converter (a converter serves one thread).
    std::unique_ptr<TCodePageConverter> Converter;
    std::string Encoded;  // the bytes of the buffer being written

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TBuffer> Queue;
    std::vector<std::string> Free;  // emptied buffers to be filled again
    bool Closing = false;
    std::string Error;  // the first failure; nothing is written after it
    std::atomic<int64_t> Written{0};
    std::thread Thread;

    // Encodes and writes one buffer: "" or the message of its failure.
    std::string Write(const std::string& text) {
        const std::string* bytes = &text;
        if (Converter) {
            Encoded.clear();
            try {
                Converter->FromUtf8(text, Encoded);
            } catch (const std::exception& e) {
                return e.what();
            }
            bytes = &Encoded;
        }
        // Flushed at once: rows count as written only once the file took them.
        if ((!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), File) != bytes->size()) ||
            std::fflush(File) != 0) {
            const int error = errno;
            return "Cannot write file \"" + FileName + "\". " + ErrorText(error);
        }
        return "";
    }

    // Writes a buffer where no thread runs, with the same accounting.
    void WriteHere(TBuffer& b) {
        if (!Error.empty()) return;
        std::string error = Write(b.Text);
        if (error.empty()) Written += b.Rows;
        else Error = std::move(error);
    }

    void Run() {
        std::unique_lock<std::mutex> lock(Lock);
        for (;;) {
            Changed.wait(lock, [this] { return !Queue.empty() || Closing; });
            if (Queue.empty()) return;
            TBuffer b = std::move(Queue.front());
            Queue.pop_front();
            const bool failed = !Error.empty();
            lock.unlock();
            Changed.notify_all();
            std::string error = failed ? std::string() : Write(b.Text);
            lock.lock();
            if (!failed) {
                if (error.empty()) Written += b.Rows;
                else Error = std::move(error);
            }
            // A buffer that one long row made large is not kept.
            b.Text.clear();
            if (b.Text.capacity() <= 4 * BufferSize) Free.push_back(std::move(b.Text));
            if (!Error.empty()) {
                lock.unlock();
                Changed.notify_all();
                lock.lock();
            }
        }
    }

    // Queues a buffer, waiting while the queue is full; false (the buffer
    // dropped) once the output has failed.
    bool Hand(TBuffer&& b) {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [this] { return Queue.size() < QueueDepth || !Error.empty(); });
        if (!Error.empty()) return false;
        Queue.push_back(std::move(b));
        lock.unlock();
        Changed.notify_all();
        return true;
    }

    std::string TakeFree() {
        std::lock_guard<std::mutex> lock(Lock);
        if (Free.empty()) return std::string();
        std::string s = std::move(Free.back());
        Free.pop_back();
        return s;
    }

    std::string FirstError() {
        std::lock_guard<std::mutex> lock(Lock);
        return Error;
    }

    // Lets the thread write what is queued and end, and joins it.
    void Join() {
        if (!Thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(Lock);
            Closing = true;
        }
        Changed.notify_all();
        Thread.join();
    }

    static std::string ErrorText(int error) {
        char buf[256];
        return strerror_r(error, buf, sizeof buf);
    }
};

bool TFlatFileWriter::OutputThread = std::getenv("BM_OUTPUT_THREAD") != nullptr;

TFlatFileWriter::TFlatFileWriter() = default;

TFlatFileWriter::~TFlatFileWriter() {
    // A run that ends without AfterWork keeps what it wrote, as the file's
    // own buffer would.
    try {
        FinishOutput();
    } catch (...) {
    }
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

bool TFlatFileWriter::HasOutputThread() const { return FOutput && FOutput->Thread.joinable(); }

int64_t TFlatFileWriter::CommittedRows() const { return FOutput ? FOutput->Written.load() : 0; }

void TFlatFileWriter::OpenFile() {
    FinishOutput();
    FFile.reset();
    FOutput.reset();
    const fs::path path(FileName);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    if (fs::exists(path)) {
        const fs::path bak(FileName + ".bak");
        if (fs::exists(bak)) fs::remove(bak);
        fs::rename(path, bak);
    }
    FOut.clear();
    FDone = 0;
    FRows = 0;
    const TTextBytes bytes = BytesOf(Encoding);
    FMode = bytes == TTextBytes::Utf8 ? TMode::Utf8 : bytes == TTextBytes::Ansi ? TMode::CodePage : TMode::Utf16;
    FFile.reset(std::fopen(FileName.c_str(), "w+b"));
    if (!FFile) throw std::runtime_error("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    // A file to which nothing is written keeps this one empty line.
    if (std::fputs("\r\n", FFile.get()) < 0 || std::fflush(FFile.get()) != 0)
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
    std::rewind(FFile.get());
    const std::string bom = ByteOrderMark(Encoding);
    if (!bom.empty() && std::fwrite(bom.data(), 1, bom.size(), FFile.get()) != bom.size())
        throw std::runtime_error("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
    FOutput = std::make_unique<TOutput>();
    FOutput->File = FFile.get();
    FOutput->FileName = FileName;
    if (FMode == TMode::Utf16)
        FOutput->Converter =
            std::make_unique<TCodePageConverter>(std::string(bytes == TTextBytes::Utf16BE ? "UTF-16BE" : "UTF-16LE"));
}

namespace {

// Whether every UTF-16 form holds the UTF-8 text as it stands: valid UTF-8
// without noncharacters (those are left to the converter to judge).
bool PlainUtf8(std::string_view text) {
    const size_t n = text.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (n - i >= 16) {
            const unsigned high =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
            if (high) {
                i += static_cast<size_t>(__builtin_ctz(high));
                break;
            }
            i += 16;
        }
        if (i >= n) break;
#endif
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (!NextUtf8CodePoint(text, i, cp)) return false;
        if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
    }
    return true;
}

}  // namespace

void TFlatFileWriter::TakePending() {
    if (FMode == TMode::Utf16) {
        const std::string_view text(FOut.data() + FDone, FOut.size() - FDone);
        // A text the fast check does not pass is converted here, so that the
        // converter's refusal comes with its row as it would per row.
        if (!PlainUtf8(text)) {
            try {
                Encoded(std::string(text));
            } catch (...) {
                FOut.resize(FDone);
                throw;
            }
        }
    }
    FDone = FOut.size();
}

void TFlatFileWriter::AppendEncoded(const std::string& text) {
    FOut.resize(FDone);
    if (FMode != TMode::CodePage) {
        FOut += text;
        TakePending();
        return;
    }
    try {
        Converter().FromUtf8(text, FOut);
    } catch (...) {
        FOut.resize(FDone);
        throw;
    }
    FDone = FOut.size();
}

void TFlatFileWriter::Flush(bool all) {
    if (!FFile || !FOutput || FDone == 0 || (!all && FDone < BufferSize)) return;
    FOut.resize(FDone);
    TOutput::TBuffer b{std::move(FOut), FRows};
    FOut.clear();
    FDone = 0;
    FRows = 0;
    TOutput& out = *FOutput;
    if (!out.Thread.joinable()) {
        if (all || !OutputThread) {
            // All there is fits one buffer, or no thread is wanted: it is
            // written here.
            out.WriteHere(b);
            FOut = std::move(b.Text);
            FOut.clear();
            if (!out.Error.empty()) throw EWriteTransactionLost(out.Error);
            return;
        }
        out.Thread = std::thread([&out] { out.Run(); });
    }
    if (!out.Hand(std::move(b))) throw EWriteTransactionLost(out.FirstError());
    FOut = out.TakeFree();
    if (FOut.capacity() < BufferSize) FOut.reserve(BufferSize + BufferSize / 4);
}

std::string TFlatFileWriter::FinishOutput() {
    if (!FOutput) return "";
    TOutput& out = *FOutput;
    FOut.resize(FDone);
    if (FDone > 0) {
        TOutput::TBuffer b{std::move(FOut), FRows};
        if (out.Thread.joinable()) out.Hand(std::move(b));
        else out.WriteHere(b);
    }
    FOut.clear();
    FDone = 0;
    FRows = 0;
    out.Join();
    return out.Error;
}

void TFlatFileWriter::WriteText(const std::string& text) {
    if (!FFile) throw std::runtime_error("The file \"" + FileName + "\" is not open");
    AppendEncoded(text);
    Flush(false);
}

void TFlatFileWriter::WriteRow(const std::string& text) {
    if (!FFile) throw std::runtime_error("The file \"" + FileName + "\" is not open");
    AppendEncoded(text);
    ++FRows;
    Flush(false);
}

std::string& TFlatFileWriter::StartRow() {
    if (!FFile) throw std::runtime_error("The file \"" + FileName + "\" is not open");
    FOut.resize(FDone);
    if (FMode != TMode::CodePage) return FOut;
    Line.clear();
    return Line;
}

void TFlatFileWriter::EndRow() {
    if (FMode == TMode::CodePage) AppendEncoded(Line);
    else TakePending();
    ++FRows;
    Flush(false);
}

void TFlatFileWriter::AfterWork() {
    if (!FFile) return;
    // Every buffer is written (or the first failure known) before the file
    // is closed; a file that did not take all its bytes fails the work.
    const std::string error = FinishOutput();
    if (!error.empty()) {
        std::fclose(FFile.release());
        throw EWriteTransactionLost(error);
    }
    if (std::fclose(FFile.release()) != 0)
        throw EWriteTransactionLost("Cannot close file \"" + FileName + "\". " + std::strerror(errno));
}

void TFlatFileWriter::StopWork() {
    if (!FFile) return;
    FinishOutput();
    FFile.reset();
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
