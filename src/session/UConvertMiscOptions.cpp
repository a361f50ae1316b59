/*
 * Saves and loads the error limit and the log file name as two values of a given section, and
 * compares two instances field by field. The static helpers serve the wizard: one proposes a dated
 * log file name, and the other checks that a chosen log file can be created.
 */
#include "session/UConvertMiscOptions.h"

#include "platform/UFolders.h"
#include "platform/UHandle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    WriteInteger(fileName, section, "ErrorsToAllow", ErrorsToAllow);
    WriteString(fileName, section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    ErrorsToAllow = ReadInteger(fileName, section, "ErrorsToAllow", DefaultErrorsToAllow);
    LogFile = ReadString(fileName, section, "LogFile", "");
}

bool TConvertMiscOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
    return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

std::string TConvertMiscOptions::ProposedLogFile() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[32];
    // The name is eight digits plus ".log", 12 characters, well inside the 32-byte buffer.
    std::strftime(name, sizeof name, "%Y%m%d.log", &tm);
    return AppDataFolder("Brindlemoor") + name;
}

bool TConvertMiscOptions::PrepareLogFile(const std::string& fileName, std::string& message) {
    TFileHandle f(std::fopen(fileName.c_str(), "wb"));
    bool ok = f != nullptr;
    const int err = errno;
    if (ok) {
        ok = std::fputs("\r\n", f.get()) >= 0;
        // The result of closing counts too, because buffered output may fail only when it is
        // flushed.
        ok = (std::fclose(f.release()) == 0) && ok;
    }
    if (ok) return true;
    message = "Can not create log file \"" + fileName + "\": " + std::strerror(f ? EIO : err) +
              ", please select another file.";
    return false;
}
