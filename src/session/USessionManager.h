// Opens and saves sessions for the window; refers to the batch-file creator.
#pragma once

#include "app/UObject.h"

class TSessionManager : public TObject {
public:
    BM_CLASS_NAME(TSessionManager)
    void SetBatchFileCreator(TObject* creator) { BatchFileCreator = creator; }
    TObject* BatchFileCreator = nullptr;
};
