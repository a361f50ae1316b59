// Item counting on the batch progress monitor.
#include "engine/UProgressBatchOutputer.h"

void TProgressBatchOutputer::Start() {
    // The counters and names are cleared and the clock restarts. ItemTotal keeps whatever
    // SetItemCount last stored.
    Monitor.Reset();
    Monitor.StartTick = Monitor.Now();
    ItemName.clear();
    DestName.clear();
    ItemsDone = 0;
    Rows = 0;
}

void TProgressBatchOutputer::SetItemCount(int64_t count) {
    Monitor.SetMax(count);
    ItemTotal = count;
}

void TProgressBatchOutputer::SetItemName(const std::string& name) {
    ItemName = name;
    // A new item clears its destination, so Refresh holds the monitor still until SetDest names
    // one.
    DestName.clear();
    Rows = 0;
}

void TProgressBatchOutputer::SetStatus(const std::string& outcome) {
    // Every outcome except exactly "Failed" counts as done, including an empty text.
    if (outcome != "Failed") ++ItemsDone;
    Refresh();
}

void TProgressBatchOutputer::SetCount(int64_t rows) {
    Rows = rows;
    Refresh();
}

void TProgressBatchOutputer::SetDest(const std::string& name) {
    DestName = name;
    Refresh();
}

void TProgressBatchOutputer::Refresh() {
    // The monitor moves only while both an item name and a destination are set. The row count
    // stored by SetCount is not passed on.
    if (!ItemName.empty() && !DestName.empty()) Monitor.Update(ItemsDone);
}

void TProgressBatchOutputer::Finish(int64_t totalRows) {
    Monitor.AppendStatus("Total Records: " + std::to_string(totalRows));
}

void TProgressBatchOutputer::Message(const std::string& text) { Monitor.SetErrorText(text); }
