// The DBF kind's TableCreator: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "db/UTableCreator.h"

class TDBFTableCreator : public TTableCreator {
public:
    BM_CLASS_NAME(TDBFTableCreator)
};
