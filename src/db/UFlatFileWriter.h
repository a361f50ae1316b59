// The text-file writers of a conversion: TFileWriter (file name with date
// tokens, encoding, column names and types), TFlatFileWriter (opens the file
// after moving an older one to ".bak", writes the byte-order mark and encoded
// text) and TTxtWriter (delimited lines with quoting). They are writers of
// the row loop like the database writers.
// Invariants: the file is open only between BeforeWork and AfterWork (or the
// end of the work without it: StopWork, destruction); every text is written
// in the encoding of Encoding, without a byte-order mark of its own; "ANSI"
// means SystemAnsiCodePage(). The file's bytes are written in the order the
// texts came, whole buffers at a time; with OutputThread on, once there is
// more than one buffer the buffers go to an output thread of the writer
// through a small bounded queue and, for the UTF-16 forms, are encoded there
// (else the caller encodes and writes each buffer as it hands it over). A text that a code page or
// UTF-16 cannot hold is refused on the caller's thread with its row, before
// it is queued. A buffer that cannot be written makes every later hand-over
// and AfterWork raise EWriteTransactionLost with the write's message; the
// output thread is joined before AfterWork, StopWork or destruction returns.
#pragma once

#include "core/UObject.h"
#include "dal/UDAFieldTypes.h"
#include "db/UDataWriter.h"
#include "db/UTableStruct.h"
#include "platform/UHandle.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TCodePageConverter;

class TFileWriter : public TDataWriter {
public:
    BM_CLASS_NAME(TFileWriter)

    std::string SourceTableName;
    std::vector<std::string> FieldNames;
    std::map<std::string, TFieldType, TNoCaseLess> FieldTypes;
    std::string Encoding;
    std::string FileNameTemplate;
    std::string FileName;

    const std::vector<std::string>& GetFieldNames() override { return FieldNames; }
    std::string GetDesc() override { return "To File: " + FileName; }
    bool NeedsSourceTableStruct() override { return true; }
    // Takes the source's table name, column names and types.
    void InitBySourceTableStruct(TTableStruct* source) override;

    void SetEncoding(const std::string& name) { Encoding = name; }
    void SetFileName(const std::string& nameTemplate);
    void SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }

    // The template with "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and "#ss#"
    // (any case) replaced by the parts of the local time `now`.
    static std::string ExpandDateTokens(const std::string& nameTemplate, std::time_t now);
};

class TFlatFileWriter : public TFileWriter {
public:
    BM_CLASS_NAME(TFlatFileWriter)

    TFlatFileWriter();
    ~TFlatFileWriter() override;

    std::string Line;

    void AfterWork() override;
    void StopWork() override;
    // Rows whose bytes the file has taken.
    int64_t CommittedRows() const override;

    // The byte-order mark of an encoding name, and a UTF-8 text in its bytes.
    static std::string ByteOrderMark(const std::string& encoding);
    std::string EncodeText(const std::string& text);
    bool IsOpen() const { return FFile != nullptr; }
    // Whether an output thread is running for the open file.
    bool HasOutputThread() const;

    // Texts gathered into one buffer before it is handed to the output.
    static constexpr size_t BufferSize = 1 << 18;
    // Buffers handed over and not written yet, at most.
    static constexpr size_t QueueDepth = 4;
    // Whether files of more than one buffer are written by an output thread
    // (else each buffer is encoded and written by the caller as it is handed
    // over).
    static bool OutputThread;

protected:
    // Creates the folders, moves an existing file to ".bak", creates the file
    // anew and writes the byte-order mark.
    void OpenFile();
    void WriteText(const std::string& text);
    // WriteText of one row's text.
    void WriteRow(const std::string& text);
    // A row written in place: StartRow gives the text to append the row's
    // UTF-8 text to (the pending output itself unless the file is in a code
    // page, else Line), EndRow takes it. A row started and not ended is
    // dropped.
    std::string& StartRow();
    void EndRow();

private:
    enum class TMode { Utf8, Utf16, CodePage };
    struct TOutput;

    TFileHandle FFile;
    std::unique_ptr<TCodePageConverter> FConverter;
    std::string FConverterEncoding;
    std::string FEncoded;  // the last text Encoded converted
    // A text in the bytes of a non-UTF-8 encoding, in FEncoded.
    const std::string& Encoded(const std::string& text);
    const TCodePageConverter& Converter();
    // The texts not handed over yet: [0, FDone) are whole texts (UTF-8 when
    // the file is in a UTF-16 form, else in the file's bytes); after FDone
    // only the row being written; FRows rows end in them.
    std::string FOut;
    size_t FDone = 0;
    int64_t FRows = 0;
    TMode FMode = TMode::Utf8;  // the encoding at OpenFile
    std::unique_ptr<TOutput> FOutput;
    // Takes the text after FDone as whole: refused (and dropped) when the
    // file's encoding cannot hold it.
    void TakePending();
    void AppendEncoded(const std::string& text);
    // Hands the whole texts over once enough of them are pending (always
    // when `all`); raises when the output has failed.
    void Flush(bool all);
    // Writes what is pending, waits for the output thread and joins it; the
    // first failure of the output's, when any.
    std::string FinishOutput();
};

class TTxtWriter : public TFlatFileWriter {
public:
    BM_CLASS_NAME(TTxtWriter)

    std::string Delimiter = ",";
    std::string Quote = "\"";
    bool WriteHeader = false;
    bool TrailingDelimiter = false;
    bool QuoteAll = true;
    bool RemoveLineBreaks = true;

    void BeforeWork() override;
    void StartRecord() override { Line.clear(); }
    void SetValue(int index, const std::string& value) override;
    void Write() override { WriteRow(Line + "\r\n"); }

    void SetDelimiter(const std::string& delimiter) { Delimiter = delimiter; }
    void SetQuote(char quote) { Quote = std::string(1, quote); }
    void SetWriteHeader(bool writeHeader) { WriteHeader = writeHeader; }
};
