// The database-to-database layer of the application chain: its session
// object factory, the main window, and fixed date-time texts for readers.
#pragma once

#include "app/UDBConvertApp.h"

class TDEViDI : public TDBConvertApp {
public:
    BM_CLASS_NAME(TDEViDI)
    void CreateSessionObjectFactory() override;
    bool UseStandardDateTimeText() const override { return true; }
    void RunGUI() override;
};
