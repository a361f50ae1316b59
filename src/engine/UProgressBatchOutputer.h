// A second progress monitor that counts the items of a session: it advances
// once an item has a name, a destination and an outcome other than "Failed".
#pragma once

#include "engine/UBatchOutputer.h"
#include "engine/UGUIProgressMonitor.h"

class TProgressBatchOutputer : public TBatchOutputer {
public:
    TGUIProgressMonitor Monitor;
    std::string ItemName;
    std::string DestName;
    int64_t ItemsDone = 0;
    int64_t Rows = 0;
    int64_t ItemTotal = 0;

    void SetItemName(const std::string& name) override;
    void SetStatus(const std::string& outcome) override;
    void SetCount(int64_t rows) override;
    void SetDest(const std::string& name) override;
    void Start() override;
    void SetItemCount(int64_t count) override;
    void Finish(int64_t totalRows) override;
    void Message(const std::string& text) override;

private:
    void Refresh();
};
