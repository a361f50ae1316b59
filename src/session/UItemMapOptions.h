// How source items pair with destination items, as the session sees it: told
// both set options once at session construction (not owned), asked to make an
// item current before it runs and to finish it afterwards.
#pragma once

#include "session/UDataConvertModel.h"
#include "session/UDestSetOptions.h"
#include "session/USourceSetOptions.h"

class TConvertTypeOptions;

class TItemMapOptions : public TDataConvertModel {
public:
    BM_CLASS_NAME(TItemMapOptions)

    TSourceSetOptions* SourceSet = nullptr;
    TDestSetOptions* DestSet = nullptr;

    // Called once by the factory right after construction.
    virtual void Init(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& convertType) {}
    virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
    virtual void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }
    virtual int ItemCount() const { return SourceSet ? SourceSet->ItemCount() : 0; }
    virtual void ConfigItem(int index) = 0;
    virtual void AfterConvertItem(int index) {}
};
