// LOB operation call (see UOraLobMessage.h).
#include "oracle/UOraLobMessage.h"

namespace ora {

void TOraLobMessage::WriteBody(TWriter& w) const {
    const bool createTemp = Operation == LobOpCreateTemp;
    w.U8(1);                   // source locator pointer
    w.UB(Locator.size());      // source locator length
    w.U8(0);                   // destination locator pointer
    w.UB(DestLength);          // destination locator length
    w.UB(0);                   // short source offset
    w.UB(0);                   // short destination offset
    w.U8(createTemp ? 1 : 0);  // character set pointer
    w.U8(0);                   // short amount pointer
    w.U8(createTemp ? 1 : 0);  // null LOB pointer
    w.UB(Operation);
    w.U8(0);  // SCN array pointer
    w.U8(0);  // SCN array length
    w.UB(SourceOffset);
    w.UB(DestOffset);
    w.U8(Amount ? 1 : 0);  // amount pointer
    w.U16BE(0);            // array LOB fields
    w.U16BE(0);
    w.U16BE(0);
    w.Raw(Locator);
    if (createTemp) w.UB(CharsetUtf8);
    if (WriteData) {
        w.U8(mtLobData);
        w.BytesWL(*WriteData);
    }
    if (Amount) w.UB(*Amount);
}

bool TOraLobMessage::Process(uint8_t type, TReader& r) {
    if (type == mtLobData) {
        ReadData += r.BytesWL();
        return true;
    }
    if (type != mtParameter) return false;
    Locator = r.Raw(Locator.size());
    if (Operation == LobOpCreateTemp) {
        r.UB();  // character set
        r.U8();  // flags
    } else if (Amount) {
        r.SB();  // amount
    }
    return true;
}

}  // namespace ora
