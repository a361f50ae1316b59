// Makes batch files that replay a session with the logon parameters of both
// sides; refers to (does not own) the two sides' logon options.
#pragma once

#include "core/UObject.h"

class TDBLogonOption;

class TLogonBatchFileCreator : public TObject {
public:
    BM_CLASS_NAME(TLogonBatchFileCreator)
    TLogonBatchFileCreator(TDBLogonOption* source, TDBLogonOption* dest)
        : SourceLogonOption(source), DestLogonOption(dest) {}
    TDBLogonOption* SourceLogonOption;
    TDBLogonOption* DestLogonOption;
};
