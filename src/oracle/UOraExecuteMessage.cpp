// Execute, re-execute and define calls (see UOraExecuteMessage.h).
#include "oracle/UOraExecuteMessage.h"

#include <algorithm>

namespace ora {

namespace {
constexpr int ExecuteReservedPointers = 5;  // al8o4, al8o4l, cursor, al8txn, al8txl
constexpr int ExecuteReservedLengths = 5;   // al8i4[2..6]
}  // namespace

void WriteExecuteTail(TWriter& w, int fieldVersion) {
    if (fieldVersion < FieldVersion12_2) return;
    w.U8(0);  // OAC list pointer
    w.UB(0);  // OAC list length
    w.U8(0);  // batch error pointer
    w.UB(0);  // batch error length
    w.U8(0);  // implicit result set pointer
    if (fieldVersion >= FieldVersion12_2Ext1) {
        w.U8(0);  // al8i4 extension pointer
        w.UB(0);  // al8i4 extension length
    }
}

void WriteColumnMetadata(TWriter& w, int fieldVersion, uint8_t oraType, uint32_t bufferSize, bool lobPrefetch,
                         uint32_t charset, uint8_t csForm) {
    w.U8(oraType);
    w.U8(BindFlagUseIndicators);
    w.U8(0);  // precision
    w.U8(0);  // scale
    w.UB(bufferSize);
    w.UB(0);                                          // max array elements
    w.UB(lobPrefetch ? BindContFlagLobPrefetch : 0);  // continuation flags
    w.UB(0);                                          // OID
    w.UB(0);                                          // version
    w.UB(charset);
    w.U8(csForm);
    w.UB(0);                                        // max characters
    if (fieldVersion >= FieldVersion12_2) w.UB(0);  // OAC flags
}

TOraExecuteMessage::TOraExecuteMessage(TExecuteForm form, bool isQuery, const TOraSessionCaps& caps,
                                       TOraCursorState& cursor)
    : TOraDataMessage(form == TExecuteForm::Reexecute ? (isQuery ? fnReexecuteAndFetch : fnReexecute) : fnExecute, caps,
                      cursor),
      Form(form),
      IsQuery(isQuery) {}

void TOraExecuteMessage::WriteBody(TWriter& w) const {
    switch (Form) {
        case TExecuteForm::Execute: WriteExecute(w); break;
        case TExecuteForm::Reexecute: WriteReexecute(w); break;
        case TExecuteForm::Define: WriteDefine(w); break;
    }
    WriteBindRows(w);
}

void TOraExecuteMessage::WriteReexecute(TWriter& w) const {
    w.UB(CursorId);
    w.UB(IsQuery ? FetchSize : Rows);  // iterations
    w.UB(IsQuery ? ExExecute : 0);     // execute options
    w.UB(!IsQuery && AutoCommit ? ReexecuteCommit : 0);
}

void TOraExecuteMessage::WriteExecute(TWriter& w) const {
    const bool withSql = !Sql.empty();
    const bool hasBinds = Binds && !Binds->empty();
    const bool rowCounts = WantRowCounts;
    uint32_t options = ExExecute;
    if (withSql) options |= ExParse;
    if (IsQuery) options |= ExFetch;
    if (!IsPlSql) options |= ExNotPlSql;
    if (IsPlSql && hasBinds) options |= ExPlSqlBind;
    if (hasBinds) options |= ExBind;
    if (BatchErrors && !IsQuery) options |= ExBatchErrors;
    if (AutoCommit) options |= ExCommit;
    uint32_t execFlags = ExFlagImplicitResults;
    if (rowCounts) execFlags |= ExFlagDmlRowCounts;
    const uint32_t iterations = IsQuery ? FetchSize : 1;

    w.UB(options);
    w.UB(CursorId);
    w.U8(withSql ? 1 : 0);  // SQL pointer
    w.UB(withSql ? Sql.size() : 0);
    w.U8(1);  // al8i4 pointer
    w.UB(ExecuteArrayLength);
    w.U8(0);                 // al8o4 pointer
    w.U8(0);                 // al8o4l pointer
    w.U8(0);                 // prefetch buffer pointer
    w.UB(iterations);        // prefetch rows
    w.UB(MaxLongLength);     // max LONG size
    w.U8(hasBinds ? 1 : 0);  // binds pointer
    w.UB(hasBinds ? Binds->size() : 0);
    for (int i = 0; i < ExecuteReservedPointers; ++i) w.U8(0);
    w.U8(0);  // defines pointer
    w.UB(0);  // defines count
    w.UB(0);  // registration id
    w.U8(0);  // al8o4 length pointer
    w.U8(1);  // al8i4 extension present
    w.U8(0);  // query id pointer
    w.UB(0);  // query id length
    w.U8(0);  // query id
    w.UB(0);  // scn length
    w.UB(0);  // scn
    if (rowCounts) {
        w.U8(1);  // row counts pointer
        w.UB(Rows);
        w.U8(1);  // row counts array pointer
    } else {
        w.U8(0);
        w.UB(0);
        w.U8(0);
    }
    WriteExecuteTail(w, Caps.FieldVersion);
    if (withSql) {
        w.BytesWL(Sql);
        w.UB(1);  // al8i4[0]: parse
    } else {
        w.UB(0);
    }
    w.UB(IsQuery ? (CursorId == 0 ? 0 : iterations) : Rows);  // al8i4[1]: iterations
    for (int i = 0; i < ExecuteReservedLengths; ++i) w.UB(0);
    w.UB(IsQuery ? 1 : 0);  // al8i4[7]: query
    w.UB(0);                // al8i4[8]
    w.UB(execFlags);        // al8i4[9]: execute flags
    w.UB(0);                // al8i4[10]
    w.UB(0);                // al8i4[11]
    w.UB(0);                // al8i4[12]
    if (hasBinds)
        for (const TBindColumn& b : *Binds) {
            const uint32_t size = b.IsLob()  ? LobLocatorBufferSize
                                  : b.IsLong ? std::max<uint32_t>(b.BufferSize, LongBindMinimumBuffer)
                                             : std::max<uint32_t>(b.BufferSize, 1);
            WriteColumnMetadata(w, Caps.FieldVersion, b.OraType, size, b.IsLob(), b.CsForm != 0 ? CharsetUtf8 : 0,
                                b.CsForm);
        }
}

void TOraExecuteMessage::WriteDefine(TWriter& w) const {
    w.UB(ExDefine | ExNotPlSql);
    w.UB(CursorId);
    w.U8(0);  // SQL pointer
    w.UB(0);  // SQL length
    w.U8(1);  // al8i4 pointer
    w.UB(ExecuteArrayLength);
    w.U8(0);  // al8o4 pointer
    w.U8(0);  // al8o4l pointer
    w.U8(0);  // prefetch buffer pointer
    w.UB(FetchSize);
    w.UB(MaxLongLength);
    w.U8(0);  // binds pointer
    w.UB(0);  // binds count
    for (int i = 0; i < ExecuteReservedPointers; ++i) w.U8(0);
    w.U8(1);  // defines pointer
    w.UB(Cursor.FetchColumns.size());
    w.UB(0);  // registration id
    w.U8(0);  // al8o4 length pointer
    w.U8(1);  // al8i4 extension present
    w.U8(0);  // query id pointer
    w.UB(0);  // query id length
    w.U8(0);  // query id
    w.UB(0);  // scn length
    w.UB(0);  // scn
    w.U8(0);  // row counts pointer
    w.UB(0);
    w.U8(0);
    WriteExecuteTail(w, Caps.FieldVersion);
    w.UB(0);          // al8i4[0]: no SQL text
    w.UB(FetchSize);  // al8i4[1]
    for (int i = 0; i < ExecuteReservedLengths; ++i) w.UB(0);
    w.UB(1);  // al8i4[7]: query
    w.UB(0);
    w.UB(0);
    w.UB(0);
    w.UB(0);
    w.UB(0);
    for (const TColumnInfo& c : Cursor.FetchColumns) {
        const bool charData =
            c.OraType == otVarchar || c.OraType == otChar || c.OraType == otLong || c.OraType == otClob;
        WriteColumnMetadata(w, Caps.FieldVersion, c.OraType, std::max<uint32_t>(c.BufferSize, 1), c.IsLob(),
                            charData ? CharsetUtf8 : 0, charData ? (c.CsForm ? c.CsForm : CsFormImplicit) : 0);
    }
}

void TOraExecuteMessage::WriteBindRows(TWriter& w) const {
    if (!Binds || Binds->empty()) return;
    const auto& binds = *Binds;
    for (size_t row = 0; row < Rows; ++row) {
        w.U8(mtRowData);
        // LONG values go after the others.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t k = 0; k < binds.size(); ++k) {
                const TBindColumn& b = binds[k];
                if (b.IsLong != (pass == 1)) continue;
                if (b.IsLob()) {
                    const std::string& loc = (*LobLocators)[k][row];
                    if (loc.empty()) {
                        w.U8(0);
                    } else {
                        w.UB(loc.size());
                        w.BytesWL(loc);
                    }
                    continue;
                }
                const std::string* v = b.ValueAt(row);
                if (!v || v->empty()) w.U8(0);
                else w.BytesWL(*v);
            }
        }
    }
}

}  // namespace ora
