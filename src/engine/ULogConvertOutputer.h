// The command line's display of a running item: errors, stop reasons and the
// end lines go to the log file only.
#pragma once

#include "engine/UOutputer.h"

class TLogConvertOutputer : public TConvertOutputer {
public:
    void HandleError() override;
    void HandleStop() override;
    void HandleStart() override {}
    void HandleEnd() override;
    void HandleProgress() override {}

    // The rows-and-time line of a finished run.
    static std::string EndText(const TConvertStatus& status);
};
