// Common response parts (see UOraMessage.h).
#include "oracle/UOraMessage.h"

#include "oracle/UOraError.h"

namespace ora {

namespace {

void SkipKeyValues(TReader& r, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        if (r.UB() > 0) r.BytesWL();  // key
        if (r.UB() > 0) r.BytesWL();  // value
        r.UB();                       // flags
    }
}

// An array of compressed numbers: count, then (long form) a marker byte,
// each entry optionally preceded by its length.
template <class F>
void ReadUbArray(TReader& r, uint64_t count, F each) {
    if (count == 0) return;
    const uint8_t first = r.U8();
    for (uint64_t i = 0; i < count; ++i) {
        if (first == ArrayLongForm) r.UB();  // entry length
        each(i, r.UB());
    }
    if (first == ArrayLongForm) r.U8();  // end of the long form
}

}  // namespace

void ReadErrorBlock(TReader& r, int fieldVersion, TErrorInfo& e) {
    e.CallStatus = static_cast<uint32_t>(r.UB());
    r.UB();  // end-to-end sequence
    r.UB();  // current row
    r.UB();  // old error number
    r.UB();  // array element errors
    r.UB();  // array element error number
    e.CursorId = static_cast<uint32_t>(r.UB());
    e.ErrorPos = static_cast<int>(r.SB());
    r.U8();                       // sql type
    r.U8();                       // fatal
    r.U8();                       // flags
    r.U8();                       // user cursor options
    r.U8();                       // UPI parameter
    r.U8();                       // warning flags
    r.UB();                       // rowid: block address
    r.UB();                       // rowid: partition
    r.U8();                       // rowid: table
    r.UB();                       // rowid: block
    r.UB();                       // rowid: slot
    r.UB();                       // OS error
    r.U8();                       // statement number
    r.U8();                       // call number
    r.UB();                       // padding
    r.UB();                       // successful iterations
    if (r.UB() > 0) r.BytesWL();  // logical rowid
    ReadUbArray(r, r.UB(), [&](uint64_t, uint64_t code) {
        TBatchError be;
        be.Code = static_cast<int>(code);
        e.BatchErrors.push_back(be);
    });
    ReadUbArray(r, r.UB(), [&](uint64_t i, uint64_t offset) {
        if (i < e.BatchErrors.size()) e.BatchErrors[i].Row = static_cast<uint32_t>(offset);
    });
    const uint64_t numMessages = r.UB();
    if (numMessages > 0) {
        r.U8();  // array marker
        for (uint64_t i = 0; i < numMessages; ++i) {
            r.UB();  // message length
            std::string msg = r.BytesWL();
            r.Skip(2);  // end of entry
            if (i < e.BatchErrors.size())
                e.BatchErrors[i].Message = ServerErrorText(e.BatchErrors[i].Code, std::move(msg));
        }
    }
    e.Number = static_cast<uint32_t>(r.UB());
    e.RowCount = r.UB();
    if (fieldVersion >= FieldVersion20_1) {
        r.UB();  // SQL type
        r.UB();  // server checksum
    }
    if (e.Number != 0) e.Message = ServerErrorText(static_cast<int>(e.Number), r.BytesWL());
}

TServerWarning ReadWarning(TReader& r) {
    TServerWarning w;
    w.Number = static_cast<uint32_t>(r.UB());
    const uint64_t length = r.UB();
    r.UB();  // flags
    if (w.Number != 0 && length > 0) w.Message = ServerErrorText(static_cast<int>(w.Number), r.BytesWL());
    return w;
}

void ReadServerPiggyback(TReader& r) {
    const uint8_t op = r.U8();
    switch (op) {
        case spQueryCacheInvalidation:
        case spTraceEvent: break;
        case spOsPid: {
            const uint64_t n = r.UB();
            r.U8();  // pid type
            r.Skip(n);
            break;
        }
        case spSessionReturn: {
            r.UB();  // flags
            r.U8();  // version
            const uint64_t n = r.UB();
            if (n > 0) {
                r.U8();  // array marker
                SkipKeyValues(r, n);
            }
            r.UB();  // session flags
            r.UB();  // session id
            r.UB();  // serial number
            break;
        }
        case spSync: {
            r.UB();  // flags
            r.U8();  // version
            const uint64_t n = r.UB();
            r.U8();  // array marker
            SkipKeyValues(r, n);
            r.UB();  // sync flags
            break;
        }
        case spLtxid:
            if (r.UB() > 0) r.BytesWL();
            break;
        case spAcReplayContext:
            r.UB();                       // flags
            r.U8();                       // version
            r.UB();                       // context flags
            r.UB();                       // error code
            r.U8();                       // queue
            if (r.UB() > 0) r.BytesWL();  // replay context
            break;
        case spExtSync:
            r.UB();  // flags
            r.U8();  // version
            break;
        case spSessionSignature:
            r.UB();  // flags
            r.U8();  // version
            r.UB();  // signature flags
            r.UB();  // client signature
            r.UB();  // server signature
            break;
        default: RaiseBadPacket("unknown server piggyback " + std::to_string(op));
    }
}

void SkipReturnParameters(TReader& r) {
    const uint64_t n = r.UB();  // return values
    for (uint64_t i = 0; i < n; ++i) r.UB();
    if (const uint64_t t = r.UB()) r.Skip(t);  // transaction context
    SkipKeyValues(r, r.UB());
    if (const uint64_t reg = r.UB()) r.Skip(reg);  // registration
}

}  // namespace ora
