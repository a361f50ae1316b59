#include "app/UDBConvertCmdLineProcessor.h"

#include "app/UConvertSessionCmdHandler.h"
#include "core/ULogger.h"
#include "dal/UScriptFileReader.h"
#include "db/UDBObjectFactory.h"
#include "dal/UUniConnection.h"
#include "db/UDBLogon.h"
#include "db/UUniSqlExecutor.h"
#include "platform/UCodePages.h"
#include "platform/UIniFile.h"
#include "session/UConvertSessionObjectFactory.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace {

bool FileExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ReadScriptFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file \"" + fileName + "\"");
    std::ostringstream buf;
    buf << in.rdbuf();
    const std::string bytes = buf.str();
    auto startsWith = [&](const char* bom, size_t n) { return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0; };
    if (startsWith("\xEF\xBB\xBF", 3)) return bytes.substr(3);
    if (startsWith("\xFF\xFE", 2)) return TCodePageConverter(std::string("UTF-16LE")).ToUtf8(bytes.substr(2));
    if (startsWith("\xFE\xFF", 2)) return TCodePageConverter(std::string("UTF-16BE")).ToUtf8(bytes.substr(2));
    // Text that is valid UTF-8 is read as such (SQL files written in "UTF-8"
    // carry no byte-order mark); an 8-bit text is almost never valid UTF-8
    // once it holds a byte above 0x7F.
    size_t i = 0;
    char32_t cp = 0;
    while (i < bytes.size() && NextUtf8CodePoint(bytes, i, cp)) {
    }
    if (i >= bytes.size()) return bytes;
    return TCodePageConverter(SystemAnsiCodePage()).ToUtf8(bytes);
}

bool TDBConvertCmdLineProcessor::ProcessParams() {
    SessionFile = ParamValue("session");
    const bool actionRequested = !ParamValue("workspace").empty() || !SessionFile.empty() ||
                                 !ParamValue("source_sql").empty() || !ParamValue("dest_sql").empty() ||
                                 !ParamValue("sql").empty();
    if (!Logon()) {
        // A missing session file or a run that asks for nothing is a usage
        // error, even though it shows first as a failed logon.
        Fail(!actionRequested || (!SessionFile.empty() && !FileExists(SessionFile)) ? esUsage : esLogonFailed);
        return false;
    }
    WorkspaceFile = ParamValue("workspace");
    for (const auto& [name, target] :
         {std::pair{"source_sql", "source"}, std::pair{"dest_sql", "dest"}, std::pair{"sql", "check"}}) {
        const std::string value = ParamValue(name);
        if (value.empty()) continue;
        SqlFile = value;
        SqlTarget = target;
        break;
    }
    // A workspace or an SQL file given with a session uses the session file
    // for the logon only: "dest_sql=cleanup.sql session=orders.uld" runs the
    // script, never the conversion.
    if (!WorkspaceFile.empty()) RunWorkspace();
    else if (!SqlFile.empty()) RunSqlFile();
    else if (!SessionFile.empty()) RunSession();
    else Fail(esUsage);  // the arguments ask for nothing
    return true;
}

bool TDBConvertCmdLineProcessor::HasSection(const std::string& section) const {
    return FileExists(SessionFile) && TIniFile(SessionFile).SectionExists(section);
}

bool TDBConvertCmdLineProcessor::Logon() {
    if (!SourceDBObjects && !DestDBObjects) return true;
    bool fromArgs = false;
    for (const std::string& name : ParamNames())
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) fromArgs = true;
    try {
        bool sourceResult = false;
        if (SourceDBObjects) {
            TDBLogon* logon = SourceDBObjects->GetLogon();
            if (fromArgs) {
                sourceResult = logon->LogonFromParams(Params);
            } else if (HasSection("SourceDB")) {
                sourceResult = logon->LogonFromIniFile(SessionFile, "SourceDB");
            } else if (DestDBObjects == SourceDBObjects && HasSection("TargetDB")) {
                sourceResult = logon->LogonFromIniFile(SessionFile, "TargetDB");
            } else {
                Logger.Error("Can not logon Source DB, no cmd params, no ini values.");
                return false;
            }
            if (!sourceResult) return false;
        }
        if (DestDBObjects && DestDBObjects != SourceDBObjects) {
            TDBLogon* logon = DestDBObjects->GetLogon();
            if (fromArgs) return logon->LogonFromParams(Params);
            if (HasSection("TargetDB")) return logon->LogonFromIniFile(SessionFile, "TargetDB");
            Logger.Error("Can not logon Target DB, no cmd params, no ini values.");
            return false;
        }
        return sourceResult;
    } catch (const std::exception& e) {
        Logger.Error(e.what());
        return false;
    }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
    if (!FileExists(WorkspaceFile)) {
        Logger.Error("workspace file: " + WorkspaceFile + " not exists.");
        Fail(esUsage);
        return;
    }
    Logger.Info(WorkspaceFile);
    std::ifstream in(WorkspaceFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        SessionFile = line;
        RunSession();
    }
}

void TDBConvertCmdLineProcessor::RunSession() {
    if (!FileExists(SessionFile)) {
        Logger.Error("session file: " + SessionFile + " not exists.");
        Fail(esUsage);
        return;
    }
    Logger.Info(SessionFile);
    if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(SessionFile)) {
        Logger.Error("invalid session file: " + SessionFile);
        Fail(esUsage);
        return;
    }
    TConvertSessionCmdHandler handler(SessionObjectFactory);
    bool succeeded = false;
    try {
        succeeded = handler.Run(SessionFile, LogFileName);
    } catch (...) {
        // Execute logs the message. Only a session file that cannot be read
        // or names no known convert type is a wrong argument; a failure of
        // the databases while the session loads or samples is a failed run.
        Fail(handler.SessionFileUsable ? esConversionFailed : esUsage);
        throw;
    }
    if (!succeeded) Fail(esConversionFailed);
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
    TDBObjectFactory* objects = nullptr;
    if (SqlTarget == "source") objects = SourceDBObjects;
    else if (SqlTarget == "dest") objects = DestDBObjects;
    else objects = SourceDBObjects ? SourceDBObjects : DestDBObjects;
    if (!objects) {
        Logger.Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
        Fail(esUsage);
        return;
    }
    Logger.Info("start execute sql.");
    try {
        TScriptFileReader reader(SqlFile);
        TUniConnection* connection = objects->GetConnection();
        TUniSqlExecutor executor;
        executor.Connection = connection;
        try {
            executor.ExecuteEach([&](TScriptStatement& st) { return reader.Next(st); },
                                 [&](const TScriptStatement& st) { Logger.Info(st.Text); });
            // A script's changes are kept, as an interactive SQL tool does on exit.
            if (connection->ProviderName != "DBF" && connection->Connected()) connection->Commit();
        } catch (...) {
            if (connection->ProviderName != "DBF" && connection->Connected()) {
                try {
                    connection->Rollback();
                } catch (...) {
                }
            }
            throw;
        }
    } catch (const std::exception& e) {
        Logger.Error(std::string("exception: ") + e.what());
        Fail(esConversionFailed);
    }
    Logger.Info("end execute sql.");
}
