// The writer interface of the row loop: the destination side of one
// conversion item, fed one row at a time as texts. Every operation has an
// empty default except GetFieldNames.
#pragma once

#include "core/UObject.h"
#include "db/UDateFormatParser.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TTableStruct;

// Raised by a writer when rows it had accepted are gone: a commit failed or
// the connection was lost. The row loop ends the item with it instead of
// counting one failed row.
class EWriteTransactionLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDataWriter : public TObject {
public:
    BM_CLASS_NAME(TDataWriter)

    virtual const std::vector<std::string>& GetFieldNames() = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    // The work ends without AfterWork (an error ended the item): whatever the
    // writer still runs for it ends here; nothing is made safe that was not.
    virtual void StopWork() {}
    virtual void StartRecord() {}
    virtual void SetValue(int /*index*/, const std::string& /*value*/) {}
    virtual void Write() {}
    virtual std::string GetDesc() { return ""; }
    virtual bool NeedsSourceTableStruct() { return true; }
    virtual void InitBySourceTableStruct(TTableStruct* /*source*/) {}
    virtual bool NeedsSourceSample() { return false; }
    virtual void ReadSourceSample(const TSampleRows& /*rows*/) {}
    // Rows of this work that are safely in the destination; -1 when the
    // writer does not know.
    virtual int64_t CommittedRows() const { return -1; }

    // Set by the row loop to take the failures of rows whose execution Write
    // deferred: the row's position among the rows deferred since the last
    // settling (0-based) and the message Write would have raised for it.
    // Returning false drops the deferred rows after it unexecuted. Without it
    // no row is deferred.
    using TRowFailedEvent = std::function<bool(size_t row, const std::string& message)>;
    TRowFailedEvent OnRowFailed;
    // Whether Write currently keeps rows to execute them later in arrays.
    virtual bool DefersRows() { return false; }
    // Rows kept by Write and not executed yet.
    virtual size_t DeferredRows() const { return 0; }
    // Executes every deferred row now, in order.
    virtual void SettleRows() {}
    // When settling raised EWriteTransactionLost: the deferred row (0-based,
    // as for OnRowFailed) at which the loss showed; else -1.
    int64_t LostDeferredRow = -1;
    // Whether the writer keeps column i's value of the row being written,
    // byte for byte as SetValue got it, while the row is deferred; the row
    // loop then need not keep it for a failure report.
    virtual bool KeepsValue(int /*index*/) const { return false; }
    // Column i's value of deferred row k (0-based, as for OnRowFailed) as
    // SetValue got it, where KeepsValue was true for it; valid until the
    // row is settled (also while OnRowFailed runs for it).
    virtual const std::string& DeferredValue(size_t /*row*/, int /*index*/) const {
        throw std::logic_error("The writer keeps no values");
    }

    // "DataWriter class " + class name + CR LF + " Desc: " + GetDesc.
    std::string GetDescription() { return "DataWriter class " + ClassName() + "\r\n Desc: " + GetDesc(); }
    int WriteColumnCount() { return static_cast<int>(GetFieldNames().size()); }
};
