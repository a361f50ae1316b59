// The command line's display of a running item: errors, stop reasons and the
// end lines go to the log file only.
#pragma once

#include "core/UObject.h"
#include "engine/UOutputer.h"
#include "session/UConvertSessionObjectFactory.h"

// Made by name with the arguments (session file name, log file name).
class TLogConvertOutputer : public TObject, public TConvertOutputer, public TSessionPartArguments {
public:
    BM_CLASS_NAME(TLogConvertOutputer)
    void SetArguments(const std::vector<std::string>& arguments) override;

    void HandleError() override;
    void HandleStop() override;
    void HandleStart() override {}
    void HandleEnd() override;
    void HandleProgress() override {}

    // The rows-and-time line of a finished run.
    static std::string EndText(const TConvertStatus& status);
};
