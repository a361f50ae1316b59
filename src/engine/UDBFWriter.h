// The DBF kind's DBWriter: registered under its composed class name;
// the kind-specific behaviour grows here.
#pragma once

#include "engine/UDBWriter.h"

class TDBFWriter : public TDBWriter {
public:
    BM_CLASS_NAME(TDBFWriter)
};
