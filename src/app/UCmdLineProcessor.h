// The command-line run: name=value arguments, the log file named by
// "logfile" (info level and above from the logger "cmdline"), and one action
// chosen by ProcessParams. Everything the run has to say goes to that file.
#pragma once

#include "app/UObject.h"

#include <memory>
#include <string>
#include <vector>

class TLogger;
class TFileLogAppender;
class TConvertSessionObjectFactory;

class TCmdLineProcessor : public TObject {
public:
    BM_CLASS_NAME(TCmdLineProcessor)
    TCmdLineProcessor();
    ~TCmdLineProcessor() override;

    std::vector<std::string> Params;
    std::string LogFileName;
    TConvertSessionObjectFactory* SessionObjectFactory = nullptr;
    TLogger& Logger;
    std::unique_ptr<TFileLogAppender> LogAppender;

    // The whole run; false when there are no arguments or the action failed.
    bool Execute(const std::vector<std::string>& args);
    virtual bool ProcessParams() { return false; }

    // The value of the first argument whose name (the text before the first
    // "=") matches case-insensitively, with surrounding blanks and one pair
    // of enclosing double quotes removed; "" when absent.
    std::string ParamValue(const std::string& name) const;
    bool HasParam(const std::string& name) const;
    // Lower-cased names of all arguments that have an equals sign.
    std::vector<std::string> ParamNames() const;
};
