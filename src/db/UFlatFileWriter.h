// The text-file writers of a conversion: TFileWriter (file name with date
// tokens, encoding, column names and types), TFlatFileWriter (opens the file
// after moving an older one to ".bak", writes the byte-order mark and encoded
// text) and TTxtWriter (delimited lines with quoting). They are writers of
// the row loop like the database writers.
// Invariants: the file is open only between BeforeWork and AfterWork; every
// text is written in the encoding of Encoding, without a byte-order mark of
// its own; "ANSI" means SystemAnsiCodePage().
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

    // The byte-order mark of an encoding name, and a UTF-8 text in its bytes.
    static std::string ByteOrderMark(const std::string& encoding);
    std::string EncodeText(const std::string& text);
    bool IsOpen() const { return FFile != nullptr; }

protected:
    // Creates the folders, moves an existing file to ".bak", creates the file
    // anew and writes the byte-order mark.
    void OpenFile();
    void WriteText(const std::string& text);
    // A row written in place: StartRow gives the text to append the row's
    // UTF-8 text to (the pending output itself when the file is UTF-8, else
    // Line), EndRow writes it. A row started and not ended is dropped.
    std::string& StartRow();
    void EndRow();

private:
    TFileHandle FFile;
    std::unique_ptr<TCodePageConverter> FConverter;
    std::string FConverterEncoding;
    std::string FEncoded;  // the last text Encoded converted
    // A text in the bytes of a non-UTF-8 encoding, in FEncoded.
    const std::string& Encoded(const std::string& text);
    const TCodePageConverter& Converter();
    // The file's bytes not written yet: [0, FDone) are whole texts in the
    // file's encoding; after FDone only the UTF-8 row being written.
    std::string FOut;
    size_t FDone = 0;
    bool FUtf8 = true;  // the encoding at OpenFile
    void AppendEncoded(const std::string& text);
    // Writes the whole texts once enough of them are pending (always when
    // `all`).
    void Flush(bool all);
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
    void Write() override { WriteText(Line + "\r\n"); }

    void SetDelimiter(const std::string& delimiter) { Delimiter = delimiter; }
    void SetQuote(char quote) { Quote = std::string(1, quote); }
    void SetWriteHeader(bool writeHeader) { WriteHeader = writeHeader; }
};
