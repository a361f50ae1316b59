// The object tree's "Create Table": an empty editable create-table dialog
// for one side, creating through that side's statement executor. Owns the
// command, the helper and the creator for one run.
#pragma once

#include "ui/UDBFacade.h"

#include <string>

class QWidget;

class TNewTableCreator {
public:
    TNewTableCreator(const TDBFacade& side, QWidget* parent = nullptr) : FSide(side), FParent(parent) {}

    // Whether a table was created; TableName then holds its name.
    bool Execute();
    std::string TableName;

private:
    TDBFacade FSide;
    QWidget* FParent;
};
