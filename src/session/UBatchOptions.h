// What a batch file is made of: the command-line keyword ("session"), the
// session file, the log file and the batch file, and (logon variant) the
// two sides' logon options, which go into the session file as the sections
// "SourceDB" and "TargetDB" (passwords scrambled there). The batch file is a
// POSIX shell script: "#!/bin/sh" and one exec of the program with the
// session and log files, every word quoted so that any file name reaches
// the program unchanged and nothing else runs; it never holds a password.
// The script replaces an older one in one step and is written executable.
#pragma once

#include <string>

class TDBLogonOption;

class TBatchOptions {
public:
    virtual ~TBatchOptions() = default;

    std::string Keyword = "session";
    std::string SessionFile;
    std::string LogFile;
    std::string BatchFile;
    std::string ErrorText;

    // False with ErrorText set when a file name is missing or the session
    // file does not exist.
    virtual bool Validate();
    // The script that runs `program` on the session file (absolute names).
    std::string ScriptText(const std::string& program) const;
    // Writes ScriptText into BatchFile; raises with the file name and the
    // system's reason on failure.
    void WriteBatchFile(const std::string& program) const;

    // The session file's name with its extension (the last one, after the
    // last path separator) replaced by `ext` ("." + extension), or `ext`
    // appended when it has none.
    static std::string DeriveFileName(const std::string& sessionFile, const std::string& ext);
};

class TLogonBatchOptions : public TBatchOptions {
public:
    TDBLogonOption* SourceLogonOption = nullptr;
    TDBLogonOption* DestLogonOption = nullptr;

    // The source logon option, then the target's, then the file names.
    bool Validate() override;
    // Writes both logon options into the session file (readable by the user
    // only afterwards: it holds the scrambled passwords).
    void SaveLogonOptions() const;
};

// A parameter text with every password="..." shown as password="******".
std::string MaskPasswords(const std::string& paramsText);
// The option's parameter text with its passwords masked.
std::string MaskedParamsText(TDBLogonOption& option);
