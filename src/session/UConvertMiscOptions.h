// How a run treats row errors and where a run started from the window logs:
// an item stops once its row errors exceed "ErrorsToAllow" (0: no limit).
#pragma once

#include "session/UDataConvertModel.h"

#include <string>

class TConvertMiscOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TConvertMiscOptions)

    static constexpr int DefaultErrorsToAllow = 50;

    int ErrorsToAllow = 0;
    std::string LogFile;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // A missing "ErrorsToAllow" gives 50.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;

    // The log file the wizard proposes: "yyyymmdd.log" for today in the
    // application-data folder.
    static std::string ProposedLogFile();
    // Opens the chosen log file for writing and empties it (one empty line).
    // On failure returns false and sets `message` to the text the wizard shows.
    static bool PrepareLogFile(const std::string& fileName, std::string& message);
};
